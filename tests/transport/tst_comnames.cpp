// Port names as Windows users give them ("COM3", "com3", "\\.\COM12"), which
// device each of the window's COM1 .. COM9 opens on this system, and what a
// port that does not open is said to lack on a system of COM names. Runs on
// Linux and, cross-built, on Windows: the rows say where the two differ.
#include "transport/openfailure.h"
#include "transport/portmap.h"
#include "transport/portname.h"
#include "transport/portsettings.h"
#include "transport/seriallink.h"

#include <QtTest>

namespace {

// "COM3|USB Serial Port" entries: a listed port and its description.
PortMap::Lister lister(const QStringList &entries) {
    // Each entry is split at its first '|'. "COM3|USB Serial Port" gives location COM3,
    // description "USB Serial Port" and usb true, while "COM1" gets an empty description and usb
    // false.
    return [entries] {
        QList<ListedPort> out;
        for (const QString &e : entries) {
            ListedPort p;
            p.location = e.section(u'|', 0, 0);
            p.description = e.section(u'|', 1);
            p.usb = !p.description.isEmpty();
            out.append(p);
        }
        return out;
    };
}

// Returns the text after the first '=' of the first entry whose name matches, or an empty string
// if none does. For example, T3208_COM3 finds COM8 in "T3208_COM3=COM8".
PortMap::Env env(const QStringList &vars) {
    return [vars](const QString &name) {
        for (const QString &v : vars)
            if (v.section(u'=', 0, 0) == name)
                return v.section(u'=', 1);
        return QString();
    };
}

#ifdef Q_OS_WIN
// Picks which expected column a row's check uses.
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

} // namespace

class TstComNames : public QObject {
    Q_OBJECT
private slots:
    void comNumber_data();
    void comNumber();
    void device_data();
    void device();
    void label_data();
    void label();
    void comFailure_data();
    void comFailure();
    void missingComPortFailsAtOnce();
};

void TstComNames::comNumber_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number"); // 0: not a COM port name
    // The text windowsDevice returns: COM names in upper case without the device prefix, any other
    // name unchanged.
    QTest::addColumn<QString>("device");

    QTest::newRow("COM3") << "COM3" << 3 << "COM3";
    QTest::newRow("lower case") << "com3" << 3 << "COM3";
    QTest::newRow("mixed case") << "Com12" << 12 << "COM12";
    QTest::newRow("device namespace") << "\\\\.\\COM12" << 12 << "COM12";
    QTest::newRow("device namespace, lower case") << "\\\\.\\com7" << 7 << "COM7";
    // The rows accept 256 and refuse 1000, 0 and a leading zero.
    QTest::newRow("highest number") << "COM256" << 256 << "COM256";
    QTest::newRow("no number") << "COM" << 0 << "COM";
    QTest::newRow("number 0") << "COM0" << 0 << "COM0";
    QTest::newRow("leading zero") << "COM03" << 0 << "COM03";
    QTest::newRow("four digits") << "COM1000" << 0 << "COM1000";
    QTest::newRow("letters after the number") << "COM3x" << 0 << "COM3x";
    QTest::newRow("space before the number") << "COM 3" << 0 << "COM 3";
    QTest::newRow("sign") << "COM-1" << 0 << "COM-1";
    QTest::newRow("prefix without backslashes") << "..COM3" << 0 << "..COM3";
    QTest::newRow("Unix device") << "/dev/ttyUSB0" << 0 << "/dev/ttyUSB0";
    QTest::newRow("network name") << "tcp://127.0.0.1:4001" << 0 << "tcp://127.0.0.1:4001";
    QTest::newRow("empty") << "" << 0 << "";
}

void TstComNames::comNumber() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, device);
    QCOMPARE(PortName::comNumber(name).value_or(0), number);
    QCOMPARE(PortName::windowsDevice(name), device);
    // Compared with "COM<number>": a COM name matches its plain spelling whatever its case or
    // prefix. A name with number 0 is compared with "COM0", so even "COM0" against itself must be
    // false.
    QCOMPARE(PortName::sameCom(name, QStringLiteral("COM%1").arg(number)), number > 0);
}

void TstComNames::device_data() {
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("windows");

    // Overrides are "COMn=device" entries and environment entries are "T3208_COMn=device".
    // elsewhere and windows hold the device each system should use.
    const QStringList none;
    // Without overrides, elsewhere COMn is the nth listed port, or empty if there is none. Windows
    // keeps COMn.
    QTest::newRow("nothing given: the listed port, or COMn itself")
        << none << none << QStringList{"COM4"} << 1 << "COM4" << "COM1";
    QTest::newRow("nothing listed")
        << none << none << QStringList{} << 2 << "" << "COM2";
    QTest::newRow("command line: another COM port")
        << QStringList{"COM1=COM7"} << none << QStringList{"COM4"} << 1 << "COM7" << "COM7";
    QTest::newRow("command line: a port above COM9")
        << QStringList{"COM2=\\\\.\\COM12"} << none << none << 2 << "\\\\.\\COM12"
        << "\\\\.\\COM12";
    QTest::newRow("command line: a network port")
        << QStringList{"COM1=tcp://127.0.0.1:4001"} << none << none << 1
        << "tcp://127.0.0.1:4001" << "tcp://127.0.0.1:4001";
    // For the same COM number, the command line wins over the environment.
    QTest::newRow("command line before the environment")
        << QStringList{"COM1=COM7"} << QStringList{"T3208_COM1=COM8"} << none << 1 << "COM7"
        << "COM7";
    QTest::newRow("environment")
        << none << QStringList{"T3208_COM3=COM8"} << QStringList{"COM1", "COM2", "COM3"} << 3
        << "COM8" << "COM8";
    // T3208_COM3 leaves COM2 alone, so COM2 falls back to the second listed port.
    QTest::newRow("environment of another name")
        << none << QStringList{"T3208_COM3=COM8"} << QStringList{"COM1", "COM2"} << 2 << "COM2"
        << "COM2";
}

