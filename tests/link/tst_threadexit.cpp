// Work done on the session's thread and the port listing's thread leaves
// nothing behind that faults once such a thread ends. A thread-local with a
// destructor (Qt keeps one for regular expressions) has it run at the
// thread's end, which GCC's emulated thread-local storage on Windows does
// after the storage is freed: the fault is swallowed there but leaves the
// runtime's key lock held, and the process then hangs at its end. So each row
// runs its work on a thread that ends, and this program must end in time (its
// test has a short time limit; under wine it runs with the heap checks that
// fill freed memory, so such a destructor faults every time).
#include "link/record.h"
#include "link/session.h"
#include "transport/portmap.h"
#include "transport/portname.h"
#include "transport/routedlink.h"
#include "transport/transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

enum class Work { PortNames, RecordTimes, NetworkSession };

// Runs `work` on a new thread, which then ends.
void onThreadThatEnds(const std::function<void()> &work) {
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    QVERIFY(thread->wait(10000));
}

} // namespace

Q_DECLARE_METATYPE(Work)

class TstThreadExit : public QObject {
    Q_OBJECT
private slots:
    void workerThreadEnds_data() {
        QTest::addColumn<Work>("work");
        QTest::newRow("port names parsed") << Work::PortNames;
        QTest::newRow("record times") << Work::RecordTimes;
        QTest::newRow("a session opens and closes a network port") << Work::NetworkSession;
    }

    void workerThreadEnds() {
        QFETCH(Work, work);
        switch (work) {
        case Work::PortNames: {
            int accepted = 0;
            onThreadThatEnds([&accepted] {
                for (const char *name : {"tcp://127.0.0.1:4001", "rfc2217://[::1]:4002",
                                         "tcp://bench-7.plant.local:23", "tcp://bench..local:1",
                                         "tcp://host:x", "COM3"}) {
                    QString error;
                    accepted += PortName::parse(QString::fromLatin1(name), &error).has_value();
                }
                accepted += PortMap::usbLocationIn(QStringLiteral("/sys/devices/usb1/1-2/tty")) ==
                                    QLatin1String("1-2")
                                ? 1
                                : 0;
            });
            QCOMPARE(accepted, 5);
            break;
        }
        case Work::RecordTimes: {
            QString time;
            onThreadThatEnds([&time] {
                for (qint64 s = 0; s < 3; ++s)
                    time = Records::isoTime(1'765'000'000'000'000 + s * 1'000'000 + 5);
            });
            QVERIFY2(time.contains(QLatin1String(":42.000005")), qPrintable(time));
            break;
        }
        case Work::NetworkSession: {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost));
            const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
            QThread thread;
            auto *session = new Session(Transport::link());
            session->moveToThread(&thread);
            connect(&thread, &QThread::finished, session, &QObject::deleteLater);
            QSignalSpy opened(session, &Session::opened);
            thread.start();
            QMetaObject::invokeMethod(
                session,
                [session, name] {
                    QString error;
                    session->open(name, PortSettings::Line{}, &error);
                },
                Qt::QueuedConnection);
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
            QMetaObject::invokeMethod(
                session, [session] { session->close(); }, Qt::BlockingQueuedConnection);
            thread.quit();
            QVERIFY(thread.wait(10000));
            break;
        }
        }
    }
};

QTEST_GUILESS_MAIN(TstThreadExit)
#include "tst_threadexit.moc"
