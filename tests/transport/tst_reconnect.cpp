// A session whose adapter is unplugged and plugged back, over pseudo-terminals
// behind a link: it waits, reopens the same path with the same settings, gives
// up the bytes the loss broke, keeps the list runner stopped, and can be told
// to stop waiting.
#include "link/record.h"
#include "transport/seriallink.h"
#include "link/session.h"
#include "support/replug.h"
#include "support/wire.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

using Wire::bytes;
using Kind = Records::Kind;

// Only the baud rate is set; every other field keeps the default of a fresh PortSettings::Line, so
// a reopen can only be checked against this one value.
PortSettings::Line lineAt(qint32 baud) {
    PortSettings::Line line;
    line.baud = baud;
    return line;
}

// Every record the session emits, kept in order.
struct Recorder {
    QList<Records::Record> all;
    // The connection uses the session as its context, so it ends when the session is destroyed;
    // each test declares its Recorder right after its session in the same scope.
    explicit Recorder(Session &s) {
        QObject::connect(&s, &Session::recorded, &s,
                         [this](const Records::Record &r) { all.append(r); });
    }
    // Starting at `from` lets a test take rec.all.size() before an action and then count only what
    // came after it. A `from` at or past the end gives an empty list.
    QList<Kind> kinds(qsizetype from = 0) const {
        QList<Kind> k;
        for (qsizetype i = from; i < all.size(); ++i)
            k << all[i].kind;
        return k;
    }
    qsizetype count(Kind kind, qsizetype from = 0) const { return kinds(from).count(kind); }
};

// Adds user and system CPU time of the whole process, seconds and microseconds summed separately.
// For example, 1 s 700000 µs user and 0 s 400000 µs system gives 1 + 1.1 = 2.1. Only the
// difference of two calls is used.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A position reply of the controller at address 1: 01 36 04 + value + CRC.
QByteArray positionReply(quint32 v) {
    // The 32-bit value goes most significant byte first, so v = 100 gives 00 00 00 64 after the
    // three header bytes. The first seven bytes are the header and the value, which is why
    // brokenFrameIsGivenUp cuts at 7 for "all but the checksum".
    return Wire::rtu(bytes({0x01, 0x36, 0x04, int(v >> 24), int((v >> 16) & 0xFF),
                            int((v >> 8) & 0xFF), int(v & 0xFF)}));
}

} // namespace

// Each slot makes its own ReplugPty under m_dir, named after the data tag or a fixed word, so no
// two rows or tests share a device path.
class TstReconnect : public QObject {
    Q_OBJECT
private slots:
    void cycles_data();
    void cycles();
    void brokenFrameIsGivenUp_data();
    void brokenFrameIsGivenUp();
    void runnerStaysStopped();
    void endingTheWait_data();
    void endingTheWait();
    void waitingCostsLittle();

private:
    // A single temporary directory for the whole test object; every adapter path is created inside
    // it and goes away with it.
    QTemporaryDir m_dir;
};

// Rows vary how many unplug and replug cycles run, the baud rate that must survive each reopen,
// and how long the device stays away, from an immediate replug to 400 ms.
void TstReconnect::cycles_data() {
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("downMs"); // how long the adapter stays unplugged

    QTest::newRow("one quick replug") << 1 << 9600 << 0;
    QTest::newRow("twenty cycles at 115200") << 20 << 115200 << 20;
    QTest::newRow("five slow cycles at 19200") << 5 << 19200 << 400;
}

