#!/usr/bin/env bash
# Runs the cross-built Windows programs under wine, in a throw-away wine prefix
# ended with wineserver -k:
#
#   scripts/test-windows.sh [WINDOWS_BUILD_DIR [LINUX_BUILD_DIR]]
#
# defaults build-windows/ (scripts/build-windows.sh --package) and build/
# (scripts/test.sh): the tests that need no pseudo-terminal; t3208ctl.exe
# beside the Linux t3208ctl for every request of the catalogue in both
# framings (bytes, JSON and exit statuses equal); a missing COM port; the
# window shown on a virtual display; the installer installed and removed
# silently. Prints the minutes it took. Every wine run has a time limit, so a
# program that does not end fails the run instead of holding it up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
win="$(cd "${1:-$root/build-windows}" && pwd)"
lin="$(cd "${2:-$root/build}" && pwd)"
start=$SECONDS

export PATH="/usr/lib/wine:$PATH"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
xvfb_pid=""
pty_pid=""
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$pty_pid" ] && kill "$pty_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

winpath() { # a Linux path as the program under wine sees it
  printf 'Z:%s' "$1" | tr / '\\'
}
# The DLLs the programs load, as the build left them: Qt's and the compiler's.
qt_bin="$(sed -n 's/^Qt6Core_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6Core$/\1\/bin/p' "$win/CMakeCache.txt")"
# (Qt finds its plugins beside its DLLs; wine passes no QT_* variable on.)
export WINEPATH="$(winpath "$qt_bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"

# A virtual display for the window and the window tests, there before the
# first wine program: the desktop a wine server's services start takes the
# size of the display it finds then, and without one it is 1024x768, every
# window cut to it.
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
sleep 2

echo "== wine prefix"
timeout 300 wine64 wineboot -i >/dev/null 2>&1
timeout 120 wineserver -w
# One wine server for the whole run, its system services started here (ended
# by cleanup). Else the first program of each fresh server starts them, and
# they inherit that program's standard output and error and hold them open
# after it has ended (for ever when one crashes into the debugger): what reads
# its output then waits as though the program had not ended.
wineserver -p
timeout 120 wine64 cmd /c exit >/dev/null 2>&1 </dev/null || true

echo "== unit tests under wine"
ctest --test-dir "$win" --output-on-failure -j2 --timeout 300

echo "== t3208ctl.exe against the Linux t3208ctl"
python3 "$root/tests/windows/compare_ctl.py" --linux "$lin/app/t3208ctl" \
  --windows "$win/app/t3208ctl.exe" --wine wine64
echo "== t3208ctl.exe against the Linux t3208ctl through tcp:// to t3208-sim"
python3 "$root/tests/windows/compare_ctl.py" --linux "$lin/app/t3208ctl" \
  --windows "$win/app/t3208ctl.exe" --wine wine64 --sim "$lin/app/t3208-sim"

echo "== the window on a virtual display"
"$root/tests/windows/window.sh" "$win/app/t3208tool.exe" "$win" --simulate
echo "== the window with COM1 on t3208-sim through tcp://"
sim_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$lin/app/t3208-sim" --listen "tcp://127.0.0.1:$sim_port" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 1 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $sim_port), 1).close()" 2>/dev/null && break
  sleep 0.1
done
window_status=0
"$root/tests/windows/window.sh" "$win/app/t3208tool.exe" "$win" \
  --port "COM1=tcp://127.0.0.1:$sim_port" || window_status=$?
kill "$sim_pid"
[ "$window_status" = 0 ] || exit "$window_status"
# The ports are listed by the services a fresh wine server starts. Its mount
# manager makes the dosdevices/comN links itself, each time: from /dev/ttyS*
# and from the mapping in HKLM\Software\Wine\Ports, replacing a link made by
# hand. So a pseudo-terminal is mapped there as COM5, and each listing below
# comes from a server of its own.
echo "== COM ports: a pseudo-terminal mapped as COM5 is listed only once mapped, a missing port fails at once"
python3 -c 'import os, sys, time
m, s = os.openpty()
print(os.ttyname(s), flush=True)
time.sleep(3600)' >"$work/pty.txt" &
pty_pid=$!
for _ in $(seq 1 50); do [ -s "$work/pty.txt" ] && break; sleep 0.1; done
pty="$(head -1 "$work/pty.txt")"
# The message of t3208ctl.exe asked for a port that does not exist, on a
# fresh wine server; status 3 required.
missing_port() {
  timeout 30 wineserver -k || true
  local status=0
  # Into a file: the services this first program of a fresh server starts
  # inherit its output and keep it open after it has ended.
  timeout 60 wine64 "$win/app/t3208ctl.exe" -p COM200 handshake >"$work/com.txt" 2>&1 || status=$?
  cat "$work/com.txt"
  [ "$status" = 3 ] || { echo "a missing COM port ended with status $status, not 3" >&2; return 1; }
  grep -q 'COM200 不存在。' "$work/com.txt" || { echo "no message that COM200 does not exist" >&2; return 1; }
}
message="$(missing_port)"
echo "not mapped: $message"
if echo "$message" | grep -q 'COM5'; then echo "COM5 is listed before it is mapped"; exit 1; fi
timeout 60 wine64 reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$pty" /f >/dev/null 2>&1 </dev/null
message="$(missing_port)"
echo "COM5 -> $pty: $message"
echo "$message" | grep -q 'COM200 不存在。现有的串口: .*COM5' || { echo "COM5 is not listed"; exit 1; }
[ "$(readlink "$WINEPREFIX/dosdevices/com5")" = "$pty" ] || { echo "COM5 is not linked to $pty"; exit 1; }

timeout 30 wineserver -k || true
if ls "$win"/t3208tool-*-win64-setup.exe >/dev/null 2>&1; then
  echo "== installer"
  "$root/tests/windows/installer.sh" "$(ls -t "$win"/t3208tool-*-win64-setup.exe | head -1)"
fi
echo "Windows tests: $(( (SECONDS - start) / 60 )) min $(( (SECONDS - start) % 60 )) s"
