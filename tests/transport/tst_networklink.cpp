// Network ports against servers inside the test on 127.0.0.1: raw bytes both
// ways, the reasons a connect fails, what an RFC 2217 server may do that a
// well-behaved one does not (leave settings unanswered, apply another value,
// answer in a form that is no rate, send nothing), ser2net's in-band failure
// texts, and a lost connection handled by the session as a lost line:
// reported, held bytes given up, reconnected once the server accepts again,
// with the settings sent again.
#include "link/record.h"
#include "link/session.h"
#include "support/fakeserver.h"
#include "support/wire.h"
#include "transport/networklink.h"
#include "transport/routedlink.h"
#include "transport/transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

using Wire::bytes;
using Fake::answer;
using Fake::FakeServer;
using Fake::telnetServer;

namespace {

// Holds each of the 256 byte values once, in order, so both 0x00 and 0xFF (which RFC 2217 doubles
// on the wire) must pass through the link.
QByteArray allBytes() {
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

// Only the rate is set; every other field keeps PortSettings::Line's defaults, which go out as a
// data size of 8 in settingsSentOnceEach.
PortSettings::Line lineAt(qint32 baud) {
    PortSettings::Line l;
    l.baud = baud;
    return l;
}

// Polls in 10 ms event-loop slices, taking whatever bytesWaiting reports, until `expected` bytes
// are in or the deadline passes; a short result is returned as is, so the caller's comparison
// shows what was missing.
QByteArray readLink(SerialLink &link, qsizetype expected, int timeoutMs = 3000) {
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (link.bytesWaiting() > 0)
            got += link.read(link.bytesWaiting());
    }
    return got;
}

} // namespace

class TstNetworkLink : public QObject {
    Q_OBJECT
private slots:
    void rawBytesBothWays_data();
    void rawBytesBothWays();
    void openFails_data();
    void openFails();
    void serverAnswers_data();
    void serverAnswers();
    void settingsSentOnceEach();
    void lossReasons_data();
    void lossReasons();
    void sessionReconnectsToTheServer_data();
    void sessionReconnectsToTheServer();
    void closeAbandonsAConnect();
};

void TstNetworkLink::rawBytesBothWays_data() {
    QTest::addColumn<QString>("scheme");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("rfc2217") << "rfc2217";
}