void TstReconnect::cycles() {
    QFETCH(int, cycles);
    QFETCH(int, baud);
    QFETCH(int, downMs);

    // The data tag goes into the file name, for example "by-id-one quick replug", so each row gets
    // its own device link.
    ReplugPty adapter(m_dir.filePath(QStringLiteral("by-id-%1").arg(QTest::currentDataTag())));
    QString error;
    QVERIFY2(adapter.plug(&error), qPrintable(error));
    Session session(new PortLink);
    Recorder rec(session);
    QSignalSpy waiting(&session, &Session::reconnecting);
    QSignalSpy back(&session, &Session::reconnected);
    QSignalSpy lost(&session, &Session::lost);
    QVERIFY2(session.open(adapter.path(), lineAt(baud), &error), qPrintable(error));
    adapter.release();

    // Cycles count from 1, so after the n-th unplug each spy holds exactly n signals. The reply
    // written on each new line carries the cycle number, which tells the cycles' replies apart.
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        adapter.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), cycle, 3000);
        QCOMPARE(waiting.last().at(0).toString(), adapter.path());
        QVERIFY(!session.isOpen());
        QVERIFY(session.waiting());
        // With downMs 0 this still runs the event loop once before the device comes back.
        QTest::qWait(downMs);
        QVERIFY2(adapter.plug(&error), qPrintable(error));
        // Started only after the replug, so it measures the reopen delay and not the time the
        // device was away.
        QElapsedTimer replugged;
        replugged.start();
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), cycle, 3000);
        // Reopened well within a second of the device coming back.
        QVERIFY2(replugged.elapsed() < 1000, qPrintable(QString::number(replugged.elapsed())));
        QCOMPARE(back.last().at(0).toString(), adapter.path());
        QVERIFY(session.isOpen());
        QVERIFY(!session.waiting());
        adapter.release();

        // The new line carries traffic both ways, at the same settings.
        const qsizetype from = rec.all.size();
        const QByteArray handshake = Wire::rtu(bytes({0x01, 0x20, 0x00}));
        session.SendComm(handshake);
        // The handshake must reach the device end unchanged; comparing the hex text makes a
        // failure show both byte sequences.
        QCOMPARE(adapter.pty()->readMaster(5, 2000).toHex(' '), handshake.toHex(' '));
        QVERIFY(adapter.pty()->writeMaster(positionReply(quint32(cycle))));
        QTRY_VERIFY_WITH_TIMEOUT(rec.count(Kind::Good, from) == 1, 3000);
        // For example, in the third cycle the decoded value must be 3, so the reply was parsed
        // from this line's bytes.
        QCOMPARE(rec.all.last().reply->value, std::optional<qint64>(cycle));
    }
    // The lost signal never fires while reconnecting is on. Losses show only as Lost records, one
    // for each cycle, and the line counts as opened once and never closed.
    QCOMPARE(lost.size(), 0);
    QCOMPARE(rec.count(Kind::Lost), qsizetype(cycles));
    QCOMPARE(rec.count(Kind::Reconnected), qsizetype(cycles));
    QCOMPARE(rec.count(Kind::Opened), qsizetype(1));
    QCOMPARE(rec.count(Kind::Closed), qsizetype(0));
    // Each loss is followed by its reconnect, naming the device.
    QList<Kind> events;
    for (const Records::Record &r : rec.all)
        if (r.kind == Kind::Lost || r.kind == Kind::Reconnected) {
            events << r.kind;
            if (r.kind == Kind::Reconnected)
                QCOMPARE(r.detail, adapter.path());
        }
    // Even positions must be Lost and odd positions Reconnected, so 20 cycles give exactly L R L R
    // … in 40 entries with no two losses in a row.
    for (int i = 0; i < events.size(); ++i)
        QCOMPARE(events[i], i % 2 ? Kind::Reconnected : Kind::Lost);
}

// Each row splits the device's bytes between the old line and the new one, and lists the receive
// records that must follow.
void TstReconnect::brokenFrameIsGivenUp_data() {
    QTest::addColumn<QByteArray>("before"); // read from the old line before the loss
    QTest::addColumn<QByteArray>("after");  // read from the new line
    QTest::addColumn<QList<Kind>>("kinds"); // received records, in order

    const QByteArray reply = positionReply(100);
    // reply.left(4) stops inside the value. Its tail, sent alone on the new line, is not a whole
    // frame either, so both become Incomplete instead of being joined into one Good.
    QTest::newRow("head of a reply, its tail on the new line")
        << reply.left(4) << reply.mid(4) << QList<Kind>{Kind::Incomplete, Kind::Incomplete};
    // Seven bytes lack only the checksum and are given up; the whole reply that is sent again is
    // Good on its own.
    QTest::newRow("all but the checksum, then a whole reply")
        << reply.left(7) << reply << QList<Kind>{Kind::Incomplete, Kind::Good};
    QTest::newRow("nothing held: only the new line's reply")
        << QByteArray() << reply << QList<Kind>{Kind::Good};
    // A complete reply read before the loss keeps its Good record; the loss does not take it back.
    QTest::newRow("a whole reply before the loss stays good")
        << reply << positionReply(7) << QList<Kind>{Kind::Good, Kind::Good};
}

