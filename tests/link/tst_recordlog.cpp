// The traffic log: CSV cells and rows, the log's rows against the session's
// counters and views over a pseudo-terminal, a killed writer, a full disk, a
// removed folder and rotation into numbered files. CSV is read back by a small
// RFC 4180 reader written here, independently of the writer.
#include "link/recordlog.h"
#include "transport/seriallink.h"
#include "link/session.h"
#include "support/csv.h"
#include "support/pty.h"
#include "support/wire.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

namespace {

using TestCsv::Csv;
using TestCsv::readCsv;
using Wire::bytes;

// Returns an empty array when the file cannot be opened, so a missing log file reads the same as
// an empty one.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ten columns that every log file's first row must equal. The row checks below read cells by
// their position in this list: 1 elapsed, 2 direction, 3 port, 4 kind, 7 caption, 8 value and 9
// hex.
const QStringList Header{"time",    "elapsed_us", "direction", "port",  "kind",
                         "address", "code",       "caption",   "value", "hex"};

// Bytes of a hex cell ("01 37 00").
qint64 hexBytes(const QString &cell) {
    // Counts space-separated tokens, one per byte. For example, "01 37 00" gives 3. The sums of
    // these counts over the tx rows and over the rx rows are compared with the session's counters.
    return cell.isEmpty() ? 0 : cell.split(u' ', Qt::SkipEmptyParts).size();
}

// Builds a sent request record by hand, with no session involved, so rotation can feed
// RecordLog::write directly. The caption carries the record's number, which later shows whether
// the rows kept their order across the files.
Records::Record sentFrame(quint64 seq, qint64 timeUs, const QByteArray &b, const QString &caption) {
    Records::Record r;
    r.seq = seq;
    r.direction = Records::Direction::Sent;
    r.kind = Records::Kind::Request;
    r.timeUs = timeUs;
    r.port = QStringLiteral("/dev/ttyUSB0");
    r.bytes = b;
    r.caption = caption;
    return r;
}

// Runs the event loop until `done` or the time is up.
template <typename F> bool waitFor(F done, int timeoutMs = 3000) {
    // Polls in slices of 10 ms so that queued signals and socket reads are delivered while
    // waiting. The final call to done() decides the result, so a condition that becomes true just
    // at the deadline still counts.
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Only the baud rate is set; every other field keeps its PortSettings::Line default.
PortSettings::Line line115200() {
    PortSettings::Line line;
    line.baud = 115200;
    return line;
}

} // namespace

// Each slot that has a _data twin runs once for every row of that table.
class TstRecordLog : public QObject {
    Q_OBJECT
private slots:
    void cell_data();
    void cell();
    void header();
    void isoTime_data();
    void isoTime();
    void rotatedPath_data();
    void rotatedPath();
    void rowsMatchCounters_data();
    void rowsMatchCounters();
    void startFails_data();
    void startFails();
    void writeFailureStopsOnce_data();
    void writeFailureStopsOnce();
    void rotation_data();
    void rotation();
    void killedWriterKeepsAllButTheLastSecond();
};

// The rows cover two rules. A cell is quoted when it holds a comma, a quote or a line break, and
// any quote inside is doubled. A text cell that starts with =, +, -, @ or a tab gets a leading
// apostrophe. A value cell (isText false) keeps a leading minus and leading zeros. When both rules
// apply, the apostrophe goes inside the quotes.
void TstRecordLog::cell_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isText");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << "good" << true << QByteArray("good");
    QTest::newRow("empty") << "" << true << QByteArray("");
    QTest::newRow("comma quoted") << "a,b" << true << QByteArray("\"a,b\"");
    QTest::newRow("quote doubled") << "say \"hi\"" << true << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("line break quoted") << "a\r\nb" << true << QByteArray("\"a\r\nb\"");
    QTest::newRow("Chinese as UTF-8")
        << "查询绝对位置:" << true << QString("查询绝对位置:").toUtf8();
    QTest::newRow("formula =") << "=SUM(A1)" << true << QByteArray("'=SUM(A1)");
    QTest::newRow("formula +") << "+1" << true << QByteArray("'+1");
    QTest::newRow("formula -") << "-2+3" << true << QByteArray("'-2+3");
    QTest::newRow("formula @") << "@cmd" << true << QByteArray("'@cmd");
    QTest::newRow("formula tab") << "\tx" << true << QByteArray("'\tx");
    QTest::newRow("formula with comma: apostrophe inside the quotes")
        << "=A1,B1" << true << QByteArray("\"'=A1,B1\"");
    QTest::newRow("value: negative number stays a number")
        << "-1250" << false << QByteArray("-1250");
    QTest::newRow("value: flags keep their digits") << "0110" << false << QByteArray("0110");
    QTest::newRow("minus inside is no formula") << "a-b" << true << QByteArray("a-b");
}

