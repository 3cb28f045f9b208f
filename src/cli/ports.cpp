#include "cli/ports.h"

#include "link/recordclock.h"
#include "link/recordlog.h"
#include "transport/portkey.h"
#include "transport/transport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace Cli {

QStringList joinedPorts(const QStringList &names) {
    QStringList ports;
    QStringList keys;
    for (const QString &name : names) {
        const QString key = PortKey::of(name);
        if (keys.contains(key))
            continue;
        keys << key;
        ports << name;
    }
    return ports;
}

QByteArray taggedLine(const QString &port, int width, const QByteArray &line, bool json,
                      bool error) {
    if (json && !error && line.startsWith('{')) {
        // Inside a string every quote is escaped, so "port": appears only as a key.
        if (line.contains("\"port\":"))
            return line;
        return "{\"port\":" + jsonString(port) + (line.size() > 2 ? "," : "") + line.mid(1);
    }
    return port.leftJustified(width).toUtf8() + ' ' + line;
}

int worse(int a, int b) {
    auto rank = [](int status) {
        switch (status) {
        case Success:
            return 0;
        case NoGoodReply:
            return 1;
        case Usage:
            return 2;
        case PortFailed:
            return 3;
        case Interrupted:
            return 5;
        default:
            return 4; // anything else is a failure of its own
        }
    };
    return rank(b) > rank(a) ? b : a;
}

TaggedOutput::TaggedOutput(const QStringList &ports, bool json) : m_json(json) {
    for (const QString &p : ports)
        m_width = std::max(m_width, int(p.size()));
}

void TaggedOutput::line(const QString &port, const QByteArray &text, bool error) {
    QByteArray out = taggedLine(port, m_width, text, m_json, error);
    out += '\n';
    QMutexLocker lock(&m_lock);
    std::FILE *to = error ? stderr : stdout;
    std::fwrite(out.constData(), 1, size_t(out.size()), to);
    std::fflush(to);
}

namespace {

// One port's program on its own thread. The thread runs the command, then
// deletes the program there, where its session and timers live.
class PortThread : public QThread {
public:
    PortThread(const Args &args, Output *output) : m_program(new Program(args, output)) {
        setObjectName(QStringLiteral("port ") + args.port);
        m_program->moveToThread(this);
    }
    ~PortThread() override {
        wait();
        delete m_program; // only when the thread never ran
    }
    Program *program() const { return m_program; }
    int status() const { return m_status; }
    // Ends the command as Ctrl+C does; nothing once it has ended.
    void interrupt() {
        QMutexLocker lock(&m_lock);
        if (m_program)
            QMetaObject::invokeMethod(m_program, &Program::interrupt, Qt::QueuedConnection);
    }

protected:
    void run() override {
        m_status = m_program->exec();
        QMutexLocker lock(&m_lock);
        delete m_program;
        m_program = nullptr;
    }

private:
    QMutex m_lock;
    Program *m_program;
    int m_status = Success;
};

} // namespace

int runPorts(const Args &args) {
    const QStringList ports = joinedPorts(args.ports);
    if (ports.size() <= 1 || args.command == QLatin1String("commands")) {
        Args one = args;
        if (!ports.isEmpty())
            one.port = ports.first();
        Program program(one);
        return program.exec();
    }

    // One clock for every port, started before any of them.
    RecordClock::start();
    Args common = args;
    common.logFile.clear(); // the log of all ports is kept here
    common.port = ports.first();
    // Whatever is refused is refused for every port alike: said once, before
    // anything is opened. This program also takes Ctrl+C for all of them.
    Program checker(common);
    if (const int status = checker.check(); status != Program::Checked)
        return status;
    // The checks above named the first port; a malformed name among the
    // others is refused as well before anything is opened.
    for (const QString &port : ports) {
        if (QString error; !Transport::check(port, &error)) {
            std::fprintf(stderr, "t3208ctl: %s\n", error.toUtf8().constData());
            return Usage;
        }
    }

    RecordLog log;
    if (!args.logFile.isEmpty()) {
        QString error;
        if (!log.start(args.logFile, RecordClock::epochUs(), RecordClock::nowUs(), &error)) {
            std::fprintf(stderr, "t3208ctl: cannot log to %s: %s\n",
                         args.logFile.toUtf8().constData(), error.toUtf8().constData());
            return Usage;
        }
        QObject::connect(&log, &RecordLog::failed, &log, [](const QString &why) {
            std::fprintf(stderr, "t3208ctl: the log stopped: %s\n", why.toUtf8().constData());
        });
    }

    TaggedOutput output(ports, args.json);
    std::vector<std::unique_ptr<PortThread>> threads;
    QEventLoop loop;
    qsizetype running = ports.size();
    for (const QString &port : ports) {
        Args one = common;
        one.port = port;
        one.ports = QStringList{port};
        auto thread = std::make_unique<PortThread>(one, &output);
        if (log.isOpen())
            // Queued to this thread: a slow disk never holds up a port.
            QObject::connect(
                thread->program(), &Program::recorded, &log,
                [&log](const Records::Record &r) { log.write(r); }, Qt::QueuedConnection);
        QObject::connect(thread.get(), &QThread::finished, &loop, [&loop, &running] {
            if (--running == 0)
                loop.quit();
        });
        threads.push_back(std::move(thread));
    }
    QObject::connect(&checker, &Program::interrupted, &loop, [&threads] {
        for (const auto &t : threads)
            t->interrupt();
    });
    for (const auto &t : threads)
        t->start();
    loop.exec();

    int status = Success;
    for (const auto &t : threads) {
        t->wait();
        status = worse(status, t->status());
    }
    // The records still on their way to the log.
    QCoreApplication::sendPostedEvents(&log);
    log.stop();
    return status;
}

} // namespace Cli