void TstComNames::device() {
    QFETCH(QStringList, overrides);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, listed);
    QFETCH(int, n);
    QFETCH(QString, elsewhere);
    QFETCH(QString, windows);
    // Every row's overrides must be well-formed before the map is built from them.
    QVERIFY(PortMap::malformed(overrides).isEmpty());
    const PortMap map(overrides, env(environment), lister(listed));
    QCOMPARE(map.device(n), OnWindows ? windows : elsewhere);
}

void TstComNames::label_data() {
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("windows");

    // One plain port and one USB adapter. Elsewhere the USB port is counted first, so COM1 is the
    // adapter, COM2 is COM1 and COM3 is nothing.
    const QStringList adapters{"COM1", "COM3|USB Serial Port"};
    QTest::newRow("COM3 is the adapter on Windows, nothing here")
        << QStringList{} << adapters << 3 << "" << "COM3 · USB Serial Port";
    QTest::newRow("COM1 is the adapter here (USB first), itself on Windows")
        << QStringList{} << adapters << 1 << "COM3 · USB Serial Port" << "COM1";
    QTest::newRow("COM2 is missing on Windows")
        << QStringList{} << adapters << 2 << "COM1" << "";
    // The label keeps the override's spelling, yet \\.\com3 is matched to the listed COM3 for its
    // description.
    QTest::newRow("a port given by another spelling is described")
        << QStringList{"COM1=\\\\.\\com3"} << adapters << 1 << "\\\\.\\com3 · USB Serial Port"
        << "\\\\.\\com3 · USB Serial Port";
    // A label joins the port and its description with " · "; a network port stands alone.
    QTest::newRow("a network port has no description")
        << QStringList{"COM1=tcp://127.0.0.1:4001"} << adapters << 1 << "tcp://127.0.0.1:4001"
        << "tcp://127.0.0.1:4001";
}

void TstComNames::label() {
    QFETCH(QStringList, overrides);
    QFETCH(QStringList, listed);
    QFETCH(int, n);
    QFETCH(QString, elsewhere);
    QFETCH(QString, windows);
    const PortMap map(overrides, env({}), lister(listed));
    QCOMPARE(map.label(n), OnWindows ? windows : elsewhere);
}

void TstComNames::comFailure_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("hint");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("message");

    // Hints go through the data as ints and are cast back in comFailure.
    const int notFound = int(OpenFailure::Hint::NotFound);
    const int permission = int(OpenFailure::Hint::Permission);
    const int other = int(OpenFailure::Hint::Other);
    const QStringList ports{"COM1", "COM3"};
    QTest::newRow("missing: the ports that exist")
        << "COM7" << notFound << ports << "COM7 不存在。现有的串口: COM1, COM3";
    QTest::newRow("missing, no ports at all")
        << "COM7" << notFound << QStringList{} << "COM7 不存在。本机没有找到串口。";
    QTest::newRow("missing above COM9")
        << "\\\\.\\COM12" << notFound << ports << "\\\\.\\COM12 不存在。现有的串口: COM1, COM3";
    QTest::newRow("refused: another program holds it, no group")
        << "COM3" << permission << ports << "COM3 正被另一个程序占用。";
    // A refusal names the device as the user spelled it.
    QTest::newRow("refused, named another way")
        << "com3" << permission << ports << "com3 正被另一个程序占用。";
    // A NotFound for a port that is listed is not reported as missing; the system's text is added
    // to the message instead.
    QTest::newRow("listed yet not found")
        << "COM1" << notFound << ports << "COM1 无法打开（设备不可用）: 系统说";
    QTest::newRow("any other error: the system's words")
        << "COM1" << other << ports << "COM1: 系统说";
}

void TstComNames::comFailure() {
    QFETCH(QString, device);
    QFETCH(int, hint);
    QFETCH(QStringList, ports);
    QFETCH(QString, message);
    // No translator installed: the Chinese source texts.
    const auto lookups = OpenFailure::Lookups::comPorts([ports] { return ports; });
    QCOMPARE(OpenFailure::explain(device, OpenFailure::Hint(hint), QStringLiteral("系统说"),
                                  lookups),
             message);
}

void TstComNames::missingComPortFailsAtOnce() {
    // COM200 is on no machine this runs on (a Linux one has no such device
    // file either): the open fails at once and says the port does not exist.
    PortLink link;
    QString error;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!link.open(QStringLiteral("COM200"), PortSettings::Line{}, &error));
    // 5 s bounds "at once": the open must not wait on a port that is not there.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    // The same opening that the notFound rows of comFailure expect.
    QVERIFY2(error.startsWith(QStringLiteral("COM200 不存在。")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TstComNames)
#include "tst_comnames.moc"
