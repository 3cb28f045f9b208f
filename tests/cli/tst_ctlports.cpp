// t3208ctl on several ports at once: the tagging of its lines, the joining of
// ports named twice, the exit status of several ports; then the tool as a
// process on four pseudo-terminals at once, two served by simulated
// controllers, one silent and one hung up half-way: every line tagged, each
// port's summary, the worst exit status, and the good ports' pace unaffected
// by the others' time-outs and loss.
#include "cli/args.h"
#include "cli/ports.h"
#include "sim/controller.h"
#include "sim/lineserver.h"
#include "support/csv.h"
#include "support/ctlprocess.h"
#include "support/pty.h"
#include "transport/portkey.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// One run of the tool, split into lines, with stdout's JSON objects already parsed.
struct Result {
    // Stays -1 until runCtl fills it from the run.
    int exit = -1;
    QStringList out; // lines
    QStringList err; // lines
    QList<QJsonObject> json;
    // Joins stdout and stderr into one text for failure messages.
    QString all() const { return out.join(u'\n') + u'\n' + err.join(u'\n'); }
};

// Runs t3208ctl while this thread's event loop serves the simulated lines;
// `whileRunning` is called once the process has started.
Result runCtl(const QStringList &args, const std::function<void(QProcess &)> &whileRunning = {},
              int timeoutMs = 60000) {
    // The executable path comes from the T3208_CTL_EXE build definition. whileRunning lets a test
    // hang up a port or send a signal while the tool runs.
    const CtlProcess::Run run =
        CtlProcess::run(QStringLiteral(T3208_CTL_EXE), args, timeoutMs, whileRunning);
    Result r;
    r.exit = run.exit;
    r.out = CtlProcess::Run::lines(run.out);
    // On a time-out, stderr is replaced by a single "timed out" line, so the failure message says
    // why the output is short.
    r.err = run.timedOut ? QStringList{QStringLiteral("timed out")} : CtlProcess::Run::lines(run.err);
    r.json = run.json();
    return r;
}

// A simulated controller at address 01 on a pseudo-terminal of its own.
struct Served {
    // The server is made in the body, after model is built, and is given model's address. Since
    // server is declared after model, it is destroyed first and never points at a destroyed model.
    Served() {
        server = std::make_unique<Sim::LineServer>(&model);
        server->setReplyDelay(2);
        // ok stays false and error is filled if the pseudo-terminal cannot be opened. Callers
        // check ok before using path.
        ok = server->openPty(&path, &error);
    }
    Sim::Controller model;
    std::unique_ptr<Sim::LineServer> server;
    QString path;
    QString error;
    bool ok = false;
};

// A pseudo-terminal nobody answers on; hangUp() unplugs it.
struct Silent {
    Silent() {
        // The tool must not inherit the master, or closing it here hangs nothing up.
        if (pty.isValid())
            ::fcntl(pty.masterFd(), F_SETFD, FD_CLOEXEC);
    }
    // Closing the master is how a port is "lost" in these tests; the tool is expected to report
    // "was lost" for it.
    void hangUp() { pty.closeMaster(); }
    PtyPair pty;
    QString path() const { return pty.slavePath(); }
};

// The port a tagged line starts with, among `ports`; empty for none.
QString tagOf(const QString &line, const QStringList &ports) {
    // A line belongs to a port only if the port is followed by a space, so "/dev/pts/1" does not
    // claim a line of "/dev/pts/10". The first matching port in list order wins.
    for (const QString &p : ports)
        if (line.startsWith(p + u' '))
            return p;
    return QString();
}

// Writes the request list to list.txt in dir and returns its path, or an empty string if the file
// cannot be opened. Each call in the same dir overwrites it.
QString writeList(QTemporaryDir &dir, const QByteArray &text) {
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The QFile closes when it is destroyed at return, so the text is on disk before the tool
    // reads it.
    f.write(text);
    return path;
}

} // namespace

class TestCtlPorts : public QObject {
    Q_OBJECT

private slots:
    void taggedLines_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QByteArray>("tagged");