void TstReconnect::brokenFrameIsGivenUp() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QList<Kind>, kinds);

    ReplugPty adapter(m_dir.filePath(QStringLiteral("broken-%1").arg(QTest::currentDataTag())));
    QString error;
    QVERIFY2(adapter.plug(&error), qPrintable(error));
    Session session(new PortLink);
    Recorder rec(session);
    QSignalSpy back(&session, &Session::reconnected);
    QVERIFY2(session.open(adapter.path(), lineAt(115200), &error), qPrintable(error));
    adapter.release();
    // An empty `before` writes nothing. Otherwise the wait makes sure the session has counted
    // every byte before the unplug, so they were read on the old line.
    if (!before.isEmpty()) {
        QVERIFY(adapter.pty()->writeMaster(before));
        QTRY_COMPARE_WITH_TIMEOUT(session.receivedTotal(), qint64(before.size()), 3000);
    }
    adapter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(session.waiting(), 3000);
    QVERIFY(adapter.plug(&error));
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3000);
    QVERIFY(adapter.pty()->writeMaster(after));
    // receivedTotal keeps counting across the reconnect, so the target is the sum of both parts.
    QTRY_COMPARE_WITH_TIMEOUT(session.receivedTotal(), qint64(before.size() + after.size()), 3000);
    // Wait out the silence so the tail is given up as well.
    QTest::qWait(300);

    QList<Kind> got;
    qsizetype heldBytes = 0;
    bool lostSeen = false;
    // Receive records before the Lost record come from the old line, and their sizes must add up
    // to `before`. Every receive record after it must be a piece of `after`, so no record mixes
    // bytes from both lines.
    for (const Records::Record &r : rec.all) {
        if (r.kind == Kind::Lost)
            lostSeen = true;
        if (r.direction != Records::Direction::Received)
            continue;
        got << r.kind;
        // Nothing of the old line is joined to the new line's bytes.
        if (!lostSeen)
            heldBytes += r.bytes.size();
        else
            QVERIFY(!after.isEmpty() && after.contains(r.bytes));
    }
    QCOMPARE(got, kinds);
    QCOMPARE(heldBytes, before.size());
    // Only the first Incomplete record is checked; its text lines, joined, must carry the expected
    // marker text.
    if (kinds.first() == Kind::Incomplete) {
        const auto it = std::find_if(rec.all.cbegin(), rec.all.cend(),
                                     [](const auto &r) { return r.kind == Kind::Incomplete; });
        QVERIFY(it->lines.join(QString()).contains(QStringLiteral("帧不完整:")));
    }
}

// The 300 ms wait below is called fifteen intervals, so the run interval of 20 here is in
// milliseconds.
void TstReconnect::runnerStaysStopped() {
    ReplugPty adapter(m_dir.filePath(QStringLiteral("runner")));
    QString error;
    QVERIFY2(adapter.plug(&error), qPrintable(error));
    Session session(new PortLink);
    Recorder rec(session);
    QSignalSpy back(&session, &Session::reconnected);
    QSignalSpy rows(&session, &Session::runLine);
    QVERIFY2(session.open(adapter.path(), lineAt(115200), &error), qPrintable(error));
    adapter.release();
    session.setList({QStringLiteral("01 20 00 39 C0"), QStringLiteral("01 36 00")});
    session.startRun(20, QStringLiteral("20"));
    QVERIFY(session.running());
    // At least three requests prove the runner is cycling the two rows before the loss.
    QTRY_VERIFY_WITH_TIMEOUT(rec.count(Kind::Request) >= 3, 3000);

    adapter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(session.waiting(), 3000);
    QVERIFY(!session.running());
    QCOMPARE(rec.count(Kind::RunStopped), qsizetype(1));
    // The stop follows the loss, and the window hears -1.
    QVERIFY(rec.kinds().indexOf(Kind::Lost) < rec.kinds().indexOf(Kind::RunStopped));
    QCOMPARE(rows.last().at(0).toInt(), -1);

    QVERIFY(adapter.plug(&error));
    QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 3000);
    // Records after this index come from the reconnected line only.
    const qsizetype after = rec.all.size();
    QTest::qWait(300); // fifteen intervals
    QVERIFY(!session.running());
    QCOMPARE(rec.count(Kind::Request, after), qsizetype(0));
    QCOMPARE(rec.count(Kind::RunStarted, after), qsizetype(0));
    // Nothing reaches the device within 100 ms, so the runner sent nothing after the reconnect.
    QVERIFY(adapter.pty()->readMaster(1, 100).isEmpty());
}

