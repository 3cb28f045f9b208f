// The port watcher's thread lists the ports; a listing that does not return
// (the system's device list stuck) never holds up the watcher's destruction.
#include "transport/portwatcher.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestPortWatcher : public QObject {
    Q_OBJECT
private slots:
    void firstListIsReportedAndChangesFollow();
    void destructionWaitsForAListingOnlyUpToItsBound_data();
    void destructionWaitsForAListingOnlyUpToItsBound();
};

namespace {
QList<ListedPort> ports(int n) {
    QList<ListedPort> list;
    for (int i = 1; i <= n; ++i) {
        ListedPort p;
        p.location = QStringLiteral("port%1").arg(i);
        list << p;
    }
    return list;
}
} // namespace

void TestPortWatcher::firstListIsReportedAndChangesFollow() {
    auto count = std::make_shared<std::atomic<int>>(0);
    PortWatcher watcher([count] { return ports(++*count < 3 ? 1 : 2); }, 20);
    QSignalSpy spy(&watcher, &PortWatcher::changed);
    watcher.start();
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 5000);
    QCOMPARE(spy.at(0).at(0).value<QList<ListedPort>>(), ports(1));
    QCOMPARE(spy.at(1).at(0).value<QList<ListedPort>>(), ports(2));
    // The same list again is no change.
    QTest::qWait(200);
    QCOMPARE(spy.size(), 2);
}

void TestPortWatcher::destructionWaitsForAListingOnlyUpToItsBound_data() {
    QTest::addColumn<int>("listingMs");
    QTest::addColumn<int>("exitWaitMs");
    QTest::addColumn<bool>("abandoned");
    // A listing that ends within the bound is waited for; one that does not
    // is left to its thread.
    QTest::newRow("listing ends within the wait") << 100 << 3000 << false;
    QTest::newRow("listing outlasts the wait") << 4000 << 300 << true;
}

void TestPortWatcher::destructionWaitsForAListingOnlyUpToItsBound() {
    QFETCH(int, listingMs);
    QFETCH(int, exitWaitMs);
    QFETCH(bool, abandoned);
    auto inside = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto watcher = std::make_unique<PortWatcher>(
        [=] {
            // The second listing is the slow one.
            if (++*calls == 2) {
                inside->release();
                release->tryAcquire(1, listingMs);
            }
            return ports(1);
        },
        10);
    watcher->setExitWait(exitWaitMs);
    watcher->start();
    QVERIFY(inside->tryAcquire(1, 5000));
    QElapsedTimer clock;
    clock.start();
    watcher.reset();
    const qint64 took = clock.elapsed();
    if (abandoned) {
        QVERIFY2(took < exitWaitMs + 1000, QByteArray::number(took));
        QVERIFY(took >= exitWaitMs - 50);
        // Let the abandoned listing return: its thread then ends by itself.
        release->release();
        QTest::qWait(300);
    } else {
        QVERIFY2(took < exitWaitMs, QByteArray::number(took));
    }
    // No listing after the watcher is gone.
    const int after = *calls;
    QTest::qWait(100);
    QCOMPARE(*calls, after);
}

QTEST_GUILESS_MAIN(TestPortWatcher)
#include "tst_portwatcher.moc"
