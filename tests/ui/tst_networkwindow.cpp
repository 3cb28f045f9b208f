// The window on a network port: connecting shows in the status bar and never
// holds the window, "关闭" abandons it, a failed connect says why, a raw port
// says its line settings are the server's, an RFC 2217 port shows the rate
// the server applied, and a server that goes and comes back is a lost line
// waited for and reopened.
#include "support/fakeserver.h"
#include "ui/frmmain.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using Fake::FakeServer;
using Fixture::child;

namespace {

QString status(FrmMain &w) {
    return w.statusBar()->currentMessage();
}

bool portOpen(FrmMain &w) {
    return child<QPushButton>(w, QStringLiteral("Command33"))->isEnabled();
}

} // namespace

class TstNetworkWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Fixture::closeMessageBoxes(); }
    void connectingIsShownAndCanBeAbandoned();
    void openOutcomes_data();
    void openOutcomes();
    void serverGoesAndComesBack();
};

void TstNetworkWindow::connectingIsShownAndCanBeAbandoned() {
    // Accepts, never greets: an RFC 2217 open stays connecting for 300 ms.
    FakeServer server;
    QVERIFY(server.listen());
    const QString name = server.name("rfc2217");
    FrmMain w(Fixture::com1(name));
    QSignalSpy messages(&w, &FrmMain::messageShown);
    Fixture::click(w, QStringLiteral("Command32"));
    QCOMPARE(status(w), QStringLiteral("正在连接: ") + name);
    QVERIFY(portOpen(w)); // "关闭" can end it
    QVERIFY(!child<QComboBox>(w, QStringLiteral("Combo1"))->isEnabled());
    Fixture::click(w, QStringLiteral("Command33"));
    QVERIFY(!portOpen(w));
    QVERIFY(status(w).isEmpty());
    // The abandoned connect reports nothing later.
    QTest::qWait(500);
    QCOMPARE(messages.size(), 0);
    QVERIFY(status(w).isEmpty());
}

void TstNetworkWindow::openOutcomes_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("expected"); // in the status bar, or the message
    QTest::addColumn<bool>("opens");

    QTest::newRow("refused") << "none" << "tcp" << "串口打开失败:|连接被拒绝" << false;
    QTest::newRow("raw: settings are the server's")
        << "raw" << "tcp" << "COM1 → tcp://|线路设置由服务器决定" << true;
    QTest::newRow("rfc2217: the rate the server applied")
        << "telnet-9600" << "rfc2217" << "9600,n,8,1 (服务器已确认; 请求的是 19200,n,8,1)" << true;
    QTest::newRow("rfc2217 to a raw server")
        << "raw" << "rfc2217" << "不是 RFC 2217 服务器|tcp://127.0.0.1" << false;
    QTest::newRow("malformed name refused before opening")
        << "malformed" << "tcp" << "缺少端口号|rfc2217://" << false;
}

void TstNetworkWindow::openOutcomes() {
    QFETCH(QString, server);
    QFETCH(QString, scheme);
    QFETCH(QString, expected);
    QFETCH(bool, opens);
    FakeServer fake;
    QVERIFY(fake.listen());
    QString name = fake.name(scheme.toLatin1().constData());
    if (server == QLatin1String("none"))
        fake.stop();
    else if (server == QLatin1String("telnet-9600"))
        Fake::telnetServer(fake, [](int command, const QByteArray &v) {
            return command == 1 ? Wire::bytes({0, 0, 0x25, 0x80}) : v;
        });
    else if (server == QLatin1String("malformed"))
        name = QStringLiteral("tcp://127.0.0.1");
    FrmMain w(Fixture::com1(name));
    child<QComboBox>(w, QStringLiteral("Combo2"))->setCurrentText(QStringLiteral("19200"));
    QSignalSpy messages(&w, &FrmMain::messageShown);
    Fixture::click(w, QStringLiteral("Command32"));
    if (opens) {
        QTRY_VERIFY_WITH_TIMEOUT(!status(w).startsWith(QStringLiteral("正在连接")), 3000);
        for (const QString &part : expected.split(u'|'))
            QTRY_VERIFY2(status(w).contains(part), qPrintable(status(w)));
        QVERIFY(portOpen(w));
        QCOMPARE(messages.size(), 0);
        if (scheme == QLatin1String("rfc2217")) {
            const QString label = child<QLabel>(w, QStringLiteral("PortDevice"))->text();
            QVERIFY2(label.contains(QStringLiteral("9600,n,8,1 (服务器已确认")), qPrintable(label));
        }
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 3000);
        const QString text = messages.first().at(0).toString();
        for (const QString &part : expected.split(u'|'))
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY(!portOpen(w));
        QVERIFY(status(w).isEmpty());
    }
}

void TstNetworkWindow::serverGoesAndComesBack() {
    FakeServer server;
    QVERIFY(server.listen());
    const quint16 port = server.port();
    const QString name = server.name("tcp");
    FrmMain w(Fixture::com1(name));
    Fixture::click(w, QStringLiteral("Command32"));
    QTRY_VERIFY_WITH_TIMEOUT(status(w).contains(QStringLiteral("线路设置由服务器决定")), 3000);
    QTRY_VERIFY(server.client);
    server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(status(w), QStringLiteral("串口已断开，等待重新连接: ") + name, 2000);
    QVERIFY(portOpen(w)); // "关闭" ends the wait
    QVERIFY(server.listen(port));
    QTRY_COMPARE_WITH_TIMEOUT(status(w), QStringLiteral("串口已重新连接: ") + name, 2000);
}

QTEST_MAIN(TstNetworkWindow)
#include "tst_networkwindow.moc"