// Round trip through the independent reader. Taking the right text.size() characters skips any
// added apostrophe. For example, "=SUM(A1)" is written as "'=SUM(A1)", which reads back as 9
// characters whose last 8 are the original text.
void TstRecordLog::cell() {
    QFETCH(QString, text);
    QFETCH(bool, isText);
    QFETCH(QByteArray, written);
    QCOMPARE(RecordLog::cell(text, isText), written);
    // What a reader makes of it is the text (with the apostrophe, if any).
    const Csv back = readCsv(written + "\r\n");
    QCOMPARE(back.rows.size(), 1);
    QCOMPARE(back.rows.first().size(), 1);
    QCOMPARE(back.rows.first().first().right(text.size()), text);
}

// The header must start with the UTF-8 byte order mark, end with CRLF and parse to exactly one row
// equal to Header.
void TstRecordLog::header() {
    const QByteArray h = RecordLog::header();
    QVERIFY(h.startsWith("\xEF\xBB\xBF"));
    QVERIFY(h.endsWith("\r\n"));
    const Csv back = readCsv(h);
    QVERIFY(back.bom);
    QCOMPARE(back.rows.size(), 1);
    QCOMPARE(back.rows.first(), Header);
}

// The offsets include a half-hour zone (-03:30) and a summer-time zone (+02:00). The fraction
// always has six digits, even for 7 µs or 999999 µs.
void TstRecordLog::isoTime_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("epochUs");
    QTest::addColumn<QString>("time");

    // 2025-12-09 23:41:07.123456 UTC. Each row in a second of its own: a
    // new zone shows from the next second on.
    const qint64 evening = 1'765'323'667'123'456;
    QTest::newRow("UTC") << QByteArray("UTC") << evening << "2025-12-09T23:41:07.123456+00:00";
    QTest::newRow("east, next day")
        << QByteArray("Asia/Shanghai") << evening + 1'000'000 << "2025-12-10T07:41:08.123456+08:00";
    QTest::newRow("west, half hour") << QByteArray("America/St_Johns") << evening + 2'000'000
                                     << "2025-12-09T20:11:09.123456-03:30";
    QTest::newRow("microseconds below a millisecond")
        << QByteArray("UTC") << qint64(1'765'323'600'000'007) << "2025-12-09T23:40:00.000007+00:00";
    QTest::newRow("same second, other microseconds")
        << QByteArray("UTC") << qint64(1'765'323'600'999'999) << "2025-12-09T23:40:00.999999+00:00";
    // One microsecond before the epoch has to round down to the last microsecond of 1969, not to
    // 1970 with a negative fraction.
    QTest::newRow("before 1970") << QByteArray("UTC") << qint64(-1)
                                 << "1969-12-31T23:59:59.999999+00:00";
    QTest::newRow("summer time offset")
        << QByteArray("Europe/Berlin") << qint64(1'751'328'000'000'000)
        << "2025-07-01T02:00:00.000000+02:00";
}

// Sets TZ and calls tzset so that local-time conversion follows the zone of the row. TZ is
// restored before the comparison, so a failing row cannot leave the zone changed for later rows.
void TstRecordLog::isoTime() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, epochUs);
    QFETCH(QString, time);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    ::tzset();
    const QString got = Records::isoTime(epochUs);
    qputenv("TZ", saved);
    ::tzset();
    QCOMPARE(got, time);
}

// Index 0 is the path itself. Any other index is inserted before the last extension of the file
// name only, so a dot in a folder name is not taken as an extension. A name without an extension
// gets ".n" appended.
void TstRecordLog::rotatedPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("rotated");

    QTest::newRow("first file is the path") << "/tmp/a.csv" << 0 << "/tmp/a.csv";
    QTest::newRow("number before the extension") << "/tmp/a.csv" << 1 << "/tmp/a.1.csv";
    QTest::newRow("two digits") << "/tmp/t3208-20261210-012345.csv" << 12
                                << "/tmp/t3208-20261210-012345.12.csv";
    QTest::newRow("last extension only") << "/tmp/a.b.csv" << 2 << "/tmp/a.b.2.csv";
    QTest::newRow("no extension") << "/tmp/log" << 3 << "/tmp/log.3";
    QTest::newRow("dot in the folder only") << "/tmp/x.d/log" << 1 << "/tmp/x.d/log.1";
    QTest::newRow("relative") << "log.csv" << 1 << "log.1.csv";
}

