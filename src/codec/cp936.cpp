#include "cp936.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace Cp936 {

namespace {

constexpr QChar Placeholder(0xFFFD);

#ifdef Q_OS_WIN
// Windows converts code page 936 itself (a Qt for Windows has no GBK
// converter of its own without ICU).
constexpr UINT CodePage = 936;
// The single byte 0xFF is the private-use character U+F8F5 in Windows' own
// table and in ICU's; not every implementation of the code page has it (wine).
constexpr char LastByte = char(0xFF);
constexpr char16_t LastByteChar = 0xF8F5;

bool converterAvailable() {
    return ::IsValidCodePage(CodePage);
}

// A double-byte code or the single byte 0x80 decoded on its own; a null QChar
// when the bytes are not exactly one character of the code page.
QChar decodeOne(const QByteArray &bytes) {
    if (bytes.size() == 1 && bytes[0] == LastByte)
        return QChar(LastByteChar);
    wchar_t out[2];
    const int n = ::MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.constData(),
                                        int(bytes.size()), out, 2);
    if (n != 1 || out[0] == 0xFFFD)
        return QChar();
    return QChar(char16_t(out[0]));
}

// Encodes one character at a time; empty for a character without a code
// (never the system's "best fit" nor its default character).
class Encoder {
public:
    bool isValid() const { return converterAvailable(); }
    QByteArray one(QStringView c) {
        if (c.size() == 1 && c[0] == QChar(LastByteChar))
            return QByteArray(1, LastByte);
        char out[8];
        BOOL usedDefault = FALSE;
        const int n = ::WideCharToMultiByte(
            CodePage, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t *>(c.utf16()),
            int(c.size()), out, int(sizeof out), nullptr, &usedDefault);
        if (n <= 0 || usedDefault)
            return {};
        return QByteArray(out, n);
    }
};
#else
constexpr const char *CodecName = "GBK";

// Converters keep partial sequences and a sticky error flag between calls, so
// every conversion gets a fresh one.
QStringDecoder makeDecoder() {
    return QStringDecoder(CodecName, QStringConverter::Flag::Stateless);
}

QStringEncoder makeEncoder() {
    return QStringEncoder(CodecName, QStringConverter::Flag::Stateless);
}

bool converterAvailable() {
    return makeEncoder().isValid() && makeDecoder().isValid();
}

// A double-byte code or the single byte 0x80 decoded on its own; a null QChar
// when the bytes are not exactly one character of the code page.
QChar decodeOne(const QByteArray &bytes) {
    QStringDecoder decoder = makeDecoder();
    if (!decoder.isValid())
        return QChar();
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.size() != 1 || text.front() == Placeholder)
        return QChar();
    return text.front();
}

// Encodes one character at a time; empty for a character without a code.
class Encoder {
public:
    bool isValid() const { return m_encoder.isValid(); }
    QByteArray one(QStringView c) {
        const QByteArray code = m_encoder.encode(c);
        if (m_encoder.hasError()) {
            m_encoder = makeEncoder(); // the error flag sticks
            return {};
        }
        return code;
    }

private:
    QStringEncoder m_encoder = makeEncoder();
};
#endif

QChar singleByte(quint8 byte) {
    if (byte < 0x80)
        return QChar(byte);
    if (byte == 0x80) {
        static const QChar euro = [] {
            const QChar c = decodeOne(QByteArray(1, char(0x80)));
            return c.isNull() ? Placeholder : c;
        }();
        return euro;
    }
    return Placeholder; // lead bytes and 0xFF are no characters on their own
}

} // namespace

bool available() {
    return converterAvailable();
}

QByteArray encode(const QString &text) {
    if (text.isEmpty())
        return {};
    Encoder encoder;
    if (!encoder.isValid())
        return QByteArray(text.size(), '?');
    // One character at a time: the converter drops the format characters it has
    // no code for (U+200B, U+061C, ...) instead of substituting them, and holds
    // back a lone high surrogate.
    QByteArray bytes;
    bytes.reserve(text.size());
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size();) {
        const QChar c = view[i];
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            ++i;
            continue;
        }
        const qsizetype n =
            c.isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate() ? 2 : 1;
        const QByteArray code = encoder.one(view.mid(i, n));
        bytes.append(code.isEmpty() ? QByteArray("?") : code);
        i += n;
    }
    return bytes;
}

QString decode(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return {};
#ifdef Q_OS_WIN
    if (!converterAvailable())
        return bytewise(bytes);
    // A lead byte and its trail byte give one character; a lead byte that
    // starts no character is the placeholder, and the byte after it is read
    // afresh (as the Unix converter does).
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            text.append(QChar(b));
            ++i;
            continue;
        }
        // 0x80 and 0xFF are single-byte characters of the code page.
        if (b == 0x80 || b == 0xFF || i + 1 == bytes.size()) {
            const QChar c = b == 0x80 || b == 0xFF ? decodeOne(bytes.mid(i, 1)) : QChar();
            text.append(c.isNull() ? Placeholder : c);
            ++i;
            continue;
        }
        const QChar c = decodeOne(bytes.mid(i, 2));
        text.append(c.isNull() ? Placeholder : c);
        i += c.isNull() ? 1 : 2;
    }
    return text;
#else
    QStringDecoder decoder = makeDecoder();
    if (!decoder.isValid())
        return bytewise(bytes);
    // 0x00 is never a trail byte: appending it turns a lone lead byte at the end
    // into a placeholder instead of letting the converter drop it.
    QString text = decoder.decode(bytes + '\0');
    if (!text.isEmpty() && text.back() == QChar(0))
        text.chop(1);
    return text;
#endif
}

quint16 codeOf(QChar c) {
    if (c.unicode() < 0x80)
        return c.unicode();
    Encoder encoder;
    if (!encoder.isValid())
        return '?';
    const QByteArray bytes = encoder.one(QStringView(&c, 1));
    if (bytes.size() == 1)
        return quint8(bytes[0]);
    if (bytes.size() == 2)
        return quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
    return '?';
}

QString charOf(quint16 code) {
    if (code <= 0xFF)
        return QString(singleByte(quint8(code)));
    const char pair[2] = {char(code >> 8), char(code & 0xFF)};
    const QChar c = decodeOne(QByteArray(pair, 2));
    return QString(c.isNull() ? Placeholder : c);
}

QString bytewise(const QByteArray &bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(singleByte(quint8(b)));
    return text;
}

} // namespace Cp936
