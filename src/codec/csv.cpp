/*
 * Turns texts and numbers into CSV bytes: field() guards and quotes one value, Row appends values
 * to a caller's buffer with separate() placing the commas, and row() builds a whole line through a
 * Row.
 */
#include "codec/csv.h"

namespace Csv {

QByteArray field(QStringView text, Guard guard) {
    QByteArray b;
    if (guard == Guard::Formula && !text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r')
            b += '\'';
    }
    b += text.toUtf8();
    if (b.contains(',') || b.contains('"') || b.contains('\r') || b.contains('\n')) {
        // Quotes are doubled before the surrounding pair is added, so a"b becomes "a""b".
        b.replace("\"", "\"\"");
        b.prepend('"');
        b.append('"');
    }
    return b;
}

void Row::separate() {
    if (!m_first)
        m_out += ',';
    m_first = false;
}

Row &Row::text(QStringView text, Guard guard) {
    separate();
    m_out += field(text, guard);
    return *this;
}

Row &Row::number(qint64 n) {
    separate();
    m_out += QByteArray::number(n);
    return *this;
}

QByteArray row(const QStringList &fields, Guard guard) {
    QByteArray out;
    Row r(out);
    for (const QString &f : fields)
        r.text(f, guard);
    r.end();
    return out;
}

} // namespace Csv