void TstRecordLog::rotatedPath() {
    QFETCH(QString, path);
    QFETCH(int, n);
    QFETCH(QString, rotated);
    QCOMPARE(RecordLog::rotatedPath(path, n), rotated);
}

// Each reply is written separately. The kinds and values lists give one entry for every rx row in
// order, with an empty value where the row carries none. In the second row, three writes give four
// rx rows, because the noise byte and the good frame behind it come out as two rows.
void TstRecordLog::rowsMatchCounters_data() {
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QList<QByteArray>>("replies"); // written by the controller, one by one
    QTest::addColumn<QStringList>("kinds");         // of the rx rows, in order
    QTest::addColumn<QStringList>("values");        // of the rx rows, in order

    const QByteArray position = Wire::rtu(bytes({0x01, 0x37, 0x00}));
    QTest::newRow("queries and value replies")
        << QList<QByteArray>{position, position}
        << QList<QByteArray>{Wire::rtu(bytes({0x01, 0x37, 0x04, 0x00, 0x00, 0x03, 0xE8})),
                             Wire::rtu(bytes({0x01, 0x37, 0x04, 0xFF, 0xFF, 0xFF, 0xFB}))}
        << QStringList{"good", "good"} << QStringList{"1000", "-5"};
    // The bad-checksum reply, the noise byte and the lone trailing byte carry no value. Only the
    // good frame behind the noise gives one.
    QTest::newRow("bad checksum, noise, a broken frame")
        << QList<QByteArray>{position}
        << QList<QByteArray>{Wire::badCrc(bytes({0x01, 0x37, 0x04, 0x00, 0x00, 0x00, 0x01})),
                             bytes({0xEE}) +
                                 Wire::rtu(bytes({0x01, 0x37, 0x04, 0x00, 0x00, 0x00, 0x01})),
                             bytes({0xFF})}
        << QStringList{"checksum-failed", "noise", "good", "incomplete"}
        << QStringList{"", "", "1", ""};
    QTest::newRow("handshake, no value") << QList<QByteArray>{Wire::rtu(bytes({0x01, 0x20, 0x00}))}
                                         << QList<QByteArray>{Wire::rtu(bytes({0x01, 0x20, 0x00}))}
                                         << QStringList{"good"} << QStringList{""};
}

// Opens a session on the slave side of a pseudo-terminal and starts logging. It sends the requests
// and reads them at the master, then writes the replies at the master. It then stops the log and
// checks every row against the session's counters and views.
void TstRecordLog::rowsMatchCounters() {
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, values);

    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    Session session(new PortLink);
    QString error;
    QVERIFY2(session.open(pty.slavePath(), line115200(), &error), qPrintable(error));
    QVERIFY2(session.startLog(path, &error), qPrintable(error));
    QCOMPARE(session.logFile(), path);
    for (const QByteArray &r : requests) {
        session.SendComm(r);
        // Each request must arrive at the master byte for byte before the next one is sent.
        QCOMPARE(pty.readMaster(int(r.size()), 2000), r);
    }
    for (const QByteArray &r : replies) {
        const qint64 before = session.receivedTotal();
        QVERIFY(pty.writeMaster(r));
        // before is taken just ahead of the write, so the wait ends only when this reply's bytes
        // have all been counted.
        QVERIFY(waitFor([&] { return session.receivedTotal() >= before + r.size(); }));
        // Past the RTU silence, so each is a frame of its own.
        QTest::qWait(150);
    }
    // Waits until the received side's count reaches receivedTotal(). The comparisons of rx bytes
    // with received.count below are therefore made once the two agree.
    QVERIFY(waitFor([&] { return session.received().count >= session.receivedTotal(); }));
    session.stopLog();
    // Stopping the log clears the file name, which is how the session reports that no log is
    // running.
    QVERIFY(session.logFile().isEmpty());

    const Csv csv = readCsv(fileBytes(path));
    QVERIFY(csv.bom);
    QVERIFY(csv.complete);
    QVERIFY(csv.rows.size() >= 2);
    QCOMPARE(csv.rows.first(), Header);
    qint64 tx = 0;
    qint64 rx = 0;
    QStringList rxKinds;
    QStringList rxValues;
    qint64 previousElapsed = -1;
    const TrafficSide sent = session.sent();
    const TrafficSide received = session.received();
    for (const QStringList &row : csv.rows.mid(1)) {
        QCOMPARE(row.size(), Header.size());
        QCOMPARE(row.at(3), pty.slavePath());
        const qint64 elapsed = row.at(1).toLongLong();
        QVERIFY(elapsed >= 0);
        // A row may be stamped up to 100 µs earlier than the one before it and still count as in
        // order.
        QVERIFY(elapsed >= previousElapsed - 100); // in time order (rx: last byte's read)
        previousElapsed = elapsed;
        // ISO 8601 with microseconds and an offset.
        QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d$)")
                     .match(row.at(0))
                     .hasMatch(),
                 qPrintable(row.at(0)));
        // side stays null for a row whose direction is neither tx nor rx. Such a row adds no bytes
        // and its caption is not checked.
        const TrafficSide *side = nullptr;
        if (row.at(2) == "tx") {
            tx += hexBytes(row.at(9));
            side = &sent;
        } else if (row.at(2) == "rx") {
            rx += hexBytes(row.at(9));
            rxKinds << row.at(4);
            rxValues << row.at(8);
            side = &received;
        }
        // A frame's caption is the line its view shows.
        if (side && !row.at(7).isEmpty())
            QVERIFY2(side->log.lines().contains(row.at(7) + "\n\r"), qPrintable(row.at(7)));
    }
    // Each byte that was sent or received appears exactly once in a hex cell, so the sums equal
    // the counters.
    QCOMPARE(tx, sent.count);
    QCOMPARE(rx, received.count);
    QCOMPARE(rxKinds, kinds);
    QCOMPARE(rxValues, values);
}

