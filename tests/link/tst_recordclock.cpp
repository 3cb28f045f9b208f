// Every session of a program reads one record clock: sessions made at
// different times, on different threads, stamp their records on one time
// line with one epoch, so records of several ports merge in time order.
#include "link/record.h"
#include "link/recordclock.h"
#include "link/session.h"
#include "sim/simlink.h"

#include <QThread>
#include <QtTest>

#include <memory>

using Records::Kind;
using Records::Record;

class TstRecordClock : public QObject {
    Q_OBJECT
private slots:
    // A session made later, on a thread of its own, opened after the first:
    // its "opened" record comes later on the same time line.
    void sessionsMadeApartShareOneTimeLine() {
        Session first(new SimLink);
        QTest::qWait(60);
        QThread thread;
        auto *second = new Session(new SimLink);
        second->moveToThread(&thread);
        connect(&thread, &QThread::finished, second, &QObject::deleteLater);
        thread.start();

        QList<Record> records;
        QString error;
        connect(&first, &Session::recorded, this, [&](const Record &r) { records << r; });
        QVERIFY2(first.open(QStringLiteral("first"), PortSettings::Line{}, &error),
                 qPrintable(error));
        QTest::qWait(40);
        Record opened;
        QMetaObject::invokeMethod(
            second,
            [&] {
                QObject::connect(second, &Session::recorded,
                                 [&opened](const Record &r) { opened = r; });
                second->open(QStringLiteral("second"), PortSettings::Line{}, &error);
                second->close();
            },
            Qt::BlockingQueuedConnection);
        QCOMPARE(opened.port, QStringLiteral("second"));
        QVERIFY(!records.isEmpty());
        QCOMPARE(records.first().kind, Kind::Opened);
        const qint64 apart = opened.timeUs - records.first().timeUs;
        QVERIFY2(apart >= 35'000 && apart < 2'000'000, qPrintable(QString::number(apart)));
        QCOMPARE(second->epochUs(), first.epochUs());
        QCOMPARE(first.epochUs(), RecordClock::epochUs());
        QVERIFY(qAbs(first.nowUs() - RecordClock::nowUs()) < 50'000);
        // The wall-clock time of a record: the epoch plus its time.
        const qint64 wallUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        QVERIFY(qAbs(first.epochUs() + first.nowUs() - wallUs) < 50'000);
        thread.quit();
        thread.wait();
    }
};

QTEST_GUILESS_MAIN(TstRecordClock)
#include "tst_recordclock.moc"