// `how` names what happens during the wait: close, turning reconnecting off, or nothing because it
// was off from the start. Only that last case fires the lost signal; the first two end the wait
// with a Closed record.
void TstReconnect::endingTheWait_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reconnectOn");   // before the loss
    QTest::addColumn<QList<Kind>>("events"); // event records after the open
    QTest::addColumn<int>("lostSignals");

    QTest::newRow("close while waiting")
        << "close" << true << QList<Kind>{Kind::Lost, Kind::Closed} << 0;
    QTest::newRow("reconnecting turned off while waiting")
        << "off" << true << QList<Kind>{Kind::Lost, Kind::Closed} << 0;
    QTest::newRow("reconnecting off before the loss: closed at once")
        << "none" << false << QList<Kind>{Kind::Lost} << 1;
}

void TstReconnect::endingTheWait() {
    QFETCH(QString, how);
    QFETCH(bool, reconnectOn);
    QFETCH(QList<Kind>, events);
    QFETCH(int, lostSignals);

    ReplugPty adapter(m_dir.filePath(QStringLiteral("end-%1").arg(how)));
    QString error;
    QVERIFY2(adapter.plug(&error), qPrintable(error));
    Session session(new PortLink);
    // Set before open so the "none" row never starts waiting.
    session.setAutoReconnect(reconnectOn);
    Recorder rec(session);
    QSignalSpy back(&session, &Session::reconnected);
    QSignalSpy waiting(&session, &Session::reconnecting);
    QSignalSpy lost(&session, &Session::lost);
    QVERIFY2(session.open(adapter.path(), lineAt(9600), &error), qPrintable(error));
    adapter.release();
    adapter.unplug();
    // Waits for the Lost record instead of the waiting state, because with reconnecting off there
    // is no waiting state.
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(Kind::Lost), qsizetype(1), 3000);
    QCOMPARE(waiting.size(), reconnectOn ? 1 : 0);
    if (how == QLatin1String("close"))
        session.close();
    else if (how == QLatin1String("off"))
        session.setAutoReconnect(false);
    // True in every row; in the "none" row the session never waited at all.
    QVERIFY(!session.waiting());

    QVERIFY(adapter.plug(&error));
    // Half a second after the device is back, no reconnect may have happened.
    QTest::qWait(500);
    QCOMPARE(back.size(), 0);
    QVERIFY(!session.isOpen());
    QCOMPARE(lost.size(), lostSignals);
    QList<Kind> got;
    // Opened is left out so the list starts with the loss.
    for (const Records::Record &r : rec.all)
        if (r.direction == Records::Direction::Event && r.kind != Kind::Opened)
            got << r.kind;
    QCOMPARE(got, events);
    // The device opens again when asked.
    QVERIFY2(session.open(adapter.path(), lineAt(9600), &error), qPrintable(error));
}

// CPU time is measured only while the session waits. The limit of 0.2 s is a tenth of the two
// seconds of wall time.
void TstReconnect::waitingCostsLittle() {
    ReplugPty adapter(m_dir.filePath(QStringLiteral("idle")));
    QString error;
    QVERIFY2(adapter.plug(&error), qPrintable(error));
    Session session(new PortLink);
    QVERIFY2(session.open(adapter.path(), lineAt(9600), &error), qPrintable(error));
    adapter.release();
    adapter.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(session.waiting(), 3000);
    const double before = cpuSeconds();
    QTest::qWait(2000);
    const double used = cpuSeconds() - before;
    // Generous: a busy loop would take the whole two seconds.
    QVERIFY2(used < 0.2, qPrintable(QStringLiteral("CPU %1 s in 2 s").arg(used)));
    // Still waiting after two seconds, so the wait does not give up on its own.
    QVERIFY(session.waiting());
}

QTEST_GUILESS_MAIN(TstReconnect)
#include "tst_reconnect.moc"