// Three paths that cannot take a log: a device that refuses every write, a folder that does not
// exist, and a path that is itself a folder.
void TstRecordLog::startFails_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("full device") << "/dev/full";
    QTest::newRow("missing folder") << "/nonexistent-folder-t3208/log.csv";
    QTest::newRow("a folder") << "/tmp";
}

// A failed start must report a non-empty error, leave the log closed and keep the file name empty.
void TstRecordLog::startFails() {
    QFETCH(QString, path);
    RecordLog log;
    QSignalSpy failed(&log, &RecordLog::failed);
    QString error;
    QVERIFY(!log.start(path, 0, 0, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!log.isOpen());
    QVERIFY(log.file().isEmpty());
}

void TstRecordLog::writeFailureStopsOnce_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("disk full (file size limit)") << "full";
    QTest::newRow("folder removed") << "folder";
    QTest::newRow("file removed") << "file";
}

// Breaks the log after it has started, either through the file size limit, by removing the folder
// or by removing the file. It then checks that exactly one logFailed naming the path arrives, that
// logging ends, and that the port goes on sending.
void TstRecordLog::writeFailureStopsOnce() {
    QFETCH(QString, failure);

    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("logs"));
    const QString path = dir.filePath("logs/log.csv");
    Session session(new PortLink);
    QSignalSpy failed(&session, &Session::logFailed);
    QString error;
    QVERIFY2(session.open(pty.slavePath(), line115200(), &error), qPrintable(error));
    QVERIFY2(session.startLog(path, &error), qPrintable(error));

    // While the file size limit is lowered to 4096 bytes, a write past it would raise SIGXFSZ and
    // end the process. With the signal ignored, the write fails with an error instead. Both the
    // limit and the signal handler are saved so they can be restored.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto *oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (failure == "full") {
        rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    } else if (failure == "folder") {
        QVERIFY(QDir(dir.filePath("logs")).removeRecursively());
    } else {
        QVERIFY(QFile::remove(path));
    }

    // Enough frames to pass the limit; the log stops within about a second.
    const QByteArray frame = Wire::rtu(bytes({0x01, 0x37, 0x00}));
    for (int i = 0; i < 200; ++i)
        session.SendComm(frame);
    const bool stopped = waitFor([&] { return !failed.isEmpty(); }, 3000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(stopped);
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(path));
    QVERIFY(session.logFile().isEmpty());

    // The line goes on as before, and no second message follows.
    QCOMPARE(pty.readMaster(200 * 5, 3000).size(), 200 * 5);
    session.SendComm(frame);
    QCOMPARE(pty.readMaster(5, 2000), frame);
    QVERIFY(session.isOpen());
    QCOMPARE(session.sent().count >= 5, true);
    // The wait is longer than the roughly one second within which the log stops, so a late second
    // failure would still be counted here.
    QTest::qWait(1200);
    QCOMPARE(failed.size(), 1);
    // Under the size limit, the file never grows past 4096 bytes.
    if (failure == "full")
        QVERIFY(QFileInfo(path).size() <= 4096);
}