void TstNetworkLink::rawBytesBothWays() {
    QFETCH(QString, scheme);
    const bool telnet = scheme == QLatin1String("rfc2217");
    // For rfc2217 the fake server becomes a telnet server whose callback answers each setting with
    // the value asked, so the open completes with the settings acknowledged.
    FakeServer server;
    if (telnet)
        telnetServer(server, [](int, const QByteArray &v) { return v; });
    QVERIFY(server.listen());
    NetworkLink link;
    QSignalSpy opened(&link, &SerialLink::opened);
    QString error;
    // open only starts the connect: it returns true at once, the link reports connecting and not
    // open, and opened is emitted later from the event loop.
    QVERIFY2(link.open(server.name(scheme.toLatin1().constData()), lineAt(9600), &error),
             qPrintable(error));
    QVERIFY(link.connecting());
    QVERIFY(!link.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
    QVERIFY(link.isOpen());
    // server.client is set only once the server has accepted, so the test must wait for it before
    // writing.
    QTRY_VERIFY(server.client);

    // Every byte value from the server arrives as itself (FF FF on the wire
    // for RFC 2217, as a server sends it).
    server.client->write(telnet ? Rfc2217::escape(allBytes()) : allBytes());
    // Compared as hex so a mismatch shows which byte value went wrong.
    QCOMPARE(readLink(link, 256).toHex(), allBytes().toHex());
    // And from us: doubled on the wire for RFC 2217 only.
    server.received.clear();
    link.write(allBytes());
    const QByteArray wire = telnet ? Rfc2217::escape(allBytes()) : allBytes();
    // For RFC 2217 only the tail is checked, since telnet negotiation may sit in the buffer ahead
    // of the data; raw TCP must match exactly below.
    QTRY_VERIFY_WITH_TIMEOUT(server.received.endsWith(wire), 3000);
    if (!telnet) {
        QCOMPARE(server.received.toHex(), wire.toHex());
        // A raw TCP port cannot carry line settings, so the state says the server decides them.
        QCOMPARE(link.lineState().source, LineState::Source::Server);
        QCOMPARE(link.lineState().text(), QStringLiteral("线路设置由服务器决定"));
    }
}

void TstNetworkLink::openFails_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("serverKind");
    // Several required words are joined with '|', and each one must appear in the reason.
    QTest::addColumn<QString>("reason"); // words the reason carries
    // The failure must be reported in fewer than this many milliseconds, counted from the call to
    // open.
    QTest::addColumn<int>("withinMs");

    QTest::newRow("nothing listens: refused") << "tcp" << "none" << "连接被拒绝" << 1000;
    QTest::newRow("rfc2217 to a server that sends nothing")
        << "rfc2217" << "silent" << "不是 RFC 2217 服务器|tcp://127.0.0.1" << 1000;
    QTest::newRow("rfc2217 to a raw server that sends data")
        << "rfc2217" << "raw-data" << "不是 RFC 2217 服务器" << 1000;
    // The server's busy text, sent just before the close, must reach the reason both translated
    // and in the server's own words.
    QTest::newRow("port already in use")
        << "rfc2217" << "in-use" << "另一个客户端使用|Port already in use" << 1000;
    // A telnet negotiation comes first, so the link has seen a telnet server; the reason must
    // still carry the device failure and the server's own line.
    QTest::newRow("device open failure")
        << "rfc2217" << "device-failure"
        << "无法打开它的串口设备|Device open failure: /dev/ttyUSB9: No such file" << 1000;
    QTest::newRow("server closes before greeting")
        << "rfc2217" << "close" << "服务器关闭了连接" << 1000;
}

void TstNetworkLink::openFails() {
    QFETCH(QString, scheme);
    QFETCH(QString, serverKind);
    QFETCH(QString, reason);
    QFETCH(int, withinMs);
    FakeServer server;
    QVERIFY(server.listen());
    const QString name = server.name(scheme.toLatin1().constData());
    // Listening first and then stopping gives a port number on which nothing accepts, so the
    // connect is refused.
    if (serverKind == QLatin1String("none"))
        server.stop();
    else if (serverKind == QLatin1String("raw-data"))
        server.onConnect = [](QTcpSocket *s) { s->write(bytes({0x01, 0x36, 0x00, 0x10})); };
    else if (serverKind == QLatin1String("in-use"))
        server.onConnect = [](QTcpSocket *s) {
            s->write("Port already in use\r\n");
            // Flushed before disconnecting, so the text reaches the client ahead of the close.
            s->flush();
            s->disconnectFromHost();
        };
    else if (serverKind == QLatin1String("device-failure"))
        server.onConnect = [](QTcpSocket *s) {
            // Telnet bytes first, then the failure line, flushed and closed, so the link must tell
            // the failure text from negotiation.
            s->write(bytes({255, 251, 3}));
            s->write("Device open failure: /dev/ttyUSB9: No such file or directory\r\n");
            s->flush();
            s->disconnectFromHost();
        };
    else if (serverKind == QLatin1String("close"))
        server.onConnect = [](QTcpSocket *s) { s->disconnectFromHost(); };

    NetworkLink link;
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy failed(&link, &SerialLink::openFailed);
    QSignalSpy arrived(&link, &SerialLink::dataArrived);
    QElapsedTimer clock;
    clock.start();
    QString error;
    QVERIFY2(link.open(name, lineAt(9600), &error), qPrintable(error));
    // The 5 s wait only bounds the test; the withinMs check below is what holds the link to a
    // quick failure.
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QVERIFY2(clock.elapsed() < withinMs, qPrintable(QString::number(clock.elapsed())));
    // The reason is the first argument of the first openFailed emission.
    const QString why = failed.first().at(0).toString();
    for (const QString &word : reason.split(u'|'))
        QVERIFY2(why.contains(word), qPrintable(why));
    QCOMPARE(opened.size(), 0);
    // A failure text is a reason, never data.
    QCOMPARE(arrived.size(), 0);
    QVERIFY(!link.isOpen());
    QVERIFY(!link.connecting());
}

