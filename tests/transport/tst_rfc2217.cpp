// The Telnet Com Port Control codec against byte sequences written out by
// hand from the protocol's numbers (IAC 255, SB 250, SE 240, WILL 251, WONT
// 252, DO 253, DONT 254; COM-PORT-OPTION 44, BINARY 0, ECHO 1, SGA 3), in
// both directions, whole and split across segments at every position.
#include "support/wire.h"
#include "transport/rfc2217.h"

#include <QtTest>

using Wire::bytes;

namespace {

// A server's SET answer: IAC SB 44 command value IAC SE (value as on the wire).
QByteArray answer(int command, const QByteArray &wireValue) {
    // wireValue must already have every FF doubled, as the FF FF rows show. For example,
    // answer(101, 00 00 4B 00) gives 255 250 44 101 0 0 75 0 255 240.
    return bytes({255, 250, 44, command}) + wireValue + bytes({255, 240});
}

// What the greeting of a server like ser2net looks like.
const QByteArray ServerGreeting = bytes({255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255,
                                         253, 0, 255, 251, 0, 255, 253, 44});

// The client's outputs summed over all pieces: decoded data, bytes to send back, and parsed
// subnegotiations.
struct Fed {
    QByteArray data;
    QByteArray reply;
    QList<Rfc2217::Output::Sub> subs;
};

// Feeds `input` to a fresh client in the pieces `cuts` gives (offsets).
Fed feedClient(Rfc2217::Client &c, const QByteArray &input, const QList<int> &cuts) {
    // The cuts are end offsets in rising order, and the input size is added as the last end so the
    // tail is always fed. For example, size 10 with cuts {3, 7} feeds [0,3), [3,7) and [7,10);
    // with no cuts the input goes in as one piece.
    Fed f;
    int from = 0;
    QList<int> ends = cuts;
    ends << int(input.size());
    for (const int end : ends) {
        const Rfc2217::Output o = c.feed(input.mid(from, end - from));
        f.data += o.data;
        f.reply += o.reply;
        f.subs += o.subs;
        from = end;
    }
    return f;
}

} // namespace

// Each client test builds a new Rfc2217::Client for every case, or for every cut list, so
// negotiation state never carries from one case to the next.
class TstRfc2217 : public QObject {
    Q_OBJECT
private slots:
    void clientTakesServerBytes_data();
    void clientTakesServerBytes();
    void splitAtEveryPosition_data();
    void splitAtEveryPosition();
    void greetingAndSettings();
    void settingSentOnlyWhenChanged_data();
    void settingSentOnlyWhenChanged();
    void acknowledgements_data();
    void acknowledgements();
    void escapeDoublesIac_data();
    void escapeDoublesIac();
    void serverAnswers_data();
    void serverAnswers();
    void silentServerIsNoTelnet();
};

