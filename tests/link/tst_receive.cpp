// The receive decoder: each assembled frame taken as one reply and turned into
// a caption line, the queried value, the status and input bytes, the IO
// read-back and the traffic lines; frames that are not good show only their
// mark line. CRCs and LRCs come from the bitwise CRC-16 and the byte-sum LRC of
// the test support, not from the codec; expected texts were worked out by hand.
#include "link/receive.h"
#include "support/wire.h"

#include <QtTest>

using Frames::Frame;
using Frames::Kind;
using Receive::Reply;

// Q_DECLARE_METATYPE lets Frame and Kind serve as QTest data columns, so addColumn<Frame> and
// QFETCH(Frame, ...) compile.
Q_DECLARE_METATYPE(Frames::Frame)
Q_DECLARE_METATYPE(Frames::Kind)

namespace {

using Wire::perByte;
using Wire::spaced;

// A good RTU frame of the given bytes; its last two bytes are taken as the CRC.
Frame good(const QByteArray &bytes) {
    // No CRC is checked here, so any bytes become a Good frame. Two bytes or fewer give an empty
    // message, since chopped(2) would leave nothing.
    Frame f;
    f.kind = Kind::Good;
    f.bytes = bytes;
    f.message = bytes.size() > 2 ? bytes.chopped(2) : QByteArray();
    return f;
}
// A good ASCII frame: its characters as on the line and the bytes it carries.
Frame goodAscii(const QByteArray &chars, const QByteArray &message) {
    // The characters and the message are set independently, so a row can pair a message with
    // trailer digits that do not match it and still count as Good.
    Frame f;
    f.kind = Kind::Good;
    f.form = Framing::Protocol::Ascii;
    f.bytes = chars;
    f.message = message;
    return f;
}

// Turns the hex text into bytes and lets the test support append a real CRC, so the frame ends in
// two checksum bytes.
Frame rtu(const char *hexBytes) {
    return good(Wire::rtu(QByteArray::fromHex(hexBytes)));
}
// Appends nothing: good() still treats the last two of the given bytes as the CRC, even when they
// are value bytes.
Frame raw(const char *hexBytes) {
    return good(QByteArray::fromHex(hexBytes));
}
// The lowercase flag only picks the case of the hex digits on the line; the carried message is the
// same either way.
Frame ascii(const char *hexBytes, bool lowercase = false) {
    const QByteArray message = QByteArray::fromHex(hexBytes);
    return goodAscii(Wire::ascii(message, lowercase), message);
}

// Most significant byte first: 0x01020304 becomes 01 02 03 04, which the decoder reads back as
// 16909060.
QByteArray be32(quint32 v) {
    QByteArray b;
    for (int shift = 24; shift >= 0; shift -= 8)
        b += char((v >> shift) & 0xFF);
    return b;
}

// Address 01, the code, byte count 4, four value bytes and the CRC, nine bytes in all. For
// example, code 0x36 with 1000 gives 01 36 04 00 00 03 E8 and two CRC bytes.
Frame valueReply(quint8 code, quint32 v) {
    const QByteArray b = QByteArray::fromHex("01") + char(code) + char(4) + be32(v);
    return good(Wire::rtu(b));
}

// An absent value gives an empty string, so rows that expect no value can compare against "".
QString valueOf(const Reply &r) {
    return r.value ? Receive::valueText(*r.value) : QString();
}

// Nothing but the caption line and the traffic lines.
bool carriesNothing(const Reply &r) {
    // The caption and the code are left out here; each test checks them on their own.
    return !r.value && !r.status && !r.inputs && !r.ioCommand;
}

} // namespace

