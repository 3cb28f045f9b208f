// Where the plot ("曲线") opens on a 1366x768 screen, and that the place the
// user gives it is remembered: written when it changes (only for a window
// that restored its settings, as the program's own window does) and found
// again, moved onto the screen when it was left outside.
#include "commands/language.h"
#include "ui/frmmain.h"
#include "ui/plotview.h"
#include "ui/settings.h"

#include "windowfixture.h"

#include <QAction>
#include <QChartView>
#include <QDockWidget>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Fixture::child;

namespace {

QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/t3208tool/t3208tool.conf");
}

// Shows the window on the laptop's screen (unless already moved elsewhere).
void showAndSettle(FrmMain &w) {
    if (w.pos() == QPoint())
        w.move(0, 0);
    w.setScreen(QGuiApplication::screenAt(w.pos() + QPoint(10, 10)));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
}

QString describe(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TstPlotPlace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("t3208tool"));
        QCoreApplication::setApplicationName(QStringLiteral("t3208tool"));
        QScreen *laptop = QGuiApplication::screenAt(QPoint(10, 10));
        QVERIFY(laptop);
        QCOMPARE(laptop->geometry(), QRect(0, 0, 1366, 768));
    }
    void init() { QFile::remove(settingsFile()); }
    void cleanup() {
        QFile::remove(settingsFile());
        Language::install(*QCoreApplication::instance(), QStringLiteral("zh"));
    }

    // Opened from the menu the first time, in either language: all of it on
    // the screen's free area, with room for the chart.
    void opensWithinTheScreen_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << "zh";
        QTest::newRow("English") << "en";
    }
    void opensWithinTheScreen() {
        QFETCH(QString, language);
        QVERIFY(Language::install(*QCoreApplication::instance(), language));
        FrmMain w;
        showAndSettle(w);
        QCOMPARE(w.screen()->name(), QStringLiteral("laptop"));
        child<QAction>(w, QStringLiteral("PlotShow"))->trigger();
        auto *dock = child<QDockWidget>(w, QStringLiteral("Plot"));
        QTRY_VERIFY(dock->isVisible());
        QTest::qWait(50);
        const QRect area = w.screen()->availableGeometry();
        const QRect frame = dock->isFloating() ? dock->frameGeometry()
                                               : QRect(dock->mapToGlobal(QPoint()), dock->size());
        QVERIFY2(area.contains(frame),
                 qPrintable(describe(frame) + QStringLiteral(" outside ") + describe(area)));
        const QRectF chart = child<QChartView>(w, QStringLiteral("PlotChart"))->chart()->plotArea();
        QVERIFY2(chart.height() >= 200 && chart.width() >= 600,
                 qPrintable(QStringLiteral("chart %1x%2").arg(chart.width()).arg(chart.height())));
    }

    // On a screen with room for the page and the chart, the plot opens
    // docked below the page, the window still on the screen.
    void opensDockedOnALargeScreen() {
        FrmMain w;
        w.move(3040, 40);
        showAndSettle(w);
        QCOMPARE(w.screen()->name(), QStringLiteral("desk"));
        child<QAction>(w, QStringLiteral("PlotShow"))->trigger();
        auto *dock = child<QDockWidget>(w, QStringLiteral("Plot"));
        QTRY_VERIFY(dock->isVisible());
        QTest::qWait(50);
        QVERIFY(!dock->isFloating());
        QCOMPARE(w.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        const QRect area = w.screen()->availableGeometry();
        QVERIFY2(
            area.contains(w.frameGeometry()),
            qPrintable(describe(w.frameGeometry()) + QStringLiteral(" outside ") + describe(area)));
        const QRectF chart = child<QChartView>(w, QStringLiteral("PlotChart"))->chart()->plotArea();
        QVERIFY2(chart.height() >= 200,
                 qPrintable(QStringLiteral("chart %1x%2").arg(chart.width()).arg(chart.height())));
    }

    // Put somewhere by the user, the plot is there in the next window.
    void placeIsRemembered_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QRect>("put"); // floating: where; docked: unused
        // Floating, where it comes back: "same" where it was put; "corner"
        // its size kept, its frame in the screen's lower right corner;
        // "screen" its frame the whole screen.
        QTest::addColumn<QString>("expect");
        QTest::newRow("floating, moved") << "floating" << QRect(200, 100, 900, 400) << "same";
        // As if left on a larger screen: back on this one, whole.
        QTest::newRow("floating, off the screen")
            << "floating" << QRect(1800, 900, 900, 400) << "corner";
        QTest::newRow("floating, larger than the screen")
            << "floating" << QRect(-50, -50, 1500, 900) << "screen";
        QTest::newRow("docked at the right") << "right" << QRect() << "";
        QTest::newRow("closed") << "closed" << QRect() << "";
    }
    void placeIsRemembered() {
        QFETCH(QString, how);
        QFETCH(QRect, put);
        QFETCH(QString, expect);
        {
            FrmMain w;
            QSettings settings;
            w.restoreSettings(settings);
            showAndSettle(w);
            child<QAction>(w, QStringLiteral("PlotShow"))->trigger();
            auto *dock = child<QDockWidget>(w, QStringLiteral("Plot"));
            QTRY_VERIFY(dock->isVisible());
            if (how == QLatin1String("floating")) {
                dock->setFloating(true);
                dock->setGeometry(put);
            } else if (how == QLatin1String("right")) {
                dock->setFloating(false);
                w.addDockWidget(Qt::RightDockWidgetArea, dock);
            } else {
                dock->close();
            }
            // Written when it changed, without the window closing.
            QTRY_VERIFY_WITH_TIMEOUT(settings.contains(SettingsKey::PlotPlace), 5000);
            QTest::qWait(700); // the last change written
            settings.sync();   // as Qt does by itself a moment later
            QVERIFY(
                QSettings(settingsFile(), QSettings::IniFormat).contains(SettingsKey::PlotPlace));
        }
        FrmMain w;
        QSettings settings;
        w.restoreSettings(settings);
        showAndSettle(w);
        auto *dock = child<QDockWidget>(w, QStringLiteral("Plot"));
        if (how == QLatin1String("closed")) {
            QVERIFY(!dock->isVisible());
            return;
        }
        QTRY_VERIFY(dock->isVisible());
        if (how == QLatin1String("right")) {
            QVERIFY(!dock->isFloating());
            QCOMPARE(w.dockWidgetArea(dock), Qt::RightDockWidgetArea);
            return;
        }
        QVERIFY(dock->isFloating());
        QTest::qWait(50);
        const QRect area = w.screen()->availableGeometry();
        const QRect frame = dock->frameGeometry();
        QVERIFY2(area.contains(frame),
                 qPrintable(describe(frame) + QStringLiteral(" outside ") + describe(area)));
        if (expect == QLatin1String("same")) {
            QCOMPARE(dock->geometry(), put);
        } else if (expect == QLatin1String("corner")) {
            QCOMPARE(dock->size(), put.size());
            QCOMPARE(frame.bottomRight(), area.bottomRight());
        } else {
            QCOMPARE(frame, area);
        }
        // Opening it again leaves it where it was.
        const QRect was = dock->geometry();
        dock->close();
        child<QAction>(w, QStringLiteral("PlotShow"))->trigger();
        QTRY_VERIFY(dock->isVisible());
        QCOMPARE(dock->geometry(), was);
    }

    // A window that did not restore the settings (any window but the
    // program's) writes none when the plot moves.
    void aWindowOfItsOwnWritesNothing() {
        FrmMain w;
        showAndSettle(w);
        child<QAction>(w, QStringLiteral("PlotShow"))->trigger();
        auto *dock = child<QDockWidget>(w, QStringLiteral("Plot"));
        QTRY_VERIFY(dock->isVisible());
        dock->setFloating(true);
        dock->setGeometry(100, 100, 800, 400);
        QTest::qWait(700);
        QSettings settings;
        QVERIFY(!settings.contains(SettingsKey::PlotPlace));
    }
};

int main(int argc, char **argv) {
    // A 1366x768 screen for the offscreen platform, and a larger one apart
    // from it (windows are put on the laptop's screen by the tests).
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(R"({"screens": [{"name": "desk", "x": 3000, "y": 0, "width": 2560, "height": 1440,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                   {"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TstPlotPlace t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_plotplace.moc"
