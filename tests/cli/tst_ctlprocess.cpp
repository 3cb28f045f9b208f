// t3208ctl as a process against simulated controllers served on a
// pseudo-terminal by this test: a request and its decoded reply, a command
// list run with reply checks while every third reply is dropped, a scan of a
// bus with faulty controllers, and the exit codes and messages of bad options,
// refused values, a missing device, a device the user may not open and Ctrl+C.
#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/lineserver.h"
#include "support/ctlprocess.h"
#include "support/pty.h"
#include "support/wire.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one t3208ctl run. exit starts at -1, and runCtl overwrites it from the run. The tests
// read out and err together, so an expected text may appear in either stream.
struct Result {
    int exit = -1;
    QString out;
    QString err;
    QList<QJsonObject> json; // stdout lines that are JSON objects
};

// Runs t3208ctl while this thread's event loop keeps the simulated line
// served. `interruptAfterMs` >= 0 sends SIGINT after that long.
Result runCtl(const QStringList &args, int interruptAfterMs = -1, int timeoutMs = 30000) {
    // The hook gets the QProcess before the run waits on it. With interruptAfterMs at its default
    // of -1, no timer is armed, and the tool runs until it exits or timeoutMs passes.
    const CtlProcess::Run run = CtlProcess::run(
        QStringLiteral(T3208_CTL_EXE), args, timeoutMs, [interruptAfterMs](QProcess &p) {
            // The timer has p as its context object, so Qt drops the call if p is destroyed first.
            // SIGINT goes to p's own pid, which is the same signal Ctrl+C delivers in a terminal.
            if (interruptAfterMs >= 0)
                QTimer::singleShot(interruptAfterMs, &p,
                                   [&p] { ::kill(pid_t(p.processId()), SIGINT); });
        });
    Result r;
    r.exit = run.exit;
    r.out = QString::fromUtf8(run.out);
    // On a timeout, err is replaced by "timed out", so the failure messages built from out + err
    // show why the run ended. exit still holds whatever the run reported.
    r.err = run.timedOut ? QStringLiteral("timed out") : QString::fromUtf8(run.err);
    // Only stdout lines that parse as JSON objects are kept. The tests treat the last of them as
    // the run's summary.
    r.json = run.json();
    return r;
}

// Controllers on one served line.
struct Bus {
    // One controller on the line: its address and the fault its replies get.
    struct Member {
        int address;
        Sim::Fault fault;
    };
    // members must not be empty, because front() is read on both the list and the models.
    // models[i] is built in the same order as members[i], so the loop below can pair each
    // controller with its own member's fault.
    explicit Bus(const QList<Member> &members, bool echo = false) {
        for (const Member &m : members) {
            models.push_back(std::make_unique<Sim::Controller>());
            models.back()->setAddress(quint8(m.address));
        }
        // The first member's controller is the one the server is built around. Its fault is set
        // separately here, because addController is used only for the others.
        server = std::make_unique<Sim::LineServer>(models.front().get());
        server->setReplyDelay(2);
        server->setFaults(Sim::FaultInjector(members.front().fault));
        // The loop starts at 1 because member 0 is already attached through the constructor and
        // setFaults.
        for (qsizetype i = 1; i < members.size(); ++i)
            server->addController(models[size_t(i)].get(), Sim::FaultInjector(members[i].fault));
        server->setEcho(echo);
        // ok is false if the pseudo-terminal could not be opened, and error then says why. Every
        // test checks ok before it uses path as the -p device.
        ok = server->openPty(&path, &error);
    }
    // The server holds raw pointers into models. models is declared first, so by C++ member order
    // it is destroyed after the server, and the server never points at freed controllers.
    std::vector<std::unique_ptr<Sim::Controller>> models;
    std::unique_ptr<Sim::LineServer> server;
    QString path;
    QString error;
    bool ok = false;
};

using Members = QList<Bus::Member>;

} // namespace

// Lets a QTest column hold a list of Bus::Member, as the scan rows need.
Q_DECLARE_METATYPE(Members)

