// bench_ctl: t3208ctl as a user runs it. Each phase prints its figures;
// nothing is asserted.
//
//   request  one query at 9600 baud against t3208-sim (its own process, on a
//            pseudo-terminal, as a user starts it): the whole run of the
//            program from start to exit, wall time and CPU time (user +
//            system, from the kernel's account of the child), beside the same
//            exchange by mbpoll (function 03, two registers; skipped when
//            mbpoll is not installed), run in turn with "t3208ctl --version"
//            and a program that only loads Qt Core and Qt Serial Port, as
//            t3208ctl does, and exits (the floor of any such program):
//            medians and worst over --runs N (default 20). With valgrind
//            installed, each is run once more under callgrind for its
//            instruction count, a figure a busy machine does not move.
//
// The other phases serve a simulated controller in this process (reply delay
// 0, so what is measured is the tool):
//   scan     scan 01..F7 at 9600 baud with one controller (address 01) and a
//            50 ms time-out: wall time against 246 x 50 ms plus the line time
//            of the frames sent (10 bits a byte at 9600 baud; a
//            pseudo-terminal itself has none).
//   run      run --wait-reply at 115200 baud of a list "query, Delay:10" for
//            --seconds S (default 60): step-start error = each request's time
//            minus (the previous reply's time + 10 ms), from the tool's JSON
//            records: median, p99, worst.
//
//   bench_ctl [--phase request|scan|run]... [--runs N] [--seconds S]
#include "benchutil.h"
#include "sim/controller.h"
#include "sim/lineserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Run {
    int exit = -1;
    double ms = 0;
    QByteArray out;
};

// Runs the tool while the event loop keeps serving the simulated line.
Run runCtl(const QStringList &args) {
    QProcess p;
    p.setProgram(QStringLiteral(T3208_CTL_EXE));
    p.setArguments(args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    p.start();
    loop.exec();
    Run r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    return r;
}

// One run of a program as a shell would start it, its output thrown away:
// wall time from the spawn to the reaping, CPU time as the kernel counted it.
struct Spawned {
    int exit = -1;
    double wallMs = 0;
    double cpuMs = 0;
};

double nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

Spawned spawnTimed(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Spawned r;
    const double t0 = nowMs();
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage ru{};
        if (::wait4(pid, &status, 0, &ru) == pid) {
            r.wallMs = nowMs() - t0;
            r.cpuMs = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                      double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
            r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    posix_spawn_file_actions_destroy(&files);
    return r;
}

bool onPath(const char *program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Instructions the program runs, as callgrind counts them; -1 when it cannot.
double instructions(const std::vector<std::string> &argv) {
    std::string cmd = "valgrind --tool=callgrind --callgrind-out-file=/dev/null";
    for (const std::string &a : argv)
        cmd += " '" + a + "'";
    cmd += " 2>&1 >/dev/null";
    std::FILE *p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    double count = -1;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        if (const char *at = std::strstr(line, "Collected :")) {
            std::string digits;
            for (const char *c = at + 11; *c; ++c)
                if (*c >= '0' && *c <= '9')
                    digits += *c;
            count = std::atof(digits.c_str());
        }
    ::pclose(p);
    return count;
}

// t3208-sim started as a user starts it; stopped by its process id.
struct SimProcess {
    pid_t pid = -1;
    std::string path;
    SimProcess() {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, out[0]);
        char *args[] = {const_cast<char *>(T3208_BENCH_SIM), nullptr};
        const bool started = ::posix_spawn(&pid, args[0], &files, nullptr, args, environ) == 0;
        posix_spawn_file_actions_destroy(&files);
        ::close(out[1]);
        if (!started) {
            pid = -1;
            ::close(out[0]);
            return;
        }
        // "t3208-sim: serving on /dev/pts/N"
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto at = line.find("serving on ");
        if (at != std::string::npos)
            path = line.substr(at + 11);
    }
    ~SimProcess() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

void spawnSummary(const char *what, const std::vector<Spawned> &runs, double instr) {
    std::vector<double> wall, cpu;
    int failed = 0;
    for (const Spawned &r : runs) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        failed += r.exit != 0;
    }
    std::printf("  %-34s wall median %6.1f ms worst %6.1f | CPU median %5.1f ms worst %5.1f",
                what, Bench::percentile(wall, 50), Bench::percentile(wall, 100),
                Bench::percentile(cpu, 50), Bench::percentile(cpu, 100));
    if (instr >= 0)
        std::printf(" | %6.2f M instructions", instr / 1e6);
    std::printf("%s\n", failed ? (" (" + std::to_string(failed) + " failed)").c_str() : "");
}

int requestPhase(int runs) {
    SimProcess sim;
    if (sim.path.empty()) {
        std::fprintf(stderr, "bench_ctl: t3208-sim did not start\n");
        return 1;
    }
    const std::vector<std::string> ctl{T3208_CTL_EXE, "-p", sim.path, "query-speed"};
    const std::vector<std::string> version{T3208_CTL_EXE, "--version"};
    const std::vector<std::string> bare{T3208_BENCH_BARE};
    // The same query in the register form: function 03, two registers from 0x36.
    const std::vector<std::string> mbpoll{"mbpoll", "-m", "rtu", "-b",    "9600", "-P",
                                          "none",   "-a", "1",   "-t",    "4",    "-0",
                                          "-1",     "-o", "1",   "-r",    "54",   "-c",
                                          "2",      sim.path};
    const bool haveMbpoll = onPath("mbpoll");
    std::vector<Spawned> ctlRuns, mbpollRuns, versionRuns, bareRuns;
    const std::string loadBefore = Bench::loadAverage();
    for (int i = 0; i < runs; ++i) {
        ctlRuns.push_back(spawnTimed(ctl));
        if (haveMbpoll)
            mbpollRuns.push_back(spawnTimed(mbpoll));
        versionRuns.push_back(spawnTimed(version));
        bareRuns.push_back(spawnTimed(bare));
    }
    const std::string loadAfter = Bench::loadAverage();
    const bool counting = onPath("valgrind");
    auto count = [&](const std::vector<std::string> &argv) {
        return counting ? instructions(argv) : -1.0;
    };
    std::printf("request: one query at 9600 baud against t3208-sim on %s, whole process, "
                "%d runs each in turn\n",
                sim.path.c_str(), runs);
    spawnSummary("t3208ctl query-speed", ctlRuns, count(ctl));
    if (haveMbpoll)
        spawnSummary("mbpoll -1 (03, two registers)", mbpollRuns, count(mbpoll));
    else
        std::printf("  mbpoll is not installed: skipped\n");
    spawnSummary("t3208ctl --version", versionRuns, count(version));
    spawnSummary("Qt Core + Serial Port, exit", bareRuns, count(bare));
    std::printf("  load average %s at start, %s at end%s\n", loadBefore.c_str(),
                loadAfter.c_str(), counting ? "" : "; valgrind not installed: no counts");
    return 0;
}

bool wants(int argc, char **argv, const char *phase) {
    bool any = false;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--phase") == 0) {
            any = true;
            if (std::strcmp(argv[i + 1], phase) == 0)
                return true;
        }
    return !any;
}

} // namespace

