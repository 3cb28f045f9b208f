/*
 * Builds a JSON string literal by escaping each UTF-16 unit of the text, then encodes the whole
 * literal as UTF-8.
 */
#include "codec/jsontext.h"

namespace JsonText {

QByteArray quoted(const QString &s) {
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'"' || c == u'\\')
            out += u'\\', out += ch;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c < 0x20)
            out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    out += u'"';
    return out.toUtf8();
}

} // namespace JsonText