class TestCtlProcess : public QObject {
    Q_OBJECT

private slots:
    // Each row runs setup against the bus first, if setup is not empty. It then runs args against
    // the same controller, expects that exit code, and expects text somewhere in stdout or stderr.
    void requestAndReply_data() {
        QTest::addColumn<QStringList>("setup"); // run first (empty: none)
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("text"); // expected in the output

        // A fresh controller is not moving, so the speed query decodes to 0.
        QTest::newRow("query speed") << QStringList() << QStringList{"query-speed"} << 0
                                     << QStringLiteral("查询运动速度: 0");
        // The setup names the request by its alias rather than by the set-max-speed command. The
        // query then shows the value it stored.
        QTest::newRow("alias, set then query")
            << QStringList{"最大速度", "23456"} << QStringList{"query-max-speed"} << 0
            << QStringLiteral("查询运动最大速度: 23456");
        // The move leaves a motion running, so the position keeps changing. Only the minus sign is
        // checked, not the number.
        QTest::newRow("negative value, then position")
            << QStringList{"move", "-70000"} << QStringList{"query-relative-position"} << 0
            << QStringLiteral("查询运动相对位置: -");
        QTest::newRow("ascii mode") << QStringList{"-m", "ascii", "set-initial-speed", "321"}
                                    << QStringList{"-m", "ascii", "query-initial-speed"} << 0
                                    << QStringLiteral("查询运动初速度: 321");
        // The expected text is the head of a register-form reply: address 01, function code 03 and
        // a byte count of 04.
        QTest::newRow("register form after the offset is set")
            << QStringList{"set-register-offset", "100"}
            << QStringList{"--register", "--offset", "100", "query-end-speed"} << 0
            << QStringLiteral("01 03 04");
        // The controller's offset is 0 but the request is built for offset 300. The register
        // address misses, and the tool exits 1 with the exception number.
        QTest::newRow("register offset the controller does not use: exception")
            << QStringList{"set-register-offset", "0"}
            << QStringList{"--register", "--offset", "300", "query-speed"} << 1
            << QStringLiteral("exception 02");
        // The bus only has address 1, so address 7 never answers. -t 100 keeps the wait short, and
        // the address is reported as two hex digits.
        QTest::newRow("no controller at that address")
            << QStringList() << QStringList{"-a", "7", "query-speed", "-t", "100"} << 1
            << QStringLiteral("no reply from 07");
        // With plain send, the tool frames the given bytes itself. With --as-is, the string is
        // sent unchanged, so it must already be a whole frame.
        QTest::newRow("raw send framed") << QStringList() << QStringList{"send", "01 36 00"} << 0
                                         << QStringLiteral("查询运动速度: ");
        QTest::newRow("raw send as is")
            << QStringList() << QStringList{"send", "--as-is", "01 37 00 36 30"} << 0
            << QStringLiteral("查询运动绝对位置: ");
    }
    void requestAndReply() {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, text);
        // A new bus for every row, so no value or motion carries over from an earlier row.
        Bus bus({{1, Sim::Fault::None}});
        QVERIFY2(bus.ok, qPrintable(bus.error));
        if (!setup.isEmpty()) {
            const Result s = runCtl(QStringList{"-p", bus.path} + setup);
            QVERIFY2(s.exit == 0, qPrintable(s.out + s.err));
            // A motion started by the setup runs on for a moment first: at
            // the default initial speed of 100 pulses/s the counters move
            // one pulse in 10 ms, less than a fast second run may take.
            QTest::qWait(50);
        }
        // The same -p path as the setup, so the query reaches the controller the setup changed.
        const Result r = runCtl(QStringList{"-p", bus.path} + args);
        QVERIFY2(r.exit == exit, qPrintable(QString::number(r.exit) + r.out + r.err));
        QVERIFY2((r.out + r.err).contains(text), qPrintable(r.out + r.err));
    }

    // JSON: one object for the request, one for each frame received, the
    // log's columns as keys and the value a number.
    void requestAsJson() {
        Bus bus({{1, Sim::Fault::None}});
        QVERIFY2(bus.ok, qPrintable(bus.error));
        // The acceleration is set first, so the query below has a known value to decode.
        QCOMPARE(runCtl({"-p", bus.path, "set-acceleration", "1234"}).exit, 0);
        const Result r = runCtl({"-p", bus.path, "--json", "query-acceleration"});
        QCOMPARE(r.exit, 0);
        // Exactly two objects are expected: the tx line for the request and one decoded reply. Any
        // extra frame or message object fails the test.
        QCOMPARE(r.json.size(), 2);
        QCOMPARE(r.json[0].value("direction").toString(), QStringLiteral("tx"));
        // The expected hex is built from the same three bytes through Wire::rtu. The test
        // therefore does not depend on the checksum bytes being written out here. Trimming removes
        // any whitespace at the ends of the spaced text.
        QCOMPARE(r.json[0].value("hex").toString(),
                 Wire::spaced(Wire::rtu(Wire::bytes({1, 0x2C, 0}))).trimmed());
        QCOMPARE(r.json[1].value("kind").toString(), QStringLiteral("good"));
        QCOMPARE(r.json[1].value("caption").toString(), QStringLiteral("查询运动加速度:"));
        // isDouble is the check that the value is a JSON number, since QJsonValue holds every
        // number as a double. A decimal string would fail here even if its text were 1234.
        QVERIFY(r.json[1].value("value").isDouble());
        QCOMPARE(r.json[1].value("value").toInteger(), 1234);
        QCOMPARE(r.json[1].value("port").toString(), bus.path);
    }

    // A run with reply checks: every Nth reply dropped is reported and the run
    // goes on; the summary counts them.
    void runWaitsForReplies_data() {
        // A dropEvery of N drops every Nth reply, and 0 drops none. sent and missing are the
        // counts of requests and of replies lost.
        QTest::addColumn<int>("dropEvery"); // 0: none dropped
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("loops");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("missing");

        // Two requests, each followed by a Delay:20 line. Delay lines are not requests, so each
        // loop sends 2.
        const QStringList twoQueries = {"01 36 00 37 A0 ", "Delay:20", "01 37 00 36 30 ",
                                        "Delay:20"};
        // 3 loops of 2 requests give 6 sent. Dropping every third reply loses 6 / 3 = 2.
        QTest::newRow("every third reply dropped") << 3 << twoQueries << 3 << 6 << 2;
        // 2 loops of 2 requests give 4 sent, with none lost.
        QTest::newRow("no reply dropped") << 0 << twoQueries << 2 << 4 << 0;
        // 3 request lines with no Delay lines, over 3 loops, give 9 sent. Every third dropped
        // gives 9 / 3 = 3 missing.
        QTest::newRow("jump back over a line, duration-free loop count")
            << 3 << QStringList{"01 36 00 37 A0 ", "01 37 00 36 30 ", "01 39 00 32 50 "} << 3 << 9
            << 3;
    }
    void runWaitsForReplies() {
        QFETCH(int, dropEvery);
        QFETCH(QStringList, lines);
        QFETCH(int, loops);
        QFETCH(int, sent);
        QFETCH(int, missing);
        // The bus is first given a plain Drop fault. The injector at 188 then replaces it with the
        // every-Nth pattern.
        Bus bus({{1, dropEvery ? Sim::Fault::Drop : Sim::Fault::None}});
        QVERIFY2(bus.ok, qPrintable(bus.error));
        if (dropEvery)
            bus.server->setFaults(Sim::FaultInjector(Sim::Fault::Drop, dropEvery));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The lines are written with CRLF endings, including after the last line.
        f.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        f.close();
        // --wait-reply 80 makes the run wait up to 80 ms for each reply before it records the
        // reply as missing and goes on.
        const Result r = runCtl({"-p", bus.path, "--json", "run", file, "--interval", "10",
                                 "--loops", QString::number(loops), "--wait-reply", "80"});
        // The exit is 1 exactly when at least one reply was missing, and 0 otherwise.
        QCOMPARE(r.exit, missing ? 1 : 0);
        // Each comparison adds 0 or 1, tallying the JSON lines by kind. Every request must end as
        // either good or no-reply, which 208 checks.
        int requests = 0, noReply = 0, good = 0;
        for (const QJsonObject &o : r.json) {
            const QString kind = o.value("kind").toString();
            requests += kind == QLatin1String("request");
            noReply += kind == QLatin1String("no-reply");
            good += kind == QLatin1String("good");
        }
        QCOMPARE(requests, sent);
        QCOMPARE(noReply, missing);
        QCOMPARE(good, sent - missing);
        // The summary is the last JSON line. Its counts must agree with the per-line tallies and
        // with the loops asked for.
        const QJsonObject summary = r.json.last();
        QCOMPARE(summary.value("summary").toString(), QStringLiteral("run"));
        QCOMPARE(summary.value("sent").toInt(), sent);
        QCOMPARE(summary.value("replies").toInt(), sent - missing);
        QCOMPARE(summary.value("missing").toInt(), missing);
        QCOMPARE(summary.value("loops").toInt(), loops);
    }

    // A scan finds the controllers that answer well and nothing else.
    void scanFindsOnlyGoodControllers_data() {
        // bus lists the controllers to serve, echoLine makes the server echo what it receives,
        // args are added to the scan command, and found holds the expected addresses as two hex
        // digits, in the order reported.
        QTest::addColumn<Members>("bus");
        QTest::addColumn<bool>("echoLine");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("found");

        using F = Sim::Fault;
        // All three answer well and are listed in ascending address order.
        QTest::newRow("three controllers")
            << Members{{0x01, F::None}, {0x05, F::None}, {0x1A, F::None}} << false << QStringList()
            << QStringList{"01", "05", "1A"};
        // A reply from the wrong address and a reply with a bad checksum are not counted as finds.
        // Only 03 is left.
        QTest::newRow("wrong address and bad crc rejected")
            << Members{{0x03, F::None}, {0x07, F::WrongAddress}, {0x09, F::Corrupt}} << false
            << QStringList() << QStringList{"03"};
        // The line echoes every request. In both echo rows, the faulty second controller must
        // still not be reported.
        QTest::newRow("echoing line, --echo") << Members{{0x02, F::None}, {0x0B, F::Corrupt}}
                                              << true << QStringList{"--echo"} << QStringList{"02"};
        QTest::newRow("echoing line without --echo")
            << Members{{0x02, F::None}, {0x0C, F::WrongAddress}} << true << QStringList()
            << QStringList{"02"};
        QTest::newRow("ascii") << Members{{0x06, F::None}, {0x08, F::Corrupt}} << false
                               << QStringList{"--modes", "ascii"} << QStringList{"06"};
        // 0x40 lies outside the scanned range 01-1F and 04 is corrupt, so nothing is found. The
        // empty list expects exit 1.
        QTest::newRow("nothing answers in range") << Members{{0x40, F::None}, {0x04, F::Corrupt}}
                                                  << true << QStringList{"--echo"} << QStringList();
    }
    void scanFindsOnlyGoodControllers() {
        QFETCH(Members, bus);
        QFETCH(bool, echoLine);
        QFETCH(QStringList, args);
        QFETCH(QStringList, found);
        // The data column is named bus, so the Bus object is named line.
        Bus line(bus, echoLine);
        QVERIFY2(line.ok, qPrintable(line.error));
        // The scan covers 01 to 1F at one baud rate, waiting 40 ms per address.
        const Result r = runCtl(QStringList{"-p", line.path, "--json", "scan", "--addresses",
                                            "01-1F", "--bauds", "9600", "--timeout", "40"} +
                                args);
        QCOMPARE(r.exit, found.isEmpty() ? 1 : 0);
        QStringList got;
        // Only objects for a found controller carry "address". Each of them must also give the
        // baud rate and a numeric reply time.
        for (const QJsonObject &o : r.json)
            if (o.contains("address")) {
                got << o.value("address").toString();
                QCOMPARE(o.value("baud").toInt(), 9600);
                QVERIFY(o.value("reply_ms").isDouble());
            }
        // QCOMPARE on the lists also checks the order of the finds.
        QCOMPARE(got, found);
        QVERIFY(!r.json.isEmpty());
        const QJsonObject summary = r.json.last();
        // The summary must carry none of the per-find keys, so it cannot be mistaken for a found
        // controller.
        for (const char *key : {"address", "baud", "mode", "reply_ms"})
            QVERIFY(!summary.contains(key));
        QCOMPARE(summary.value("found").toInt(), found.size());
        // 0x1F - 0x01 + 1 = 31, one request per address at the single baud rate. This holds
        // whether or not anything answers.
        QCOMPARE(summary.value("requests").toInt(), 31);
    }

    // Exit 2 marks a usage or value error caught before any port is used, 3 a device that cannot
    // be opened, and 0 success.
    void exitCodes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");

        QTest::newRow("no command") << QStringList() << 2 << "no command given";
        QTest::newRow("unknown option")
            << QStringList{"--frob", "handshake"} << 2 << "unknown option --frob";
        // The rows with --simulate need no port, so they test parsing and checking alone.
        QTest::newRow("unknown request")
            << QStringList{"--simulate", "frobnicate"} << 2 << "unknown command frobnicate";
        QTest::newRow("no port") << QStringList{"handshake"} << 2 << "no port";
        // 3000000000 is past the 32-bit signed maximum of 2147483647 named in the message.
        QTest::newRow("value out of range")
            << QStringList{"--simulate", "set-initial-speed", "3000000000"} << 2
            << "初速度 的值超出范围,允许范围为 -2147483648 到 2147483647";
        QTest::newRow("address out of range") << QStringList{"--simulate", "-a", "100", "handshake"}
                                              << 2 << "设备操作地址 的值超出范围";
        QTest::newRow("baud without code")
            << QStringList{"--simulate", "set-baud", "1234"} << 2 << "\"1234\" 不是可设置的波特率";
        // 65501 is one past the top of the 0-65500 range.
        QTest::newRow("offset out of range")
            << QStringList{"--simulate", "set-register-offset", "65501"} << 2
            << "偏移地址超出范围,请设置0-65500之间";
        QTest::newRow("missing value")
            << QStringList{"--simulate", "set-max-speed"} << 2 << "takes 1 value(s): SPEED";
        QTest::newRow("extra value")
            << QStringList{"--simulate", "handshake", "1"} << 2 << "takes no values";
        // The test binary itself serves as an existing list file, so only the interval of 70000
        // (over 65535) is at fault.
        QTest::newRow("interval out of range")
            << QStringList{"--simulate", "run", T3208_CTL_EXE, "--interval", "70000"} << 2
            << "间隔时间超出范围,请设置0-65535之间的毫秒数";
        QTest::newRow("missing list file") << QStringList{"--simulate", "run", "/nonexistent/l.txt"}
                                           << 2 << "no such command-list file";
        QTest::newRow("bad scan range") << QStringList{"--simulate", "scan", "--addresses", "20-10"}
                                        << 2 << "--addresses takes";
        QTest::newRow("missing device") << QStringList{"-p", "/dev/nonexistent-tty", "handshake"}
                                        << 3 << "cannot open /dev/nonexistent-tty";
        // constant-run is a controller request, so it exits 0 with its caption. It is not taken
        // for the run command.
        QTest::newRow("constant run is a request, not the list runner")
            << QStringList{"--simulate", "constant-run", "100"} << 0
            << "设置32位运动速度，并恒速运动:";
        QTest::newRow("simulated controller answers")
            << QStringList{"--simulate", "handshake"} << 0 << "请求握手命令:";
        // The options are read before the application is made: what they say
        // must not change with it.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "t3208ctl " T3208_VERSION;
        // -V is honoured even after a command.
        QTest::newRow("version after a command") << QStringList{"handshake", "-V"} << 0
                                                 << "t3208ctl " T3208_VERSION;
        QTest::newRow("help") << QStringList{"-h"} << 0 << "Usage: t3208ctl [OPTIONS] COMMAND";
        // A bad option takes precedence over --version and exits 2.
        QTest::newRow("a bad option before --version")
            << QStringList{"--frob", "--version"} << 2 << "unknown option --frob";
        // The output shows the request's frame in parentheses after the caption.
        QTest::newRow("a request by its Chinese button caption")
            << QStringList{"--simulate", "握手"} << 0 << "请求握手命令: (01 20 00 39 C0)";
        QTest::newRow("captions in the language asked for")
            << QStringList{"--simulate", "--lang", "en", "handshake"} << 0
            << "Handshake request: (01 20 00 39 C0)";
    }
    // No bus is served. Each row either needs no port, fails before opening one, or names a device
    // that does not exist.
    void exitCodes() {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, message);
        const Result r = runCtl(args);
        QVERIFY2(r.exit == exit, qPrintable(QString::number(r.exit) + r.out + r.err));
        QVERIFY2((r.out + r.err).contains(message), qPrintable(r.out + r.err));
    }

    // A device the user may not open: exit 3 with the system's reason.
    void deviceNotPermitted() {
        // A bare pseudo-terminal with nothing serving it. The open fails before anything would be
        // sent.
        PtyPair pty;
        QVERIFY2(pty.isValid(), qPrintable(pty.error()));
        const QByteArray path = pty.slavePath().toLocal8Bit();
        QStringList args;
        // Root ignores file modes, so as root the slave is made 0600 and the tool runs through
        // setpriv as uid and gid 65534 with no supplementary groups. Otherwise mode 0 denies even
        // the owning user.
        if (::geteuid() == 0) {
            // Root may open anything: run as nobody against a device only root may open.
            QVERIFY(::chmod(path.constData(), 0600) == 0);
            args = {"--reuid=65534", "--regid=65534", "--clear-groups", T3208_CTL_EXE};
        } else {
            QVERIFY(::chmod(path.constData(), 0) == 0);
        }
        args << "-p" << pty.slavePath() << "handshake";
        // A plain QProcess is enough here because no simulated line needs the event loop.
        QProcess p;
        if (::geteuid() == 0)
            p.start(QStringLiteral("setpriv"), args);
        else
            p.start(QStringLiteral(T3208_CTL_EXE), args);
        QVERIFY(p.waitForFinished(20000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The message must give the reason and the path, and point to usermod -aG.
        QCOMPARE(p.exitCode(), 3);
        QVERIFY2(err.contains(QStringLiteral("cannot open ") + pty.slavePath()), qPrintable(err));
        // The explanation names the fix: joining the device's group.
        QVERIFY2(err.contains(QStringLiteral("usermod -aG")), qPrintable(err));
    }

    // A line lost while the tool listens (an adapter unplugged): exit 3.
    void lostLine() {
        PtyPair pty;
        QVERIFY2(pty.isValid(), qPrintable(pty.error()));
        // The tool must not inherit the master, or closing it here hangs nothing up.
        ::fcntl(pty.masterFd(), F_SETFD, FD_CLOEXEC);
        // The timer fires from the event loop that runs while runCtl waits, 500 ms into the
        // monitor.
        QTimer::singleShot(500, [&pty] { pty.closeMaster(); });
        const Result r = runCtl({"-p", pty.slavePath(), "monitor"});
        QCOMPARE(r.exit, 3);
        // Exit 3 is the same status as a device that cannot be opened.
        QVERIFY2(r.err.contains(QStringLiteral("was lost")), qPrintable(r.err));
    }

    // Ctrl+C ends any command cleanly: port closed, summary, exit 130.
    void interrupted_data() {
        // summary is text expected in stdout. For monitor it is empty, which any output contains.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("summary");
        QTest::newRow("monitor") << QStringList{"monitor"} << QString();
        QTest::newRow("scan") << QStringList{"scan", "--timeout", "200"}
                              << QStringLiteral("scan: ");
        // --loops 0 makes the run endless, so only the interrupt can end it. LIST is replaced with
        // the real file path in interrupted().
        QTest::newRow("endless run")
            << QStringList{"run", "LIST", "--loops", "0", "--interval", "20"}
            << QStringLiteral("run: ");
    }
    void interrupted() {
        QFETCH(QStringList, args);
        QFETCH(QString, summary);
        // The controller sits at 0x30, and the list line starts with 30, so the run's request
        // reaches it.
        Bus bus({{0x30, Sim::Fault::None}});
        QVERIFY2(bus.ok, qPrintable(bus.error));
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("list.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("30 36 00 66 6F\r\n");
        f.close();
        args.replaceInStrings(QStringLiteral("LIST"), f.fileName());
        // SIGINT is sent 400 ms after the start. That is long enough for the scan, the run or the
        // monitor to be under way.
        const Result r = runCtl(QStringList{"-p", bus.path} + args, 400);
        // 130 is the exit status for an interrupt, and stderr must say "interrupted".
        QCOMPARE(r.exit, 130);
        QVERIFY2(r.err.contains(QStringLiteral("interrupted")), qPrintable(r.err));
        QVERIFY2(r.out.contains(summary), qPrintable(r.out));
        // The port was closed: it opens again at once.
        QCOMPARE(runCtl({"-p", bus.path, "-a", "30", "handshake"}).exit, 0);
    }
};

// Runs each private slot as a test, feeding the data-driven ones their _data rows.
QTEST_MAIN(TestCtlProcess)
#include "tst_ctlprocess.moc"