// QTest runs each slot once for every row its _data slot adds, and QFETCH takes that row's
// columns.
class TstReceive : public QObject {
    Q_OBJECT
private slots:
    void unsignedValues_data();
    void unsignedValues();
    void signedValues_data();
    void signedValues();
    void shortFrames_data();
    void shortFrames();
    void addressAndBaud_data();
    void addressAndBaud();
    void status_data();
    void status();
    void inputs_data();
    void inputs();
    void ioReadBack_data();
    void ioReadBack();
    void unrecognised_data();
    void unrecognised();
    void trafficLines_data();
    void trafficLines();
    void asciiReplies_data();
    void asciiReplies();
    void framesThatAreNotGoodShowOnlyTheirMark_data();
    void framesThatAreNotGoodShowOnlyTheirMark();
    void shownOnTheReceiveView_data();
    void shownOnTheReceiveView();
};

void TstReceive::unsignedValues_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    // A value that is not negative is written with a leading blank where a minus sign would go.
    QTest::newRow("26 start speed 1000")
        << valueReply(0x26, 1000) << QString("查询运动初速度:") << " 1000";
    QTest::newRow("28 top speed 1000")
        << valueReply(0x28, 1000) << QString("查询运动最大速度:") << " 1000";
    QTest::newRow("2A end speed 1000")
        << valueReply(0x2A, 1000) << QString("查询运动末速度:") << " 1000";
    QTest::newRow("2C acceleration 1000")
        << valueReply(0x2C, 1000) << QString("查询运动加速度:") << " 1000";
    QTest::newRow("2E deceleration 1000")
        << valueReply(0x2E, 1000) << QString("查询运动减速度:") << " 1000";
    QTest::newRow("30 homing speed 1000")
        << valueReply(0x30, 1000) << QString("查询归零运动速度:") << " 1000";
    QTest::newRow("36 speed 1000") << valueReply(0x36, 1000) << QString("查询运动速度:") << " 1000";
    QTest::newRow("36 speed zero has the blank")
        << valueReply(0x36, 0) << QString("查询运动速度:") << " 0";
    // For these codes all four bytes are read unsigned, so 0xFFFFFFFF shows as 4294967295, not as
    // -1 as it does for 0x37.
    QTest::newRow("36 all ones is unsigned")
        << valueReply(0x36, 0xFFFFFFFFu) << QString("查询运动速度:") << " 4294967295";
    QTest::newRow("26 top bit set stays positive")
        << valueReply(0x26, 0x80000000u) << QString("查询运动初速度:") << " 2147483648";
    QTest::newRow("2C bytes 01 02 03 04 big-endian")
        << valueReply(0x2C, 0x01020304u) << QString("查询运动加速度:") << " 16909060";
    // The message here is only the first six bytes, which stop before the last value byte 50. For
    // 50000 to come out, the RTU value must be taken from bytes 3 to 6 of the frame's bytes.
    QTest::newRow("28 without CRC, exactly 8 bytes")
        << raw("0128040000C350FF") << QString("查询运动最大速度:") << " 50000";
}

void TstReceive::unsignedValues() {
    QFETCH(Frame, frame);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    // The caption line ends in LF then CR, and the code is byte 1 of the frame.
    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, caption + "\n\r");
    QVERIFY(r.code.has_value());
    QCOMPARE(int(*r.code), int(quint8(frame.bytes.at(1))));
    QCOMPARE(valueOf(r), text);
    QVERIFY(!r.status);
    QVERIFY(!r.inputs);
    QVERIFY(!r.ioCommand);
    // The caption lookup by code gives the same text without the line ending, so the reply and the
    // lookup agree.
    QCOMPARE(Receive::caption(quint8(frame.bytes.at(1))), caption);
}

