// A real serial port against a pseudo-terminal: opening by path, bytes both
// ways, a refused open, and the loss of the line when the far end hangs up
// (reported once, and no busy loop afterwards).
#include "transport/seriallink.h"
#include "support/pty.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Only the baud rate is set; every other field keeps the default that PortSettings::Line gives it,
// so the rows differ in speed alone.
PortSettings::Line lineAt(qint32 baud) {
    PortSettings::Line line;
    line.baud = baud;
    return line;
}

// Byte i holds the value i, so each value from 0x00 to 0xFF occurs exactly once, NUL and the
// terminal control bytes included.
QByteArray allBytes() {
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

// Byte i is (i * 7 + 3) & 0xFF: i = 0 gives 3, i = 1 gives 10, i = 37 gives 262 & 255 = 6. Because
// 7 is odd, the values run through all 256 before repeating, so a lost or doubled byte shifts
// everything after it and the hex comparison shows where.
QByteArray ramp(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + 3) & 0xFF);
    return b;
}

// Reads what the link has until `expected` bytes arrived or the time is up.
QByteArray readLink(SerialLink &link, qsizetype expected, int timeoutMs = 3000) {
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    // The loop ends when at least `expected` bytes have arrived or the deadline passes. A short
    // result is returned as it is, and the caller's comparison then shows what is missing.
    while (got.size() < expected && !deadline.hasExpired()) {
        // Lets the link's event-driven reading run, for up to 10 ms, before asking how much it
        // holds.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Takes everything the link holds, so the result can overshoot `expected`. The extra bytes
        // then make the comparison fail instead of being dropped. With nothing waiting, a 2 ms
        // sleep keeps the loop from spinning.
        if (link.bytesWaiting() > 0)
            got += link.read(link.bytesWaiting());
        else
            QTest::qSleep(2);
    }
    return got;
}

// Sums the user and system CPU time of this whole process in seconds: 1 s plus 250000 µs gives
// 1.25.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TstSerialLink : public QObject {
    Q_OBJECT
private slots:
    void open_data();
    void open();
    void receive_data();
    void receive();
    void send_data();
    void send();
    void openRefused_data();
    void openRefused();
    void lost_data();
    void lost();

private:
    // Holds the plain file made in openRefused_data. It lives as long as the test object, so the
    // paths in the rows are still there when openRefused runs.
    QTemporaryDir m_dir;
};

void TstSerialLink::open_data() {
    QTest::addColumn<int>("baud");

    QTest::newRow("9600") << 9600;
    QTest::newRow("115200") << 115200;
    QTest::newRow("19200") << 19200;
}

void TstSerialLink::open() {
    QFETCH(int, baud);

    PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    PortLink link;
    // The spy exists before open and close, so a loss reported by either of them would be counted.
    QSignalSpy lost(&link, &SerialLink::lost);
    QString error;
    QVERIFY2(link.open(pty.slavePath(), lineAt(baud), &error), qPrintable(error));
    QVERIFY(link.isOpen());
    QCOMPARE(link.bytesWaiting(), qint64(0));
    link.close();
    QVERIFY(!link.isOpen());
    // Closing on purpose is no loss.
    QTest::qWait(50);
    // The 50 ms wait runs the event loop, so a loss report still on its way would arrive before
    // the count is checked.
    QCOMPARE(lost.count(), 0);
    // The same device opens again after a close.
    QVERIFY2(link.open(pty.slavePath(), lineAt(baud), &error), qPrintable(error));
    QVERIFY(link.isOpen());
}

void TstSerialLink::receive_data() {
    QTest::addColumn<QByteArray>("before"); // sent by the far end before the open
    QTest::addColumn<QByteArray>("bytes");  // sent after the open

    QTest::newRow("status reply") << QByteArray() << QByteArray::fromHex("013B04000101010000");
    QTest::newRow("line-end and flow-control bytes pass unchanged")
        << QByteArray() << QByteArray::fromHex("0D0A0D110013037F1A04");
    QTest::newRow("every byte value") << QByteArray() << allBytes();
    QTest::newRow("4 KiB") << QByteArray() << ramp(4096);
    // "stale" goes into the terminal before the link opens. Only the later bytes may come out, so
    // opening has to drop input that was already pending.
    QTest::newRow("bytes from before the open are discarded")
        << QByteArray("stale") << QByteArray::fromHex("01200039C0");
}

void TstSerialLink::receive() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);

    PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    if (!before.isEmpty())
        QVERIFY(pty.writeMaster(before));
    PortLink link;
    QString error;
    QVERIFY2(link.open(pty.slavePath(), lineAt(115200), &error), qPrintable(error));

    QVERIFY(pty.writeMaster(bytes));
    const QByteArray got = readLink(link, bytes.size());
    // Comparing space-separated hex makes a failure show the two byte sequences side by side.
    QCOMPARE(got.toHex(' '), bytes.toHex(' '));
    // Nothing more follows.
    QTest::qWait(50);
    QCOMPARE(link.bytesWaiting(), qint64(0));
}

