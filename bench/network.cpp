// One request and its reply through ser2net on 127.0.0.1, raw (tcp://) and
// RFC 2217 (rfc2217://), against the same simulated controller on its
// pseudo-terminal directly: the request-to-reply time each way, as the
// session's records time them (arrival at this host), and what the network
// path adds. ser2net is started here with its own configuration and stopped
// by its PID.
//   bench_network [--requests N] [--baud RATE] [--reply-delay MS]
#include "benchutil.h"
#include "cli/requests.h"
#include "link/record.h"
#include "link/session.h"
#include "transport/routedlink.h"
#include "transport/transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {

// Listens on port 0 so the system picks an unused port and returns its number; the listener closes
// on return, leaving the port for ser2net to bind.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// True if a connection completes within 200 ms; abort() drops it at once rather than closing it
// gracefully.
bool accepts(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// Processes events for at least `ms` milliseconds, in slices of up to 5 ms, so queued signals such
// as the session's records are delivered while waiting.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Request-to-reply times in milliseconds over `name`.
std::vector<double> measure(const QString &name, qint32 baud, int requests) {
    Session session(Transport::link());
    qint64 sentUs = -1;
    std::vector<double> times;
    // Pairs records: a Sent record stores its time, and the next Good reply turns the gap into
    // milliseconds, e.g. sent at 1000 µs and reply at 3500 µs gives 2.5 ms. Resetting sentUs to -1
    // means any further Good record before the next send is ignored, so each request yields at
    // most one time.
    QObject::connect(&session, &Session::recorded, &session, [&](const Records::Record &r) {
        if (r.direction == Records::Direction::Sent)
            sentUs = r.timeUs;
        else if (r.kind == Records::Kind::Good && sentUs >= 0) {
            times.push_back(double(r.timeUs - sentUs) / 1000.0);
            sentUs = -1;
        }
    });
    PortSettings::Line line;
    line.baud = baud;
    QString error;
    // On failure the list comes back empty and report prints zero replies for that path.
    if (!session.open(name, line, &error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(name), qPrintable(error));
        return times;
    }
    QElapsedTimer wait;
    wait.start();
    // open() can return before the line is open, so this waits up to 3 s for isOpen, then another
    // 100 ms before the first request.
    while (!session.isOpen() && wait.elapsed() < 3000)
        pump(5);
    pump(100);
    const Cli::Prepared p =
        Cli::prepare(*Cli::find(QStringLiteral("query-speed")), {}, Cli::Settings{});
    // Each request waits until its reply is timed or 1 s passes; a missed reply just leaves one
    // fewer time, so the count printed can fall below `requests`. The 2 ms pump lets trailing
    // events drain before the next submit.
    for (int i = 0; i < requests; ++i) {
        const std::size_t before = times.size();
        Cli::submit(session, p);
        QElapsedTimer t;
        t.start();
        while (times.size() == before && t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        pump(2);
    }
    session.close();
    return times;
}

void report(const char *path, const std::vector<double> &t, double base) {
    std::printf("%-28s %5zu replies  median %7.3f ms  p90 %7.3f  p99 %7.3f  added %+7.3f ms\n",
                path, t.size(), Bench::percentile(t, 50), Bench::percentile(t, 90),
                Bench::percentile(t, 99), Bench::percentile(t, 50) - base);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int requests = Bench::argValue(argc, argv, "--requests", 200);
    const int baud = Bench::argValue(argc, argv, "--baud", 9600);
    const int delay = Bench::argValue(argc, argv, "--reply-delay", 0);
    const QString ser2net = QStandardPaths::findExecutable(
        QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (ser2net.isEmpty()) {
        std::fprintf(stderr, "ser2net is not installed (scripts/setup.sh)\n");
        return 1;
    }
    QProcess sim;
    sim.start(QStringLiteral(T3208_BENCH_SIM),
              {QStringLiteral("--reply-delay"), QString::number(delay)});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
        return 1;
    // The simulator's first output line ends with the pseudo-terminal path, taken here as its last
    // space-separated word.
    const QString pty =
        QString::fromLocal8Bit(sim.readLine()).trimmed().section(QLatin1Char(' '), -1);

    QTemporaryDir dir;
    // One port for the raw TCP accepter, the other for the telnet RFC 2217 accepter.
    const quint16 raw = freePort(), telnet = freePort();
    QFile yaml(dir.filePath(QStringLiteral("ser2net.yaml")));
    yaml.open(QIODevice::WriteOnly);
    // %3 and %4 fill both connectors with the same device and 8-N-1 framing at the chosen rate;
    // baud 9600, for example, gives "9600n81".
    yaml.write(QStringLiteral("%YAML 1.1\n---\n"
                              "connection: &raw\n  accepter: tcp,127.0.0.1,%1\n"
                              "  connector: serialdev,%3,%4n81,local\n"
                              "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                              "  connector: serialdev,%3,%4n81,local\n")
                   .arg(raw)
                   .arg(telnet)
                   .arg(pty)
                   .arg(baud)
                   .toUtf8());
    yaml.close();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    // -n keeps ser2net in the foreground as this QProcess's child; -P writes its PID file into the
    // temporary folder.
    server.start(ser2net, {QStringLiteral("-n"), QStringLiteral("-c"), yaml.fileName(),
                           QStringLiteral("-P"), dir.filePath(QStringLiteral("pid"))});
    if (!server.waitForStarted(5000))
        return 1;
    QElapsedTimer up;
    up.start();
    // Retries every 20 ms, for up to 5 s, until both accepters take a connection, since the
    // listening sockets open some time after the process starts.
    while (!(accepts(raw) && accepts(telnet)) && up.elapsed() < 5000)
        QThread::msleep(20);

    std::printf("query-speed at %d baud, simulator reply delay %d ms, %d requests per path\n",
                baud, delay, requests);
    const auto direct = measure(pty, baud, requests);
    // The median of the direct path is the baseline; each path's "added" figure is its own median
    // minus this one.
    const double base = Bench::percentile(direct, 50);
    report("pseudo-terminal directly", direct, base);
    report("ser2net raw (tcp://)",
           measure(QStringLiteral("tcp://127.0.0.1:%1").arg(raw), baud, requests), base);
    report("ser2net RFC 2217 (rfc2217://)",
           measure(QStringLiteral("rfc2217://127.0.0.1:%1").arg(telnet), baud, requests), base);

    ::kill(pid_t(server.processId()), SIGTERM);
    // Waits up to 3 s for ser2net to exit on the SIGTERM, then stops the simulator the same way.
    server.waitForFinished(3000);
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
