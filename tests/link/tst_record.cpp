// The record stream: what the session records for each send, each assembled
// frame and each event, and the columns the traffic log and the command-line
// tool write for a record. Reference frames come from the test support's own
// CRC and LRC, not from the codec.
#include "automation/commandlist.h"
#include "link/record.h"
#include "link/session.h"
#include "sim/simlink.h"
#include "support/wire.h"

#include <QtTest>

using Records::Direction;
using Records::Kind;
using Records::Record;

namespace {

// Builds a record as the session would. For a Good frame the message is the RTU bytes less the two
// CRC bytes, or, in ASCII, the hex between the leading ':' and the last four characters (two LRC
// digits and CR LF).
Record received(const QByteArray &bytes, Frames::Kind kind,
                Framing::Protocol form = Framing::Protocol::Rtu) {
    Frames::Frame f;
    f.kind = kind;
    f.form = form;
    f.bytes = bytes;
    if (kind == Frames::Kind::Good)
        f.message = form == Framing::Protocol::Rtu
                        ? bytes.left(bytes.size() - 2)
                        : QByteArray::fromHex(bytes.mid(1, bytes.size() - 5));
    Record r;
    r.direction = Direction::Received;
    // The frame kind is mapped to a record kind, so checksum-failed and noise frames get kinds of
    // their own.
    r.kind = Records::kindOf(kind);
    r.bytes = bytes;
    r.reply = Receive::CommRec(f);
    // Dropping two characters removes the LF CR line ending. An empty caption stays empty, because
    // QString::left with a negative length returns the whole string.
    r.caption = r.reply->caption.left(r.reply->caption.size() - 2);
    return r;
}

// A sent record carries only its bytes; it has no reply and no caption.
Record sent(const QByteArray &bytes) {
    Record r;
    r.direction = Direction::Sent;
    r.kind = Kind::Request;
    r.bytes = bytes;
    return r;
}

// Event records carry no bytes, and the direction is left at its default.
Record eventRecord(Kind kind, const QString &detail) {
    Record r;
    r.kind = kind;
    r.detail = detail;
    return r;
}

// The spaced form ends each byte with a blank, and the trim removes the one after the last byte.
QString hexOf(const QByteArray &b) {
    return Wire::spaced(b).trimmed();
}

} // namespace

class TstRecord : public QObject {
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void isoTime_data();
    void isoTime();
    void sessionStream();
};