void TstReceive::signedValues_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    // 0x37 and 0x39 read the four bytes as a signed two's complement number. A negative value
    // carries a minus sign and no blank.
    const QString abs = "查询运动绝对位置:";
    const QString rel = "查询运动相对位置:";
    QTest::newRow("37 absolute -2") << valueReply(0x37, 0xFFFFFFFEu) << abs << "-2";
    QTest::newRow("39 relative -2") << valueReply(0x39, 0xFFFFFFFEu) << rel << "-2";
    QTest::newRow("37 absolute -1") << valueReply(0x37, 0xFFFFFFFFu) << abs << "-1";
    QTest::newRow("37 absolute 1000") << valueReply(0x37, 1000) << abs << " 1000";
    QTest::newRow("39 relative zero") << valueReply(0x39, 0) << rel << " 0";
    QTest::newRow("39 most positive") << valueReply(0x39, 0x7FFFFFFFu) << rel << " 2147483647";
    // 0x80000000 is the most negative 32-bit value, -2147483648.
    QTest::newRow("37 most negative") << valueReply(0x37, 0x80000000u) << abs << "-2147483648";
    // 2^32 − 0xFFFE7960 = 0x186A0 = 100000, so these bytes read as -100000.
    QTest::newRow("39 minus 100000") << valueReply(0x39, 0xFFFE7960u) << rel << "-100000";
}

void TstReceive::signedValues() {
    QFETCH(Frame, frame);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, caption + "\n\r");
    QCOMPARE(valueOf(r), text);
}

void TstReceive::shortFrames_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("caption"); // with its LF CR, empty if none
    QTest::addColumn<int>("code");        // -1: none

    // Seven bytes are one short of the eight that a value, a status or the inputs need. The
    // caption and the code are still given.
    QTest::newRow("36 seven bytes: caption, no value")
        << raw("013604000003E8") << QString("查询运动速度:\n\r") << 0x36;
    QTest::newRow("37 seven bytes: caption, no value")
        << raw("01370400000001") << QString("查询运动绝对位置:\n\r") << 0x37;
    // Three bytes, address, code and count, are already enough for the caption line.
    QTest::newRow("26 three bytes: caption, no value")
        << raw("012604") << QString("查询运动初速度:\n\r") << 0x26;
    QTest::newRow("3B seven bytes: caption, no status")
        << raw("013B0400010101") << QString("查询运动状态:\n\r") << 0x3B;
    QTest::newRow("42 seven bytes: caption, no inputs")
        << raw("01420501010101") << QString("查询 IN 1-5 状态:\n\r") << 0x42;
    // Two bytes or fewer give no caption and no code, even though byte 1 holds 36.
    QTest::newRow("36 two bytes: nothing") << raw("0136") << QString() << -1;
    QTest::newRow("one byte: nothing") << raw("01") << QString() << -1;
    // An empty frame must not be indexed at all: no caption, no code and a count of zero.
    QTest::newRow("no bytes: nothing") << good(QByteArray()) << QString() << -1;
}

void TstReceive::shortFrames() {
    QFETCH(Frame, frame);
    QFETCH(QString, caption);
    QFETCH(int, code);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.code.has_value(), code >= 0);
    if (r.code)
        QCOMPARE(int(*r.code), code);
    QVERIFY(carriesNothing(r));
    // The count is every byte of the frame, whether or not anything was decoded.
    QCOMPARE(r.count, int(frame.bytes.size()));
}

void TstReceive::addressAndBaud_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("caption");

    // The address is byte 0 written in uppercase hex without a leading zero: 0x1F gives 1F, 0x0A
    // gives A and 0 gives 0.
    const QString addr = "查询设备地址:当前地址为";
    const QString baud = "查询当前波特率:当前波特率设置为";
    QTest::newRow("address 5") << rtu("052100") << addr + "5\n\r";
    QTest::newRow("address 1F in bare uppercase hex") << rtu("1F2100") << addr + "1F\n\r";
    QTest::newRow("address 0A is one digit") << rtu("0A2100") << addr + "A\n\r";
    QTest::newRow("broadcast address 0") << rtu("002100") << addr + "0\n\r";
    QTest::newRow("address three bytes only") << raw("052100") << addr + "5\n\r";
    // The baud setting is byte 3 in the same bare hex: 0x0C gives C and 0x10 gives 10.
    QTest::newRow("baud setting C") << rtu("0123010C") << baud + "C\n\r";
    QTest::newRow("baud setting 0") << rtu("01230100") << baud + "0\n\r";
    QTest::newRow("baud setting 10") << rtu("01230110") << baud + "10\n\r";
    QTest::newRow("baud four bytes without CRC") << raw("01230107") << baud + "7\n\r";
    // With only three bytes there is no byte 3 to show, so the whole caption line is dropped.
    QTest::newRow("baud three bytes: no caption line") << raw("012301") << QString();
}

