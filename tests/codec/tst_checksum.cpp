// CRC-16 and LRC of request bytes. Reference values were computed with a
// separate bitwise implementation in python3.
#include "codec/checksum.h"

#include <QtTest>

// Tests two checksum entry points of CommSetting: crc16 returns the CRC as a number and leaves any
// state alone, while CalcCRC16 returns it as text and also stores its two bytes in the static
// CrcLo and CrcHi, which later slots read.
class TstChecksum : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs the slots in declaration order, so this one sees CrcLo and CrcHi before any
    // CalcCRC16 call has set them; declared after crc, it would fail.
    void crcBytesAreZeroBeforeFirstCalculation();
    void crc_data();
    void crc();
    void crcBytesFollowLastCalculation();
    void crcOfPartOfABuffer_data();
    void crcOfPartOfABuffer();
    void lrc_data();
    void lrc();
};

void TstChecksum::crcBytesAreZeroBeforeFirstCalculation() {
    QCOMPARE(CommSetting::CrcLo, quint8(0));
    QCOMPARE(CommSetting::CrcHi, quint8(0));
}

// Builds size bytes counting 0 to 255 and wrapping, so 100000 bytes run through the whole byte
// range about 390 times.
static QByteArray ramp(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 256);
    return bytes;
}

void TstChecksum::crc_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint16>("crc");
    // The text is the CRC with its low byte first: 0xC039 becomes "39C0", and 0x0A84 becomes
    // "840A" with the zero of each byte kept.
    QTest::addColumn<QString>("text");

    QTest::newRow("check string 123456789") << QByteArray("123456789") << quint16(0x4B37) << "374B";
    QTest::newRow("handshake 01 20 00")
        << QByteArray::fromHex("012000") << quint16(0xC039) << "39C0";
    QTest::newRow("status query 01 36 00")
        << QByteArray::fromHex("013600") << quint16(0xA037) << "37A0";
    QTest::newRow("broadcast address 00 21 00")
        << QByteArray::fromHex("002100") << quint16(0x9069) << "6990";
    QTest::newRow("four data bytes")
        << QByteArray::fromHex("01250400000064") << quint16(0xDEFC) << "FCDE";
    QTest::newRow("high byte below 0x10 keeps its zero")
        << QByteArray::fromHex("010300000001") << quint16(0x0A84) << "840A";
    QTest::newRow("low byte below 0x10 keeps its zero")
        << QByteArray::fromHex("0180") << quint16(0x8001) << "0180";
    QTest::newRow("single byte FF, high byte zero")
        << QByteArray::fromHex("FF") << quint16(0x00FF) << "FF00";
    QTest::newRow("single byte 00") << QByteArray::fromHex("00") << quint16(0x40BF) << "BF40";
    QTest::newRow("single byte 80") << QByteArray::fromHex("80") << quint16(0xE0BE) << "BEE0";
    // With no bytes nothing is folded in, which shows the calculation starts from 0xFFFF.
    QTest::newRow("no bytes is the initial value") << QByteArray() << quint16(0xFFFF) << "FFFF";
    QTest::newRow("100000 zero bytes") << QByteArray(100000, '\0') << quint16(0x8623) << "2386";
    QTest::newRow("100000 bytes counting 00..FF") << ramp(100000) << quint16(0xC137) << "37C1";
}

void TstChecksum::crc() {
    QFETCH(QByteArray, bytes);
    QFETCH(quint16, crc);
    QFETCH(QString, text);

    QCOMPARE(CommSetting::crc16(bytes), crc);
    // After CalcCRC16 has agreed with crc16, CrcLo and CrcHi must hold the low and high byte of
    // the same value; for example, 0xA037 gives 0x37 and 0xA0.
    QCOMPARE(CommSetting::CalcCRC16(bytes), text);
    QCOMPARE(CommSetting::CrcLo, quint8(crc & 0xFF));
    QCOMPARE(CommSetting::CrcHi, quint8(crc >> 8));
}

