/*
 * Converts between a serial line's settings and their "baud,parity,data bits,stop bits" text, and
 * reads the short COM1..COM9 names. text() writes lowercase parity letters and "1", "1.5" or "2",
 * which parse() reads back, so parse(text(line)) gives the same line for any line whose values
 * parse() accepts. Errors are translated in the "PortSettings" context.
 */
#include "transport/portsettings.h"

#include <QCoreApplication>
#include <QStringList>

namespace PortSettings {

// Compares against each generated "COM1".."COM9" in turn, so "COM01", "com3" and "COM10" match
// none and give nullopt.
std::optional<int> portNumber(const QString &name) {
    for (int n = 1; n <= 9; ++n)
        if (name == QStringLiteral("COM%1").arg(n))
            return n;
    return std::nullopt;
}

// Any parity other than the four named falls to "n", and any stop bits other than Two or
// OneAndHalf fall to "1"; e.g. {115200, Even, 7, Two} gives "115200,e,7,2".
QString text(const Line &line) {
    const char *parity = line.parity == Parity::Even    ? "e"
                         : line.parity == Parity::Odd   ? "o"
                         : line.parity == Parity::Mark  ? "m"
                         : line.parity == Parity::Space ? "s"
                                                        : "n";
    const char *stop = line.stopBits == StopBits::Two          ? "2"
                       : line.stopBits == StopBits::OneAndHalf ? "1.5"
                                                               : "1";
    return QStringLiteral("%1,%2,%3,%4")
        .arg(line.baud)
        .arg(QLatin1String(parity))
        .arg(line.dataBits)
        .arg(QLatin1String(stop));
}

QString settingsText(const QString &baudText) {
    return baudText + QStringLiteral(",n,8,1");
}

std::optional<Line> parse(const QString &settings, QString *error) {
    // Only a truly empty text takes the default; "  " splits into one field and fails the count
    // check below.
    const QString text = settings.isEmpty() ? QStringLiteral("9600,n,8,1") : settings;
    const QStringList parts = text.split(u',');
    auto fail = [&](const QString &why) -> std::optional<Line> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Exactly four fields: "9600,n,8" and "9600,n,8,1," (five fields) both fail.
    if (parts.size() != 4)
        return fail(QCoreApplication::translate("PortSettings", "无效的串口设置 \"%1\"").arg(text));
    Line line;
    bool ok = false;
    // Each field is trimmed before reading, so " 19200 " is 19200, while "9600.0" or "-1" fail;
    // messages quote the field untrimmed.
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return fail(
            QCoreApplication::translate("PortSettings", "无效的波特率 \"%1\"").arg(parts[0]));
    line.baud = baud;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == u"n")
        line.parity = Parity::None;
    else if (parity == u"e")
        line.parity = Parity::Even;
    else if (parity == u"o")
        line.parity = Parity::Odd;
    else if (parity == u"m")
        line.parity = Parity::Mark;
    else if (parity == u"s")
        line.parity = Parity::Space;
    else
        return fail(
            QCoreApplication::translate("PortSettings", "无效的校验位 \"%1\"").arg(parts[1]));
    const int bits = parts[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return fail(
            QCoreApplication::translate("PortSettings", "无效的数据位 \"%1\"").arg(parts[2]));
    line.dataBits = bits;
    // Stop bits must match exactly after trimming: "1.0" or "1,5" are refused.
    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        line.stopBits = StopBits::One;
    else if (stop == u"1.5")
        line.stopBits = StopBits::OneAndHalf;
    else if (stop == u"2")
        line.stopBits = StopBits::Two;
    else
        return fail(
            QCoreApplication::translate("PortSettings", "无效的停止位 \"%1\"").arg(parts[3]));
    return line;
}

} // namespace PortSettings
