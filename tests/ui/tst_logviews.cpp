// Timestamps in the traffic views, the traffic log from the window, views that
// draw only what changed, and reply fields set once per screen refresh.
#include "link/recordqueue.h"
#include "support/csv.h"
#include "support/pty.h"
#include "support/wire.h"
#include "ui/frmmain.h"
#include "ui/replyview.h"
#include "ui/trafficview.h"
#include "windowfixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

using Fixture::child;
using Wire::bytes;

QByteArray positionReply(qint32 v) {
    const auto u = quint32(v);
    // The value goes through quint32 first so the shifts are defined for negatives and the frame
    // carries it big-endian: v = -3 gives u = 0xFFFFFFFD, so the four bytes are FF FF FF FD after
    // 0x01, 0x37 and the length 4.
    return Wire::rtu(bytes({0x01, 0x37, 0x04, int(u >> 24), int((u >> 16) & 0xFF),
                            int((u >> 8) & 0xFF), int(u & 0xFF)}));
}

// Splitting on '\n' gives a trailing empty entry when the text ends in a newline, which matches
// rendered().split(u'\n') in timestampsInViews, so both sides have the same count.
QStringList viewLines(FrmMain &w, const char *view) {
    return child<QPlainTextEdit>(w, QString::fromLatin1(view))->toPlainText().split(u'\n');
}

// Only code and value are set, so describe takes the code=value branch for these replies.
Receive::Reply valueReply(quint8 code, qint64 value) {
    Receive::Reply r;
    r.code = code;
    r.value = value;
    return r;
}

// Status replies carry code 0x3B but no value; describe shows only their status bytes.
Receive::Reply statusReply(const QByteArray &status) {
    Receive::Reply r;
    r.code = 0x3B;
    r.status = status;
    return r;
}

// A reply as the tests name it: "37=5", "status=0100".
QString describe(const Receive::Reply &r) {
    // The status branch comes first, so a reply with a status is named by its bytes even though
    // its code is set.
    if (r.status) {
        QString f;
        // Each byte becomes '1' if nonzero and '0' if zero: "\x01\x01\x00\x01" gives "1101".
        for (char c : *r.status)
            f += c ? u'1' : u'0';
        return QStringLiteral("status=") + f;
    }
    // The code is hex padded to two digits and the value decimal: code 0x37 with value -5 gives
    // "37=-5". Both are dereferenced, so only replies with a code and a value reach this line.
    return QStringLiteral("%1=%2").arg(*r.code, 2, 16, QLatin1Char('0')).arg(*r.value);
}

} // namespace

