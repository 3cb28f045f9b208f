// Port names as the user writes them: device paths, tcp:// and rfc2217://
// with a host name, an IPv4 or a bracketed IPv6 address; malformed names are
// refused with the accepted forms in the message.
#include "transport/portname.h"

#include <QtTest>

// Each test slot pairs with a _data slot that fills a table of rows; QtTest runs the slot once per
// row, and QFETCH reads that row's columns.
class TstPortName : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

// Every row lists the name as typed, the expected kind, host and port. Device names expect an
// empty host and port 0, so the by-id row shows that colons inside a device path do not turn it
// into a network name.
void TstPortName::accepted_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    // The kind column is an int, so each enum value is cast here. accepted() casts n->kind the
    // same way before comparing.
    const int device = int(PortName::Kind::Device), tcp = int(PortName::Kind::Tcp),
              telnet = int(PortName::Kind::Rfc2217);
    QTest::newRow("device path") << "/dev/ttyUSB0" << device << "" << 0;
    QTest::newRow("by-id path with colons")
        << "/dev/serial/by-id/usb-FTDI_A50285BI-if00:port0" << device << "" << 0;
    QTest::newRow("Windows name") << "COM3" << device << "" << 0;
    QTest::newRow("tcp IPv4") << "tcp://127.0.0.1:4001" << tcp << "127.0.0.1" << 4001;
    QTest::newRow("tcp host name") << "tcp://bench-7.plant.local:23" << tcp
                                   << "bench-7.plant.local" << 23;
    // The brackets belong to the syntax, not to the host. "[::1]:4002" yields the host "::1" and
    // the port 4002.
    QTest::newRow("rfc2217 IPv6") << "rfc2217://[::1]:4002" << telnet << "::1" << 4002;
    QTest::newRow("scheme in capitals") << "RFC2217://localhost:1" << telnet << "localhost" << 1;
    QTest::newRow("highest port") << "tcp://127.0.0.1:65535" << tcp << "127.0.0.1" << 65535;
    QTest::newRow("host name with final dot")
        << "tcp://bench.plant.:4001" << tcp << "bench.plant." << 4001;
    // "a_" plus 61 'b' gives a 63-character label, the longest one accepted; row 76 refuses 64.
    // The underscore is allowed even though a hyphen may not start a label.
    QTest::newRow("underscore, label of 63")
        << "tcp://a_" + QString(61, u'b') + ".x:7" << tcp << "a_" + QString(61, u'b') + ".x" << 7;
    // "00023" has five digits and yields 23. Row 83 refuses "000023", so the limit is on the
    // number of digits, not only on the value.
    QTest::newRow("port with leading zeros") << "tcp://host:00023" << tcp << "host" << 23;
}

void TstPortName::accepted() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString error;
    // parse returns an empty optional on refusal and writes the reason to error, which QVERIFY2
    // prints when the row fails.
    const auto n = PortName::parse(name, &error);
    QVERIFY2(n.has_value(), qPrintable(error));
    QCOMPARE(int(n->kind), kind);
    QCOMPARE(n->host, host);
    QCOMPARE(int(n->port), port);
    QCOMPARE(n->text, name);
}

void TstPortName::refused_data() {
    QTest::addColumn<QString>("name");
    // Each row also passes only if the message carries the accepted forms, which refused() checks
    // separately.
    QTest::addColumn<QString>("fault"); // a word the message must carry

    QTest::newRow("empty") << "" << "端口名为空";
    QTest::newRow("no port number") << "tcp://127.0.0.1" << "缺少端口号";
    QTest::newRow("colon without number") << "tcp://127.0.0.1:" << "缺少端口号";
    // Both ends of the range are refused with the same "1..65535" text, 0 here and 65536 in the
    // next row.
    QTest::newRow("port 0") << "tcp://127.0.0.1:0" << "1..65535";
    QTest::newRow("port above 65535") << "rfc2217://127.0.0.1:65536" << "1..65535";
    QTest::newRow("port not a number") << "tcp://127.0.0.1:telnet" << "无效";
    QTest::newRow("unknown scheme") << "udp://127.0.0.1:4001" << "udp://";
    QTest::newRow("no host") << "tcp://:4001" << "缺少主机";
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001" << "方括号";
    QTest::newRow("bracket not closed") << "tcp://[::1:4001" << "]";
    QTest::newRow("not IPv6 in brackets") << "tcp://[bench]:4001" << "IPv6";
    QTest::newRow("path after the port") << "tcp://127.0.0.1:4001/x" << "无效";
    QTest::newRow("space in host") << "tcp://bench 7:4001" << "主机名";
    QTest::newRow("empty label") << "tcp://bench..local:4001" << "主机名";
    QTest::newRow("label starts with a hyphen") << "tcp://-bench:4001" << "主机名";
    QTest::newRow("label of 64") << "tcp://" + QString(64, u'a') + ":4001" << "主机名";
    // The labels are 63, 63, 63 and 62 characters long with three dots, 254 in all. Each label is
    // within its own limit, so only the limit on the whole host refuses it.
    QTest::newRow("host of 254") << "tcp://" + QString(63, u'a') + "." + QString(63, u'b') + "." +
                                        QString(63, u'c') + "." + QString(62, u'd') + ":1"
                                 << "主机名";
    QTest::newRow("only a dot") << "tcp://.:4001" << "主机名";
    QTest::newRow("non-ASCII letter") << "tcp://wörk:4001" << "主机名";
    // Full-width digits count as not a number, so the port must be written in ASCII digits.
    QTest::newRow("non-ASCII digits in the port") << "tcp://host:４００１" << "无效";
    QTest::newRow("six digits") << "tcp://host:000023" << "无效";
}

void TstPortName::refused() {
    QFETCH(QString, name);
    QFETCH(QString, fault);
    QString error;
    QVERIFY(!PortName::parse(name, &error).has_value());
    // The message must contain the row's fault fragment as a substring; the failure output shows
    // the whole message.
    QVERIFY2(error.contains(fault), qPrintable(error));
    // Every refusal shows the accepted forms.
    QVERIFY2(error.contains(QLatin1String("tcp://")) && error.contains(QLatin1String("rfc2217://")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TstPortName)
#include "tst_portname.moc"
