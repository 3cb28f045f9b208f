/*
 * Reads the COM number out of a Windows serial port name; windowsDevice and sameCom both rest on
 * it, so a name it refuses passes through unchanged and matches nothing.
 */
#include "link/portname.h"

namespace PortName {

std::optional<int> comNumber(const QString &name) {
    QStringView v(name);
    // The device namespace prefix, which names above COM9 need in CreateFile.
    if (v.startsWith(u"\\\\.\\"))
        v = v.mid(4);
    if (v.size() < 4 || !v.left(3).startsWith(u"COM", Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = v.mid(3);
    // The size check above leaves at least one digit. A leading zero or a fourth digit is refused,
    // so accepted numbers run 1 .. 999: "COM012" gives nullopt.
    if (digits.front() == u'0' || digits.size() > 3)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return digits.toInt();
}

QString windowsDevice(const QString &name) {
    if (const auto n = comNumber(name))
        return QStringLiteral("COM%1").arg(*n);
    return name;
}

bool sameCom(const QString &a, const QString &b) {
    const auto na = comNumber(a);
    // Requiring na first keeps two names that both fail comNumber from comparing equal.
    return na && na == comNumber(b);
}

} // namespace PortName