void TstSerialLink::send_data() {
    QTest::addColumn<QList<QByteArray>>("writes");

    QTest::newRow("handshake") << QList<QByteArray>{QByteArray::fromHex("01200039C0")};
    QTest::newRow("ASCII request") << QList<QByteArray>{QByteArray(":012000DF\r\n")};
    QTest::newRow("two requests in a row")
        << QList<QByteArray>{QByteArray::fromHex("01200039C0"), QByteArray::fromHex("013600")};
    QTest::newRow("every byte value") << QList<QByteArray>{allBytes()};
    QTest::newRow("4 KiB") << QList<QByteArray>{ramp(4096)};
}

void TstSerialLink::send() {
    QFETCH(QList<QByteArray>, writes);

    PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    PortLink link;
    QString error;
    QVERIFY2(link.open(pty.slavePath(), lineAt(115200), &error), qPrintable(error));

    QByteArray all;
    // The writes follow one another without waiting. The far end must receive their concatenation
    // in order, with nothing between or missing.
    for (const QByteArray &w : writes) {
        link.write(w);
        all += w;
    }
    const QByteArray got = pty.readMaster(int(all.size()), 3000);
    QCOMPARE(got.toHex(' '), all.toHex(' '));
}

void TstSerialLink::openRefused_data() {
    QTest::addColumn<QString>("device");

    QVERIFY(m_dir.isValid());
    QFile plain(m_dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a terminal");
    plain.close();

    // These paths and the plain file each make open fail; the plain file opens as a file but is
    // not a terminal.
    QTest::newRow("no such device") << "/dev/t3208-no-such-tty";
    QTest::newRow("no such directory") << "/nonexistent/dir/ttyUSB0";
    QTest::newRow("a plain file is no terminal") << m_dir.filePath("plain");
    QTest::newRow("a directory") << m_dir.path();
}

void TstSerialLink::openRefused() {
    QFETCH(QString, device);

    PortLink link;
    QSignalSpy lost(&link, &SerialLink::lost);
    QString error;
    QVERIFY(!link.open(device, lineAt(115200), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!link.isOpen());
    QCOMPARE(lost.count(), 0);

    // A refused open leaves the link usable for the next device.
    PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    // Cleared so that a message left by the refused open does not appear as the reason if the next
    // open fails.
    error.clear();
    QVERIFY2(link.open(pty.slavePath(), lineAt(115200), &error), qPrintable(error));
    QVERIFY(link.isOpen());
}

void TstSerialLink::lost_data() {
    QTest::addColumn<bool>("keepSlave");    // the pair still holds the slave open
    QTest::addColumn<QByteArray>("unread"); // bytes waiting, not read, at the hang-up

    QTest::newRow("idle line, slave held") << true << QByteArray();
    QTest::newRow("idle line, slave let go") << false << QByteArray();
    QTest::newRow("unread bytes waiting") << false << QByteArray::fromHex("013604000003E8");
}

void TstSerialLink::lost() {
    QFETCH(bool, keepSlave);
    QFETCH(QByteArray, unread);

    PtyPair pty;
    QVERIFY2(pty.isValid(), qPrintable(pty.error()));
    PortLink link;
    QString error;
    QVERIFY2(link.open(pty.slavePath(), lineAt(115200), &error), qPrintable(error));
    if (!keepSlave)
        pty.closeSlaveKeeper();
    QSignalSpy lost(&link, &SerialLink::lost);

    if (!unread.isEmpty()) {
        QVERIFY(pty.writeMaster(unread));
        // The wait lets the link see the bytes arrive, so they are pending and unread when the
        // line hangs up.
        QTest::qWait(50);
    }
    // Letting go of the slave or receiving bytes must not count as a loss.
    QCOMPARE(lost.count(), 0);

    // Closing the master end is the hang-up the link has to notice.
    pty.closeMaster();
    // wait() only sees an emission that happens while it waits, so a report that was already
    // recorded is accepted through the count.
    QVERIFY(lost.wait(2000) || lost.count() > 0);
    // Another 500 ms gives a second report time to arrive, so the count of 1 proves the loss is
    // reported once.
    QTest::qWait(500);
    QCOMPARE(lost.count(), 1);
    QVERIFY(!link.isOpen());
    QVERIFY(!lost.first().first().toString().isEmpty());

    // Nothing spins once the line is gone.
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // Over one second of idle event loop the process may use under 0.5 s of CPU. A link that kept
    // polling the dead line would come close to the full second. The message gives both figures.
    QTest::qWait(1000);
    const double cpu = cpuSeconds() - cpuBefore;
    QVERIFY2(cpu < 0.5, qPrintable(QString("%1 s CPU in %2 ms").arg(cpu).arg(wall.elapsed())));
    QCOMPARE(lost.count(), 1);

    // The link opens the next adapter as usual.
    PtyPair next;
    QVERIFY2(next.isValid(), qPrintable(next.error()));
    // The same link object takes a fresh pair after the loss, and bytes reach it again.
    QVERIFY2(link.open(next.slavePath(), lineAt(115200), &error), qPrintable(error));
    QVERIFY(next.writeMaster("ok"));
    QCOMPARE(readLink(link, 2), QByteArray("ok"));
}

QTEST_MAIN(TstSerialLink)
#include "tst_seriallink.moc"
