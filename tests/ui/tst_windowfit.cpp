// The window on a 1366x768 laptop screen (the offscreen platform given that
// screen, with window frames): at start, in either language and after a
// switch of language, its frame stays within 1366x740 and within the
// screen's free area, every control of the working page lies inside the
// page, and no caption is cut.
#include "commands/language.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>

using Fixture::child;

namespace {

// The largest frame a window may have at start: the screen less a task bar
// (a title bar is part of the frame).
const QSize Largest(1366, 740);

// Chooses a language in the language box as the user does.
void choose(FrmMain &w, const QString &code) {
    auto *box = child<QComboBox>(w, QStringLiteral("Combo10"));
    const int index = int(Language::codes().indexOf(code));
    box->setCurrentIndex(index);
    emit box->activated(index);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The working page's controls that reach beyond the page.
QStringList outsideThePage(FrmMain &w) {
    auto *tabs = child<QTabWidget>(w, QStringLiteral("SSTab1"));
    QWidget *page = tabs->widget(2);
    QStringList outside;
    for (QWidget *c : page->findChildren<QWidget *>()) {
        if (!c->isVisible() || c->objectName().isEmpty() ||
            c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect at(c->mapTo(page, QPoint(0, 0)), c->size());
        if (!page->rect().contains(at))
            outside << QStringLiteral("%1 at %2,%3 %4x%5")
                           .arg(c->objectName())
                           .arg(at.x())
                           .arg(at.y())
                           .arg(at.width())
                           .arg(at.height());
    }
    return outside;
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->geometry().size(), QSize(1366, 768));
    }

    void cleanup() { Language::install(*QCoreApplication::instance(), QStringLiteral("zh")); }

    void fitsALaptopScreen_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("switchTo"); // "" = no switch
        QTest::newRow("Chinese") << "zh"
                                 << "";
        QTest::newRow("English") << "en"
                                 << "";
        QTest::newRow("Chinese, switched to English") << "zh"
                                                      << "en";
        QTest::newRow("English, switched to Chinese") << "en"
                                                      << "zh";
    }
    void fitsALaptopScreen() {
        QFETCH(QString, start);
        QFETCH(QString, switchTo);
        QVERIFY(Language::install(*QCoreApplication::instance(), start));
        FrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(50); // the window takes its start size after the first show
        if (!switchTo.isEmpty()) {
            choose(w, switchTo);
            QTest::qWait(50);
        }
        const QRect frame = w.frameGeometry();
        qInfo("%s: frame %dx%d, window %dx%d, smallest %dx%d", QTest::currentDataTag(),
              frame.width(), frame.height(), w.width(), w.height(), w.minimumSizeHint().width(),
              w.minimumSizeHint().height());
        QVERIFY2(frame.width() <= Largest.width() && frame.height() <= Largest.height(),
                 qPrintable(QStringLiteral("frame %1x%2").arg(frame.width()).arg(frame.height())));
        QVERIFY2(w.screen()->availableGeometry().contains(frame),
                 qPrintable(QStringLiteral("frame at %1,%2").arg(frame.x()).arg(frame.y())));
        // The window may be made as small as the frame allows, not smaller.
        QVERIFY(w.minimumSizeHint().width() <= w.width());
        QVERIFY(w.minimumSizeHint().height() <= w.height());
        const QStringList outside = outsideThePage(w);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
        const QStringList cut = Fixture::cutCaptions(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

// The offscreen platform with one 1366x768 screen and window frames, unless
// the platform is chosen from outside.
int main(int argc, char *argv[]) {
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/screen-XXXXXX.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && config.open()) {
        config.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop",
            "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96}]})");
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfit.moc"