void TstReceive::addressAndBaud() {
    QFETCH(Frame, frame);
    QFETCH(QString, caption);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, caption);
    // Recognised even where the caption line is left out.
    QVERIFY(r.code.has_value());
    // The address and baud replies fill no value field; their only decoded content is in the
    // caption text.
    QCOMPARE(int(*r.code), int(quint8(frame.bytes.at(1))));
    QVERIFY(carriesNothing(r));
    // The traffic lines are there in any case.
    QCOMPARE(r.hexLine, "RecHex:" + spaced(frame.bytes) + "\n");
}

void TstReceive::status_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QByteArray>("status"); // run state, left, origin, right

    // The four status bytes, bytes 3 to 6, are copied as they are. 05, 02 and FF are not squeezed
    // to 0 or 1.
    QTest::newRow("stopped, all flags 1")
        << raw("013B04000101010000") << QByteArray::fromHex("00010101");
    QTest::newRow("moving, flags 00 01 02")
        << raw("013B04050001020000") << QByteArray::fromHex("05000102");
    QTest::newRow("stopped with real CRC")
        << rtu("013B0400010101") << QByteArray::fromHex("00010101");
    QTest::newRow("moving 01, flags 01 00 01")
        << rtu("013B0401010001") << QByteArray::fromHex("01010001");
    QTest::newRow("stopped, all flags 0")
        << rtu("013B0400000000") << QByteArray::fromHex("00000000");
    QTest::newRow("moving FF, flags FF")
        << rtu("013B04FFFFFFFF") << QByteArray::fromHex("FFFFFFFF");
    // Eight bytes are just enough: the last status byte is byte 6 and the message would stop
    // before it.
    QTest::newRow("exactly 8 bytes") << raw("013B040001010100") << QByteArray::fromHex("00010101");
}

void TstReceive::status() {
    QFETCH(Frame, frame);
    QFETCH(QByteArray, status);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, QString("查询运动状态:\n\r"));
    QCOMPARE(r.code, std::optional<quint8>(0x3B));
    QVERIFY(r.status.has_value());
    QCOMPARE(*r.status, status);
    QVERIFY(!r.value);
    QVERIFY(!r.inputs);
}

void TstReceive::inputs_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QByteArray>("inputs"); // IN1 .. IN5

    QTest::newRow("all inputs 1") << rtu("0142050101010101") << QByteArray::fromHex("0101010101");
    QTest::newRow("all inputs 0") << rtu("0142050000000000") << QByteArray::fromHex("0000000000");
    // The inputs are bytes 3 to 7, copied raw: 02 stays 02.
    QTest::newRow("alternating, 02 is not 1")
        << rtu("0142050100010002") << QByteArray::fromHex("0100010002");
    QTest::newRow("only IN5 on") << rtu("0142050000000001") << QByteArray::fromHex("0000000001");
    QTest::newRow("exactly 8 bytes without CRC")
        << raw("0142050101010101") << QByteArray::fromHex("0101010101");
}

void TstReceive::inputs() {
    QFETCH(Frame, frame);
    QFETCH(QByteArray, inputs);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, QString("查询 IN 1-5 状态:\n\r"));
    QVERIFY(r.inputs.has_value());
    QCOMPARE(*r.inputs, inputs);
    QVERIFY(!r.status);
}