// Each row gives server bytes, the data the client must pass on, and the negotiation answers it
// must send back.
void TstRfc2217::clientTakesServerBytes_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("plain data") << bytes({0x01, 0x36, 0x00}) << bytes({0x01, 0x36, 0x00})
                                << QByteArray();
    QTest::newRow("FF FF is one data byte FF")
        << bytes({0x01, 255, 255, 0x02}) << bytes({0x01, 255, 0x02}) << QByteArray();
    // Six FF bytes are three escaped pairs, so three data bytes come out.
    QTest::newRow("a run of FF") << bytes({255, 255, 255, 255, 255, 255})
                                 << bytes({255, 255, 255}) << QByteArray();
    // Asked for by the greeting the client had not sent yet: accepted once.
    QTest::newRow("WILL SGA accepted") << bytes({255, 251, 3}) << QByteArray()
                                       << bytes({255, 253, 3});
    QTest::newRow("DO BINARY accepted") << bytes({255, 253, 0}) << QByteArray()
                                        << bytes({255, 251, 0});
    QTest::newRow("DO COM-PORT accepted") << bytes({255, 253, 44}) << QByteArray()
                                          << bytes({255, 251, 44});
    // A refusal uses the verb opposite to the request: WILL is answered with DONT, DO with WONT.
    QTest::newRow("WILL ECHO refused") << bytes({255, 251, 1}) << QByteArray()
                                       << bytes({255, 254, 1});
    QTest::newRow("DO ECHO refused: never echo") << bytes({255, 253, 1}) << QByteArray()
                                                 << bytes({255, 252, 1});
    // DO 24 gets WONT 24 and WILL 24 gets DONT 24, in the order they were asked.
    QTest::newRow("unknown option 24 refused both ways")
        << bytes({255, 253, 24, 255, 251, 24}) << QByteArray() << bytes({255, 252, 24, 255, 254, 24});
    // A DONT for an option that is already off changes nothing, so nothing is sent.
    QTest::newRow("DONT ECHO when not echoing: no answer") << bytes({255, 254, 1}) << QByteArray()
                                                           << QByteArray();
    // IAC followed by 241 or 249 is a two-byte command and is removed from the data without an
    // answer.
    QTest::newRow("NOP and GA between data are dropped")
        << bytes({0x01, 255, 241, 0x02, 255, 249, 0x03}) << bytes({0x01, 0x02, 0x03}) << QByteArray();
    QTest::newRow("NOTIFY-LINESTATE taken and ignored")
        << (bytes({0x01}) + answer(106, bytes({0x60})) + bytes({0x02})) << bytes({0x01, 0x02})
        << QByteArray();
    // Inside a subnegotiation, FF FF is an escaped value byte and not the start of IAC SE; the
    // 0x05 after the end is data.
    QTest::newRow("NOTIFY-MODEMSTATE with FF FF inside")
        << (answer(107, bytes({255, 255})) + bytes({0x05})) << bytes({0x05}) << QByteArray();
    QTest::newRow("other option's subnegotiation ignored")
        << (bytes({255, 250, 24, 1, 255, 240}) + bytes({0x07})) << bytes({0x07}) << QByteArray();
    // The 200-byte body is thrown away, but IAC SE still ends it, so the following 0x09 comes
    // through as data.
    QTest::newRow("an overlong subnegotiation is dropped, data after it kept")
        << (bytes({255, 250, 44, 106}) + QByteArray(200, 'x') + bytes({255, 240, 0x09}))
        << bytes({0x09}) << QByteArray();
}

void TstRfc2217::clientTakesServerBytes() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, reply);
    Rfc2217::Client c;
    const Fed f = feedClient(c, input, {});
    QCOMPARE(f.data.toHex(' '), data.toHex(' '));
    QCOMPARE(f.reply.toHex(' '), reply.toHex(' '));
}

void TstRfc2217::splitAtEveryPosition_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("baud");

    // Greeting, a baud answer of 19200 (00 00 4B 00), a reply with FF in its
    // CRC, a notification, more data.
    QTest::newRow("greeting, ack, data with FF, notify")
        << (ServerGreeting + answer(101, bytes({0, 0, 0x4B, 0})) +
            bytes({0x01, 0x36, 255, 255, 0x10}) + answer(106, bytes({0x60})) + bytes({0x22}))
        << bytes({0x01, 0x36, 255, 0x10, 0x22}) << quint32(19200);
    // A baud rate whose bytes are FF on the wire: 0x0001C2FF doubled inside.
    QTest::newRow("ack value holding FF")
        << (answer(101, bytes({0x00, 0x01, 0xC2, 255, 255})) + bytes({0x33}))
        << bytes({0x33}) << quint32(0x0001C2FF);
}

void TstRfc2217::splitAtEveryPosition() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, data);
    QFETCH(quint32, baud);
    // Whole, then cut in two at every position, then one byte at a time.
    QList<QList<int>> cutsList{{}};
    for (int i = 1; i < input.size(); ++i)
        cutsList.append(QList<int>{i});
    QList<int> every;
    for (int i = 1; i < input.size(); ++i)
        every << i;
    cutsList.append(every);
    for (const QList<int> &cuts : cutsList) {
        Rfc2217::Client c;
        // The four settings go out first, so the baud answer in the input follows a request as it
        // would on a real line.
        c.setLine({9600, 8, 1, 1});
        const Fed f = feedClient(c, input, cuts);
        // The message shows the offset of a single cut, or -1 for the uncut and byte-by-byte runs.
        QVERIFY2(f.data == data, qPrintable(QStringLiteral("cut at %1: %2").arg(
                                     cuts.size() == 1 ? cuts.first() : -1)
                                                .arg(QString::fromLatin1(f.data.toHex(' ')))));
        QCOMPARE(c.acknowledged().baud, baud);
    }
}