void TstNetworkLink::serverAnswers_data() {
    QTest::addColumn<QString>("behaviour");
    // LineState::Source is stored as int and cast back for the comparison.
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("baud");      // shown
    QTest::addColumn<QString>("text");  // the status text's telling part

    QTest::newRow("answers as asked") << "echo" << int(LineState::Source::Acknowledged) << 19200
                                      << "19200,n,8,1 (服务器已确认)";
    // The server sets 9600 and says so: the state counts as acknowledged with the rate actually in
    // force, and the text names the 19200 that was requested.
    QTest::newRow("applies another rate")
        << "9600" << int(LineState::Source::Acknowledged) << 9600 << "请求的是 19200,n,8,1";
    QTest::newRow("answers nothing")
        << "none" << int(LineState::Source::Unacknowledged) << 19200 << "服务器未确认";
    // A one-byte answer is no four-byte rate, so it counts as no answer and the requested 19200
    // stays shown.
    QTest::newRow("one-byte baud form")
        << "one-byte" << int(LineState::Source::Unacknowledged) << 19200 << "服务器未确认";
}

void TstNetworkLink::serverAnswers() {
    QFETCH(QString, behaviour);
    QFETCH(int, source);
    QFETCH(int, baud);
    QFETCH(QString, text);
    FakeServer server;
    telnetServer(server, [behaviour](int command, const QByteArray &v) -> QByteArray {
        if (behaviour == QLatin1String("none"))
            return {};
        // Only the rate (command 1) is altered; every other setting is echoed as asked. The bytes
        // 00 00 25 80 are 9600 big-endian, since 0x2580 = 9600.
        if (command == 1 && behaviour == QLatin1String("9600"))
            return bytes({0, 0, 0x25, 0x80});
        if (command == 1 && behaviour == QLatin1String("one-byte"))
            return bytes({0x0A});
        return v;
    });
    QVERIFY(server.listen());
    NetworkLink link;
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy changed(&link, &SerialLink::lineChanged);
    QString error;
    QVERIFY(link.open(server.name("rfc2217"), lineAt(19200), &error));
    // opened comes before the answers are in; the state stays Pending until every answer arrives
    // or AckWaitMs passes, and the settle wait below allows one more second so the unanswered rows
    // do not time out first.
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
    // Settled: every answer in, or the wait for them over.
    QTRY_VERIFY_WITH_TIMEOUT(link.lineState().source != LineState::Source::Pending,
                             NetworkLink::AckWaitMs + 1000);
    QVERIFY(changed.size() >= 1);
    // rtuSilenceUs is 35 bit times at the rate in force, in whole microseconds: 35,000,000 / 19200
    // gives 1822, and 35,000,000 / 9600 gives 3645 when the server applied 9600.
    const LineState s = link.lineState();
    QCOMPARE(int(s.source), source);
    QCOMPARE(s.line.baud, baud);
    QVERIFY2(s.text().contains(text), qPrintable(s.text()));
    // The RTU silence follows the rate in force.
    QCOMPARE(link.rtuSilenceUs(), 35LL * 1'000'000 / baud);
}