void TstReceive::ioReadBack_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("command");

    // Each stored byte is written as two uppercase hex digits and a space. In every row the stored
    // text has one byte fewer than the count in byte 2 and starts after byte 3: 07 gives six bytes
    // and 01 gives none.
    QTest::newRow("RTU: stored 32-bit pulse run")
        << rtu("01410701310400002710") << "31 04 00 00 27 10 ";
    QTest::newRow("RTU: stored stop command") << rtu("014103023C00") << "3C 00 ";
    QTest::newRow("RTU: byte AB in uppercase") << rtu("014105032B0100AB") << "2B 01 00 AB ";
    QTest::newRow("RTU: pattern only, nothing stored") << rtu("01410101") << "";
    QTest::newRow("RTU: seven bytes hold one stored byte") << rtu("0141020105") << "05 ";
    // The same carried bytes give the same text in ASCII as in RTU, though the ASCII trailer is a
    // one-byte LRC and not a two-byte CRC.
    QTest::newRow("ASCII: LRC trailer of one byte")
        << ascii("01410701310400002710") << "31 04 00 00 27 10 ";
    // Lowercase digits on the line still come out in uppercase, since the text is built from the
    // bytes.
    QTest::newRow("ASCII lowercase: stored stop command")
        << ascii("014103023c00", true) << "3C 00 ";
}

void TstReceive::ioReadBack() {
    QFETCH(Frame, frame);
    QFETCH(QString, command);

    const Reply r = Receive::CommRec(frame);
    // Code 0x41 always has this caption line, even when nothing is stored.
    QCOMPARE(r.caption, QString("读取IO取代命令:\n\r"));
    QVERIFY(r.ioCommand.has_value());
    QCOMPARE(*r.ioCommand, command);
    QVERIFY(!r.value);
}

void TstReceive::unrecognised_data() {
    QTest::addColumn<Frame>("frame");

    // Error replies, codes with the top bit set, and codes outside the decoded set give no caption
    // and no code.
    QTest::newRow("error reply A0") << rtu("01A00102");
    QTest::newRow("error reply to a speed query, B6") << rtu("01B60103");
    QTest::newRow("error reply to a status query, BB") << rtu("01BB0104");
    QTest::newRow("memory offset 3F") << rtu("013F00");
    QTest::newRow("input state 43") << rtu("0143050000000000");
    QTest::newRow("CAN code 48") << rtu("0148020102");
    QTest::newRow("CAN code 4C") << rtu("014C00");
    // A register-form reply is not decoded here, though it carries four bytes like a value reply.
    QTest::newRow("register-form reply 03") << rtu("010304000003E8");
    QTest::newRow("ASCII error reply") << ascii("01A00102");
}

void TstReceive::unrecognised() {
    QFETCH(Frame, frame);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, QString());
    QVERIFY(!r.code);
    QVERIFY(carriesNothing(r));
    // Even undecoded frames get both traffic lines and the full byte count.
    QCOMPARE(r.hexLine, "RecHex:" + spaced(frame.bytes) + "\n");
    QCOMPARE(r.ascLine, "RecAsc:" + perByte(frame.bytes) + "\n");
    QCOMPARE(r.count, int(frame.bytes.size()));
}