class TstLogViews : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so whatever closeMessageBoxes closes cannot block the next
    // test.
    void cleanup() { Fixture::closeMessageBoxes(); }

    // TrafficView: after every step the control holds exactly what the log
    // renders, and only a clear or a new mode sets the whole text again.
    void viewDrawsOnlyChanges_data() {
        // "clear" may carry a count, as in "clear+3", which refills the log in the same step;
        // "big" adds one line of TrafficLog::Bound characters.
        QTest::addColumn<QStringList>("steps"); // "+N" frames, "clear", "abs", "none", "-"
        QTest::addColumn<QStringList>("draws"); // after each step

        QTest::newRow("first draw sets, then inserts")
            << QStringList{"+1", "+2", "+1"} << QStringList{"reset", "inserted", "inserted"};
        QTest::newRow("nothing new draws nothing")
            << QStringList{"+1", "-", "+1", "-"}
            << QStringList{"reset", "nothing", "inserted", "nothing"};
        QTest::newRow("clear sets again") << QStringList{"+2", "clear", "+1", "+1"}
                                          << QStringList{"reset", "reset", "inserted", "inserted"};
        QTest::newRow("clear and refilled between draws")
            << QStringList{"+2", "clear+3", "+1"} << QStringList{"reset", "reset", "inserted"};
        QTest::newRow("new mode sets again")
            << QStringList{"+2", "abs", "+1", "none", "+1"}
            << QStringList{"reset", "reset", "inserted", "reset", "inserted"};
        // The line of Bound characters is still drawn as an insertion; only the frame after it
        // finds the log over the bound, empties it and sets the whole text.
        QTest::newRow("bound empties the view")
            << QStringList{"+1", "big", "+1"} << QStringList{"reset", "inserted", "reset"};
    }
    void viewDrawsOnlyChanges() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, draws);

        QPlainTextEdit edit;
        TrafficView view(&edit);
        TrafficSide side;
        Timestamps mode = Timestamps::None;
        // Shared by the lambda so every frame gets a distinct text and stamp across calls.
        int frame = 0;
        auto addFrames = [&](int n) {
            // Each frame has three lines with different endings ("\n\r", "\r\n", "\n") and a stamp
            // that grows with the frame number, so rendered times differ from frame to frame.
            for (int i = 0; i < n; ++i, ++frame)
                side.add({QStringLiteral("C%1:\n\r").arg(frame),
                          QStringLiteral("H%1\r\n").arg(frame), QStringLiteral("A%1\n").arg(frame)},
                         3, Stamp{true, 1'765'323'667'000'000 + frame, frame * 10, 10});
        };
        for (int i = 0; i < steps.size(); ++i) {
            const QString step = steps.at(i);
            if (step.startsWith(u'+'))
                addFrames(step.mid(1).toInt());
            else if (step.startsWith(QStringLiteral("clear"))) {
                side.clear();
                // mid(6) skips "clear": for plain "clear" it is empty and toInt gives 0, so no
                // frames; for "clear+3" it is "+3", giving 3 frames.
                addFrames(step.mid(6).toInt());
            } else if (step == QStringLiteral("abs"))
                mode = Timestamps::Absolute;
            else if (step == QStringLiteral("none"))
                mode = Timestamps::None;
            else if (step == QStringLiteral("big"))
                side.add({QString(TrafficLog::Bound, u'x') + u'\n'}, 1);
            // show runs after every step, including "-", so a draw that changes nothing is checked
            // as "nothing".
            view.show(side.log, mode);
            QCOMPARE(edit.toPlainText(), side.log.rendered(mode));
            const char *names[] = {"nothing", "inserted", "reset"};
            // The names are indexed by the integer value of lastDraw, so their order must follow
            // the enum: nothing, inserted, reset.
            QCOMPARE(QString::fromLatin1(names[int(view.lastDraw())]), draws.at(i));
        }
    }

    // TrafficPanel: the views and counters follow the records alone. Steps:
    // "tx N" / "rx N" a frame of N bytes shown as one line of N characters
    // (its end included), "event" a link event, "clear tx" / "clear rx" the
    // clear buttons. The text is bounded at 10000 characters, tested before
    // each frame.
    void panelKeepsViewsFromRecords_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<qint64>("sentCount");
        QTest::addColumn<qint64>("receivedCount");
        QTest::addColumn<int>("sentLines");
        QTest::addColumn<int>("receivedLines");

        QTest::newRow("each frame on its own view")
            << QStringList{"tx 5", "rx 9", "rx 9"} << qint64(5) << qint64(18) << 1 << 2;
        QTest::newRow("events show nothing")
            << QStringList{"event", "tx 5", "event"} << qint64(5) << qint64(0) << 1 << 0;
        QTest::newRow("clear empties one view and its counter")
            << QStringList{"tx 5", "rx 9", "clear tx", "rx 9"} << qint64(0) << qint64(18) << 0 << 2;
        QTest::newRow("a cleared view counts again from 0")
            << QStringList{"rx 9", "clear rx", "rx 7"} << qint64(0) << qint64(7) << 0 << 1;
        // One line of 10001 characters is over 10000; the next frame finds that before it is added
        // and starts the view, leaving count 9 and one line.
        QTest::newRow("over the bound: the next frame starts the view")
            << QStringList{"rx 10001", "rx 9"} << qint64(0) << qint64(9) << 0 << 1;
        // Before "rx 3" the text is 9999, not over, so it grows to 10002; before "rx 2" it is
        // over, so the view restarts with count 2.
        QTest::newRow("the bound is tested before a frame, not after")
            << QStringList{"rx 9999", "rx 3", "rx 2"} << qint64(0) << qint64(2) << 0 << 1;
        // 9999 + 1 = 10000 is not over the bound, so the third frame is still appended: 10001
        // bytes, 3 lines.
        QTest::newRow("exactly 10000 characters stay")
            << QStringList{"tx 9999", "tx 1", "tx 1"} << qint64(10001) << qint64(0) << 3 << 0;
        // Only the sent side passes the bound; it restarts at "tx 5" while the received side keeps
        // its 4.
        QTest::newRow("the bound of one view leaves the other")
            << QStringList{"tx 10001", "rx 4", "tx 5"} << qint64(5) << qint64(4) << 1 << 1;
    }
    void panelKeepsViewsFromRecords() {
        QFETCH(QStringList, steps);
        QFETCH(qint64, sentCount);
        QFETCH(qint64, receivedCount);
        QFETCH(int, sentLines);
        QFETCH(int, receivedLines);

        QPlainTextEdit sentView, receivedView;
        QLabel sentLabel, receivedLabel;
        TrafficPanel panel(&sentView, &sentLabel, &receivedView, &receivedLabel);
        // Incremented only for records, not for clear steps, so sequence numbers stay gapless.
        quint64 seq = 0;
        for (const QString &step : steps) {
            const QStringList words = step.split(u' ');
            if (words.first() == QStringLiteral("clear")) {
                if (words.last() == QStringLiteral("tx"))
                    panel.clearSent();
                else
                    panel.clearReceived();
                // A clear acts on the panel directly and builds no record.
                continue;
            }
            Records::Record r;
            r.seq = ++seq;
            if (words.first() == QStringLiteral("event")) {
                // Event records carry no bytes or lines, which is why they add nothing to either
                // view or counter.
                r.direction = Records::Direction::Event;
                r.kind = Records::Kind::Opened;
                r.detail = QStringLiteral("/dev/pts/9");
            } else {
                const int n = words.last().toInt();
                r.direction = words.first() == QStringLiteral("tx") ? Records::Direction::Sent
                                                                    : Records::Direction::Received;
                r.kind = r.direction == Records::Direction::Sent ? Records::Kind::Request
                                                                 : Records::Kind::Noise;
                // n bytes and one line of n - 1 'h' plus '\n', so the line length equals the byte
                // count and the bound rows can be reasoned about by byte count.
                r.bytes = QByteArray(n, '\x01');
                r.lines = {QString(n - 1, u'h') + u'\n'};
                // The stamp grows with seq, so a later switch to relative times has a value to
                // show for each line.
                r.stamp = Stamp{true, 1'765'323'667'000'000 + qint64(seq), qint64(seq), 1};
            }
            panel.take({r});
        }
        // Views are drawn once after all steps, then compared with what each log renders.
        panel.redraw();
        QCOMPARE(panel.sent().count, sentCount);
        QCOMPARE(panel.received().count, receivedCount);
        QCOMPARE(int(panel.sent().log.lines().size()), sentLines);
        QCOMPARE(int(panel.received().log.lines().size()), receivedLines);
        QCOMPARE(sentLabel.text(), QString::number(sentCount));
        QCOMPARE(receivedLabel.text(), QString::number(receivedCount));
        QCOMPARE(sentView.toPlainText(), panel.sent().log.rendered());
        QCOMPARE(receivedView.toPlainText(), panel.received().log.rendered());
        // With times in front: the stamps came with the records.
        panel.setTimestamps(Timestamps::Relative);
        QCOMPARE(receivedView.toPlainText(), panel.received().log.rendered(Timestamps::Relative));
        QCOMPARE(receivedView.toPlainText().count(QStringLiteral("[+")), receivedLines);
    }

    // The window's views answer with every record the session has produced,
    // also before the window has taken them on its own clock.
    void windowViewsIncludeRecordsNotYetTaken() {
        PtyPair pty;
        QVERIFY(pty.isValid());
        auto w = Fixture::openWindow(pty);
        // Atomic because the direct connection runs the lambda in whatever thread emits recorded,
        // while the test thread polls the value.
        std::atomic<int> received{0};
        QObject::connect(
            w->session(), &Session::recorded, w->session(),
            [&](const Records::Record &r) {
                received += r.direction == Records::Direction::Received;
            },
            Qt::DirectConnection);
        const QByteArray reply = positionReply(1234);
        QVERIFY(pty.writeMaster(reply));
        // Waits on this thread without handling the window's events.
        QElapsedTimer t;
        t.start();
        // A sleep loop rather than QTRY, so no window events run and the window's own take cannot
        // happen; up to 3000 ms.
        while (received.load() == 0 && t.elapsed() < 3000)
            QThread::msleep(5);
        QCOMPARE(received.load(), 1);
        // received() is read before any take, yet must already hold the reply's bytes and lines.
        const TrafficSide side = w->received();
        QCOMPARE(side.count, qint64(reply.size()));
        // value(2) returns an empty string when the log has fewer than three lines, so a short log
        // fails the compare instead of reading out of range.
        QCOMPARE(side.log.lines().value(2), QStringLiteral("查询运动绝对位置:\n\r"));
        // The fields see the reply at the window's next take.
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(*w, QStringLiteral("Text18"))->text(),
                                  QStringLiteral(" 1234"), 2000);
        // The count stays the reply size after the take, so a record seen early is not counted a
        // second time.
        QCOMPARE(w->received().count, qint64(reply.size()));
    }

    // Only the newest reply for each control is shown; showing the survivors
    // in order leaves every control with its newest value.
    void latestReplies_data() {
        QTest::addColumn<QList<Receive::Reply>>("replies");
        QTest::addColumn<QStringList>("shown");

        // The explicit length keeps the zero bytes; built from the literal alone the array would
        // stop at the first zero.
        const QByteArray stopped("\x00\x01\x01\x01", 4);
        const QByteArray moving("\x01\x01\x00\x01", 4);
        QTest::newRow("one field, last wins")
            << QList<Receive::Reply>{valueReply(0x37, 1), valueReply(0x37, 2), valueReply(0x37, 3)}
            << QStringList{"37=3"};
        QTest::newRow("two fields keep their own newest")
            << QList<Receive::Reply>{valueReply(0x37, 1), valueReply(0x36, 10), valueReply(0x37, 2),
                                     valueReply(0x36, 20)}
            << QStringList{"37=2", "36=20"};
        // Survivors keep the position of their newest reply: the last status came after 37=-5, so
        // it is shown after it.
        QTest::newRow("status lamps last wins, order kept")
            << QList<Receive::Reply>{statusReply(stopped), valueReply(0x37, -5),
                                     statusReply(moving)}
            << QStringList{"37=-5", "status=1101"};
        // A default reply sets neither code, value nor status, so it never reaches describe.
        QTest::newRow("a reply that writes nothing is dropped")
            << QList<Receive::Reply>{Receive::Reply{}, valueReply(0x39, 7)} << QStringList{"39=7"};
    }
    void latestReplies() {
        QFETCH(QList<Receive::Reply>, replies);
        QFETCH(QStringList, shown);
        ReplyView::Latest latest;
        for (const Receive::Reply &r : replies)
            latest.add(r);
        QStringList got;
        for (const Receive::Reply &r : latest.take())
            got << describe(r);
        QCOMPARE(got, shown);
        // take hands over all survivors and leaves the set empty.
        QVERIFY(latest.isEmpty());
    }

    void timestampMenu() {
        // The window opens on a port that does not exist; the menu needs no link.
        FrmMain w(Fixture::com1(QStringLiteral("/nonexistent")));
        auto *menu = w.menuBar()->findChild<QMenu *>(QStringLiteral("Timestamps"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("时间戳"));
        QStringList texts;
        for (QAction *a : menu->actions()) {
            texts << a->text();
            QVERIFY(a->isCheckable());
            QVERIFY(a->actionGroup() && a->actionGroup()->isExclusive());
        }
        // Four exclusive checkable actions, the first checked by default.
        QCOMPARE(texts, (QStringList{"无", "绝对时间", "相对时间", "间隔"}));
        QVERIFY(menu->actions().first()->isChecked());
        QCOMPARE(w.timestamps(), Timestamps::None);
        // The setter moves the check mark, as a choice in the menu does.
        w.setTimestamps(Timestamps::Interval);
        // Index 3 is Interval and index 1 Absolute, so the action order must stay None, Absolute,
        // Relative, Interval.
        QVERIFY(menu->actions().at(3)->isChecked());
        QVERIFY(!menu->actions().first()->isChecked());
        menu->actions().at(1)->trigger();
        QCOMPARE(w.timestamps(), Timestamps::Absolute);
    }

    void timestampsInViews_data() {
        QTest::addColumn<QString>("item");
        // Empty means the caption line must equal the unstamped one.
        QTest::addColumn<QString>("prefix"); // a pattern; empty: the line as without stamps

        QTest::newRow("none") << "TimestampNone" << QString();
        QTest::newRow("absolute") << "TimestampAbsolute"
                                  << R"(\[\d\d:\d\d:\d\d\.\d{6}\] )";
        QTest::newRow("relative") << "TimestampRelative"
                                  << R"(\[\+\d+\.\d{6}\] )";
        // The interval may be negative, hence the optional minus.
        QTest::newRow("interval") << "TimestampInterval"
                                  << R"(\[Δ-?\d+\.\d{6}\] )";
    }
    void timestampsInViews() {
        QFETCH(QString, item);
        QFETCH(QString, prefix);

        PtyPair pty;
        QVERIFY(pty.isValid());
        auto w = Fixture::openWindow(pty);
        // The same bytes are read as the request and then written back as the reply.
        const QByteArray handshake = Wire::rtu(bytes({0x01, 0x20, 0x00}));
        Fixture::click(*w, QStringLiteral("Command12"));
        // Reading the request first makes sure the click sent it before any reply is written.
        QCOMPARE(pty.readMaster(int(handshake.size()), 2000), handshake);
        QVERIFY(pty.writeMaster(handshake));
        QTRY_VERIFY_WITH_TIMEOUT(w->received().count == handshake.size(), 3000);
        QTest::qWait(150);
        // Each row triggers its menu action by object name, then settle runs before the views are
        // read.
        w->findChild<QAction *>(item)->trigger();
        w->settle();

        for (const auto &[view, side] :
             {std::pair{"RichTextBox2", w->sent()}, std::pair{"RichTextBox1", w->received()}}) {
            const QStringList shown = viewLines(*w, view);
            const QStringList plain = side.log.rendered().split(u'\n');
            QCOMPARE(shown.size(), plain.size());
            QCOMPARE(shown.size(), 3); // caption, hex, characters (newest first: reversed)
            for (int i = 0; i < shown.size(); ++i) {
                // Only the frame's first line, its caption line, carries the time.
                const bool caption = plain.at(i) == QStringLiteral("请求握手命令:");
                if (prefix.isEmpty() || !caption) {
                    QCOMPARE(shown.at(i), plain.at(i));
                } else {
                    // Anchored at both ends: the prefix pattern, then the plain caption escaped so
                    // its characters match literally.
                    const QRegularExpression re(u'^' + prefix +
                                                QRegularExpression::escape(plain.at(i)) + u'$');
                    QVERIFY2(re.match(shown.at(i)).hasMatch(), qPrintable(shown.at(i)));
                }
            }
        }
        // The text the views are kept from is the same in every mode.
        QCOMPARE(w->sent().log.text().count(u'['), 0);
    }

    void logFromTheWindow() {
        PtyPair pty;
        QVERIFY(pty.isValid());
        QTemporaryDir dir;
        // The file lives inside the temporary folder and goes away with it.
        const QString path = dir.filePath(QStringLiteral("window.csv"));
        auto w = Fixture::openWindow(pty);
        w->setLogFolder(dir.path());
        // The suggested name is the folder, then t3208- with 8 and 6 digits and .csv.
        QVERIFY(QRegularExpression(QRegularExpression::escape(dir.path()) +
                                   R"(/t3208-\d{8}-\d{6}\.csv$)")
                    .match(w->suggestedLogPath())
                    .hasMatch());
        bool asked = false;
        // Replaces the file dialog; asked keeps the save flag it was called with.
        w->chooseFile = [&](bool save, const QString &, const QString &) {
            asked = save;
            return path;
        };
        auto *start = w->findChild<QAction *>(QStringLiteral("LogStart"));
        auto *stop = w->findChild<QAction *>(QStringLiteral("LogStop"));
        QVERIFY(start && stop);
        QCOMPARE(start->text(), QStringLiteral("开始记录..."));
        QCOMPARE(stop->text(), QStringLiteral("停止记录"));
        // Stop stays disabled until a log is running.
        QVERIFY(!stop->isEnabled());
        start->trigger();
        QVERIFY(asked);
        QCOMPARE(w->logFile(), path);
        auto *label = child<QLabel>(*w, QStringLiteral("LogFile"));
        QVERIFY(!label->isHidden());
        QVERIFY(label->text().contains(path));
        QVERIFY(stop->isEnabled());

        // Requests, replies, a bad checksum and noise.
        const QByteArray query = Wire::rtu(bytes({0x01, 0x37, 0x00}));
        // Two good position replies, one with a bad checksum, and two bytes of noise.
        const QList<QByteArray> replies{positionReply(1000), positionReply(-3),
                                        Wire::badCrc(bytes({0x01, 0x37, 0x04, 0, 0, 0, 1})),
                                        bytes({0xEE, 0xEE})};
        for (const QByteArray &reply : replies) {
            Fixture::click(*w, QStringLiteral("Command30"));
            QCOMPARE(pty.readMaster(int(query.size()), 2000), query);
            // Each round waits until the total grows by exactly this reply's size before the next
            // request.
            const qint64 before = w->receivedTotal();
            QVERIFY(pty.writeMaster(reply));
            QTRY_VERIFY_WITH_TIMEOUT(w->receivedTotal() == before + reply.size(), 3000);
            QTest::qWait(150);
        }
        w->settle();
        // Waits until the view's count has caught up with the total, so every record is taken
        // before the log stops.
        QTRY_COMPARE_WITH_TIMEOUT(w->received().count, w->receivedTotal(), 3000);
        w->settle();
        stop->trigger();
        QVERIFY(w->logFile().isEmpty());
        QVERIFY(label->isHidden());
        // Stopping clears the file but keeps the chosen folder.
        QCOMPARE(w->logFolder(), dir.path());

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // readCsv reports whether a byte-order mark led the file and whether it ended complete.
        const TestCsv::Csv csv = TestCsv::readCsv(f.readAll());
        QVERIFY(csv.bom && csv.complete);
        qint64 tx = 0;
        qint64 rx = 0;
        QStringList values;
        // mid(1) skips the header; column 2 is the direction, column 9 the bytes separated by
        // spaces, so their count is the frame's size.
        for (const QStringList &row : csv.rows.mid(1)) {
            const qint64 n = row.at(9).split(u' ', Qt::SkipEmptyParts).size();
            if (row.at(2) == QStringLiteral("tx"))
                tx += n;
            else if (row.at(2) == QStringLiteral("rx")) {
                rx += n;
                // Only decoded replies fill column 8, so the bad checksum and the noise add bytes
                // but no value.
                if (!row.at(8).isEmpty())
                    values << row.at(8);
            }
        }
        // The log adds up to the counters the window shows.
        QCOMPARE(QString::number(tx), child<QLabel>(*w, QStringLiteral("Label44"))->text());
        QCOMPARE(QString::number(rx), child<QLabel>(*w, QStringLiteral("Label45"))->text());
        QCOMPARE(values, (QStringList{"1000", "-3"}));
    }

    void logThatCannotStartSaysSo() {
        FrmMain w(Fixture::com1(QStringLiteral("/nonexistent")));
        QSignalSpy shown(&w, &FrmMain::messageShown);
        // The folder does not exist, so starting fails, one message names the file, and no log or
        // label remains.
        QVERIFY(!w.startLog(QStringLiteral("/nonexistent-folder-t3208/x.csv")));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().first().toString().contains(QStringLiteral("x.csv")));
        QVERIFY(w.logFile().isEmpty());
        QVERIFY(child<QLabel>(w, QStringLiteral("LogFile"))->isHidden());
    }

    // A burst of replies sets the field at most once per screen refresh, to
    // the last value; the records keep every value.
    void burstSetsFieldOncePerRefresh() {
        PtyPair pty;
        QVERIFY(pty.isValid());
        auto w = Fixture::openWindow(pty);
        RecordQueue records;
        // A direct connection queues every record as it is emitted, independent of when the window
        // takes them.
        connect(w->session(), &Session::recorded, &records, &RecordQueue::push,
                Qt::DirectConnection);
        auto *field = child<QLineEdit>(*w, QStringLiteral("Text18"));
        int changes = 0;
        QElapsedTimer clock;
        qint64 lastChangeMs = 0;
        // Counts each text change and keeps the time of the last one since the burst was written.
        connect(field, &QLineEdit::textChanged, [&] {
            ++changes;
            lastChangeMs = clock.elapsed();
        });
        constexpr int Replies = 300;
        QByteArray burst;
        // 300 replies in one write, so they arrive as a burst.
        for (int i = 1; i <= Replies; ++i)
            burst += positionReply(i);
        clock.start();
        QVERIFY(pty.writeMaster(burst));
        // trimmed drops the leading space the field shows before the number.
        QTRY_COMPARE_WITH_TIMEOUT(field->text().trimmed(), QString::number(Replies), 5000);
        w->settle();
        int good = 0;
        for (const Records::Record &r : records.take())
            good += r.kind == Records::Kind::Good ? 1 : 0;
        QCOMPARE(good, Replies);
        // One setting per 16 ms refresh at most, and the first at once.
        QVERIFY2(changes <= lastChangeMs / 16 + 2,
                 qPrintable(QStringLiteral("%1 changes in %2 ms").arg(changes).arg(lastChangeMs)));
        // Fewer changes than replies shows that values within one refresh were merged.
        QVERIFY(changes < Replies);
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test.
QTEST_MAIN(TstLogViews)
#include "tst_logviews.moc"
