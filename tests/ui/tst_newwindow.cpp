// Several main windows in one program ("串口" -> "新窗口"): each drives its own
// port through its own session and thread, all on one record clock; a log
// started in one window holds that window's port only; a port open in one
// window is not opened in another; closing one window leaves the others
// working.
#include "transport/portmap.h"
#include "sim/controller.h"
#include "sim/lineserver.h"
#include "support/csv.h"
#include "ui/frmmain.h"
#include "ui/mainwindows.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Fixture::child;

// A simulated controller at address 01 on a pseudo-terminal of its own,
// served by this thread.
struct Served {
    Served() {
        server = std::make_unique<Sim::LineServer>(&model);
        server->setReplyDelay(1);
        ok = server->openPty(&path, &error);
    }
    Sim::Controller model;
    std::unique_ptr<Sim::LineServer> server;
    QString path;
    QString error;
    bool ok = false;
};

// COM1 and COM2 on the two controllers, in every window.
PortMap twoPorts(const QString &com1, const QString &com2) {
    return PortMap({QStringLiteral("COM1=") + com1, QStringLiteral("COM2=") + com2},
                   [](const QString &) { return QString(); },
                   [] { return QList<ListedPort>(); });
}

void openCom(FrmMain &w, int n) {
    child<QComboBox>(w, QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("COM%1").arg(n));
    Fixture::click(w, QStringLiteral("Command32"));
}

// Handshakes on the window's line until its reply has come back.
bool handshake(FrmMain &w) {
    const QString before = child<QPlainTextEdit>(w, QStringLiteral("RichTextBox1"))->toPlainText();
    Fixture::click(w, QStringLiteral("Command12"));
    return QTest::qWaitFor(
        [&] {
            w.settle();
            const QString now =
                child<QPlainTextEdit>(w, QStringLiteral("RichTextBox1"))->toPlainText();
            return now.count(QStringLiteral("请求握手命令")) >
                   before.count(QStringLiteral("请求握手命令"));
        },
        5000);
}

// The port column of every row of a traffic log.
QStringList loggedPorts(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    const TestCsv::Csv csv = TestCsv::readCsv(f.readAll());
    QStringList ports;
    for (qsizetype i = 1; i < csv.rows.size(); ++i)
        ports << csv.rows[i].value(3);
    return ports;
}

} // namespace

class TestNewWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Fixture::closeMessageBoxes(); }

    void severalWindowsSeveralPorts() {
        Served a, b;
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        QList<int> made;
        QList<FrmMain *> closed;
        auto windows = std::make_unique<MainWindows>([&](int n) {
            made << n;
            auto *w = new FrmMain(twoPorts(a.path, b.path));
            w->ask = [](const QString &, const QString &) { return true; };
            return w;
        });
        windows->closing = [&closed](FrmMain *w) { closed << w; };

        FrmMain *first = windows->open();
        // "串口" -> "新窗口", Ctrl+N.
        auto *item = first->findChild<QAction *>(QStringLiteral("NewWindow"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(QKeySequence::New));
        QCOMPARE(item->text(), QStringLiteral("新窗口"));
        item->trigger();
        QCOMPARE(windows->windows().size(), 2);
        FrmMain *second = windows->windows().at(1);
        QVERIFY(second != first && second->isVisible());
        QCOMPARE(made, (QList<int>{0, 1}));

        // Each window its own session, on its own thread, on one clock.
        QVERIFY(first->session() != second->session());
        QVERIFY(first->session()->thread() != second->session()->thread());
        QCOMPARE(first->session()->epochUs(), second->session()->epochUs());
        QVERIFY(qAbs(first->session()->nowUs() - second->session()->nowUs()) < 100'000);

        openCom(*first, 1);
        QVERIFY(first->portOpen());
        // The port open in the first window is not opened again in the second.
        openCom(*second, 1);
        QVERIFY(!second->portOpen());
        QVERIFY(first->portOpen());
        bool said = false;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(top))
                said |= box->text().contains(a.path + QStringLiteral(" 已在另一个窗口中打开"));
        QVERIFY(said);
        Fixture::closeMessageBoxes();
        openCom(*second, 2);
        QVERIFY(second->portOpen());
        QCOMPARE(first->session()->device(), a.path);
        QCOMPARE(second->session()->device(), b.path);

        // A log in each window: its own port's records only.
        QTemporaryDir dir;
        const QString logA = dir.filePath(QStringLiteral("a.csv"));
        const QString logB = dir.filePath(QStringLiteral("b.csv"));
        QVERIFY(first->startLog(logA));
        QVERIFY(second->startLog(logB));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(handshake(*first));
            QVERIFY(handshake(*second));
        }
        first->stopLog();
        second->stopLog();
        for (const auto &[log, port] : {std::pair{logA, a.path}, std::pair{logB, b.path}}) {
            const QStringList ports = loggedPorts(log);
            QVERIFY2(ports.count(port) >= 6, qPrintable(ports.join(u',')));
            QCOMPARE(ports.count(port), ports.size());
        }
        // Each window shows its own traffic: three handshakes and their replies.
        for (FrmMain *w : {first, second})
            QCOMPARE(child<QPlainTextEdit>(*w, QStringLiteral("RichTextBox2"))
                         ->toPlainText()
                         .count(QStringLiteral("请求握手命令")),
                     3);

        // Closing one leaves the other working; its port is free again.
        first->close();
        QCOMPARE(closed, QList<FrmMain *>{first});
        QCOMPARE(windows->windows(), QList<FrmMain *>{second});
        QVERIFY(second->isVisible());
        QTRY_VERIFY(windows->holding(a.path, nullptr) == nullptr);
        QVERIFY(second->portOpen());
        QVERIFY(handshake(*second));
        QSignalSpy shown(second, &FrmMain::messageShown);
        Fixture::click(*second, QStringLiteral("Command33"));
        openCom(*second, 1);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).value(0).toString()));
        QVERIFY(second->portOpen());
        QCOMPARE(second->session()->device(), a.path);
        QVERIFY(handshake(*second));

        second->close();
        QCOMPARE(closed.size(), 2);
        QVERIFY(windows->windows().isEmpty());
        windows.reset();
        QCOMPARE(closed.size(), 2); // each window's choices kept once
    }

    // A window still open when the program ends keeps its choices too, and
    // goes with its session.
    void windowsOpenAtTheEnd() {
        QList<FrmMain *> closed;
        QPointer<FrmMain> w1, w2;
        {
            MainWindows windows([](int) { return new FrmMain(Fixture::com1(QString())); });
            windows.closing = [&closed](FrmMain *w) { closed << w; };
            w1 = windows.open();
            w2 = windows.open(w1);
            QCOMPARE(windows.windows(), (QList<FrmMain *>{w1, w2}));
        }
        QVERIFY(!w1 && !w2);
        QCOMPARE(closed.size(), 2);
    }
};

QTEST_MAIN(TestNewWindow)
#include "tst_newwindow.moc"
