#pragma once
// A program (t3208ctl, t3208-sim) run as a process while this thread's event
// loop keeps serving what the test serves (simulated lines, network servers):
// its exit status, its standard output and error, and the JSON objects among
// its output lines.
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace CtlProcess {

struct Run {
    int exit = -1;         // -1: crashed, never started or timed out
    bool timedOut = false; // killed after the time limit
    QByteArray out;
    QByteArray err;

    // The non-empty lines of standard output and error.
    static QStringList lines(const QByteArray &bytes) {
        QStringList l;
        for (const QByteArray &line : bytes.split('\n'))
            if (!line.isEmpty())
                l << QString::fromUtf8(line);
        return l;
    }
    // The output lines that are JSON objects, in order.
    QList<QJsonObject> json() const {
        QList<QJsonObject> objects;
        for (const QByteArray &line : out.split('\n')) {
            const QJsonDocument d = QJsonDocument::fromJson(line);
            if (d.isObject())
                objects << d.object();
        }
        return objects;
    }
};

// Runs `program` with `args` until it ends or `timeoutMs` has passed (then it
// is killed); `whileRunning` is called once it has started, with the event
// loop about to run (to interrupt it later, say).
inline Run run(const QString &program, const QStringList &args, int timeoutMs,
               const std::function<void(QProcess &)> &whileRunning = {}) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    p.start();
    limit.start(timeoutMs);
    if (whileRunning)
        whileRunning(p);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    Run r;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(3000);
        r.timedOut = true;
        return r;
    }
    r.exit = p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart
                 ? p.exitCode()
                 : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace CtlProcess