        // Width 12 pads "/dev/pts/3" (10 characters) to 12, then adds one separating space: three
        // spaces before the text.
        QTest::newRow("text padded to the longest port")
            << "/dev/pts/3" << 12 << QByteArray("查询运动速度: 0") << false << false
            << QByteArray("/dev/pts/3   查询运动速度: 0");
        // "/dev/ttyUSB1" is 12 characters, more than width 11, so it gets only the separating
        // space and is never cut.
        QTest::newRow("message") << "/dev/ttyUSB1" << 11
                                 << QByteArray("t3208ctl: no reply from 01 to 01 36 00 37 A0")
                                 << false << true
                                 << QByteArray("/dev/ttyUSB1 t3208ctl: no reply from 01 to 01 36 "
                                               "00 37 A0");
        // Error lines are tagged as plain text even in JSON mode, so they are not expected to
        // parse.
        QTest::newRow("message in json mode stays text")
            << "A" << 1 << QByteArray("t3208ctl: interrupted") << true << true
            << QByteArray("A t3208ctl: interrupted");
        // A JSON line without a port gets "port" inserted as its first member.
        QTest::newRow("summary gets the port first")
            << "/dev/pts/3" << 12 << QByteArray("{\"summary\":\"run\",\"sent\":4}") << true << false
            << QByteArray("{\"port\":\"/dev/pts/3\",\"summary\":\"run\",\"sent\":4}");
        // A line that already has a "port" key is left unchanged.
        QTest::newRow("record keeps its own port")
            << "/dev/pts/3" << 12 << QByteArray("{\"time\":\"t\",\"port\":\"/dev/pts/3\"}") << true
            << false << QByteArray("{\"time\":\"t\",\"port\":\"/dev/pts/3\"}");
        // The escaped \"port\": inside a string value must not count as a key, so the port is
        // still added.
        QTest::newRow("a caption quoting \"port\": is no key")
            << "B" << 1 << QByteArray("{\"caption\":\"\\\"port\\\":\"}") << true << false
            << QByteArray("{\"port\":\"B\",\"caption\":\"\\\"port\\\":\"}");
        QTest::newRow("port name escaped")
            << "C:\\x\"y" << 1 << QByteArray("{\"found\":0}") << true << false
            << QByteArray("{\"port\":\"C:\\\\x\\\"y\",\"found\":0}");
        QTest::newRow("empty object") << "A" << 1 << QByteArray("{}") << true << false
                                      << QByteArray("{\"port\":\"A\"}");
    }
    void taggedLines() {
        QFETCH(QString, port);
        QFETCH(int, width);
        QFETCH(QByteArray, line);
        QFETCH(bool, json);
        QFETCH(bool, error);
        QFETCH(QByteArray, tagged);
        QCOMPARE(Cli::taggedLine(port, width, line, json, error), tagged);
        // Only non-error output in JSON mode must parse as an object.
        if (json && !error)
            QVERIFY(QJsonDocument::fromJson(tagged).isObject());
    }

    void portsNamed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("named");
        QTest::addColumn<QStringList>("joined");

        QTest::newRow("one") << QStringList{"-p", "/dev/ttyUSB0", "handshake"}
                             << QStringList{"/dev/ttyUSB0"} << QStringList{"/dev/ttyUSB0"};
        QTest::newRow("repeated and comma lists, in order")
            << QStringList{"-p", "/dev/ttyUSB1,/dev/ttyUSB0", "--port=/dev/ttyUSB2", "handshake"}
            << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyUSB2"}
            << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyUSB2"};
        // An item after a comma may start with a space, as in ", /dev/ttyUSB0", and is still
        // joined with the earlier name.
        QTest::newRow("named twice, joined under the first name")
            << QStringList{"-p", "/dev/ttyUSB0", "-p", "/dev/ttyUSB1, /dev/ttyUSB0", "handshake"}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB0"}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"};
        // "/dev/../dev/ttyUSB0" is expected to be joined with /dev/ttyUSB0, under the spelling
        // given first.
        QTest::newRow("the same path written two ways")
            << QStringList{"-p", "/dev/ttyUSB0,/dev/../dev/ttyUSB0", "handshake"}
            << QStringList{"/dev/ttyUSB0", "/dev/../dev/ttyUSB0"} << QStringList{"/dev/ttyUSB0"};
        QTest::newRow("empty items skipped")
            << QStringList{"-p", ",/dev/ttyUSB0,,", "handshake"} << QStringList{"/dev/ttyUSB0"}
            << QStringList{"/dev/ttyUSB0"};
    }
    void portsNamed() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, named);
        QFETCH(QStringList, joined);
        QString error;
        const auto args = Cli::parse(arguments, &error);
        QVERIFY2(args, qPrintable(error));
        // ports keeps every name as given, duplicates included, and port is the first of them.
        QCOMPARE(args->ports, named);
        QCOMPARE(args->port, named.first());
        // joinedPorts drops later names for a port already listed and keeps the first name and the
        // order, e.g. ttyUSB0, ttyUSB1, ttyUSB0 becomes ttyUSB0, ttyUSB1.
        QCOMPARE(Cli::joinedPorts(args->ports), joined);
    }

    // A link to a device and the device are one port.
    void linkJoinsItsDevice() {
        PtyPair pty;
        QVERIFY2(pty.isValid(), qPrintable(pty.error()));
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("by-id-adapter"));
        // The link lives in a temporary directory, giving the pty a second name that differs as
        // text.
        QVERIFY(QFile::link(pty.slavePath(), link));
        // The link is listed first, so the joined list keeps the link's name.
        QCOMPARE(Cli::joinedPorts({link, pty.slavePath()}), QStringList{link});
        QVERIFY(PortKey::same(link, pty.slavePath()));
    }

    void worstStatus_data() {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("worst");
        // The rows rank 130 over 3 over 1 over 0. worse must give the same result in either order,
        // as "lost first" and "lost over missing" show.
        QTest::newRow("all good") << QList<int>{0, 0, 0} << 0;
        QTest::newRow("a missing reply") << QList<int>{0, 1, 0} << 1;
        QTest::newRow("lost over missing") << QList<int>{1, 3, 0} << 3;
        QTest::newRow("lost first") << QList<int>{3, 1, 0} << 3;
        QTest::newRow("interrupted over all") << QList<int>{3, 130, 1} << 130;
    }
    void worstStatus() {
        QFETCH(QList<int>, statuses);
        QFETCH(int, worst);
        // The fold starts from 0, the best status, so an empty list gives 0.
        int status = 0;
        for (int s : statuses)
            status = Cli::worse(status, s);
        QCOMPARE(status, worst);
    }

    // A request on several ports: one tagged line per port, and the exit
    // status the worst of theirs.
    void requestOnSeveralPorts_data() {
        QTest::addColumn<QStringList>("kinds"); // served, silent, lost, missing
        QTest::addColumn<int>("exit");
        QTest::newRow("two controllers") << QStringList{"served", "served"} << 0;
        // Expected exits follow the worst port: a silent port gives 1, and a lost or missing one
        // gives 3.
        QTest::newRow("one silent") << QStringList{"served", "silent", "served"} << 1;
        QTest::newRow("one hung up, one silent")
            << QStringList{"served", "silent", "lost", "served"} << 3;
        QTest::newRow("a device that is not there") << QStringList{"missing", "served"} << 3;
    }
    void requestOnSeveralPorts() {
        QFETCH(QStringList, kinds);
        QFETCH(int, exit);
        // unique_ptr keeps each object at a fixed address, so the raw pointers in toHangUp stay
        // valid, and all of them live until the tool has finished.
        std::vector<std::unique_ptr<Served>> served;
        std::vector<std::unique_ptr<Silent>> silent;
        QStringList ports;
        QList<Silent *> toHangUp;
        for (const QString &kind : kinds) {
            if (kind == QLatin1String("served")) {
                served.push_back(std::make_unique<Served>());
                QVERIFY2(served.back()->ok, qPrintable(served.back()->error));
                ports << served.back()->path;
            } else if (kind == QLatin1String("missing")) {
                // A path that does not exist, expected to give "cannot open" for its port while
                // the other ports still run.
                ports << QStringLiteral("/dev/nonexistent-tty-for-t3208");
            } else {
                silent.push_back(std::make_unique<Silent>());
                QVERIFY(silent.back()->pty.isValid());
                ports << silent.back()->path();
                if (kind == QLatin1String("lost"))
                    toHangUp << silent.back().get();
            }
        }
        // The 1500 ms timeout outlasts the 300 ms hang-up, so a lost port is hung up while the
        // tool still waits for its reply.
        const Result r = runCtl({"-p", ports.join(u','), "-t", "1500", "query-speed"},
                                [&toHangUp](QProcess &) {
                                    // The inner lambda copies toHangUp, so the timer does not
                                    // depend on the outer lambda or its reference capture when it
                                    // fires.
                                    QTimer::singleShot(300, [toHangUp] {
                                        for (Silent *s : toHangUp)
                                            s->hangUp();
                                    });
                                });
        QVERIFY2(r.exit == exit, qPrintable(QString::number(r.exit) + u'\n' + r.all()));
        // Every line on stdout and on stderr must start with one of the ports.
        for (const QString &line : r.out + r.err)
            QVERIFY2(!tagOf(line, ports).isEmpty(), qPrintable(line));
        // ports[i] belongs to kinds[i] because both lists were filled in the same loop.
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QString &p = ports[i];
            QStringList mine;
            for (const QString &line : r.out + r.err)
                if (tagOf(line, ports) == p)
                    mine << line;
            const QString said = mine.join(u'\n');
            if (kinds[i] == QLatin1String("served"))
                QVERIFY2(said.contains(QStringLiteral("查询运动速度: 0")), qPrintable(said));
            else if (kinds[i] == QLatin1String("silent"))
                QVERIFY2(said.contains(QStringLiteral("no reply from 01")), qPrintable(said));
            else if (kinds[i] == QLatin1String("lost"))
                QVERIFY2(said.contains(QStringLiteral("was lost")), qPrintable(said));
            else
                QVERIFY2(said.contains(QStringLiteral("cannot open")), qPrintable(said));
        }
    }

    // A run on four ports, one silent and one hung up half-way: the two
    // controllers' runs keep their pace, every JSON object carries its port,
    // each port ends with its summary, and one log holds all four.
    void runOnFourPorts() {
        Served a, b;
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        Silent quiet, lost;
        QVERIFY(quiet.pty.isValid() && lost.pty.isValid());
        // The order of the ports is also the order of the names given to -p.
        const QStringList ports = {a.path, quiet.path(), lost.path(), b.path};
        QTemporaryDir dir;
        // The list holds a single request line, sent again every 20 ms on each port.
        const QString list = writeList(dir, "01 36 00 37 A0 \r\n");
        const QString log = dir.filePath(QStringLiteral("all.csv"));
        // A reply comes in a few ms; a silent port waits 300 ms for each.
        const Result r = runCtl({"-p", ports.join(u','), "--json", "--log", log, "run", list,
                                 "--interval", "20", "--loops", "0", "--duration", "2",
                                 "--wait-reply", "300"},
                                [&lost](QProcess &) {
                                    // The lost port is hung up after 1000 ms, half-way through the
                                    // run, while the other ports are still sending.
                                    QTimer::singleShot(1000, [&lost] { lost.hangUp(); });
                                });
        // Exit 3 is the worst status of the four, from the lost port.
        QVERIFY2(r.exit == 3, qPrintable(QString::number(r.exit) + u'\n' + r.all()));
        QHash<QString, QJsonObject> summary;
        QHash<QString, QList<qint64>> requestUs;
        for (const QJsonObject &o : r.json) {
            // Every JSON object must name one of the four ports. Summaries are kept per port, and
            // request records give the times at which each port sent.
            const QString port = o.value("port").toString();
            QVERIFY2(ports.contains(port), qPrintable(QJsonDocument(o).toJson()));
            if (o.contains("summary"))
                summary.insert(port, o);
            else if (o.value("kind").toString() == QLatin1String("request"))
                requestUs[port] << o.value("elapsed_us").toInteger();
        }
        // One summary per port, the lost one included.
        QCOMPARE(summary.size(), 4);
        for (const QString &line : r.err)
            QVERIFY2(!tagOf(line, ports).isEmpty(), qPrintable(line));
        // The lost port's loss is reported on stderr exactly once.
        QVERIFY2(r.err.filter(lost.path() + QStringLiteral(" t3208ctl: the line to")).size() == 1,
                 qPrintable(r.err.join(u'\n')));

        // With 300 ms waits, the silent port sends only a few requests. It must still have sent at
        // least two and counted at least two missing.
        const int quietSent = summary[quiet.path()].value("sent").toInt();
        QVERIFY2(quietSent >= 2 && summary[quiet.path()].value("missing").toInt() >= 2,
                 qPrintable(QJsonDocument(summary[quiet.path()]).toJson()));
        for (const Served *s : {&a, &b}) {
            const QJsonObject sum = summary[s->path];
            // A served port misses nothing and gets a reply to every request it sent.
            QCOMPARE(sum.value("missing").toInt(), 0);
            QCOMPARE(sum.value("replies").toInt(), sum.value("sent").toInt());
            // Paced by its own replies, not by the silent port's waits.
            QVERIFY2(sum.value("sent").toInt() > 3 * quietSent,
                     qPrintable(QJsonDocument(sum).toJson()));
            // Still going after the other port was lost.
            const QList<qint64> &at = requestUs[s->path];
            QVERIFY(!at.isEmpty());
            // Requests more than 1.5 s apart show that the served port kept sending well after the
            // hang-up at 1000 ms.
            QVERIFY2(at.last() - at.first() > 1'500'000, qPrintable(QString::number(at.last())));
        }

        // One log, every port in its port column, each opened and closed or lost.
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        // complete must be true for the whole log to have been read. rows[0] is the header and is
        // skipped below.
        const TestCsv::Csv csv = TestCsv::readCsv(logFile.readAll());
        const QList<QStringList> &rows = csv.rows;
        QVERIFY(csv.complete && rows.size() > 4);
        QHash<QString, QStringList> events;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList &row = rows[i];
            // Column 3 holds the port, column 2 the record kind, and column 4 the event name on
            // event rows.
            QVERIFY2(ports.contains(row.value(3)), qPrintable(row.join(u',')));
            if (row.value(2) == QLatin1String("event"))
                events[row.value(3)] << row.value(4);
        }
        for (const QString &p : ports) {
            QVERIFY2(events[p].contains(QStringLiteral("opened")), qPrintable(p));
            // The lost port must have a "lost" event, and every other port a "closed" one.
            QVERIFY2(events[p].contains(p == lost.path() ? QStringLiteral("lost")
                                                         : QStringLiteral("closed")),
                     qPrintable(p + u' ' + events[p].join(u',')));
        }
    }

    // Ctrl+C ends every port's command: a summary each, exit 130.
    void interruptEndsEveryPort() {
        Served a, b;
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        QTemporaryDir dir;
        const QString list = writeList(dir, "01 36 00 37 A0 \r\n");
        const Result r = runCtl({"-p", a.path, "-p", b.path, "run", list, "--interval", "20",
                                 "--loops", "0"},
                                [](QProcess &p) {
                                    // The timer has &p as its context, so it is dropped if the
                                    // process object goes first. SIGINT goes to the tool's process
                                    // id, as Ctrl+C would.
                                    QTimer::singleShot(700, &p, [&p] {
                                        ::kill(pid_t(p.processId()), SIGINT);
                                    });
                                });
        QVERIFY2(r.exit == 130, qPrintable(QString::number(r.exit) + u'\n' + r.all()));
        for (const QString &p : {a.path, b.path}) {
            // Each port's summary is one line: its tag, padding spaces, then "run: ".
            QCOMPARE(r.out.filter(QRegularExpression(u'^' + QRegularExpression::escape(p) +
                                                     QStringLiteral(" +run: ")))
                         .size(),
                     1);
            QCOMPARE(r.err.filter(p + QStringLiteral(" t3208ctl: interrupted")).size(), 1);
        }
        // Both ports were closed: they open again at once.
        QCOMPARE(runCtl({"-p", a.path + u',' + b.path, "handshake"}).exit, 0);
    }

    // What is refused is said once, before any port is opened; a port named
    // twice is driven once.
    void refusedOnceJoinedOnce() {
        Served a, b;
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        // The value is refused before any port opens: exit 2, a single untagged stderr line and
        // nothing on stdout.
        const Result refused =
            runCtl({"-p", a.path, "-p", b.path, "set-initial-speed", "3000000000"});
        QCOMPARE(refused.exit, 2);
        QCOMPARE(refused.err.size(), 1);
        QVERIFY2(refused.err.first().startsWith(QStringLiteral("t3208ctl: ")),
                 qPrintable(refused.err.first()));
        QVERIFY(refused.out.isEmpty());

        // A malformed network name among the ports: refused before any opens.
        const Result malformed = runCtl({"-p", a.path + QStringLiteral(",tcp://127.0.0.1:0"),
                                         "query-speed"});
        // The whole port list is refused with exit 2 and one message, even though its first port
        // is a working controller.
        QCOMPARE(malformed.exit, 2);
        QCOMPARE(malformed.err.size(), 1);
        QVERIFY(malformed.out.isEmpty());

        // The same path three times is one port, so the output is the single-port line with no
        // tag.
        const Result joined = runCtl({"-p", a.path, "-p", a.path + u',' + a.path, "query-speed"});
        QCOMPARE(joined.exit, 0);
        // One port: printed exactly as ever, without a tag.
        QCOMPARE(joined.out, QStringList{QStringLiteral("查询运动速度: 0")});
    }
};

// QTEST_MAIN provides the application whose event loop the simulated line servers need while the
// tool runs.
QTEST_MAIN(TestCtlPorts)
#include "tst_ctlports.moc"
