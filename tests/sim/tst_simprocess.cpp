// t3208-sim as a process: it names its pseudo-terminal on the first line of
// standard output, answers requests written to that terminal, applies its
// command-line settings and fault injection, and takes input changes on
// standard input.
#include "support/wire.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using Wire::bytes;
using Wire::rtu;

namespace {

// The simulator running, with its terminal opened raw on our side.
class Sim {
public:
    // Any failed step returns early and leaves m_fd at -1, so ready() is false. firstLine() then
    // holds whatever the simulator printed, possibly nothing, for the failure message.
    explicit Sim(const QStringList &args) {
        m_process.setProgram(QStringLiteral(T3208_SIM_EXE));
        m_process.setArguments(args);
        m_process.start();
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            return;
        // The first line has the form "t3208-sim: serving on /dev/pts/3"; the path after the
        // prefix is the terminal to open.
        m_firstLine = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        const QString prefix = QStringLiteral("t3208-sim: serving on ");
        if (!m_firstLine.startsWith(prefix))
            return;
        m_path = m_firstLine.mid(prefix.size());
        // Non-blocking so send and receive never hang on the terminal. O_NOCTTY keeps the test
        // from taking the terminal as its controlling one.
        m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        // Raw mode on the test's side keeps bytes such as 0x0D or 0x03 from being translated or
        // treated as control characters.
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    // The terminal is closed before the process is told to end; a simulator that ignores the
    // terminate request is killed after three seconds.
    ~Sim() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    bool ready() const { return m_fd >= 0; }
    QString firstLine() const { return m_firstLine; }
    QString path() const { return m_path; }
    QProcess &process() { return m_process; }

    // True only when all bytes went out in one write; with the non-blocking terminal, a partial or
    // refused write returns false.
    bool send(const QByteArray &b) {
        return ::write(m_fd, b.constData(), size_t(b.size())) == b.size();
    }

    // Collects bytes until `expected` arrived or `timeoutMs` passed; the
    // times of the reads that brought something go into *arrivals.
    QByteArray receive(qsizetype expected, int timeoutMs, QList<qint64> *arrivals = nullptr) {
        // Polls in 10 ms slices, so the time limit is kept to about one slice. One read can bring
        // up to 512 bytes, so the result may be longer than expected. A timeout returns what
        // arrived, possibly nothing, and callers compare it whole. Arrival times are milliseconds
        // since the call began.
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < expected && clock.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[512];
                const ssize_t n = ::read(m_fd, buf, sizeof buf);
                if (n > 0) {
                    got.append(buf, n);
                    if (arrivals)
                        arrivals->append(clock.elapsed());
                }
            }
        }
        return got;
    }

    // Reopens the terminal, as a client that closes its port and opens it again.
    bool reopen() {
        ::close(m_fd);
        // The new descriptor is opened non-blocking as before; on failure m_fd is -1 and ready()
        // turns false.
        m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_fd >= 0;
    }

private:
    QProcess m_process;
    QString m_firstLine;
    QString m_path;
    // -1 until the terminal is open.
    int m_fd = -1;
};

} // namespace

// Each test starts its own simulator through Sim, so no settings or fault counters carry over; the
// simulator is ended when Sim goes out of scope.
class TstSimProcess : public QObject {
    Q_OBJECT
private slots:
    void exchanges_data();
    void exchanges();
    void corruptFault();
    void dropFault();
    void splitFault();
    void survivesClientReopen();
    void inputsFromStandardInput();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void listensOnTcp_data();
    void listensOnTcp();
};

