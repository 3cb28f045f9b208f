/*
 * Computes the two frame checksums: a table-driven CRC-16, which CalcCRC16 also stores in the
 * shared CrcLo/CrcHi bytes and returns as hex text with the low byte first, and an LRC that
 * negates the byte sum.
 */
#include "checksum.h"

#include "hextext.h"

#include <array>

namespace CommSetting {

quint8 CrcLo = 0;
quint8 CrcHi = 0;

namespace {

// The CRC register after shifting each byte value through it eight times.
constexpr std::array<quint16, 256> kCrcTable = [] {
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 c = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
        table[std::size_t(i)] = c;
    }
    return table;
}();

} // namespace

quint16 crc16(const char *data, qsizetype size) {
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i)
        crc = quint16((crc >> 8) ^ kCrcTable[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

quint16 crc16(const QByteArray &bytes) {
    return crc16(bytes.constData(), bytes.size());
}

QString CalcCRC16(const QByteArray &bytes) {
    const quint16 crc = crc16(bytes);
    CrcLo = quint8(crc & 0xFF);
    CrcHi = quint8(crc >> 8);
    return HexText::pair(CrcLo) + HexText::pair(CrcHi);
}

quint8 CalcLRC(const QByteArray &bytes) {
    quint8 sum = 0;
    for (const char b : bytes)
        sum = quint8(sum + quint8(b));
    // Negating the 8-bit sum makes the sum plus the LRC wrap to zero: 01 20 00 sums to 0x21, which
    // gives 0xDF.
    return quint8(-sum);
}

} // namespace CommSetting