int main(int argc, char **argv) {
    if (wants(argc, argv, "request"))
        if (const int failed = requestPhase(Bench::argValue(argc, argv, "--runs", 20)))
            return failed;
    if (!wants(argc, argv, "scan") && !wants(argc, argv, "run"))
        return 0;
    QCoreApplication app(argc, argv);
    Sim::Controller model;
    Sim::LineServer server(&model);
    server.setReplyDelay(0);
    QString path, error;
    if (!server.openPty(&path, &error)) {
        std::fprintf(stderr, "bench_ctl: no pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }

    if (wants(argc, argv, "scan")) {
        const Run r = runCtl({"-p", path, "--json", "scan", "--addresses", "01-F7", "--bauds",
                              "9600", "--timeout", "50"});
        int found = 0;
        for (const QByteArray &line : r.out.split('\n'))
            found += QJsonDocument::fromJson(line).object().contains(QStringLiteral("address"));
        // 247 requests of 5 bytes and one reply of 6 bytes, 10 bits a byte.
        const double lineMs = (247 * 5 + 6) * 10 * 1000.0 / 9600;
        const double aim = 246 * 50 + lineMs;
        std::printf("scan: 01..F7 at 9600 baud, 50 ms time-out, one controller\n");
        std::printf("  wall %.0f ms (exit %d, found %d); 246 x 50 ms = 12300 ms, + line time "
                    "%.0f ms = %.0f ms; wall / (246 x 50 ms) = %.3f, wall / aim = %.3f\n",
                    r.ms, r.exit, found, lineMs, aim, r.ms / 12300.0, r.ms / aim);
    }

    if (wants(argc, argv, "run")) {
        const int seconds = Bench::argValue(argc, argv, "--seconds", 60);
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("list.txt"));
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("01 37 00 36 30 \r\nDelay:10\r\n");
        f.close();
        const Run r = runCtl({"-p", path, "-b", "115200", "--json", "run", list, "--loops", "0",
                              "--interval", "10", "--wait-reply", "100", "--duration",
                              QString::number(seconds)});
        std::vector<double> errors;
        qint64 lastReply = -1;
        int missing = 0;
        for (const QByteArray &line : r.out.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString kind = o.value(QStringLiteral("kind")).toString();
            const qint64 at = o.value(QStringLiteral("elapsed_us")).toInteger();
            if (kind == QLatin1String("request")) {
                if (lastReply >= 0)
                    errors.push_back(double(at - (lastReply + 10'000)) / 1000.0);
                lastReply = -1;
            } else if (kind == QLatin1String("good")) {
                lastReply = at;
            } else if (kind == QLatin1String("no-reply")) {
                ++missing;
            }
        }
        std::printf("run: --wait-reply at 115200 baud, 10 ms delay lines, %d s (exit %d)\n",
                    seconds, r.exit);
        std::printf("  steps %zu, missing replies %d; step-start error median %.3f ms, p99 "
                    "%.3f ms, worst %.3f ms\n",
                    errors.size(), missing, Bench::percentile(errors, 50),
                    Bench::percentile(errors, 99), Bench::percentile(errors, 100));
    }
    return 0;
}
