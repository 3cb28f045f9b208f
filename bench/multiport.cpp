// bench_multiport: t3208ctl running a command list on 1, 4 and 8 ports at
// once, as a test station would. Each port is a pseudo-terminal whose other
// end this program plays: it time-stamps the first byte of every request as
// it arrives and answers each one at once with a speed reply. The list is one
// query line run every 10 ms at 115200 baud for --seconds S (default 60).
//
// Per port: the step-start jitter, |gap between consecutive requests - 10 ms|
// (median, p99, worst); for the process: its CPU time over the run (user and
// system, from wait4), as a share of one core.
//
//   bench_multiport [--seconds S] [--ports N] (N: run only that count)
#include "benchpty.h"
#include "benchutil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The request the list sends (query speed at address 01) and its reply.
constexpr unsigned char Request[] = {0x01, 0x36, 0x00, 0x37, 0xA0};
constexpr unsigned char Reply[] = {0x01, 0x36, 0x04, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x96};
constexpr double IntervalMs = 10.0;

struct PortLine {
    Bench::Pty pty;
    std::vector<Clock::time_point> starts; // first byte of each request
    std::size_t received = 0;              // request bytes so far
};

// Plays every port's controller on one thread until `stop`.
void serve(std::vector<std::unique_ptr<PortLine>> &ports, const std::atomic<bool> &stop) {
    std::vector<pollfd> fds;
    for (const auto &p : ports)
        fds.push_back({p->pty.master, POLLIN, 0});
    unsigned char buf[512];
    while (!stop) {
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            PortLine &p = *ports[i];
            const ssize_t n = ::read(p.pty.master, buf, sizeof buf);
            for (ssize_t k = 0; k < n; ++k) {
                if (p.received % sizeof Request == 0)
                    p.starts.push_back(now);
                if (++p.received % sizeof Request == 0)
                    p.pty.writeAll(reinterpret_cast<const char *>(Reply), sizeof Reply);
            }
        }
    }
}

struct Figures {
    std::vector<double> p99;    // per port, ms
    std::vector<double> median; // per port, ms
    std::vector<double> worst;  // per port, ms
    std::vector<std::size_t> steps;
    double cpuShare = 0; // of one core
    double wallS = 0;
    int exit = -1;
};

Figures runOn(int count, int seconds, const std::string &list) {
    std::vector<std::unique_ptr<PortLine>> ports;
    std::string names;
    for (int i = 0; i < count; ++i) {
        ports.push_back(std::make_unique<PortLine>());
        ports.back()->starts.reserve(std::size_t(seconds) * 110);
        names += (i ? "," : "") + ports.back()->pty.slave.toStdString();
    }
    std::atomic<bool> stop{false};
    std::thread server([&] { serve(ports, stop); });

    const std::string duration = std::to_string(seconds);
    std::vector<std::string> words = {T3208_CTL_EXE, "-p",   names,        "-b",     "115200",
                                      "run",         list,   "--interval", "10",     "--loops",
                                      "0",           "--duration", duration};
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double wallS = std::chrono::duration<double>(Clock::now() - t0).count();
    stop = true;
    server.join();

    Figures f;
    f.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.wallS = wallS;
    const double cpuS = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.cpuShare = cpuS / wallS;
    for (const auto &p : ports) {
        std::vector<double> err;
        for (std::size_t i = 1; i < p->starts.size(); ++i)
            err.push_back(std::abs(
                std::chrono::duration<double, std::milli>(p->starts[i] - p->starts[i - 1]).count() -
                IntervalMs));
        f.p99.push_back(Bench::percentile(err, 99));
        f.median.push_back(Bench::percentile(err, 50));
        f.worst.push_back(Bench::percentile(err, 100));
        f.steps.push_back(p->starts.size());
    }
    return f;
}

} // namespace

int main(int argc, char **argv) {
    const int seconds = Bench::argValue(argc, argv, "--seconds", 60);
    const int only = Bench::argValue(argc, argv, "--ports", 0);
    char dir[] = "/tmp/bench_multiport.XXXXXX";
    if (!::mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string list = std::string(dir) + "/list.txt";
    if (std::FILE *f = std::fopen(list.c_str(), "wb")) {
        std::fputs("01 36 00 37 A0 \r\n", f);
        std::fclose(f);
    }
    std::printf("t3208ctl run, one query line every %.0f ms at 115200 baud, %d s, each port "
                "answered at once\n",
                IntervalMs, seconds);
    std::printf("%5s %6s  %28s  %10s  %s\n", "ports", "steps", "jitter ms median/p99/worst",
                "p99 worst", "CPU (one core)");
    double aloneP99 = -1;
    for (const int count : {1, 4, 8}) {
        if (only && count != only)
            continue;
        const Figures f = runOn(count, seconds, list);
        const double worstP99 = *std::max_element(f.p99.begin(), f.p99.end());
        if (count == 1)
            aloneP99 = worstP99;
        for (std::size_t i = 0; i < f.p99.size(); ++i)
            std::printf("%5s %6zu  %8.3f / %7.3f / %7.3f  %10s  %s\n",
                        i == 0 ? std::to_string(count).c_str() : "", f.steps[i], f.median[i],
                        f.p99[i], f.worst[i], "", "");
        std::printf("%5s %6s  %28s  %10.3f  %5.1f %% (exit %d, %.1f s)\n", "", "", "", worstP99,
                    f.cpuShare * 100, f.exit, f.wallS);
        if (aloneP99 >= 0 && count > 1)
            std::printf("%5s worst port's p99 against one port alone: %+.3f ms\n", "",
                        worstP99 - aloneP99);
    }
    std::remove(list.c_str());
    ::rmdir(dir);
    return 0;
}