void TstNetworkLink::settingsSentOnceEach() {
    FakeServer server;
    telnetServer(server, [](int, const QByteArray &v) { return v; });
    QVERIFY(server.listen());
    NetworkLink link;
    QSignalSpy opened(&link, &SerialLink::opened);
    QString error;
    QVERIFY(link.open(server.name("rfc2217"), lineAt(9600), &error));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
    // Each subnegotiation is framed IAC SB (255 250), option 44, command, value, IAC SE (255 240);
    // the rate is four bytes big-endian, 0x2580 = 9600 and 0xE100 = 57600.
    const QByteArray baud9600 = bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240});
    const QByteArray baud57600 = bytes({255, 250, 44, 1, 0, 0, 0xE1, 0x00, 255, 240});
    const QByteArray dataSize = bytes({255, 250, 44, 2, 8, 255, 240});
    QTRY_VERIFY(server.received.contains(baud9600) && server.received.contains(dataSize));
    // The same settings again send nothing; a new rate sends the rate alone.
    link.setLine(lineAt(9600));
    link.setLine(lineAt(57600));
    QTRY_VERIFY(server.received.contains(baud57600));
    // Gives a duplicate send time to arrive, so the counts below would catch it.
    QTest::qWait(100);
    QCOMPARE(server.received.count(baud9600), 1);
    QCOMPARE(server.received.count(dataSize), 1);
    QCOMPARE(server.received.count(baud57600), 1);
    // The device's buffers purged once, on opening.
    QCOMPARE(server.received.count(bytes({255, 250, 44, 12, 3, 255, 240})), 1);
    // The state follows the new rate once the server echoes 57600.
    QTRY_COMPARE(link.lineState().line.baud, 57600);
}

void TstNetworkLink::lossReasons_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("last"); // what the server sends before closing
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("data"); // what arrives as data first

    // A close without a word is reported as the server closing the connection.
    QTest::newRow("tcp: server closes") << "tcp" << QByteArray() << "服务器关闭了连接"
                                        << QByteArray();
    // Bytes sent before the close are delivered as data ahead of the loss, 0xFF included, since
    // raw TCP does no escaping.
    QTest::newRow("tcp: reply, then close")
        << "tcp" << bytes({0x01, 0x36, 0xFF}) << "服务器关闭了连接" << bytes({0x01, 0x36, 0xFF});
    // Over RFC 2217 the kick-off text becomes a reason saying the port was taken over, and none of
    // it arrives as data.
    QTest::newRow("rfc2217: kicked off")
        << "rfc2217" << QByteArray("kicked off, new user is coming\r\n") << "接管" << QByteArray();
    // On raw TCP the same text is recognised as well, quoted in the reason, and not delivered as
    // data.
    QTest::newRow("tcp: kicked off")
        << "tcp" << QByteArray("kicked off, new user is coming\r\n") << "kicked off" << QByteArray();
}

void TstNetworkLink::lossReasons() {
    QFETCH(QString, scheme);
    QFETCH(QByteArray, last);
    QFETCH(QString, reason);
    QFETCH(QByteArray, data);
    FakeServer server;
    if (scheme == QLatin1String("rfc2217"))
        telnetServer(server, [](int, const QByteArray &v) { return v; });
    QVERIFY(server.listen());
    NetworkLink link;
    QSignalSpy opened(&link, &SerialLink::opened);
    QSignalSpy lost(&link, &SerialLink::lost);
    QString error;
    QVERIFY(link.open(server.name(scheme.toLatin1().constData()), lineAt(9600), &error));
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
    QTRY_VERIFY(server.client);
    // Read as the session reads: when told.
    QByteArray got;
    // A byte delivered without a dataArrived emission would be missing from got, which the
    // comparison below catches.
    connect(&link, &SerialLink::dataArrived, this,
            [&] { got += link.read(link.bytesWaiting()); });
    QElapsedTimer clock;
    clock.start();
    server.client->write(last);
    server.client->flush();
    server.client->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
    // The loss must be noticed within a second of the server's close.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(lost.first().at(0).toString().contains(reason),
             qPrintable(lost.first().at(0).toString()));
    QCOMPARE(got.toHex(' '), data.toHex(' '));
    QVERIFY(!link.isOpen());
}

void TstNetworkLink::sessionReconnectsToTheServer_data() {
    QTest::addColumn<QString>("scheme");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("rfc2217") << "rfc2217";
}

