// Network ports against a real ser2net, started here with its own
// configuration on 127.0.0.1 and stopped by its PID, serving the
// pseudo-terminal of a t3208-sim: every request arrives at the controller
// byte-exact through tcp:// and rfc2217:// and every reply comes back
// byte-exact; a baud rate set over RFC 2217 shows in the terminal's settings;
// the server killed is a loss within a second, and once it accepts again the
// line is back within a second with its settings applied again; a second
// client is refused with ser2net's reason, or takes the port over.
#include "cli/requests.h"
#include "link/record.h"
#include "link/session.h"
#include "support/requestsamples.h"
#include "transport/networklink.h"
#include "transport/routedlink.h"
#include "transport/transport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A value for every value of every request; the address and the rate stay
// as they are, since the line is used on after each request.
const QHash<QString, QStringList> &samples() {
    static const QHash<QString, QStringList> s = [] {
        QHash<QString, QStringList> h = Samples::samples();
        h[QStringLiteral("set-address")] = {QStringLiteral("01")};
        h[QStringLiteral("set-baud")] = {QStringLiteral("9600")};
        return h;
    }();
    return s;
}

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool accepts(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// ser2net on 127.0.0.1 with a raw accepter (a new client takes the device
// over) and an RFC 2217 accepter (a new client is refused), both on `pty`.
class Ser2net {
public:
    Ser2net(const QString &dir, const QString &pty) : m_dir(dir), m_pty(pty) {
        m_raw = freePort();
        m_telnet = freePort();
    }
    ~Ser2net() { stop(SIGTERM); }

    static QString program() {
        return QStandardPaths::findExecutable(
            QStringLiteral("ser2net"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
             QStringLiteral("/usr/bin")});
    }

    bool start(QString *error) {
        QFile yaml(m_dir + QStringLiteral("/ser2net.yaml"));
        if (!yaml.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        yaml.write(QStringLiteral("%YAML 1.1\n---\n"
                                  "connection: &raw\n"
                                  "  accepter: tcp,127.0.0.1,%1\n"
                                  "  connector: serialdev,%3,9600n81,local\n"
                                  "  options:\n"
                                  "    kickolduser: true\n"
                                  "connection: &rfc2217\n"
                                  "  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n"
                                  "  connector: serialdev,%3,9600n81,local\n")
                       .arg(m_raw)
                       .arg(m_telnet)
                       .arg(m_pty)
                       .toUtf8());
        yaml.close();
        m_process.setProgram(program());
        m_process.setArguments({QStringLiteral("-n"), QStringLiteral("-c"), yaml.fileName(),
                                QStringLiteral("-P"), m_dir + QStringLiteral("/ser2net.pid")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            *error = m_process.errorString();
            return false;
        }
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (accepts(m_raw) && accepts(m_telnet)) {
                // Each probe opened the device; ser2net lets go of it a
                // moment after the probe left.
                QTest::qWait(500);
                return true;
            }
            QTest::qWait(20);
        }
        *error = QStringLiteral("ser2net does not accept");
        return false;
    }
    // Stops it by its PID.
    void stop(int signal) {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        m_process.waitForFinished(3000);
    }
    QString name(bool telnet) const {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(telnet ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
            .arg(telnet ? m_telnet : m_raw);
    }
    quint16 port(bool telnet) const { return telnet ? m_telnet : m_raw; }

private:
    QString m_dir;
    QString m_pty;
    quint16 m_raw = 0;
    quint16 m_telnet = 0;
    QProcess m_process;
};

PortSettings::Line lineAt(qint32 baud) {
    PortSettings::Line l;
    l.baud = baud;
    return l;
}

// The bytes of the simulator's "<- HEX" (received) or "-> HEX" (sent) lines.
QByteArray logged(const QByteArray &log, const char *direction) {
    QByteArray out;
    for (const QByteArray &line : log.split('\n'))
        if (line.startsWith(direction))
            out += QByteArray::fromHex(line.mid(3).replace(' ', ""));
    return out;
}

speed_t ptySpeed(const QString &path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    termios t{};
    ::tcgetattr(fd, &t);
    ::close(fd);
    return ::cfgetospeed(&t);
}

void setPtySpeed(const QString &path, speed_t speed) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
}

struct Opened {
    std::unique_ptr<Session> session;
    QList<Records::Record> records;
};

} // namespace

class TstSer2net : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void requestsByteExact_data();
    void requestsByteExact();
    void baudRateReachesTheDevice();
    void serverKilledAndRestarted_data();
    void serverKilledAndRestarted();
    void secondClient_data();
    void secondClient();
    void defaultWaitsSuffice_data();
    void defaultWaitsSuffice();

private:
    bool open(Session &session, const QString &name, qint32 baud);
    QTemporaryDir m_dir;
    QProcess m_sim;
    QString m_pty;
    QByteArray m_simLog;
    std::unique_ptr<Ser2net> m_server;
};