// Each row gives the simulator's arguments, the bytes written to its terminal and the exact bytes
// expected back. Most frames are built with rtu from the Wire helpers; the handshake and
// register-read rows write their frames out whole.
void TstSimProcess::exchanges_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("handshake is acknowledged")
        << QStringList{} << bytes({0x01, 0x20, 0x00, 0x39, 0xC0})
        << bytes({0x01, 0x20, 0x00, 0x39, 0xC0});
    // The ASCII form, carriage return and line feed included, must come back unchanged, which the
    // raw terminal settings allow.
    QTest::newRow("ASCII handshake")
        << QStringList{} << QByteArray(":012000DF\r\n") << QByteArray(":012000DF\r\n");
    QTest::newRow("--address 1F") << QStringList{"--address", "1F"}
                                  << rtu(bytes({0x00, 0x21, 0x00}))
                                  << rtu(bytes({0x1F, 0x21, 0x01, 0x1F}));
    QTest::newRow("--inputs 00101: IN1 and IN3 on")
        << QStringList{"--inputs", "00101"} << rtu(bytes({0x01, 0x42, 0x00}))
        << rtu(bytes({0x01, 0x42, 0x05, 0x00, 0x01, 0x00, 0x01, 0x01}));
    QTest::newRow("--right-limit 0: right limit active at the start")
        << QStringList{"--right-limit", "0"} << rtu(bytes({0x01, 0x3B, 0x00}))
        << rtu(bytes({0x01, 0x3B, 0x04, 0x00, 0x01, 0x00, 0x00}));
    QTest::newRow("--left-limit 5 and --origin 7")
        << QStringList{"--left-limit", "5", "--origin", "7"} << rtu(bytes({0x01, 0x3B, 0x00}))
        << rtu(bytes({0x01, 0x3B, 0x04, 0x00, 0x00, 0x01, 0x01}));
    QTest::newRow("--fault error")
        << QStringList{"--fault", "error"} << rtu(bytes({0x01, 0x20, 0x00}))
        << rtu(bytes({0x01, 0xA0, 0x01, 0x04}));
    // With --fault-every 2 the first reply is left as it is, so this row expects the plain
    // handshake reply.
    QTest::newRow("--fault error, every second reply: the first is right")
        << QStringList{"--fault", "error", "--fault-every", "2"} << rtu(bytes({0x01, 0x20, 0x00}))
        << rtu(bytes({0x01, 0x20, 0x00}));
    QTest::newRow("register read")
        << QStringList{} << bytes({0x01, 0x03, 0x00, 0x36, 0x00, 0x02, 0x24, 0x05})
        << rtu(bytes({0x01, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00}));
}

// Byte strings are compared as spaced hex, so a failure shows readable bytes.
void TstSimProcess::exchanges() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    Sim sim(args);
    QVERIFY2(sim.ready(), qPrintable(sim.firstLine()));
    QVERIFY(sim.path().startsWith("/dev/"));
    QVERIFY(sim.send(request));
    // The reply must arrive within 3 s and be exactly as long as expected; extra bytes in the same
    // read also fail the comparison.
    QCOMPARE(sim.receive(reply.size(), 3000).toHex(' '), reply.toHex(' '));
}

void TstSimProcess::corruptFault() {
    Sim sim({"--fault", "corrupt"});
    QVERIFY2(sim.ready(), qPrintable(sim.firstLine()));
    const QByteArray handshake = bytes({0x01, 0x20, 0x00, 0x39, 0xC0});
    QVERIFY(sim.send(handshake));
    // The corrupted reply must still be five bytes long and keep its first three.
    const QByteArray got = sim.receive(5, 3000);
    QCOMPARE(got.size(), qsizetype(5));
    QCOMPARE(got.left(3), bytes({0x01, 0x20, 0x00}));
    // rtu rebuilds the frame from those three bytes, and the received frame must differ from it,
    // so the damage lies in the last two bytes.
    QVERIFY2(rtu(got.left(3)) != got, got.toHex(' ').constData());
}

// With every second reply dropped, the sequence is answer, silence, answer: the second request
// gets nothing within 500 ms, and the third is answered again.
void TstSimProcess::dropFault() {
    Sim sim({"--fault", "drop", "--fault-every", "2"});
    QVERIFY2(sim.ready(), qPrintable(sim.firstLine()));
    const QByteArray handshake = rtu(bytes({0x01, 0x20, 0x00}));
    QVERIFY(sim.send(handshake));
    QCOMPARE(sim.receive(5, 3000), handshake);
    QVERIFY(sim.send(handshake));
    QCOMPARE(sim.receive(1, 500), QByteArray());
    QVERIFY(sim.send(handshake));
    QCOMPARE(sim.receive(5, 3000), handshake);
}

