#pragma once
// t3208ctl on several ports at once. Each port gets a Program of its own on a
// thread of its own (its session, reads, timers and runner with it), so one
// port's time-outs, loss or slow line never hold up another's; all sessions
// read the one record clock, so their times compare. What they print goes
// through one tagged output: every text line starts with its port, every
// JSON object carries it. One --log holds the records of all ports, told
// apart by its port column, written on the main thread. The exit status is
// the worst of the ports': interrupted over a failed or lost port over a
// usage error over a missing reply over success.
#include "cli/args.h"
#include "cli/program.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace Cli {

// The ports named, each once: a port named twice, or by two names of the
// same device (PortKey), is driven once, under the name it was first given.
QStringList joinedPorts(const QStringList &names);

// One line of a port's output as the several-port output prints it: a text
// line (or a message) after the port padded to `width`; a JSON object with
// the port as its first key unless it carries one already.
QByteArray taggedLine(const QString &port, int width, const QByteArray &line, bool json,
                      bool error);

// The worse of two exit statuses (Interrupted > PortFailed > Usage >
// NoGoodReply > Success).
int worse(int a, int b);

// The output every port's Program prints through: whole lines, one at a
// time, from any thread.
class TaggedOutput : public Output {
public:
    TaggedOutput(const QStringList &ports, bool json);
    void line(const QString &port, const QByteArray &text, bool error) override;

private:
    QMutex m_lock;
    int m_width = 0;
    bool m_json = false;
};

// Runs the command of `args` on its ports: on one as Program does, on
// several at once as above. The exit status.
int runPorts(const Args &args);

} // namespace Cli