// The limit is in bytes. With a limit of 1, every row opens a new file.
void TstRecordLog::rotation_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("records");

    QTest::newRow("no rotation below the limit") << qint64(1'000'000) << 50;
    QTest::newRow("several files") << qint64(2000) << 60;
    QTest::newRow("one row per file") << qint64(1) << 4;
}

// Feeds records straight to RecordLog and notes each new file name when log.file() changes. It
// then checks that file n is rotatedPath(path, n), that each file is a whole CSV with the byte
// order mark and header, and that the captions across all files read 1..records in order.
void TstRecordLog::rotation() {
    QFETCH(qint64, limit);
    QFETCH(int, records);

    QTemporaryDir dir;
    const QString path = dir.filePath("t.csv");
    RecordLog log;
    QSignalSpy failed(&log, &RecordLog::failed);
    log.setRotateBytes(limit);
    QString error;
    QVERIFY(log.start(path, 0, 0, &error));
    QStringList files{path};
    for (int i = 1; i <= records; ++i) {
        // Record i is stamped at i*1000 µs. The mask keeps its last byte within one byte.
        log.write(sentFrame(quint64(i), i * 1000, bytes({0x01, 0x37, 0x00, i & 0xFF}),
                            QString::number(i)));
        if (log.file() != files.last())
            files << log.file();
    }
    log.stop();
    QVERIFY(failed.isEmpty());

    QStringList captions;
    for (int n = 0; n < files.size(); ++n) {
        QCOMPARE(files.at(n), RecordLog::rotatedPath(path, n));
        const QByteArray data = fileBytes(files.at(n));
        // A file holds at least one row, and exceeds the limit only by that row.
        const Csv csv = readCsv(data);
        QVERIFY(csv.bom);
        QVERIFY(csv.complete);
        QCOMPARE(csv.rows.first(), Header);
        QVERIFY(csv.rows.size() >= 2);
        // Only files with more than one data row are held to the limit. With a limit of 1, each
        // file holds the header plus one row and is larger than the limit.
        if (csv.rows.size() > 2)
            QVERIFY(data.size() <= limit);
        for (const QStringList &row : csv.rows.mid(1))
            captions << row.at(7);
    }
    // The next numbered path must not exist, so no empty extra file is left behind.
    QVERIFY(!QFile::exists(RecordLog::rotatedPath(path, int(files.size()))));
    QStringList expected;
    for (int i = 1; i <= records; ++i)
        expected << QString::number(i);
    QCOMPARE(captions, expected);
    // 50 rows stay far below 1,000,000 bytes and so stay in one file. The two smaller limits must
    // each give more than one file.
    if (limit >= 1'000'000)
        QCOMPARE(files.size(), 1);
    else
        QVERIFY(files.size() > 1);
}

// Runs the writer in its own process and lets it log for 2.5 s after it prints "logging". It then
// kills the process with SIGKILL, so no cleanup in the writer runs. The file must still hold only
// whole rows, numbered without a gap, up to shortly before the kill.
void TstRecordLog::killedWriterKeepsAllButTheLastSecond() {
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.csv");
    QProcess writer;
    writer.start(QStringLiteral(T3208_LOGWRITER), {path});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(5000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("logging"));
    QElapsedTimer alive;
    alive.start();
    QTest::qWait(2500);
    const qint64 ranMs = alive.elapsed();
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(3000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    const Csv csv = readCsv(fileBytes(path));
    QVERIFY(csv.bom);
    QVERIFY(csv.complete); // whole rows only
    QCOMPARE(csv.rows.first(), Header);
    QVERIFY(csv.rows.size() > 2);
    // Rows numbered 1, 2, ... without a gap, and the last one less than a
    // second (plus scheduling slack) before the kill.
    for (int i = 1; i < csv.rows.size(); ++i)
        QCOMPARE(csv.rows.at(i).at(7), QString::number(i));
    // The elapsed cell is in µs and is turned into ms here. For example, if ranMs is 2510, the
    // last row must be at 1110 ms or later.
    const qint64 lastMs = csv.rows.last().at(1).toLongLong() / 1000;
    QVERIFY2(
        lastMs >= ranMs - 1000 - 400,
        qPrintable(QStringLiteral("last row at %1 ms, killed at %2 ms").arg(lastMs).arg(ranMs)));
}

QTEST_GUILESS_MAIN(TstRecordLog)
#include "tst_recordlog.moc"
