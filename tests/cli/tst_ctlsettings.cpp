// t3208ctl settings read|diff|write and --verify as a process, against
// simulated controllers served on pseudo-terminals by this test, in both
// framings: the requests a write sends (only the settings that differ, each
// followed by its query), each setting's ending, stuck and refused writes, a
// controller that stops answering, the address and baud rate followed, and
// the exit statuses.
#include "codec/framing.h"
#include "commands/controllersettings.h"
#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/lineserver.h"
#include "support/ctlprocess.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace CS = ControllerSettings;

namespace {

// Outcome of one run: exit status, both streams and the stdout lines that parse as JSON objects.
struct Result {
    int exit = -1;
    QString out;
    QString err;
    QList<QJsonObject> json;
};

// Runs t3208ctl while this thread's event loop serves the simulated lines.
Result runCtl(const QStringList &args, int timeoutMs = 60000) {
    // No hook is passed, so nothing interrupts the tool. The default timeout here is 60 s.
    const CtlProcess::Run run = CtlProcess::run(QStringLiteral(T3208_CTL_EXE), args, timeoutMs);
    Result r;
    r.exit = run.exit;
    r.out = QString::fromUtf8(run.out);
    // On a timeout, err reads "timed out", so the failure messages show it.
    r.err = run.timedOut ? QStringLiteral("timed out") : QString::fromUtf8(run.err);
    r.json = run.json();
    return r;
}

// One simulated controller on a pseudo-terminal of its own.
struct Bench {
    // Each Bench has its own controller, line server and pseudo-terminal. Several benches can
    // therefore be given to one run as separate -p ports.
    Bench() {
        server = std::make_unique<Sim::LineServer>(&model);
        server->setReplyDelay(1);
        // ok is false if the pseudo-terminal could not be opened, and error says why.
        ok = server->openPty(&path, &error);
    }
    // The model is declared before the server that points to it, so the server is destroyed first.
    Sim::Controller model;
    std::unique_ptr<Sim::LineServer> server;
    QString path;
    QString error;
    bool ok = false;
};

// The codes of the requests in a CSV traffic log, in order.
QStringList sentCodes(const QString &log) {
    // A log that cannot be opened yields an empty list. diffExitStatus relies on that to mean
    // nothing was sent.
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList codes;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.split(',');
        // Only rows whose third column is "tx" and that have at least 7 columns count. That drops
        // a header row and the empty piece after the last newline. The seventh column is taken as
        // the request code text, e.g. "27".
        if (cols.size() > 6 && cols[2] == "tx")
            codes << QString::fromLatin1(cols[6]);
    }
    return codes;
}

// A file of the factory settings with the named settings changed.
QString fileWith(const QTemporaryDir &dir, const QMap<QString, QByteArray> &changes) {
    // Builds 2 + 6 + 32 = 40 values, as many as settings write reads, with the first 8 matching a
    // fresh Sim::Controller. The named changes then overwrite entries found by CS::indexOf.
    CS::File f;
    f.saved = QDateTime::currentDateTime();
    f.port = QStringLiteral("bench");
    f.values[0] = QByteArray(1, char(1));
    f.values[1] = QByteArray(1, char(6));
    // Each motion value is stored as 4 big-endian bytes. For example, 10000 becomes hex 2710,
    // padded to 00002710, which gives the bytes 00 00 27 10.
    const QList<quint32> motion = {100, 10000, 1000, 10000, 10000, 10000};
    for (int i = 0; i < 6; ++i)
        f.values[2 + i] = QByteArray::fromHex(QByteArray::number(motion[i], 16).rightJustified(8, '0'));
    for (int p = 0; p < 32; ++p)
        f.values[8 + p] = QByteArray();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        f.values[CS::indexOf(it.key())] = it.value();
    // The static counter gives each file a new name (f1.json, f2.json and so on) for the whole
    // test process. Several files in one directory never overwrite each other.
    static int n = 0;
    const QString path = dir.filePath(QStringLiteral("f%1.json").arg(++n));
    // qFatal ends the whole test binary if the file cannot be written.
    if (!CS::save(path, f, nullptr))
        qFatal("cannot save");
    return path;
}