void TstNetworkLink::sessionReconnectsToTheServer() {
    QFETCH(QString, scheme);
    const bool telnet = scheme == QLatin1String("rfc2217");
    FakeServer server;
    if (telnet)
        telnetServer(server, [](int, const QByteArray &v) { return v; });
    QVERIFY(server.listen());
    // Kept so the server can listen again on the same port, where the session's reconnect will
    // find it.
    const quint16 port = server.port();
    const QString name = server.name(scheme.toLatin1().constData());

    Session session(Transport::link());
    // Collects every record the session emits, in order, so the test can check that Incomplete
    // comes before Lost and see the port of the final request.
    QList<Records::Record> records;
    connect(&session, &Session::recorded, this,
            [&records](const Records::Record &r) { records.append(r); });
    QSignalSpy opened(&session, &Session::opened);
    QSignalSpy waiting(&session, &Session::reconnecting);
    QSignalSpy back(&session, &Session::reconnected);
    QString error;
    QVERIFY2(session.open(name, lineAt(19200), &error), qPrintable(error));
    QVERIFY(session.connecting());
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
    QVERIFY(session.isOpen());
    QTRY_VERIFY(server.client);
    // 0x4B00 = 19200, the rate the session asked for.
    const QByteArray baud19200 = bytes({255, 250, 44, 1, 0, 0, 0x4B, 0x00, 255, 240});
    if (telnet)
        QTRY_COMPARE(server.received.count(baud19200), 1);

    // Half a reply, then the server goes away: the half is given up as
    // incomplete when the loss is reported.
    server.client->write(bytes({0x01, 0x36, 0x04}));
    server.client->flush();
    // Lets the three bytes reach the session before the server stops, so they are held as a
    // partial reply.
    QTest::qWait(30);
    QElapsedTimer clock;
    clock.start();
    // Ends both the connection and the listening, so the session sees the loss and finds nothing
    // to reconnect to.
    server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, 2000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!session.isOpen());
    QList<Records::Kind> kinds;
    for (const Records::Record &r : records)
        kinds << r.kind;
    QVERIFY(kinds.contains(Records::Kind::Incomplete));
    // The held half is recorded as Incomplete before the Lost record, not after it.
    QVERIFY(kinds.indexOf(Records::Kind::Incomplete) < kinds.indexOf(Records::Kind::Lost));

    // Down for a while, then accepting again on the same port.
    QTest::qWait(700);
    // Nothing listened for 700 ms, and reconnected must not have been emitted during that time.
    QCOMPARE(back.size(), 0);
    // Cleared so the settings count below covers only the new connection.
    server.received.clear();
    QVERIFY(server.listen(port));
    clock.restart();
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3000);
    // The session must reconnect within a second of the server accepting again, which bounds how
    // far apart its attempts may be.
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(session.isOpen());
    // reconnected carries the port name the session was opened with.
    QCOMPARE(back.first().at(0).toString(), name);
    // The settings applied again on the new connection.
    if (telnet)
        QTRY_COMPARE(server.received.count(baud19200), 1);
    // Traffic flows again.
    QTRY_VERIFY(server.client);
    // A short request built by Wire::rtu; seeing it at the server and as the last Request record
    // shows that the new connection carries traffic.
    const QByteArray request = Wire::rtu(bytes({0x01, 0x36, 0x00}));
    session.SendComm(request);
    QTRY_VERIFY(server.received.contains(request));
    QCOMPARE(records.last().kind, Records::Kind::Request);
    QCOMPARE(records.last().port, name);
}

void TstNetworkLink::closeAbandonsAConnect() {
    // A server that accepts and never greets: the RFC 2217 open waits; close
    // ends it at once and nothing is reported afterwards.
    FakeServer server;
    QVERIFY(server.listen());
    Session session(Transport::link());
    QSignalSpy opened(&session, &Session::opened);
    QSignalSpy failed(&session, &Session::openFailed);
    QString error;
    QVERIFY(session.open(server.name("rfc2217"), lineAt(9600), &error));
    QVERIFY(session.connecting());
    // Gives the connect time to reach the server, so close interrupts a telnet wait already under
    // way.
    QTest::qWait(50);
    session.close();
    QVERIFY(!session.connecting());
    // Waits past the telnet greeting timeout, so any failure left over from the abandoned connect
    // would have been reported by now.
    QTest::qWait(NetworkLink::TelnetWaitMs + 200);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(failed.size(), 0);
}

QTEST_GUILESS_MAIN(TstNetworkLink)
#include "tst_networklink.moc"