void TstReceive::trafficLines_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("asc");

    // The character line decodes each byte on its own. Bytes 0x80 and above become U+FFFD, while
    // control bytes such as 01 and 00 are kept as characters.
    QTest::newRow("handshake reply")
        << raw("01200039C0") << "RecHex:01 20 00 39 C0 \n"
        << QString("RecAsc:") + QChar(1) + " " + QChar(0) + "9" + QChar(0xFFFD) + "\n";
    // A byte that could start a multibyte sequence still stands alone.
    QTest::newRow("lone lead byte 81") << raw("81") << "RecHex:81 \n" << QString("RecAsc:\uFFFD\n");
    QTest::newRow("FF is no character") << raw("FF") << "RecHex:FF \n"
                                        << QString("RecAsc:\uFFFD\n");
    // C4 and E3 each become their own U+FFFD; they are not joined into one character.
    QTest::newRow("lead and trail bytes are not combined") << raw("C4E3") << "RecHex:C4 E3 \n"
                                                           << QString("RecAsc:\uFFFD\uFFFD\n");
    // CR, LF and NUL pass into the character line unchanged, and the hex line writes each byte in
    // uppercase followed by a space.
    QTest::newRow("CR LF NUL kept") << good(QByteArray("A\r\n\0B", 5)) << "RecHex:41 0D 0A 00 42 \n"
                                    << QString("RecAsc:A\r\n") + QChar(0) + "B\n";
    QTest::newRow("printable text") << good(QByteArray("OK 7")) << "RecHex:4F 4B 20 37 \n"
                                    << "RecAsc:OK 7\n";
    // An empty frame leaves just the prefixes and the line ends.
    QTest::newRow("empty frame") << good(QByteArray()) << "RecHex:\n"
                                 << "RecAsc:\n";
    // The message is cut to one byte, yet both lines must still show all five bytes.
    Frame shortMessage = raw("0102030405");
    shortMessage.message = QByteArray::fromHex("01");
    QTest::newRow("lines show every byte on the line, not only the message")
        << shortMessage << "RecHex:01 02 03 04 05 \n"
        << QString("RecAsc:") + QChar(1) + QChar(2) + QChar(3) + QChar(4) + QChar(5) + "\n";
    // A noise frame has no message, but its traffic lines are built the same way as for a good
    // frame.
    Frame noise;
    noise.kind = Kind::Noise;
    noise.bytes = QByteArray::fromHex("00FF");
    QTest::newRow("noise bytes") << noise << "RecHex:00 FF \n"
                                 << QString("RecAsc:") + QChar(0) + QChar(0xFFFD) + "\n";
}

void TstReceive::trafficLines() {
    QFETCH(Frame, frame);
    QFETCH(QString, hex);
    QFETCH(QString, asc);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.hexLine, hex);
    QCOMPARE(r.ascLine, asc);
    QCOMPARE(r.count, int(frame.bytes.size()));
}

void TstReceive::asciiReplies_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("status");

    // 01 36 04 00 00 00 64: sum 0x9F, LRC 0x61.
    const QByteArray speed100 = QByteArray::fromHex("01360400000064");
    // The characters are typed by hand, with LRC 61 taken from the sum above, to check against the
    // test support's encoder.
    QTest::newRow("speed 100, LRC worked by hand")
        << goodAscii(":0136040000006461\r\n", speed100) << QString("查询运动速度:\n\r") << " 100"
        << QByteArray();
    QTest::newRow("speed 100, lowercase digits")
        << ascii("01360400000064", true) << QString("查询运动速度:\n\r") << " 100" << QByteArray();
    QTest::newRow("absolute position -2")
        << ascii("013704FFFFFFFE") << QString("查询运动绝对位置:\n\r") << "-2" << QByteArray();
    QTest::newRow("address 1F") << ascii("1F2100") << QString("查询设备地址:当前地址为1F\n\r") << ""
                                << QByteArray();
    QTest::newRow("moving status") << ascii("013B0405000102") << QString("查询运动状态:\n\r") << ""
                                   << QByteArray::fromHex("05000102");
    // The trailer digits 00 do not match, yet the value comes out. The decoder does not recompute
    // the LRC, and the Good kind alone decides.
    QTest::newRow("good frame is not checked again: wrong LRC digits")
        << goodAscii(":0136040000006400\r\n", speed100) << QString("查询运动速度:\n\r") << " 100"
        << QByteArray();
    // Seven bytes and the LRC make the eight a value needs.
    QTest::newRow("speed with three data bytes: the LRC completes the length")
        << ascii("01360300000064") << QString("查询运动速度:\n\r") << " 100" << QByteArray();
    // Six bytes and the LRC make seven, one short of eight, so only the caption shows.
    QTest::newRow("speed with two data bytes: caption only")
        << ascii("013602000064") << QString("查询运动速度:\n\r") << "" << QByteArray();
}