void TstSer2net::initTestCase() {
    if (Ser2net::program().isEmpty())
        QSKIP("ser2net is not installed (scripts/setup.sh installs it)");
    m_sim.setProgram(QStringLiteral(T3208_SIM_EXE));
    m_sim.setArguments({QStringLiteral("--verbose")});
    m_sim.start();
    QVERIFY(m_sim.waitForStarted(5000));
    QVERIFY(m_sim.waitForReadyRead(5000));
    const QString first = QString::fromLocal8Bit(m_sim.readLine()).trimmed();
    const QString prefix = QStringLiteral("t3208-sim: serving on ");
    QVERIFY2(first.startsWith(prefix), qPrintable(first));
    m_pty = first.mid(prefix.size());
    connect(&m_sim, &QProcess::readyReadStandardError, this,
            [this] { m_simLog += m_sim.readAllStandardError(); });
}

void TstSer2net::init() {
    m_server = std::make_unique<Ser2net>(m_dir.path(), m_pty);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    setPtySpeed(m_pty, B9600);
    m_simLog.clear();
}

void TstSer2net::cleanup() {
    m_server.reset();
}

void TstSer2net::cleanupTestCase() {
    if (m_sim.state() != QProcess::NotRunning) {
        m_sim.terminate();
        m_sim.waitForFinished(3000);
    }
}

bool TstSer2net::open(Session &session, const QString &name, qint32 baud) {
    QSignalSpy opened(&session, &Session::opened);
    QString error;
    if (!session.open(name, lineAt(baud), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return opened.wait(3000) || session.isOpen();
}

void TstSer2net::requestsByteExact_data() {
    QTest::addColumn<bool>("telnet");
    QTest::newRow("tcp") << false;
    QTest::newRow("rfc2217") << true;
}

void TstSer2net::requestsByteExact() {
    QFETCH(bool, telnet);
    Session session(Transport::link());
    QList<Records::Record> records;
    connect(&session, &Session::recorded, this,
            [&records](const Records::Record &r) { records.append(r); });
    QVERIFY(open(session, m_server->name(telnet), 9600));

    QByteArray expected;
    int requests = 0;
    for (const Cli::Entry &e : Cli::entries()) {
        const Cli::Prepared p = Cli::prepare(e, samples().value(e.name), Cli::Settings{});
        if (!p.refusal.isEmpty())
            continue;
        const QByteArray wire = Cli::wire(p).value_or(QByteArray());
        expected += wire;
        ++requests;
        const qsizetype from = records.size();
        Cli::submit(session, p);
        // The reply in (or a generous wait for requests the controller does
        // not answer) before the next request, as on a half-duplex bus.
        QDeadlineTimer wait(400);
        while (!wait.hasExpired() &&
               std::none_of(records.begin() + from, records.end(), [](const Records::Record &r) {
                   return r.direction == Records::Direction::Received;
               }))
            QTest::qWait(5);
    }
    QVERIFY(requests > 30);
    QTest::qWait(300);
    m_simLog += m_sim.readAllStandardError();
    // What the controller read is exactly what was sent, request by request.
    QCOMPARE(logged(m_simLog, "<-").toHex(' '), expected.toHex(' '));
    // And what it answered arrived as it was sent, frame by frame, none lost
    // or split into another's.
    QByteArray received;
    int good = 0;
    for (const Records::Record &r : records)
        if (r.direction == Records::Direction::Received) {
            received += r.bytes;
            good += r.kind == Records::Kind::Good ? 1 : 0;
        }
    QCOMPARE(received.toHex(' '), logged(m_simLog, "->").toHex(' '));
    QVERIFY2(good > 20, qPrintable(QString::number(good)));
    QVERIFY(received.contains(char(0xFF))); // FF in replies survived the Telnet escaping
}

void TstSer2net::baudRateReachesTheDevice() {
    Session session(Transport::link());
    QSignalSpy changed(&session, &Session::lineChanged);
    QVERIFY(open(session, m_server->name(true), 19200));
    QTRY_COMPARE_WITH_TIMEOUT(ptySpeed(m_pty), speed_t(B19200), 2000);
    QTRY_VERIFY(session.lineText().contains(QStringLiteral("19200,n,8,1 (服务器已确认)")));
    session.setLine(lineAt(57600));
    QTRY_COMPARE_WITH_TIMEOUT(ptySpeed(m_pty), speed_t(B57600), 2000);
    QTRY_VERIFY2(session.lineText().contains(QStringLiteral("57600,n,8,1 (服务器已确认)")),
                 qPrintable(session.lineText()));
}

void TstSer2net::serverKilledAndRestarted_data() {
    QTest::addColumn<bool>("telnet");
    QTest::newRow("tcp") << false;
    QTest::newRow("rfc2217") << true;
}

void TstSer2net::serverKilledAndRestarted() {
    QFETCH(bool, telnet);
    Session session(Transport::link());
    QList<Records::Record> records;
    connect(&session, &Session::recorded, this,
            [&records](const Records::Record &r) { records.append(r); });
    QSignalSpy waiting(&session, &Session::reconnecting);
    QSignalSpy back(&session, &Session::reconnected);
    QVERIFY(open(session, m_server->name(telnet), 19200));
    if (telnet)
        QTRY_COMPARE_WITH_TIMEOUT(ptySpeed(m_pty), speed_t(B19200), 2000);

    QElapsedTimer clock;
    clock.start();
    m_server->stop(SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, 3000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!session.isOpen());

    // The device forgets the rate while the server is down.
    setPtySpeed(m_pty, B9600);
    QTest::qWait(500);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    clock.restart();
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(session.isOpen());
    if (telnet) // applied again
        QTRY_COMPARE_WITH_TIMEOUT(ptySpeed(m_pty), speed_t(B19200), 2000);

    // And the controller answers again.
    const Cli::Prepared p =
        Cli::prepare(*Cli::find(QStringLiteral("query-speed")), {}, Cli::Settings{});
    const qsizetype from = records.size();
    Cli::submit(session, p);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(records.begin() + from, records.end(),
                                         [](const Records::Record &r) {
                                             return r.kind == Records::Kind::Good;
                                         }),
                             2000);
}

void TstSer2net::secondClient_data() {
    QTest::addColumn<bool>("telnet");
    QTest::addColumn<QString>("reason");
    // RFC 2217 accepter: the second client is refused, the first keeps it.
    QTest::newRow("rfc2217: refused") << true << "Port already in use";
    // Raw accepter with kickolduser: the second takes over; ser2net closes
    // the first connection without a word.
    QTest::newRow("tcp: taken over") << false << "服务器关闭了连接";
}

void TstSer2net::secondClient() {
    QFETCH(bool, telnet);
    QFETCH(QString, reason);
    Session first(Transport::link());
    first.setAutoReconnect(false);
    QSignalSpy firstLost(&first, &Session::lost);
    QVERIFY(open(first, m_server->name(telnet), 9600));
    QTest::qWait(100);

    NetworkLink second;
    QSignalSpy opened(&second, &SerialLink::opened);
    QSignalSpy failed(&second, &SerialLink::openFailed);
    QString error;
    QVERIFY(second.open(m_server->name(telnet), lineAt(9600), &error));
    if (telnet) {
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
        const QString why = failed.first().at(0).toString();
        QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("另一个客户端")), qPrintable(why));
        QVERIFY(first.isOpen());
        QCOMPARE(firstLost.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(firstLost.size(), 1, 3000);
        const QString why = firstLost.first().at(0).toString();
        QVERIFY2(why.contains(reason), qPrintable(why));
        QCOMPARE(opened.size(), 1);
    }
}