void TstRecord::columns_data() {
    QTest::addColumn<Record>("record");
    QTest::addColumn<QStringList>(
        "expected"); // direction, kind, address, code, caption, value, hex

    // The value column is 1000 with no leading blank, unlike the receive view's " 1000".
    const QByteArray speed = Wire::rtu(Wire::bytes({0x01, 0x36, 0x04, 0x00, 0x00, 0x03, 0xE8}));
    QTest::newRow("speed reply") << received(speed, Frames::Kind::Good)
                                 << QStringList{"rx",   "good",      "01", "36", "查询运动速度:",
                                                "1000", hexOf(speed)};
    // FF FE EE 90 is 2^32 − 70000, so it reads as -70000. Address 07 keeps its two hex digits.
    const QByteArray abs = Wire::rtu(Wire::bytes({0x07, 0x37, 0x04, 0xFF, 0xFE, 0xEE, 0x90}));
    QTest::newRow("negative position")
        << received(abs, Frames::Kind::Good)
        << QStringList{"rx", "good", "07", "37", "查询运动绝对位置:", "-70000", hexOf(abs)};
    // In the value column each status byte becomes one digit: 01 00 01 00 gives 1010.
    const QByteArray status = Wire::rtu(Wire::bytes({0x01, 0x3B, 0x04, 0x01, 0x00, 0x01, 0x00}));
    QTest::newRow("run state and limits")
        << received(status, Frames::Kind::Good)
        << QStringList{"rx", "good", "01", "3B", "查询运动状态:", "1010", hexOf(status)};
    // The five input bytes 00 01 01 00 01 give 01101.
    const QByteArray inputs =
        Wire::rtu(Wire::bytes({0x01, 0x42, 0x05, 0x00, 0x01, 0x01, 0x00, 0x01}));
    QTest::newRow("inputs") << received(inputs, Frames::Kind::Good)
                            << QStringList{"rx",    "good",       "01", "42", "查询 IN 1-5 状态:",
                                           "01101", hexOf(inputs)};
    // The address and code come from the carried bytes, while the hex column shows the characters
    // as sent on the line.
    const QByteArray ascii = Wire::ascii(Wire::bytes({0x02, 0x36, 0x04, 0x00, 0x00, 0x00, 0x64}));
    QTest::newRow("ascii reply") << received(ascii, Frames::Kind::Good, Framing::Protocol::Ascii)
                                 << QStringList{"rx",  "good",      "02", "36", "查询运动速度:",
                                                "100", hexOf(ascii)};
    // A failed checksum still shows the address and code read from the bytes, with the mark as its
    // caption, but it has no value.
    const QByteArray bad = Wire::badCrc(Wire::bytes({0x01, 0x36, 0x04, 0x00, 0x00, 0x03, 0xE8}));
    QTest::newRow("checksum failed: no value")
        << received(bad, Frames::Kind::ChecksumFailed)
        << QStringList{"rx", "checksum-failed", "01", "36", "校验错误:", "", hexOf(bad)};
    // Noise gives no address or code, though its three bytes would be enough to index.
    QTest::newRow("noise: no address or code")
        << received(Wire::bytes({0x55, 0xAA, 0x00}), Frames::Kind::Noise)
        << QStringList{"rx", "noise", "", "", "无效数据:", "", "55 AA 00"};
    const QByteArray handshake = Wire::rtu(Wire::bytes({0x01, 0x20, 0x00}));
    // A request shows its address and code but no caption or value.
    QTest::newRow("request") << sent(handshake)
                             << QStringList{"tx", "request", "01", "20", "", "", hexOf(handshake)};
    // For a lost event the reason goes into the caption column, and there are no bytes.
    QTest::newRow("lost: the reason is the caption")
        << eventRecord(Kind::Lost, QStringLiteral("No such device"))
        << QStringList{"event", "lost", "", "", "No such device", "", ""};
    QTest::newRow("run stopped") << eventRecord(Kind::RunStopped, QString())
                                 << QStringList{"event", "run-stopped", "", "", "", "", ""};
}

void TstRecord::columns() {
    QFETCH(Record, record);
    QFETCH(QStringList, expected);
    // The elapsed column is timeUs less the third argument: 2,500,000 − 500,000 = 2,000,000.
    record.timeUs = 2'500'000;
    record.port = QStringLiteral("/dev/ttyUSB0");
    const Records::Columns c = Records::columns(record, 1'000'000'000'000'000, 500'000);
    QCOMPARE((QStringList{c.direction, c.kind, c.address, c.code, c.caption, c.value, c.hex}),
             expected);
    QCOMPARE(c.elapsedUs, 2'000'000);
    QCOMPARE(c.port, QStringLiteral("/dev/ttyUSB0"));
    // The header order differs from the order compared above; time, elapsed_us and port are
    // checked as separate fields.
    QCOMPARE(Records::columnNames().join(u','),
             QStringLiteral("time,elapsed_us,direction,port,kind,address,code,caption,value,hex"));
}

void TstRecord::isoTime_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("epochUs");
    QTest::addColumn<QString>("expected");
    // 2026-12-09T15:41:07.123456Z
    const qint64 t = 1'796'830'867'123'456;
    // Each row sets TZ and calls tzset so the C library rereads the zone before formatting.
    QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai") << t
                           << QStringLiteral("2026-12-09T23:41:07.123456+08:00");
    // Each row in a second of its own: the date, time and offset are looked up
    // once a second, so a change of zone shows from the next second on.
    QTest::newRow("UTC") << QByteArray("UTC") << t + 1'000'000
                         << QStringLiteral("2026-12-09T15:41:08.123456+00:00");
    QTest::newRow("west of UTC, half hour") << QByteArray("America/St_Johns") << t + 2'000'000
                                            << QStringLiteral("2026-12-09T12:11:09.123456-03:30");
    // Microseconds are zero-padded to six digits, so 7 µs gives .000007.
    QTest::newRow("microseconds below one millisecond")
        << QByteArray("UTC") << qint64(1'796'830'870'000'007)
        << QStringLiteral("2026-12-09T15:41:10.000007+00:00");
    // -1 µs falls into the previous second as .999999 rather than being cut toward zero.
    QTest::newRow("before the epoch")
        << QByteArray("UTC") << qint64(-1) << QStringLiteral("1969-12-31T23:59:59.999999+00:00");
}