void TstReceive::asciiReplies() {
    QFETCH(Frame, frame);
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(QByteArray, status);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, caption);
    QCOMPARE(valueOf(r), value);
    // A missing status compares as an empty byte array, which rows without a status expect.
    QCOMPARE(r.status.value_or(QByteArray()), status);
    // The traffic lines show the characters as they came.
    QCOMPARE(r.hexLine, "RecHex:" + spaced(frame.bytes) + "\n");
    // ASCII frames are printable characters plus CR LF, so Latin-1 gives the same text as the
    // per-byte view.
    QCOMPARE(r.ascLine, "RecAsc:" + QString::fromLatin1(frame.bytes) + "\n");
    QCOMPARE(r.count, int(frame.bytes.size()));
}

void TstReceive::framesThatAreNotGoodShowOnlyTheirMark_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<QString>("caption");

    // Each carries bytes that would decode as a good frame, so a decoder that
    // looked past the kind would show a value, a status or a caption.
    const auto frame = [](Kind kind, Framing::Protocol form, const QByteArray &bytes,
                          const QByteArray &message) {
        // Kind, form, characters and message are set independently, so a frame can carry a
        // well-formed message under a kind that is not Good.
        Frame f;
        f.kind = kind;
        f.form = form;
        f.bytes = bytes;
        f.message = message;
        return f;
    };
    const QByteArray speed = QByteArray::fromHex("0136040000C350");
    QByteArray badCrc = Wire::rtu(speed);
    // Flipping the low bit of the last CRC byte makes the CRC stop matching while the message
    // stays a valid speed reply.
    badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x01);
    QTest::newRow("checksum failed: RTU speed reply with a wrong CRC")
        << frame(Kind::ChecksumFailed, Framing::Protocol::Rtu, badCrc, speed)
        << QString("校验错误:\n\r");
    QTest::newRow("checksum failed: ASCII status reply with a wrong LRC")
        << frame(Kind::ChecksumFailed, Framing::Protocol::Ascii, ":013B040100010100\r\n",
                 QByteArray::fromHex("013B0401000101"))
        << QString("校验错误:\n\r");
    // The first five bytes of the speed reply serve as both the line bytes and the message.
    QTest::newRow("incomplete: the head of a speed reply")
        << frame(Kind::Incomplete, Framing::Protocol::Rtu, speed.left(5), speed.left(5))
        << QString("帧不完整:\n\r");
    // The first seven bytes form a whole status reply; the trailing FF is what makes the frame
    // noise.
    QTest::newRow("noise: bytes no frame can use")
        << frame(Kind::Noise, Framing::Protocol::Rtu, QByteArray::fromHex("013B0400010101FF"),
                 QByteArray::fromHex("013B0400010101"))
        << QString("无效数据:\n\r");
    const QByteArray request = QByteArray::fromHex("014100");
    // The request's own bytes with a real CRC, seen coming back in.
    QTest::newRow("echo: the IO read-back request read back")
        << frame(Kind::Echo, Framing::Protocol::Rtu, Wire::rtu(request), request)
        << QString("回波:\n\r");
    QTest::newRow("echo: an ASCII speed query read back")
        << frame(Kind::Echo, Framing::Protocol::Ascii, Wire::ascii(QByteArray::fromHex("013600")),
                 QByteArray::fromHex("013600"))
        << QString("回波:\n\r");
}

