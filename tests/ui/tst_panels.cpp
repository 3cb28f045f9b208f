// The window's panels on the bare form, without the window that wires them:
// the request buttons and the workbench only ask for a send (the window adds
// the frame to the list and writes the line), arming the one-shot modes they
// share; refusals come out as messages; the port box refuses what it cannot
// open and leaves the port closed, and says in the status line what it opened.
// Frames are built with the test's own CRC and LRC (tests/support/wire.h);
// the texts are the Chinese sources (no translation installed).
#include "link/session.h"
#include "support/pty.h"
#include "support/wire.h"
#include "transport/routedlink.h"
#include "transport/transport.h"
#include "ui/portbox.h"
#include "ui/requestbuttons.h"
#include "ui/workbench.h"
#include "ui_frmmain.h"
#include "windowfixture.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QThread>
#include <QtTest>

using Fixture::Texts;
using Wire::bytes;

namespace {

// The form on a plain main window, and a session on its own thread.
struct Host {
    // A plain main window carrying only the generated form, so the panels are driven without the
    // FrmMain that normally connects their signals.
    QMainWindow window;
    Ui::FrmMain ui;
    QThread thread;
    // The session lives on its own thread: the constructor moves it there before starting the
    // thread, and the thread's finished signal deletes it on that thread.
    Session *session = new Session(Transport::link());
    // Both flags are shared by reference with RequestButtons and Workbench, so a test sets them
    // before a click and reads them afterwards to see what the panels armed or cleared.
    bool addToList = false;
    bool capture = false;