void TstRecord::isoTime() {
    QFETCH(QByteArray, zone);
    QFETCH(qint64, epochUs);
    QFETCH(QString, expected);
    qputenv("TZ", zone);
    tzset();
    QCOMPARE(Records::isoTime(epochUs), expected);
}

// One session over the simulated controller: every send, every reply and every
// event is one record, in order, with non-decreasing times.
void TstRecord::sessionStream() {
    // The session is built over the simulated controller and sends and receives through it.
    auto *link = new SimLink;
    Session session(link);
    QList<Record> records;
    // Every emitted record is kept in the order it arrives.
    connect(&session, &Session::recorded, this, [&](const Record &r) { records << r; });

    QString error;
    QVERIFY2(session.open(QStringLiteral("sim"), PortSettings::Line{}, &error), qPrintable(error));
    const QByteArray query = Wire::rtu(Wire::bytes({0x01, 0x36, 0x00}));
    session.SendComm(query);
    // QTRY_VERIFY runs the event loop until the opened, request and reply records are all in.
    QTRY_VERIFY(records.size() >= 3);
    session.setRegisterForm(true, RegisterForm::Function::Read, QStringLiteral("70000"));
    session.SendComm(query); // refused: register 70054 is beyond 65535
    session.setRegisterForm(false, RegisterForm::Function::Read, QString());
    // A run over one frame line is started and then stopped at once. By the expected kinds, it
    // records only its start and stop events and no further request.
    session.setList({CommandList::frameLine(query)});
    session.startRun(20, QStringLiteral("20"));
    session.stopRun();
    session.close();

    QList<Kind> kinds;
    for (const Record &r : records)
        kinds << r.kind;
    // Seven records in this order; a second request or reply anywhere would break the list.
    QCOMPARE(kinds, (QList<Kind>{Kind::Opened, Kind::Request, Kind::Good, Kind::Refused,
                                 Kind::RunStarted, Kind::RunStopped, Kind::Closed}));
    for (int i = 0; i < records.size(); ++i) {
        // The seq numbers start at 1 and have no gaps, and every record carries the port name it
        // was opened with.
        QCOMPARE(records[i].seq, quint64(i + 1));
        QCOMPARE(records[i].port, QStringLiteral("sim"));
        if (i > 0)
            QVERIFY(records[i].timeUs >= records[i - 1].timeUs);
    }
    QCOMPARE(records[1].bytes, query);
    QCOMPARE(records[1].caption, QStringLiteral("查询运动速度:"));
    QCOMPARE(Records::valueText(records[2]).isEmpty(), false);
    QVERIFY(!records[3].detail.isEmpty());
    // Frames carry what the views show in front of them; events carry no time.
    QVERIFY(!records[1].lines.isEmpty());
    QVERIFY(!records[2].lines.isEmpty());
    for (int i : {1, 2}) {
        QVERIFY(records[i].stamp.set);
        // A frame's epoch stamp is the session's epoch plus its timeUs, and its time since opening
        // is at least its distance from the opened record.
        QCOMPARE(records[i].stamp.epochUs, session.epochUs() + records[i].timeUs);
        QVERIFY(records[i].stamp.sinceOpenUs >= records[i].timeUs - records[0].timeUs);
    }
    // The reply's time since the previous frame is its gap from the request, which also equals the
    // difference of their since-open times.
    QCOMPARE(records[2].stamp.sincePrevUs, records[2].timeUs - records[1].timeUs);
    QCOMPARE(records[2].stamp.sinceOpenUs - records[1].stamp.sinceOpenUs,
             records[2].stamp.sincePrevUs);
    // Records 0 and 3 to 6 are events, so none of them has a stamp.
    for (int i : {0, 3, 4, 5, 6})
        QVERIFY(!records[i].stamp.set);
}

QTEST_GUILESS_MAIN(TstRecord)
#include "tst_record.moc"