void TstRfc2217::greetingAndSettings() {
    Rfc2217::Client c;
    // WILL COM-PORT, WILL BINARY, WILL SGA, DO BINARY, DO SGA.
    QCOMPARE(c.greeting().toHex(' '),
             bytes({255, 251, 44, 255, 251, 0, 255, 251, 3, 255, 253, 0, 255, 253, 3}).toHex(' '));
    // The server's own greeting after ours: its requests are our answers'
    // counterparts; nothing is answered twice, ECHO refused.
    const Fed f = feedClient(c, ServerGreeting, {});
    // Only ECHO needs an answer. The server's other requests match what the client's greeting
    // already offered, so nothing is sent twice.
    QCOMPARE(f.reply.toHex(' '), bytes({255, 254, 1}).toHex(' '));
    QVERIFY(c.comPort());
    QVERIFY(c.telnetSeen());
    // 9600 8N1: SET-BAUDRATE 00 00 25 80, SET-DATASIZE 8, SET-PARITY 1 (none),
    // SET-STOPSIZE 1.
    QCOMPARE(c.setLine({9600, 8, 1, 1}).toHex(' '),
             (bytes({255, 250, 44, 1, 0, 0, 0x25, 0x80, 255, 240}) +
              bytes({255, 250, 44, 2, 8, 255, 240}) + bytes({255, 250, 44, 3, 1, 255, 240}) +
              bytes({255, 250, 44, 4, 1, 255, 240}))
                 .toHex(' '));
    // One pending acknowledgement for each of the four settings just sent.
    QCOMPARE(c.pendingAcks(), 4);
    // PURGE-DATA is command 12, carrying the purge value 3.
    QCOMPARE(c.purge(3).toHex(' '), bytes({255, 250, 44, 12, 3, 255, 240}).toHex(' '));
}

// Each row starts from 9600 8 1 1 already sent, so only the fields that differ in the second call
// go on the wire.
void TstRfc2217::settingSentOnlyWhenChanged_data() {
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("same again: nothing") << quint32(9600) << 1 << QByteArray();
    // 115200 is 0x0001C200, so the value bytes are 00 01 C2 00.
    QTest::newRow("baud only") << quint32(115200) << 1
                               << bytes({255, 250, 44, 1, 0, 0x01, 0xC2, 0x00, 255, 240});
    QTest::newRow("parity only (even)") << quint32(9600) << 3
                                        << bytes({255, 250, 44, 3, 3, 255, 240});
    // 0x0000FFFF: both FF bytes of the value doubled.
    QTest::newRow("a rate with FF bytes doubled")
        << quint32(0xFFFF) << 1 << bytes({255, 250, 44, 1, 0, 0, 255, 255, 255, 255, 255, 240});
}

void TstRfc2217::settingSentOnlyWhenChanged() {
    QFETCH(quint32, baud);
    QFETCH(int, parity);
    QFETCH(QByteArray, sent);
    Rfc2217::Client c;
    c.setLine({9600, 8, 1, 1});
    QCOMPARE(c.setLine({baud, 8, quint8(parity), 1}).toHex(' '), sent.toHex(' '));
}

// `pending` counts which of the four settings sent by setLine stay unanswered. Their answers are
// commands 101 to 104, each request command plus 100.
void TstRfc2217::acknowledgements_data() {
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<int>("pending");
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<int>("parity");

    const QByteArray allFour = answer(101, bytes({0, 0, 0x25, 0x80})) + answer(102, bytes({8})) +
                               answer(103, bytes({1})) + answer(104, bytes({1}));
    QTest::newRow("every setting answered as asked") << allFour << 0 << quint32(9600) << 1;
    QTest::newRow("nothing answered") << QByteArray() << 4 << quint32(9600) << 1;
    // The server applied a different rate. acknowledged() shows the rate it reported, 19200, and
    // the setting still counts as answered.
    QTest::newRow("another rate applied: 19200 shown")
        << (answer(101, bytes({0, 0, 0x4B, 0x00})) + answer(102, bytes({8})) +
            answer(103, bytes({1})) + answer(104, bytes({1})))
        << 0 << quint32(19200) << 1;
    QTest::newRow("even parity applied for none")
        << (answer(101, bytes({0, 0, 0x25, 0x80})) + answer(102, bytes({8})) +
            answer(103, bytes({3})) + answer(104, bytes({1})))
        << 0 << quint32(9600) << 3;
    // A baud answer of one byte is not a rate: the setting stays unanswered.
    QTest::newRow("one-byte baud answer is not taken")
        << (answer(101, bytes({0x03})) + answer(102, bytes({8})) + answer(103, bytes({1})) +
            answer(104, bytes({1})))
        << 1 << quint32(9600) << 1;
    // Answers 110, 111 and 106 match none of the four settings, so all four stay pending.
    QTest::newRow("answers to masks and notifications count for nothing")
        << (answer(110, bytes({0})) + answer(111, bytes({0})) + answer(106, bytes({0})))
        << 4 << quint32(9600) << 1;
}