void TstReceive::framesThatAreNotGoodShowOnlyTheirMark() {
    QFETCH(Frame, frame);
    QFETCH(QString, caption);

    const Reply r = Receive::CommRec(frame);
    QCOMPARE(r.caption, caption);
    // The mark for a kind plus LF CR is the whole caption, so the marks share the same line ending
    // as the captions.
    QCOMPARE(Receive::mark(frame.kind) + "\n\r", caption);
    QVERIFY(!r.code);
    QVERIFY(carriesNothing(r));
    QCOMPARE(r.hexLine, "RecHex:" + spaced(frame.bytes) + "\n");
    QCOMPARE(r.ascLine, "RecAsc:" + perByte(frame.bytes) + "\n");
    QCOMPARE(r.count, int(frame.bytes.size()));
}

void TstReceive::shownOnTheReceiveView_data() {
    QTest::addColumn<Frame>("frame");
    QTest::addColumn<int>("prefill");
    QTest::addColumn<QStringList>("lines"); // the new lines, newest first
    QTest::addColumn<bool>("cleared");

    // The new lines come newest first: the character line, then the hex line, then the caption.
    const Frame speed = valueReply(0x36, 1000);
    const QStringList speedLines{"RecAsc:" + perByte(speed.bytes) + "\n",
                                 "RecHex:" + spaced(speed.bytes) + "\n",
                                 QString("查询运动速度:\n\r")};
    // The error reply has no caption line, so only the two traffic lines are added.
    const Frame error = rtu("01A00102");
    const QStringList errorLines{"RecAsc:" + perByte(error.bytes) + "\n",
                                 "RecHex:" + spaced(error.bytes) + "\n"};
    // A copy with only the kind changed keeps the same traffic lines, and the mark takes the
    // caption's place.
    Frame echo = speed;
    echo.kind = Kind::Echo;
    const QStringList echoLines{speedLines.at(0), speedLines.at(1), QString("回波:\n\r")};

    QTest::newRow("reply with caption: character, hex, caption")
        << speed << 0 << speedLines << false;
    QTest::newRow("reply without caption") << error << 0 << errorLines << false;
    QTest::newRow("echo: character, hex, mark") << echo << 0 << echoLines << false;
    // Going by these rows, clearing depends on the length already in the log. 10000 stays even
    // though the new lines take it past 10000, while 10001 is cleared.
    QTest::newRow("exactly 10000 before stays") << speed << 10000 << speedLines << false;
    QTest::newRow("10001 before is cleared") << speed << 10001 << speedLines << true;
    QTest::newRow("far over is cleared") << error << 30000 << errorLines << true;
}

void TstReceive::shownOnTheReceiveView() {
    QFETCH(Frame, frame);
    QFETCH(int, prefill);
    QFETCH(QStringList, lines);
    QFETCH(bool, cleared);

    TrafficSide side;
    // Lines of up to 100 characters each, 99 'r' and a LF, add up to exactly the prefill. For
    // 10001 this is 100 full lines and then a lone LF, since min(1, 100) − 1 is zero.
    for (int left = prefill; left > 0; left -= 100)
        side.log.prepend(QString(std::min(left, 100) - 1, u'r') + u'\n');
    const QStringList before = side.log.lines();
    QCOMPARE(side.log.length(), prefill);
    // The count is set to a known value so the test can tell whether add keeps it or resets it.
    side.count = 1234;

    // As the session shows a reply: its lines and its bytes.
    const Reply r = Receive::CommRec(frame);
    // add takes the reply's display lines and its byte count together.
    side.add(Receive::lines(r), r.count);
    // A cleared log holds only the new lines; otherwise they sit above the old ones.
    QCOMPARE(side.log.lines(), cleared ? lines : lines + before);
    // A clear also zeroes the count before the reply's bytes are added. The nine-byte speed reply
    // gives 1243 without a clear, or 9 with one.
    QCOMPARE(side.count, (cleared ? 0 : 1234) + frame.bytes.size());
}

QTEST_GUILESS_MAIN(TstReceive)
#include "tst_receive.moc"