    Host() {
        ui.setupUi(&window);
        session->moveToThread(&thread);
        // Connected before start so the session is deleted on its worker thread once quit() ends
        // the loop.
        QObject::connect(&thread, &QThread::finished, session, &QObject::deleteLater);
        thread.start();
    }
    ~Host() {
        // Close runs on the session's thread and blocks until done, so the line is closed while
        // the thread's event loop still runs, before quit() stops it.
        QMetaObject::invokeMethod(
            session, [s = session] { s->close(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    void click(const QString &name) {
        QTest::mouseClick(Fixture::child<QAbstractButton>(window, name), Qt::LeftButton);
    }
};

// The arguments of one sendAsked emission: the frame, whether that send obeys the add-to-list
// mode, and the list line (null when the sender gives none).
struct Send {
    QByteArray frame;
    bool honoursList;
    QString line;
};

struct Message {
    QString text;
    QString title;
};

} // namespace

class TestPanels : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Fixture::closeMessageBoxes(); }

    // Each row clicks one button after filling fields and setting the flags. For example,
    // "capture" has Text8 = 10000 = 0x2710, so Text31 becomes "31 04 00 00 27 10 ", nothing is
    // sent, and capture ends cleared.
    void sendersAskForTheirFrame_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<bool>("armed"); // add-to-list before the click
        QTest::addColumn<bool>("captureArmed");
        QTest::addColumn<QByteArray>("frame"); // empty: nothing asked
        QTest::addColumn<bool>("honoursList");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("armedAfter");
        QTest::addColumn<QString>("text31"); // Text31 afterwards
        const QByteArray none;
        const QString null;
        QTest::newRow("handshake ignores an armed list")
            << "Command12" << Texts{{"Text23", "1"}} << true << false
            << Wire::rtu(bytes({1, 0x20, 0})) << false << null << true << "";
        QTest::newRow("status query honours the list")
            << "Command29" << Texts{} << false << false << Wire::rtu(bytes({1, 0x3B, 0})) << true
            << null << false << "";
        // Text12 = 100 = 0x64 becomes the last of four big-endian data bytes 00 00 00 64 after the
        // byte count 4.
        QTest::newRow("> of the initial speed arms the list")
            << "Command46" << Texts{{"Text12", "100"}} << false << false
            << Wire::rtu(bytes({1, 0x25, 4, 0, 0, 0, 0x64})) << true << null << true << "";
        QTest::newRow("capture stores the command, sends nothing")
            << "Command82" << Texts{{"Text8", "10000"}} << true << true << none << false << null
            << true << "31 04 00 00 27 10 ";
        QTest::newRow("typed bytes raw") << "Command1" << Texts{{"Text1", "01 03"}} << false
                                         << false << bytes({1, 3}) << true << null << false << "";
        QTest::newRow("> of raw arms the list")
            << "Command79" << Texts{{"Text1", "01 03"}} << false << false << bytes({1, 3}) << true
            << null << true << "";
        QTest::newRow("typed bytes as RTU")
            << "Command11" << Texts{{"Text1", "01 20 00"}} << false << false
            << Wire::rtu(bytes({1, 0x20, 0})) << true << null << false << "";
        QTest::newRow("typed bytes as ASCII")
            << "Command10" << Texts{{"Text1", "01 20 00"}} << false << false
            << Wire::ascii(bytes({1, 0x20, 0})) << true << null << false << "";
        QTest::newRow("text as its code page 936 bytes, the text its list line")
            << "Command37" << Texts{{"Text5", "运动"}} << false << false
            << bytes({0xD4, 0xCB, 0xB6, 0xAF}) << true << "运动" << false << "";
        QTest::newRow("only blanks: nothing, the list stays armed")
            << "Command79" << Texts{{"Text1", "   "}} << false << false << none << false << null
            << true << "";
    }
    void sendersAskForTheirFrame() {
        QFETCH(QString, button);
        QFETCH(Texts, texts);
        QFETCH(bool, armed);
        QFETCH(bool, captureArmed);
        QFETCH(QByteArray, frame);
        QFETCH(bool, honoursList);
        QFETCH(QString, line);
        QFETCH(bool, armedAfter);
        QFETCH(QString, text31);
        Host host;
        RequestButtons requests(host.ui, &host.window, host.session, host.addToList, host.capture);
        Workbench workbench(host.ui, host.addToList);
        QList<Send> sends;
        // One recorder for both panels, so a row that expects one frame also proves neither panel
        // sent a second one.
        auto record = [&](const QByteArray &f, bool honours, const QString &l) {
            sends.append({f, honours, l});
        };
        connect(&requests, &RequestButtons::sendAsked, this, record);
        connect(&workbench, &Workbench::sendAsked, this, record);
        int messages = 0;
        connect(&requests, &RequestButtons::messageAsked, this, [&] { ++messages; });
        // The flags are written straight into the host because the panels read the shared
        // references at click time.
        Fixture::setTexts(host.window, texts);
        host.addToList = armed;
        host.capture = captureArmed;

        host.click(button);

        // No row here is refused, so any message means a sender rejected valid input.
        QCOMPARE(messages, 0);
        if (frame.isEmpty()) {
            QCOMPARE(sends.size(), 0);
        } else {
            QCOMPARE(sends.size(), 1);
            QCOMPARE(sends[0].frame, frame);
            QCOMPARE(sends[0].honoursList, honoursList);
            QCOMPARE(sends[0].line, line);
            // QCOMPARE treats a null and an empty QString as equal; this check separates a null
            // line (no list text) from an empty one.
            QCOMPARE(sends[0].line.isNull(), line.isNull());
        }
        // The panels arm the list mode; only the window's send ends it.
        QCOMPARE(host.addToList, armedAfter);
        // Capture is always cleared after the click: the capture row armed it, and the other rows
        // never did.
        QVERIFY(!host.capture);
        QCOMPARE(host.ui.Text31->text(), text31);
    }