void TstChecksum::crcBytesFollowLastCalculation() {
    // Only the last CalcCRC16 counts: after the handshake and then the status query, the stored
    // bytes are those of 0xA037, not 0xC039.
    CommSetting::CalcCRC16(QByteArray::fromHex("012000"));
    CommSetting::CalcCRC16(QByteArray::fromHex("013600"));
    QCOMPARE(CommSetting::CrcLo, quint8(0x37));
    QCOMPARE(CommSetting::CrcHi, quint8(0xA0));
    // crc16 alone leaves the stored bytes untouched.
    QCOMPARE(CommSetting::crc16(QByteArray::fromHex("012000")), quint16(0xC039));
    QCOMPARE(CommSetting::CrcLo, quint8(0x37));
    QCOMPARE(CommSetting::CrcHi, quint8(0xA0));
}

// The frame assembler checks a candidate frame where it lies in its buffer.
void TstChecksum::crcOfPartOfABuffer_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("size");
    QTest::addColumn<quint16>("crc");

    // Noise bytes around the frame would change the CRC if the pointer form read anything outside
    // from to from + size.
    const QByteArray noise = QByteArray::fromHex("A5FF00");
    QTest::newRow("handshake between noise")
        << noise + QByteArray::fromHex("012000") + noise << 3 << 3 << quint16(0xC039);
    QTest::newRow("at the start, followed by its own CRC")
        << QByteArray::fromHex("01360037A0") << 0 << 3 << quint16(0xA037);
    QTest::newRow("at the end") << noise + QByteArray("123456789") << 3 << 9 << quint16(0x4B37);
    QTest::newRow("nothing") << noise << 1 << 0 << quint16(0xFFFF);
    QTest::newRow("counting 00..FF inside a longer buffer")
        << noise + ramp(100000) + noise << 3 << 100000 << quint16(0xC137);
}

void TstChecksum::crcOfPartOfABuffer() {
    QFETCH(QByteArray, buffer);
    QFETCH(int, from);
    QFETCH(int, size);
    QFETCH(quint16, crc);

    // Sets the stored bytes to 37 and A0 first, so the checks below can see whether the pointer
    // form of crc16 touches them.
    CommSetting::CalcCRC16(QByteArray::fromHex("013600"));
    QCOMPARE(CommSetting::crc16(buffer.constData() + from, size), crc);
    // Leaves the stored bytes of the last CalcCRC16 alone.
    QCOMPARE(CommSetting::CrcLo, quint8(0x37));
    QCOMPARE(CommSetting::CrcHi, quint8(0xA0));
}

void TstChecksum::lrc_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint8>("lrc");

    // The LRC is the two's complement of the byte sum modulo 256: 01 + 20 + 00 = 0x21, and 0x100 -
    // 0x21 = 0xDF.
    QTest::newRow("handshake 01 20 00") << QByteArray::fromHex("012000") << quint8(0xDF);
    QTest::newRow("status query 01 36 00") << QByteArray::fromHex("013600") << quint8(0xC9);
    QTest::newRow("read request 01 03 00 00 00 01")
        << QByteArray::fromHex("010300000001") << quint8(0xFB);
    // FF + 21 + 00 = 0x120 keeps only its low byte 0x20, and 0x100 - 0x20 = 0xE0.
    QTest::newRow("sum wraps past 256: FF 21 00") << QByteArray::fromHex("FF2100") << quint8(0xE0);
    QTest::newRow("byte above 7F counts unsigned: 01 80")
        << QByteArray::fromHex("0180") << quint8(0x7F);
    // A sum that is a multiple of 256, an empty input included, gives 0 and not 0x100.
    QTest::newRow("sum 256 gives 0") << QByteArray::fromHex("8080") << quint8(0x00);
    QTest::newRow("sum 512 gives 0") << QByteArray::fromHex("FFFF02") << quint8(0x00);
    QTest::newRow("sum 0 gives 0") << QByteArray::fromHex("0000") << quint8(0x00);
    QTest::newRow("no bytes gives 0") << QByteArray() << quint8(0x00);
    QTest::newRow("sum 1 gives FF") << QByteArray::fromHex("01") << quint8(0xFF);
    QTest::newRow("100000 bytes counting 00..FF") << ramp(100000) << quint8(0x50);
}

void TstChecksum::lrc() {
    QFETCH(QByteArray, bytes);
    QFETCH(quint8, lrc);
    QCOMPARE(CommSetting::CalcLRC(bytes), lrc);
}

QTEST_APPLESS_MAIN(TstChecksum)
#include "tst_checksum.moc"