// The same 4-byte big-endian form as in fileWith. For example, 20000 becomes 4e20, padded to
// 00004e20, which gives 00 00 4E 20.
QByteArray be32(quint32 v) {
    return QByteArray::fromHex(QByteArray::number(v, 16).rightJustified(8, '0'));
}

} // namespace

using Changes = QMap<QString, QByteArray>;
using Faults = QStringList; // --fault texts of the simulator
// Faults is a QStringList, which QTest already handles, so only the map needs declaring.
Q_DECLARE_METATYPE(Changes)

class TestCtlSettings : public QObject {
    Q_OBJECT
private slots:
    // Every row is added twice, once for the rtu framing and once for ascii. codes lists the
    // requests sent after the initial reads, and endings lists the JSON endings in output order.
    void writeSendsOnlyDifferencesEachReadBack_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Changes>("file");       // the file's settings besides the factory ones
        QTest::addColumn<Changes>("controller"); // the controller's, written first
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("codes");   // requests after the 40 reads
        QTest::addColumn<QStringList>("endings"); // "setting=ending" of the JSON lines
        QTest::addColumn<int>("exit");

        for (const QString &mode : {QStringLiteral("rtu"), QStringLiteral("ascii")}) {
            // The row name is prefixed with the mode. The reference is returned so the rest of the
            // row can be streamed onto it.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(mode + u' ' + QLatin1String(name))) << mode;
            };
            // The file matches the controller, so nothing follows the reads and the exit is 0.
            row("equal") << Changes() << Changes() << Faults() << QStringList() << QStringList()
                         << QStringList() << 0;
            // Each write is followed by its query: 27 sets the value and 28 reads it back.
            row("one motion value")
                << Changes{{"max-speed", be32(20000)}} << Changes() << Faults() << QStringList()
                << QStringList{"27", "28"} << QStringList{"max-speed=written"} << 0;
            // The controller starts with one rule that the file does not have. Both rules are
            // written as set and query pairs 40 and 41, and the endings list 00011 before 00101.
            row("a rule set, another cleared")
                << Changes{{"io-rule 00101", QByteArray::fromHex("310400002710")}}
                << Changes{{"io-rule 00011", QByteArray::fromHex("3C00")}} << Faults()
                << QStringList() << QStringList{"40", "41", "40", "41"}
                << QStringList{"io-rule 00011=written", "io-rule 00101=written"} << 0;
            // The set and its query are both sent. The read-back shows the old value, so the
            // ending is "did not stick" and the exit is 1.
            row("stuck") << Changes{{"max-speed", be32(20000)}} << Changes()
                         << Faults{"stuck:max-speed"} << QStringList() << QStringList{"27", "28"}
                         << QStringList{"max-speed=did not stick"} << 1;
            // The refused set 2B gets no query after it. The write goes on to 2F and 30, and the
            // exit is 1 because of the refusal.
            row("refused, the next still written")
                << Changes{{"acceleration", be32(3000)}, {"homing-speed", be32(500)}} << Changes()
                << Faults{"refuse:acceleration"} << QStringList()
                << QStringList{"2B", "2F", "30"}
                << QStringList{"acceleration=refused", "homing-speed=written"} << 1;
            // Without --with-address, the address is left alone and nothing is sent. It is still
            // reported as not written, with exit 1.
            row("address without leave") << Changes{{"address", QByteArray("\x05")}} << Changes()
                                         << Faults() << QStringList() << QStringList()
                                         << QStringList{"address=not written"} << 1;
            // end-speed (29, 2A) goes before the address change (22, 21), while the endings list
            // the address first.
            row("address, then asked at the new one")
                << Changes{{"address", QByteArray("\x05")}, {"end-speed", be32(7)}} << Changes()
                << Faults() << QStringList{"--with-address"} << QStringList{"29", "2A", "22", "21"}
                << QStringList{"address=written", "end-speed=written"} << 0;
            // The set 22 is followed by two 21 queries. The row expects the controller to be found
            // at its old address.
            row("stuck address, found at the old one")
                << Changes{{"address", QByteArray("\x05")}} << Changes() << Faults{"stuck:address"}
                << QStringList{"--with-address"} << QStringList{"22", "21", "21"}
                << QStringList{"address=did not stick"} << 1;
            row("baud, asked at the new rate")
                << Changes{{"baud", QByteArray("\x08")}} << Changes() << Faults()
                << QStringList{"--with-baud"} << QStringList{"24", "23"}
                << QStringList{"baud=written"} << 0;
            // --dry-run sends nothing after the reads. The differing setting ends "not written",
            // so the exit is 1.
            row("dry run") << Changes{{"max-speed", be32(20000)}} << Changes() << Faults()
                           << QStringList{"--dry-run"} << QStringList()
                           << QStringList{"max-speed=not written"} << 1;
            // With --only, a single read precedes the write of just end-speed. max-speed is
            // ignored although it differs.
            row("only some") << Changes{{"max-speed", be32(20000)}, {"end-speed", be32(7)}}
                             << Changes() << Faults() << QStringList{"--only", "end-speed"}
                             << QStringList{"29", "2A"} << QStringList{"end-speed=written"} << 0;
        }
    }
    void writeSendsOnlyDifferencesEachReadBack() {
        QFETCH(QString, mode);
        QFETCH(Changes, file);
        QFETCH(Changes, controller);
        QFETCH(Faults, faults);
        QFETCH(QStringList, options);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, endings);
        QFETCH(int, exit);
        QTemporaryDir dir;
        Bench b;
        QVERIFY2(b.ok, qPrintable(b.error));
        // The controller's own changes are fed straight into the model before the tool runs, as
        // RTU frames of address 1, the set code, a data length and the data.
        for (auto it = controller.cbegin(); it != controller.cend(); ++it) {
            const CS::Setting &s = CS::all()[std::size_t(CS::indexOf(it.key()))];
            QByteArray request;
            request.append(char(1));
            request.append(char(s.set));
            const QByteArray data = CS::setData(s, it.value());
            request.append(char(data.size()));
            request.append(data);
            b.model.feed(Framing::rtu(request));
        }
        // Each --fault text must parse: QVERIFY fails the row if writeFaultFromText returns
        // nothing.
        for (const QString &f : faults) {
            const auto fault = Sim::writeFaultFromText(f);
            QVERIFY(fault);
            b.model.setWriteFault(fault->setCode, fault->pattern,
                                  fault->refuse ? Sim::Controller::WriteFault::Refused
                                               : Sim::Controller::WriteFault::Stuck);
        }
        // The CSV traffic log is what sentCodes reads to check the requests in order.
        const QString log = dir.filePath(QStringLiteral("log.csv"));
        const Result r = runCtl(QStringList{"-p", b.path, "-m", mode, "-t", "300", "--json",
                                            "--log", log, "settings", "write",
                                            fileWith(dir, file)} +
                                options);
        QVERIFY2(r.exit == exit, qPrintable(QString::number(r.exit) + r.out + r.err));
        QStringList sent = sentCodes(log);
        // With --only, a single read is expected; otherwise all 40 settings are read before any
        // write.
        const int reads = options.contains(QStringLiteral("--only")) ? 1 : 40;
        QVERIFY2(sent.size() >= reads, qPrintable(sent.join(u' ')));
        // The first read is 21 for a full read and 2A for --only end-speed.
        QCOMPARE(sent.mid(0, reads).first(), options.contains(QStringLiteral("--only"))
                                                 ? QStringLiteral("2A")
                                                 : QStringLiteral("21"));
        // Everything after the reads must match codes exactly, with no extra or missing request.
        QCOMPARE(sent.mid(reads), codes);
        QStringList got;
        // Only JSON lines carrying "ending" count. Each is turned into a setting=ending pair as
        // written in the rows.
        for (const QJsonObject &o : r.json)
            if (o.contains(QStringLiteral("ending")))
                got << o.value(QStringLiteral("setting")).toString() + u'=' +
                           o.value(QStringLiteral("ending")).toString();
        QCOMPARE(got, endings);
        // The last JSON line is the summary of the write.
        QVERIFY(r.json.last().value(QStringLiteral("summary")).toString() ==
                QStringLiteral("settings write"));
    }

    void addressAndBaudAreFollowed() {
        QTemporaryDir dir;
        Bench b;
        QVERIFY2(b.ok, qPrintable(b.error));
        // Both flags let the write change the address and baud rate, and then follow the
        // controller to them.
        const Result r = runCtl({"-p", b.path, "settings", "write", "--with-address",
                                 "--with-baud",
                                 fileWith(dir, {{"address", QByteArray("\x1F")},
                                                {"baud", QByteArray("\x08")}})});
        QVERIFY2(r.exit == 0, qPrintable(r.out + r.err));
        // The model itself now holds address 1F and baud code 8. The output names code 8 as 19200
        // baud.
        QCOMPARE(b.model.address(), quint8(0x1F));
        QCOMPARE(b.model.baudCode(), quint8(8));
        QVERIFY2(r.out.contains(QStringLiteral("answers at address 1F, 19200 baud")),
                 qPrintable(r.out));
        // Afterwards it is found there, and only there.
        QCOMPARE(runCtl({"-p", b.path, "-a", "1F", "-b", "19200", "settings", "diff",
                         fileWith(dir, {{"address", QByteArray("\x1F")},
                                        {"baud", QByteArray("\x08")}})})
                     .exit,
                 0);
    }

    // The exit statuses expected are 0 for equal, 1 for different, 2 for a bad file and 3 for a
    // port that cannot be opened.
    void diffExitStatus_data() {
        QTest::addColumn<Changes>("file");
        QTest::addColumn<bool>("badFile");
        QTest::addColumn<bool>("noPort");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("text");
        QTest::newRow("equal") << Changes() << false << false << 0 << "40 settings equal";
        // The file says 1 and a factory controller holds 10000. The line shows both values.
        QTest::newRow("differ") << Changes{{"deceleration", be32(1)}} << false << false << 1
                                << "deceleration    file 1, controller 10000";
        QTest::newRow("bad file") << Changes() << true << false << 2 << "not JSON at line";
        QTest::newRow("no port") << Changes() << false << true << 3 << "cannot open";
    }
    void diffExitStatus() {
        QFETCH(Changes, file);
        QFETCH(bool, badFile);
        QFETCH(bool, noPort);
        QFETCH(int, exit);
        QFETCH(QString, text);
        QTemporaryDir dir;
        Bench b;
        QVERIFY2(b.ok, qPrintable(b.error));
        QString path = fileWith(dir, file);
        // Cutting the saved JSON to half its length makes it fail to parse.
        if (badFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.resize(f.size() / 2);
        }
        const QString log = dir.filePath(QStringLiteral("log.csv"));
        // The "none" path is never created in the temporary directory, so the open fails.
        const Result r = runCtl({"-p", noPort ? dir.filePath(QStringLiteral("none")) : b.path,
                                 "--log", log, "settings", "diff", path});
        QVERIFY2(r.exit == exit, qPrintable(QString::number(r.exit) + r.out + r.err));
        QVERIFY2((r.out + r.err).contains(text), qPrintable(r.out + r.err));
        // A bad file is refused before the port is opened: nothing sent.
        if (badFile)
            QVERIFY(sentCodes(log).isEmpty());
    }

    void readSavesTheFileOnlyWhenEveryoneAnswered() {
        QTemporaryDir dir;
        Bench b;
        QVERIFY2(b.ok, qPrintable(b.error));
        const QString path = dir.filePath(QStringLiteral("read.json"));
        Result r = runCtl({"-p", b.path, "settings", "read", "--output", path});
        QVERIFY2(r.exit == 0, qPrintable(r.out + r.err));
        QString error;
        const auto f = CS::load(path, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->port, b.path);
        // Entry 3 is a motion value whose factory setting is 10000.
        QCOMPARE(CS::displayText(CS::all()[3], *f->values[3]), QStringLiteral("10000"));
        // A controller that stops answering half-way: nothing saved, exit 1.
        QFile::remove(path);
        // With every seventh reply dropped, some of the 40 reads go unanswered. The file is not
        // saved, and the exit is 1.
        b.server->setFaults(Sim::FaultInjector(Sim::Fault::Drop, 7));
        r = runCtl({"-p", b.path, "-t", "100", "settings", "read", "--output", path});
        QCOMPARE(r.exit, 1);
        QVERIFY2(r.err.contains(QStringLiteral("did not answer; nothing saved")), qPrintable(r.err));
        QVERIFY(!QFile::exists(path));
        // A folder: one file named after the port.
        b.server->setFaults(Sim::FaultInjector());
        r = runCtl({"-p", b.path, "settings", "read", "--output", dir.path()});
        QCOMPARE(r.exit, 0);
        // When --output is a directory, the file is named after the port's file name with .json
        // added.
        QVERIFY(QFile::exists(dir.filePath(QFileInfo(b.path).fileName() + ".json")));
    }

    // One file onto three controllers at once, one of them stuck: a summary
    // line per port, the exit status the worst of them; a read of all three
    // into a folder, one file per port.
    void severalPortsAtOnce() {
        QTemporaryDir dir;
        Bench a, b, c;
        QVERIFY(a.ok && b.ok && c.ok);
        // Only b refuses to keep the max-speed set (code 27). a and c take it.
        b.model.setWriteFault(0x27, -1, Sim::Controller::WriteFault::Stuck);
        const QString file = fileWith(dir, {{"max-speed", be32(20000)}});
        const Result r =
            runCtl({"-p", a.path, "-p", b.path, "-p", c.path, "settings", "write", file});
        // The exit is the worst of the three ports, which is 1 because of b.
        QVERIFY2(r.exit == 1, qPrintable(QString::number(r.exit) + r.out + r.err));
        for (Bench *x : {&a, &b, &c}) {
            // Each summary starts with its port.
            const QStringList summaries =
                r.out.split(u'\n').filter(QStringLiteral("settings write:")).filter(x->path);
            QCOMPARE(summaries.size(), 1);
            QVERIFY2(summaries.first().startsWith(x->path), qPrintable(summaries.first()));
            // b reports the setting as not sticking; a and c report it written.
            QCOMPARE(summaries.first().contains(QStringLiteral("1 did not stick")), x == &b);
            QCOMPARE(summaries.first().contains(QStringLiteral("1 written")), x != &b);
        }
        // The models confirm it: b keeps the factory 10000.
        QCOMPARE(a.model.profile().maxSpeed, 20000u);
        QCOMPARE(b.model.profile().maxSpeed, 10000u);
        QCOMPARE(c.model.profile().maxSpeed, 20000u);

        // Equal everywhere but on the stuck one; a port that cannot be opened
        // is worse than a difference, and its message carries its name.
        QCOMPARE(runCtl({"-p", a.path, "-p", c.path, "settings", "diff", file}).exit, 0);
        const Result differ = runCtl({"-p", a.path, "-p", b.path, "settings", "diff", file});
        QCOMPARE(differ.exit, 1);
        QCOMPARE(differ.out.split(u'\n').filter(QStringLiteral("settings diff:")).size(), 2);
        const QString none = dir.filePath(QStringLiteral("none"));
        // b differs, but the port that cannot be opened wins, so the exit is 3. Its message begins
        // with the failing path.
        const Result lost = runCtl({"-p", b.path, "-p", none, "settings", "diff", file});
        QCOMPARE(lost.exit, 3);
        // value(0) gives an empty string when no line matched, and that fails startsWith.
        QVERIFY2(
            lost.err.split(u'\n').filter(QStringLiteral("cannot open")).value(0).startsWith(none),
            qPrintable(lost.err));

        const QString folder = dir.filePath(QStringLiteral("benches"));
        const Result read = runCtl(
            {"-p", a.path, "-p", b.path, "-p", c.path, "settings", "read", "--output", folder});
        QVERIFY2(read.exit == 0, qPrintable(read.out + read.err));
        // The files hold the values: one summary line per port, no tables.
        QCOMPARE(read.out.trimmed().split(u'\n').size(), 3);
        for (Bench *x : {&a, &b, &c}) {
            QCOMPARE(read.out.split(u'\n')
                         .filter(QStringLiteral("settings read: 40 settings"))
                         .filter(x->path)
                         .size(),
                     1);
            const auto f =
                CS::load(QDir(folder).filePath(QFileInfo(x->path).fileName() + ".json"), nullptr);
            QVERIFY(f);
            QCOMPARE(f->port, x->path);
            QCOMPARE(CS::displayText(CS::all()[3], *f->values[3]),
                     x == &b ? QStringLiteral("10000") : QStringLiteral("20000"));
        }
        // One that stops answering half-way: its message starts with its port,
        // its file is not saved, the other's is; exit 1.
        QDir(folder).removeRecursively();
        // c now drops every seventh reply, so its read fails part way.
        c.server->setFaults(Sim::FaultInjector(Sim::Fault::Drop, 7));
        const Result half = runCtl(
            {"-p", a.path, "-p", c.path, "-t", "100", "settings", "read", "--output", folder});
        QCOMPARE(half.exit, 1);
        const QStringList said = half.err.split(u'\n').filter(QStringLiteral("did not answer"));
        QCOMPARE(said.size(), 1);
        // The message is prefixed with c's path and a space, so it can be told apart from a's.
        QVERIFY2(said.first().startsWith(c.path + u' '), qPrintable(half.err));
        // a's file is saved even though c failed.
        QVERIFY(QFile::exists(QDir(folder).filePath(QFileInfo(a.path).fileName() + ".json")));
        QVERIFY(!QFile::exists(QDir(folder).filePath(QFileInfo(c.path).fileName() + ".json")));

        // Two ports that would be saved under one name: refused, nothing opened.
        const QString twin = dir.filePath(QStringLiteral("other/") + QFileInfo(a.path).fileName());
        const Result clash =
            runCtl({"-p", a.path, "-p", twin, "settings", "read", "--output", folder});
        QCOMPARE(clash.exit, 2);
        QVERIFY2(clash.err.contains(QStringLiteral("would both be saved")), qPrintable(clash.err));
    }

    void verifyReadsTheValueBack_data() {
        QTest::addColumn<QStringList>("request");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("text");
        // Each row runs one request with --verify, expecting that exit status and text in stdout
        // or stderr.
        QTest::newRow("kept") << QStringList{"set-max-speed", "20000"} << Faults() << 0
                              << "max-speed read back 20000";
        // The stuck controller keeps the factory 10000. The message gives both what was read back
        // and what was asked.
        QTest::newRow("stuck") << QStringList{"set-max-speed", "20000"}
                               << Faults{"stuck:max-speed"} << 1
                               << "max-speed read back 10000, not 20000";
        QTest::newRow("refused") << QStringList{"set-end-speed", "5"} << Faults{"refuse:end-speed"}
                                 << 1 << "exception 03";
        // After set-address 9, the value is read back as 09, and the exit is 0.
        QTest::newRow("address, asked at the new one") << QStringList{"set-address", "9"}
                                                       << Faults() << 0 << "address read back 09";
        // --verify with a query is a usage error, exit 2.
        QTest::newRow("not a setter") << QStringList{"query-speed"} << Faults() << 2
                                      << "--verify goes with a set-* request";
    }
    void verifyReadsTheValueBack() {
        QFETCH(QStringList, request);
        QFETCH(Faults, faults);
        QFETCH(int, exit);
        QFETCH(QString, text);
        Bench b;
        QVERIFY2(b.ok, qPrintable(b.error));
        for (const QString &f : faults) {
            const auto fault = Sim::writeFaultFromText(f);
            b.model.setWriteFault(fault->setCode, fault->pattern,
                                  fault->refuse ? Sim::Controller::WriteFault::Refused
                                               : Sim::Controller::WriteFault::Stuck);
        }
        // --verify goes before the request words, in the same run.
        const Result r = runCtl(QStringList{"-p", b.path, "--verify"} + request);
        QVERIFY2(r.exit == exit, qPrintable(QString::number(r.exit) + r.out + r.err));
        QVERIFY2((r.out + r.err).contains(text), qPrintable(r.out + r.err));
    }
};

// Runs the tests with a non-GUI application object, since only processes and pseudo-terminals are
// used.
QTEST_GUILESS_MAIN(TestCtlSettings)
#include "tst_ctlsettings.moc"