void TstRfc2217::acknowledgements() {
    QFETCH(QByteArray, answers);
    QFETCH(int, pending);
    QFETCH(quint32, baud);
    QFETCH(int, parity);
    Rfc2217::Client c;
    c.setLine({9600, 8, 1, 1});
    feedClient(c, answers, {});
    QCOMPARE(c.pendingAcks(), pending);
    // The check is skipped only for the two rows where nothing was acknowledged and the rate stays
    // 9600, since there is no answer to compare with.
    if (pending < 4 || baud != 9600) {
        QCOMPARE(c.acknowledged().baud, baud);
        QCOMPARE(int(c.acknowledged().parity), parity);
    }
}

void TstRfc2217::escapeDoublesIac_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("no FF") << bytes({1, 2, 3}) << bytes({1, 2, 3});
    QTest::newRow("one FF") << bytes({1, 255, 3}) << bytes({1, 255, 255, 3});
    QTest::newRow("FF at both ends") << bytes({255, 0, 255}) << bytes({255, 255, 0, 255, 255});
    // Two FF bytes become four on the wire.
    QTest::newRow("FF run") << bytes({255, 255}) << bytes({255, 255, 255, 255});
}

void TstRfc2217::escapeDoublesIac() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, wire);
    // Compared as hex text so a failure shows both byte sequences.
    QCOMPARE(Rfc2217::escape(data).toHex(' '), wire.toHex(' '));
    // The server's side takes it back whole.
    Rfc2217::Server s;
    QCOMPARE(s.feed(wire).data.toHex(' '), data.toHex(' '));
}

// `baud` is the server's line after the input; it starts at 9600, as the rows that change nothing
// show. Each reply command is the request plus 100: 1 becomes 101, 5 becomes 105, 12 becomes 112.
void TstRfc2217::serverAnswers_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<quint32>("baud");

    QTest::newRow("WILL COM-PORT asked for: no answer")
        << bytes({255, 251, 44}) << QByteArray() << quint32(9600);
    QTest::newRow("SET-BAUDRATE 19200 answered with 19200")
        << bytes({255, 250, 44, 1, 0, 0, 0x4B, 0, 255, 240})
        << bytes({255, 250, 44, 101, 0, 0, 0x4B, 0, 255, 240}) << quint32(19200);
    // A rate of 0 asks for the rate in force: the answer carries 00 00 25 80 and the line stays at
    // 9600.
    QTest::newRow("SET-BAUDRATE 0 asks for the rate in force")
        << bytes({255, 250, 44, 1, 0, 0, 0, 0, 255, 240})
        << bytes({255, 250, 44, 101, 0, 0, 0x25, 0x80, 255, 240}) << quint32(9600);
    QTest::newRow("SET-CONTROL answered with its value")
        << bytes({255, 250, 44, 5, 8, 255, 240}) << bytes({255, 250, 44, 105, 8, 255, 240})
        << quint32(9600);
    QTest::newRow("PURGE-DATA answered") << bytes({255, 250, 44, 12, 3, 255, 240})
                                         << bytes({255, 250, 44, 112, 3, 255, 240}) << quint32(9600);
    QTest::newRow("DO ECHO refused") << bytes({255, 253, 1}) << bytes({255, 252, 1})
                                     << quint32(9600);
}

void TstRfc2217::serverAnswers() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, reply);
    QFETCH(quint32, baud);
    Rfc2217::Server s;
    // Its output is thrown away; it is called so that a WILL COM-PORT counts as the answer to the
    // server's own request and gets no reply.
    s.greeting();
    QCOMPARE(s.feed(input).reply.toHex(' '), reply.toHex(' '));
    QCOMPARE(s.line().baud, baud);
}

void TstRfc2217::silentServerIsNoTelnet() {
    // Raw bytes (no IAC command at all) leave the client waiting for Telnet;
    // a doubled FF alone is data, not Telnet.
    Rfc2217::Client c;
    // A doubled FF decodes to a data byte and is not counted as Telnet.
    feedClient(c, bytes({0x50, 0x6F, 255, 255, 0x72}), {});
    QVERIFY(!c.telnetSeen());
    // The same client is fed again, so its state carries over; IAC 241 is a real command and marks
    // Telnet as seen.
    feedClient(c, bytes({255, 241}), {});
    QVERIFY(c.telnetSeen());
}

QTEST_GUILESS_MAIN(TstRfc2217)
#include "tst_rfc2217.moc"
