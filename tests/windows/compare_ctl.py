#!/usr/bin/env python3
"""t3208ctl.exe under wine beside the Linux t3208ctl, request for request.

    compare_ctl.py --linux PATH --windows PATH.exe [--wine wine64] [--sim PATH]

With --sim, both talk to the simulator program t3208-sim listening on a TCP
port of 127.0.0.1 (started afresh for each run, stopped by its PID); without,
to their in-process simulated controller (--simulate). A case that differs is
run once more by both and counts only when it differs again (both runs are
printed).

Every request of the catalogue (t3208ctl commands --json), in RTU and ASCII,
JSON and text, once by its name and once by its Chinese name: both programs
must send the same bytes, print the same decoded JSON records (their clock
fields aside) and text, and end with the same exit status. Then the
command-line errors, a COM port that does not exist (at once, with the ports
there are), and --help, --version and the command list byte for byte.
Exit status 0 when all agree; each difference is printed.
"""
import argparse
import concurrent.futures
import json
import socket
import subprocess
import sys
import tempfile
import time

CLOCK_FIELDS = ("time", "elapsed_us")


def sample(value):
    """A value of the request's encoding that the controller accepts."""
    enc = value["encoding"]
    if enc == "choice":
        return value["choices"][min(1, len(value["choices"]) - 1)]
    return {"H8": "05", "D8": "7", "U24": "1200", "S32": "-3400", "hex": "01 A5"}.get(enc, "1")


def run(argv, timeout=60):
    """Runs a program; (status, stdout, stderr, seconds). A program that does not
    end within `timeout` is killed: status "timeout", reported as a difference.
    The program's own end is what is waited for, not the end of its output:
    under wine the first program of a fresh wine server starts the system's
    services, which inherit its standard output and error and keep them open
    as long as the server lives (for ever when one of them crashes into the
    debugger), so a reader waiting for the end of a pipe would wait for them."""
    started = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        # Files, not pipes: what the program wrote is there once it has ended,
        # whoever else still holds them.
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        try:
            status = p.wait(timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            status = "timeout"
        took = time.monotonic() - started
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read(), took


class Simulator:
    """t3208-sim --listen tcp://127.0.0.1:PORT, from start to stop."""

    def __init__(self, path):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.url = f"tcp://127.0.0.1:{self.port}"
        self.proc = subprocess.Popen([path, "--listen", self.url],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                sys.exit("t3208-sim ended: " + self.proc.stderr.read().decode())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        self.stop()
        sys.exit("t3208-sim does not listen on " + self.url)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def normalised(stdout, json_output):
    if not json_output:
        return stdout
    lines = []
    for line in stdout.decode("utf-8").splitlines():
        record = json.loads(line)
        for f in CLOCK_FIELDS:
            record.pop(f, None)
        lines.append(record)
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linux", required=True)
    ap.add_argument("--windows", required=True)
    ap.add_argument("--wine", default="wine64")
    ap.add_argument("--sim", help="t3208-sim to serve a TCP port; default --simulate")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    line = ["-p", "PORT"] if args.sim else ["--simulate"]

    status, out, err, _ = run([args.linux, "commands", "--json"])
    if status != 0:
        sys.exit("the Linux t3208ctl lists no requests: " + err.decode())
    entries = [json.loads(l) for l in out.decode("utf-8").splitlines()]

    cases = []
    for e in entries:
        values = [sample(v) for v in e["values"]]
        for mode in ("rtu", "ascii"):
            cases.append((f"{e['name']} {mode} json", line + ["-m", mode, "--json", e["name"]] + values, True))
            cases.append((f"{e['name']} {mode} text", line + ["-m", mode, "--lang", "zh", e["name"]] + values, False))
        if e.get("alias"):
            cases.append((f"{e['alias']} (Chinese name)", line + ["--json", e["alias"]] + values, True))
    # Refusals before the line: the same message and status.
    cases += [
        ("unknown request", line + ["no-such-request"], False),
        ("a value out of range", line + ["set-address", "1FF"], False),
        ("no port", ["handshake"], False),
        ("bad framing", line + ["-m", "hdlc", "handshake"], False),
        ("help", ["--help"], False),
        ("version", ["--version"], False),
        ("the command list", ["commands"], False),
        ("the command list as JSON", ["commands", "--json"], True),
    ]
    def one(program, argv):
        """One program's run of a case. With --sim, against a simulator of its
        own started afresh, named PORT in what is compared: the controller's
        state (a new address, a motion under way) never carries from one
        request to the next, so every request meets the same controller."""
        if not args.sim:
            return run(program + argv)
        sim = Simulator(args.sim)
        try:
            url = sim.url.encode()
            r = run(program + [sim.url if a == "PORT" else a for a in argv])
            return (r[0], r[1].replace(url, b"PORT"), r[2].replace(url, b"PORT"), r[3])
        finally:
            sim.stop()

    def both(case):
        name, argv, json_output = case
        return name, argv, json_output, one([args.linux], argv), one([args.wine, args.windows], argv)

    def differences(lin, win, json_output):
        problems = []
        if lin[0] != win[0]:
            problems.append(f"exit status {lin[0]} here, {win[0]} under wine")
        try:
            if normalised(lin[1], json_output) != normalised(win[1], json_output):
                problems.append(f"output differs:\n  here: {lin[1]!r}\n  wine: {win[1]!r}")
        except (ValueError, UnicodeDecodeError) as e:
            problems.append(f"output is no JSON lines ({e}):\n  here: {lin[1]!r}\n  wine: {win[1]!r}")
        if lin[2] != win[2]:
            problems.append(f"messages differ:\n  here: {lin[2]!r}\n  wine: {win[2]!r}")
        return problems

    failures = 0
    slowest = 0.0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(both, cases))
    for case, (name, argv, json_output, lin, win) in zip(cases, results):
        slowest = max(slowest, win[3])
        problems = differences(lin, win, json_output)
        if problems:
            # Once more, both programs: a real difference between the builds
            # comes back; a run upset by the machine (a program starved past
            # a reply's wait) does not. Either way it is printed.
            _, _, _, lin2, win2 = both(case)
            if not differences(lin2, win2, json_output):
                print(f"AGREED ON A SECOND RUN {name}: {' '.join(argv)}")
                for p in problems:
                    print("  first run: " + p)
                continue
            failures += 1
            print(f"DIFFERS {name}: {' '.join(argv)}")
            for p in problems:
                print("  " + p)
    print(f"{len(results) - failures} of {len(results)} invocations agree "
          f"(slowest under wine {slowest:.1f} s)")

    # A COM port that does not exist: refused at once, naming the ports there are.
    status, out, err, took = run([args.wine, args.windows, "-p", "COM200", "handshake"])
    text = err.decode("utf-8", "replace")
    expected_status = run([args.linux, "-p", "/dev/no-such-port", "handshake"])[0]
    if status != expected_status or "COM200 不存在" not in text or took > 30:
        failures += 1
        print(f"DIFFERS missing COM port: status {status} (Linux {expected_status}), "
              f"{took:.1f} s, message {text!r}")
    else:
        print(f"missing COM port: status {status} in {took:.1f} s: {text.strip()}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