void TstSimProcess::splitFault() {
    // No reply delay, so the measured gap comes from the split itself.
    Sim sim({"--fault", "split", "--reply-delay", "0"});
    QVERIFY2(sim.ready(), qPrintable(sim.firstLine()));
    const QByteArray reply = rtu(bytes({0x01, 0x28, 0x04, 0x00, 0x00, 0x27, 0x10}));
    QVERIFY(sim.send(rtu(bytes({0x01, 0x28, 0x00}))));
    QList<qint64> arrivals;
    QCOMPARE(sim.receive(reply.size(), 3000, &arrivals), reply);
    // The reply must come in at least two reads, the last at least 250 ms after the first.
    QVERIFY(arrivals.size() >= 2);
    const qint64 gap = arrivals.back() - arrivals.front();
    QVERIFY2(gap >= 250, qPrintable(QString::number(gap)));
}

void TstSimProcess::survivesClientReopen() {
    Sim sim({});
    QVERIFY2(sim.ready(), qPrintable(sim.firstLine()));
    const QByteArray handshake = rtu(bytes({0x01, 0x20, 0x00}));
    QVERIFY(sim.send(handshake));
    QCOMPARE(sim.receive(5, 3000), handshake);
    // The same terminal path is closed and opened again while the simulator keeps running; it must
    // answer the next request and still be running.
    QVERIFY(sim.reopen());
    QTest::qWait(100);
    QVERIFY(sim.send(handshake));
    QCOMPARE(sim.receive(5, 3000), handshake);
    QCOMPARE(sim.process().state(), QProcess::Running);
}

void TstSimProcess::inputsFromStandardInput() {
    Sim sim({});
    QVERIFY2(sim.ready(), qPrintable(sim.firstLine()));
    // An IO rule for IN2 (pattern 00010): a 32-bit move of 200 pulses.
    QVERIFY(sim.send(rtu(bytes({0x01, 0x40, 0x07, 0x02, 0x31, 0x04, 0x00, 0x00, 0x00, 0xC8}))));
    QCOMPARE(sim.receive(5, 3000), rtu(bytes({0x01, 0x40, 0x00})));
    // A line on the simulator's standard input sets the inputs, here only IN2, which the rule just
    // sent waits for.
    sim.process().write("inputs 00010\n");
    QVERIFY(sim.process().waitForBytesWritten(1000));
    QTest::qWait(500); // the move takes well under 0.5 s
    QVERIFY(sim.send(rtu(bytes({0x01, 0x42, 0x00}))));
    // Ten bytes come back for the input query. Nine come back for the last query, whose data ends
    // in 00 C8, the 200 pulses of the rule.
    QCOMPARE(sim.receive(10, 3000), rtu(bytes({0x01, 0x42, 0x05, 0x01, 0x00, 0x01, 0x01, 0x01})));
    QVERIFY(sim.send(rtu(bytes({0x01, 0x37, 0x00}))));
    QCOMPARE(sim.receive(9, 3000), rtu(bytes({0x01, 0x37, 0x04, 0x00, 0x00, 0x00, 0xC8})));
}

void TstSimProcess::badOptionsAreRefused_data() {
    QTest::addColumn<QStringList>("args");
    // Each row must make the simulator exit with a non-zero status within 5 s, print no "serving
    // on" line and write something to standard error.
    QTest::newRow("address 0") << QStringList{"--address", "0"};
    QTest::newRow("address 100") << QStringList{"--address", "100"};
    QTest::newRow("inputs of four characters") << QStringList{"--inputs", "0101"};
    QTest::newRow("inputs with a 2") << QStringList{"--inputs", "00201"};
    QTest::newRow("unknown fault") << QStringList{"--fault", "slow"};
    QTest::newRow("fault every 0") << QStringList{"--fault", "drop", "--fault-every", "0"};
    QTest::newRow("negative reply delay") << QStringList{"--reply-delay", "-5"};
    QTest::newRow("limit not a number") << QStringList{"--left-limit", "abc"};
    QTest::newRow("device that does not exist")
        << QStringList{"--device", "/nonexistent/tty-t3208"};
    QTest::newRow("listen on an unknown scheme") << QStringList{"--listen", "udp://:4001"};
    QTest::newRow("listen on a device path") << QStringList{"--listen", "/dev/ttyS0"};
}