void TstSer2net::defaultWaitsSuffice_data() {
    QTest::addColumn<bool>("telnet");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output"); // a line the output holds
    // A raw TCP port has no line settings: a rate the user gave is noted on
    // standard error as not applying; without one, standard error stays quiet.
    QTest::addColumn<bool>("lineNote");
    // The scan's per-address wait (50 ms on a local line) with the server's
    // delays added finds the controller, at 9600 baud on the device.
    QTest::newRow("scan through tcp://")
        << false << QStringList{"scan", "--addresses", "00-03", "--bauds", "9600"}
        << "01   9600 rtu" << true;
    QTest::newRow("scan through rfc2217://")
        << true << QStringList{"scan", "--addresses", "00-03", "--bauds", "9600"}
        << "01   9600 rtu" << false;
    QTest::newRow("a request through rfc2217://")
        << true << QStringList{"--lang", "en", "query-speed"} << "0" << false;
    QTest::newRow("a request through tcp://, no rate given")
        << false << QStringList{"--lang", "en", "query-speed"} << "0" << false;
    QTest::newRow("a request through tcp://, -b given")
        << false << QStringList{"--lang", "en", "-b", "19200", "query-speed"} << "0" << true;
}

void TstSer2net::defaultWaitsSuffice() {
    QFETCH(bool, telnet);
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(bool, lineNote);
    QProcess ctl;
    ctl.start(QStringLiteral(T3208_CTL_EXE), QStringList{"-p", m_server->name(telnet)} + args);
    QVERIFY(ctl.waitForFinished(30000));
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    QVERIFY2(ctl.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(out.contains(output), qPrintable(out));
    QVERIFY2(err.contains(QLatin1String("does not apply")) == lineNote, qPrintable(err));
}

QTEST_GUILESS_MAIN(TstSer2net)
#include "tst_ser2net.moc"