    // Each refusal must name its limit. 2147483648 is one past the largest 32-bit signed value, so
    // the message must show 2147483647.
    void refusalIsAMessageAndNoSend_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QString>("named"); // what the message must mention
        QTest::newRow("handshake at address 100")
            << "Command12" << Texts{{"Text23", "100"}} << "255";
        QTest::newRow("CAN payload at address 100")
            << "Command106" << Texts{{"Text23", "100"}, {"Text33", "01 02"}} << "255";
        QTest::newRow("initial speed out of range")
            << "Command17" << Texts{{"Text23", "1"}, {"Text12", "2147483648"}} << "2147483647";
    }
    void refusalIsAMessageAndNoSend() {
        QFETCH(QString, button);
        QFETCH(Texts, texts);
        QFETCH(QString, named);
        Host host;
        RequestButtons requests(host.ui, &host.window, host.session, host.addToList, host.capture);
        int sends = 0;
        connect(&requests, &RequestButtons::sendAsked, this, [&] { ++sends; });
        QList<Message> messages;
        connect(&requests, &RequestButtons::messageAsked, this,
                [&](const QString &text, const QString &title) {
                    messages.append({text, title});
                });
        Fixture::setTexts(host.window, texts);
        // Armed before the click so the last check can show a refused request does not consume the
        // mode.
        host.addToList = true;

        host.click(button);

        QCOMPARE(sends, 0);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains(named), qPrintable(messages[0].text));
        QCOMPARE(messages[0].title, QStringLiteral("系统提示"));
        QVERIFY(host.addToList); // a refused request leaves the mode armed
    }

    void portBoxRefusalLeavesThePortClosed_data() {
        QTest::addColumn<QString>("chosen"); // Combo1's text
        QTest::addColumn<bool>("held");      // another window has the device
        QTest::addColumn<QString>("message");
        QTest::newRow("no port name") << "串口" << false << "请选择正确的串口名";
        QTest::newRow("COMn without a device")
            << "COM2" << false << "串口打开失败:COM2 没有对应的串口设备";
        // The %1 is replaced by the pty's device path before comparing, since COM1 maps to that
        // path.
        QTest::newRow("device open in another window")
            << "COM1" << true << "串口打开失败:%1 已在另一个窗口中打开";
    }
    void portBoxRefusalLeavesThePortClosed() {
        QFETCH(QString, chosen);
        QFETCH(bool, held);
        QFETCH(QString, message);
        // A real pseudo-terminal gives COM1 a device that could actually be opened, so only the
        // refusal keeps the port closed.
        PtyPair pty;
        QVERIFY(pty.isValid());
        Host host;
        PortBox box(host.ui, host.session, Fixture::com1(pty.slavePath()), host.window.menuBar());
        QStringList asked;
        // Takes the place of the other windows' check; records each device it is asked about and
        // answers from the row.
        box.heldElsewhere = [&](const QString &device) {
            asked << device;
            return held;
        };
        QStringList messages;
        connect(&box, &PortBox::messageAsked, this, [&](const QString &text) { messages << text; });
        int statuses = 0;
        // A StatusText that tests false means the status line is cleared; a refusal may clear it
        // once but must never show an open port.
        connect(&box, &PortBox::statusAsked, this, [&](const PortBox::StatusText &text) {
            ++statuses;
            QVERIFY(!text); // cleared, never an open port's line
        });
        host.ui.Combo1->setCurrentText(chosen);

        host.click(QStringLiteral("Command32"));

        QCOMPARE(messages,
                 QStringList{message.contains(u'%') ? message.arg(pty.slavePath()) : message});
        QVERIFY(host.ui.Command32->isEnabled());
        QVERIFY(!host.ui.Command33->isEnabled());
        QVERIFY(host.ui.Combo1->isEnabled());
        QVERIFY(!host.session->isOpen());
        // Only a device that would be opened is asked about.
        QCOMPARE(asked,
                 chosen == QLatin1String("COM1") ? QStringList{pty.slavePath()} : QStringList{});
        // Zero or one clearing is accepted, so the box may or may not clear the status on a
        // refusal.
        QVERIFY(statuses <= 1);
    }

    void portBoxOpensAndClosesTheLine() {
        PtyPair pty;
        QVERIFY(pty.isValid());
        Host host;
        PortBox box(host.ui, host.session, Fixture::com1(pty.slavePath()), host.window.menuBar());
        // Starts non-null so the final isNull check proves a clearing emission arrived after
        // close.
        QString status = QStringLiteral("none yet");
        connect(&box, &PortBox::statusAsked, this,
                [&](const PortBox::StatusText &text) { status = text ? text() : QString(); });
        QStringList messages;
        connect(&box, &PortBox::messageAsked, this, [&](const QString &text) { messages << text; });
        QVERIFY(!host.ui.Command33->isEnabled());

        host.click(QStringLiteral("Command32"));
        QCOMPARE(messages, QStringList{});
        QVERIFY(host.session->isOpen());
        // The status names the chosen port, an arrow, the device it maps to, then a space before
        // the line settings.
        QVERIFY(status.startsWith(QStringLiteral("COM1 → ") + pty.slavePath() + u' '));
        // While open, the open button and the port and rate boxes are disabled and only "关闭"
        // works.
        QVERIFY(!host.ui.Command32->isEnabled());
        QVERIFY(!host.ui.Combo1->isEnabled());
        QVERIFY(!host.ui.Combo2->isEnabled());
        QVERIFY(host.ui.Command33->isEnabled());

        host.click(QStringLiteral("Command33"));
        QVERIFY(!host.session->isOpen());
        // Closing emits a cleared status rather than an empty text.
        QVERIFY(status.isNull());
        QVERIFY(host.ui.Command32->isEnabled());
        QVERIFY(!host.ui.Command33->isEnabled());
    }
};

QTEST_MAIN(TestPanels)
#include "tst_panels.moc"