void TstSimProcess::badOptionsAreRefused() {
    QFETCH(QStringList, args);
    QProcess p;
    p.start(QStringLiteral(T3208_SIM_EXE), args);
    QVERIFY(p.waitForFinished(5000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(!p.readAllStandardOutput().contains("serving on"));
    QVERIFY(!p.readAllStandardError().isEmpty());
}

void TstSimProcess::listensOnTcp_data() {
    QTest::addColumn<QString>("listen");
    // Port 0 lets the system choose a free port, which the simulator reports on its second output
    // line.
    QTest::newRow("tcp, loopback by default") << "tcp://:0";
    QTest::newRow("tcp on 127.0.0.1") << "tcp://127.0.0.1:0";
    QTest::newRow("rfc2217") << "rfc2217://:0";
}

void TstSimProcess::listensOnTcp() {
    QFETCH(QString, listen);
    const bool telnet = listen.startsWith(QLatin1String("rfc2217"));
    QProcess p;
    p.start(QStringLiteral(T3208_SIM_EXE), {QStringLiteral("--listen"), listen});
    QVERIFY(p.waitForStarted(5000));
    QByteArray out;
    QDeadlineTimer deadline(5000);
    // Reads until two lines have arrived, output pauses for 100 ms, or 5 s pass.
    while (out.count('\n') < 2 && !deadline.hasExpired() && p.waitForReadyRead(100))
        out += p.readAllStandardOutput();
    out += p.readAllStandardOutput();
    const QList<QByteArray> lines = out.split('\n');
    QVERIFY2(lines.size() >= 2 && lines[1].startsWith("t3208-sim: listening on "), out.constData());
    const QString name = QString::fromLatin1(lines[1].mid(24)).trimmed();
    // Loopback unless another address is given; the port the system chose.
    const QString prefix = telnet ? QStringLiteral("rfc2217://127.0.0.1:")
                                  : QStringLiteral("tcp://127.0.0.1:");
    QVERIFY2(name.startsWith(prefix), qPrintable(name));
    const quint16 port = quint16(name.mid(prefix.size()).toUInt());
    QVERIFY(port > 0);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(3000));
    QByteArray got;
    // Collects everything that arrives during the whole period rather than stopping at an expected
    // size, so extra bytes show up in the comparison.
    auto readFor = [&](int ms) {
        QDeadlineTimer until(ms);
        while (!until.hasExpired())
            if (socket.waitForReadyRead(20))
                got += socket.readAll();
    };
    if (telnet) {
        // It greets (asking for Com Port Control) and answers a rate asked for.
        readFor(300);
        // 255 253 44 is Telnet IAC DO with option 44, the RFC 2217 com-port option.
        QVERIFY2(got.contains(bytes({255, 253, 44})), got.toHex(' ').constData());
        got.clear();
        // A subnegotiation (IAC SB 44 ... IAC SE) asking for rate 0x00004B00, that is 19200. The
        // answer repeats it with the command code raised by 100, as RFC 2217 has the server reply.
        socket.write(bytes({255, 250, 44, 1, 0, 0, 0x4B, 0, 255, 240}));
        readFor(300);
        QCOMPARE(got.toHex(' '), bytes({255, 250, 44, 101, 0, 0, 0x4B, 0, 255, 240}).toHex(' '));
        got.clear();
    }
    // A speed query answered; the reply's FF (in the CRC of speed 0 for
    // 01 36 04) doubled on the Telnet form only.
    socket.write(rtu(bytes({0x01, 0x36, 0x00})));
    const QByteArray reply = rtu(bytes({0x01, 0x36, 0x04, 0x00, 0x00, 0x00, 0x00}));
    // The doubling check only means something if the reply really holds a 0xFF byte.
    QVERIFY(reply.contains(char(0xFF)));
    readFor(300);
    QByteArray expected = reply;
    // Telnet sends a data byte 255 as two, so each 0xFF is doubled in the expected bytes on the
    // rfc2217 form.
    if (telnet)
        expected.replace(QByteArray(1, char(0xFF)), QByteArray(2, char(0xFF)));
    QCOMPARE(got.toHex(' '), expected.toHex(' '));
    // The simulator is ended after each row.
    p.terminate();
    p.waitForFinished(3000);
}

QTEST_GUILESS_MAIN(TstSimProcess)
#include "tst_simprocess.moc"
