// bench_settings: t3208ctl's settings commands as a user runs them, against
// simulated controllers this process serves on pseudo-terminals. Figures are
// printed; nothing is asserted.
//
//   read   "settings read" of one controller (40 queries), --runs N times
//          (default 5) at 9600 and at 115200 baud. A pseudo-terminal moves
//          bytes at once, so the run measures the tool and the controller's
//          turnaround (--turnaround MS, default 2); the line time of the same
//          frames is computed from the run's own log (10 bits a byte at the
//          rate, plus the turnaround per request), and what the read would
//          take on the line is that line time plus the tool's own time per
//          request. Printed: the run, the line time, the estimate, the ratio.
//   write  "settings write" of one file (six motion values and four rules
//          differ, so ten writes and their read-backs) onto 1, 4 and 8
//          controllers, each on a pseudo-terminal of its own, all in one run
//          of t3208ctl with -p given once per port: the whole run against the
//          run onto one controller.
//
//   bench_settings [--phase read|write]... [--runs N] [--turnaround MS]
#include "benchutil.h"
#include "codec/framing.h"
#include "commands/controllersettings.h"
#include "sim/controller.h"
#include "sim/lineserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace CS = ControllerSettings;

namespace {

struct Run {
    int exit = -1;
    double ms = 0;
    QByteArray out;
    QByteArray err;
};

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
    r.err = p.readAllStandardError();
    return r;
}

struct Served {
    explicit Served(int turnaroundMs) {
        server = std::make_unique<Sim::LineServer>(&model);
        server->setReplyDelay(turnaroundMs);
        if (!server->openPty(&path, &error)) {
            std::fprintf(stderr, "bench_settings: %s\n", qPrintable(error));
            std::exit(1);
        }
    }
    Sim::Controller model;
    std::unique_ptr<Sim::LineServer> server;
    QString path;
    QString error;
};

// Frames and bytes of a CSV traffic log, sent and received.
std::pair<int, qint64> logBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    int requests = 0;
    qint64 bytes = 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.split(',');
        if (cols.size() < 10 || (cols[2] != "tx" && cols[2] != "rx"))
            continue;
        requests += cols[2] == "tx";
        bytes += cols.last().trimmed().split(' ').size();
    }
    return {requests, bytes};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void readPhase(int runs, int turnaroundMs) {
    std::printf("read: settings read of one controller, %d runs, turnaround %d ms\n", runs,
                turnaroundMs);
    QTemporaryDir dir;
    for (const int baud : {9600, 115200}) {
        Served s(turnaroundMs);
        std::vector<double> wall, tool;
        int requests = 0;
        qint64 bytes = 0;
        for (int i = 0; i < runs; ++i) {
            const QString log = dir.filePath(QStringLiteral("read%1.csv").arg(i));
            const Run r = runCtl({"-p", s.path, "-b", QString::number(baud), "--log", log,
                                  "settings", "read"});
            if (r.exit != 0) {
                std::fprintf(stderr, "bench_settings: read failed: %s\n", r.err.constData());
                return;
            }
            wall.push_back(r.ms);
            // "settings read: 40 settings in N ms"
            const QByteArray last = r.out.trimmed().split('\n').last();
            const qsizetype in = last.lastIndexOf(" in ");
            tool.push_back(last.mid(in + 4).split(' ').first().toDouble());
            std::tie(requests, bytes) = logBytes(log);
        }
        const double lineMs = double(bytes) * 10.0 * 1000.0 / baud + requests * turnaroundMs;
        const double runMs = median(tool);
        const double ownMs = std::max(0.0, runMs - requests * turnaroundMs); // the tool's time
        const double estimate = lineMs + ownMs;
        std::printf("  %6d baud: %d requests, %lld bytes on the line; the read %.1f ms "
                    "(process %.1f ms); line time %.1f ms; own time %.2f ms a request; "
                    "on the line %.1f ms = %.3f x line time\n",
                    baud, requests, static_cast<long long>(bytes), runMs, median(wall), lineMs,
                    ownMs / std::max(1, requests), estimate, estimate / lineMs);
    }
}

QString writeFile(const QTemporaryDir &dir) {
    CS::File f;
    f.saved = QDateTime::currentDateTime();
    f.port = QStringLiteral("bench");
    f.values[0] = QByteArray(1, char(1));
    f.values[1] = QByteArray(1, char(6));
    for (int i = 0; i < 6; ++i)
        f.values[2 + i] = QByteArray::fromHex(QByteArray::number(2000 + i, 16).rightJustified(8, '0'));
    for (int p = 0; p < 32; ++p)
        f.values[8 + p] = p % 8 == 1 ? QByteArray::fromHex("310400002710") : QByteArray();
    const QString path = dir.filePath(QStringLiteral("bench.json"));
    CS::save(path, f, nullptr);
    return path;
}

void writePhase(int runs, int turnaroundMs) {
    std::printf("write: settings write (10 writes, each read back) onto N controllers at once, "
                "%d runs, turnaround %d ms\n",
                runs, turnaroundMs);
    QTemporaryDir dir;
    const QString file = writeFile(dir);
    double one = 0;
    for (const int n : {1, 4, 8}) {
        std::vector<double> wall;
        for (int i = 0; i < runs; ++i) {
            std::vector<std::unique_ptr<Served>> benches;
            QStringList args;
            for (int k = 0; k < n; ++k) {
                benches.push_back(std::make_unique<Served>(turnaroundMs));
                args << QStringLiteral("-p") << benches.back()->path;
            }
            const Run r = runCtl(args + QStringList{"settings", "write", file});
            if (r.exit != 0) {
                std::fprintf(stderr, "bench_settings: write onto %d failed (%d): %s%s\n", n,
                             r.exit, r.out.constData(), r.err.constData());
                return;
            }
            for (const auto &b : benches)
                if (b->model.profile().maxSpeed != 2001) {
                    std::fprintf(stderr, "bench_settings: a controller was not written\n");
                    return;
                }
            wall.push_back(r.ms);
        }
        const double m = median(wall);
        if (n == 1)
            one = m;
        std::printf("  %d controller%s: %.1f ms (%.2f x one), load average %s\n", n,
                    n == 1 ? "" : "s", m, m / one, Bench::loadAverage().c_str());
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList phases;
    int runs = 5;
    int turnaround = 2;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--phase") && i + 1 < args.size())
            phases << args[++i];
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--turnaround") && i + 1 < args.size())
            turnaround = std::max(0, args[++i].toInt());
    }
    if (phases.isEmpty())
        phases = {QStringLiteral("read"), QStringLiteral("write")};
    if (phases.contains(QLatin1String("read")))
        readPhase(runs, turnaround);
    if (phases.contains(QLatin1String("write")))
        writePhase(runs, turnaround);
    return 0;
}
