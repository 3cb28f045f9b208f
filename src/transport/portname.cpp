#include "transport/portname.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <algorithm>

namespace PortName {

namespace {

// The texts' translation context.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(PortName)
};

// No regular expressions in this file: names are parsed on the session's
// thread, and a thread that has matched one leaves Qt a thread-local stack
// whose clean-up at the thread's end faults under GCC's emulated
// thread-local storage on Windows.

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isLabelChar(QChar c, bool first) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'_' ||
           (!first && c == u'-');
}

bool validHostName(const QString &host) {
    // Letters, digits, underscores and hyphens in labels of 1..63 characters
    // (not starting with a hyphen), joined by dots, at most 253 characters
    // with an optional final dot.
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QStringView name = host.endsWith(u'.') ? QStringView(host).chopped(1) : QStringView(host);
    if (name.isEmpty())
        return false;
    for (const QStringView label : name.tokenize(u'.')) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        for (qsizetype i = 0; i < label.size(); ++i)
            if (!isLabelChar(label[i], i == 0))
                return false;
    }
    return true;
}


} // namespace

QString forms() {
    return Text::tr("可用的端口名: 设备路径 (如 /dev/ttyUSB0)、tcp://主机:端口、rfc2217://主机:端口 "
              "(IPv6 地址写在方括号内, 如 tcp://[::1]:4001)");
}

bool digitsOnly(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

bool looksNetwork(const QString &name) {
    return name.contains(QLatin1String("://"));
}

std::optional<Name> parse(const QString &text, QString *error) {
    auto fail = [&](const QString &why) -> std::optional<Name> {
        if (error)
            *error = Text::tr("%1。%2").arg(why, forms());
        return std::nullopt;
    };
    Name n;
    n.text = text;
    if (text.trimmed().isEmpty())
        return fail(Text::tr("端口名为空"));
    const qsizetype sep = text.indexOf(QLatin1String("://"));
    if (sep < 0) {
        // A device path, opened as given (a COM name in its Windows spelling).
        n.com = comNumber(text).value_or(0);
        return n;
    }
    const QString scheme = text.left(sep).toLower();
    if (scheme == QLatin1String("tcp"))
        n.kind = Kind::Tcp;
    else if (scheme == QLatin1String("rfc2217"))
        n.kind = Kind::Rfc2217;
    else
        return fail(Text::tr("未知的端口类型 \"%1://\"").arg(text.left(sep)));
    const QString rest = text.mid(sep + 3);
    QString host;
    QString port;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return fail(Text::tr("\"%1\" 的 IPv6 地址缺少 \"]\"").arg(text));
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.startsWith(u':'))
            return fail(Text::tr("\"%1\" 缺少端口号").arg(text));
        port = after.mid(1);
        QHostAddress address;
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return fail(Text::tr("\"%1\" 不是 IPv6 地址").arg(host));
    } else {
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0)
            return fail(Text::tr("\"%1\" 缺少端口号").arg(text));
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (host.contains(u':'))
            return fail(Text::tr("\"%1\": IPv6 地址要写在方括号内").arg(text));
        if (host.isEmpty())
            return fail(Text::tr("\"%1\" 缺少主机").arg(text));
        if (!validHostName(host))
            return fail(Text::tr("\"%1\" 不是有效的主机名").arg(host));
    }
    if (port.isEmpty())
        return fail(Text::tr("\"%1\" 缺少端口号").arg(text));
    if (port.size() > 5 || !digitsOnly(port))
        return fail(Text::tr("\"%1\" 的端口号 \"%2\" 无效").arg(text, port));
    const int number = port.toInt();
    if (number < 1 || number > 65535)
        return fail(Text::tr("\"%1\" 的端口号 %2 不在 1..65535 之内").arg(text, port));
    n.host = host;
    n.port = quint16(number);
    return n;
}

std::optional<int> comNumber(const QString &name) {
    QStringView v(name);
    // The device namespace prefix, which names above COM9 need in CreateFile.
    if (v.startsWith(u"\\\\.\\"))
        v = v.mid(4);
    if (v.size() < 4 || !v.left(3).startsWith(u"COM", Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = v.mid(3);
    if (digits.front() == u'0' || digits.size() > 3)
        return std::nullopt;
    if (!digitsOnly(digits))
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
    return na && na == comNumber(b);
}

} // namespace PortName
