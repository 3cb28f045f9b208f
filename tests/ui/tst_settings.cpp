// What the window remembers between runs: its size and place and the list
// dialogs' folder, kept with QSettings in the test location and restored only
// when asked (the program's main() asks; a window made anywhere else starts
// with its defaults).
#include "ui/frmmain.h"
#include "ui/settings.h"

#include "windowfixture.h"

#include "commands/language.h"

#include <QAction>
#include <QCheckBox>
#include <QSpinBox>

#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace Fixture;

namespace {

// Shows the window and lets its first-show sizing run.
void showAndSettle(FrmMain &w) {
    // Shows the window, waits until it is exposed, then gives it 50 ms so its first-show sizing
    // has run before a test reads its size.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
}

} // namespace

// Before and after each test, init and cleanup remove the settings file, so each test starts with
// nothing stored. m_dir supplies real folders for the list and log settings.
class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Measured once, in initTestCase, from a window that restored nothing; the tests compare
    // against it.
    QSize m_defaultSize;

    // The file a default QSettings writes for organization and application t3208tool:
    // GenericConfigLocation, then the organization folder, then the application name with ".conf".
    // keptInTheUsualPlace checks that the two agree.
    QString settingsFile() const {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/t3208tool/t3208tool.conf");
    }

private slots:
    void initTestCase() {
        // Test mode goes on before any QSettings or path lookup, so both resolve to the test
        // locations and never reach the user's own file.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("t3208tool"));
        QCoreApplication::setApplicationName(QStringLiteral("t3208tool"));
        QVERIFY(m_dir.isValid());
        // Removes a file left by an earlier run, so the default size is measured with nothing
        // stored.
        QFile::remove(settingsFile());
        // The size a window takes when nothing is restored.
        FrmMain w;
        showAndSettle(w);
        // Taken after showAndSettle, so this is the size after the first-show sizing.
        m_defaultSize = w.size();
    }

    void init() { QFile::remove(settingsFile()); }
    void cleanup() {
        QFile::remove(settingsFile());
        // Any message box a test left open is closed here, so it cannot block the next test.
        closeMessageBoxes();
    }

    // Written where QSettings keeps the user's settings (in test mode, the
    // test location, never the user's own file) and read back from there.
    void keptInTheUsualPlace() {
        {
            FrmMain w;
            w.setListFolder(m_dir.path());
            QSettings settings;
            // Proves the default QSettings writes to settingsFile(), which every later reader
            // opens directly.
            QCOMPARE(QFileInfo(settings.fileName()).absoluteFilePath(),
                     QFileInfo(settingsFile()).absoluteFilePath());
            w.saveSettings(settings);
        }
        QVERIFY(QFile::exists(settingsFile()));
        // A separate reader in IniFormat sees only what reached the file, not values cached in the
        // writer.
        QSettings again(settingsFile(), QSettings::IniFormat);
        QCOMPARE(again.value(SettingsKey::ListFolder).toString(), m_dir.path());
        QVERIFY(!again.value(SettingsKey::Geometry).toByteArray().isEmpty());
    }

    // The choices the description gives no default for come back as they were
    // left; a window not asked to restore keeps every default.
    void choicesComeBack_data() {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<int>("stamps");
        QTest::addColumn<QList<quint8>>("codes");
        QTest::addColumn<int>("interval");
        // Each row sets all four choices together, so every one must survive the round trip at
        // once.
        QTest::newRow("all off, none ticked")
            << false << int(Timestamps::None) << QList<quint8>{} << 10;
        QTest::newRow("positions, relative times")
            << true << int(Timestamps::Relative) << QList<quint8>{0x36, 0x37, 0x39} << 250;
        QTest::newRow("state and profile, intervals")
            << false << int(Timestamps::Interval) << QList<quint8>{0x3B, 0x26, 0x30} << 65535;
    }
    void choicesComeBack() {
        QFETCH(bool, reconnect);
        QFETCH(int, stamps);
        QFETCH(QList<quint8>, codes);
        QFETCH(int, interval);
        {
            FrmMain w;
            w.setAutoReconnect(reconnect);
            w.setTimestamps(Timestamps(stamps));
            w.setWatchCodes(codes);
            w.setWatchInterval(interval);
            w.setLogFolder(m_dir.path());
            QSettings settings;
            w.saveSettings(settings);
        }
        // A window that does not restore keeps the defaults (reconnect on, no timestamps, interval
        // 100), whatever the stored values.
        FrmMain fresh;
        QCOMPARE(fresh.autoReconnect(), true);
        QCOMPARE(fresh.timestamps(), Timestamps::None);
        QCOMPARE(fresh.watchInterval(), 100);
        FrmMain w;
        QSettings settings;
        w.restoreSettings(settings);
        QCOMPARE(w.autoReconnect(), reconnect);
        QCOMPARE(int(w.timestamps()), stamps);
        QList<quint8> restored = w.watchCodes();
        // Both lists are sorted first, so the codes may come back in any order.
        std::sort(restored.begin(), restored.end());
        std::sort(codes.begin(), codes.end());
        QCOMPARE(restored, codes);
        QCOMPARE(w.watchInterval(), interval);
        QCOMPARE(w.logFolder(), m_dir.path());
    }

    void sizeAndPlaceComeBack_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("larger, near the corner") << QRect(10, 20, 1400, 680);
        QTest::newRow("largest, elsewhere") << QRect(60, 40, 1500, 720);
        QTest::newRow("wide and low") << QRect(30, 30, 1420, 660);
    }
    void sizeAndPlaceComeBack() {
        QFETCH(QRect, geometry);
        QRect before;
        {
            FrmMain w;
            showAndSettle(w);
            // Lifting the minimum size keeps the window from enlarging these geometries to its own
            // minimum.
            w.setMinimumSize(0, 0);
            w.setGeometry(geometry);
            QTest::qWait(20);
            // Read back after a 20 ms wait rather than taken from the row, since the platform may
            // adjust the geometry; the restored window must match what was really applied.
            before = w.geometry();
            QVERIFY(before.size() != m_defaultSize);
            QSettings settings;
            w.saveSettings(settings);
        }
        FrmMain w;
        QSettings settings;
        // Same minimum as the saving window; restore then show runs in the same order as the
        // program's start.
        w.setMinimumSize(0, 0);
        w.restoreSettings(settings);
        showAndSettle(w);
        // The first-show default size does not replace the remembered one.
        QCOMPARE(w.geometry(), before);
    }

    // Without restoreSettings a window ignores what is stored: the default
    // size and no folder.
    void defaultsUnlessAsked() {
        {
            // The settings object is destroyed at the end of this block, which writes the half
            // size and the folder out before the second window is made.
            QSettings settings;
            FrmMain other;
            showAndSettle(other);
            other.setMinimumSize(0, 0);
            other.setGeometry(5, 5, m_defaultSize.width() / 2, m_defaultSize.height() / 2);
            other.setListFolder(m_dir.path());
            other.saveSettings(settings);
        }
        // Checks that something is stored, so the defaults below come from ignoring it rather than
        // from an empty file.
        QVERIFY(QSettings().contains(SettingsKey::ListFolder));
        FrmMain w;
        showAndSettle(w);
        QCOMPARE(w.size(), m_defaultSize);
        QCOMPARE(w.listFolder(), QString());
    }

    // What is stored may be stale or damaged: a removed folder is forgotten,
    // geometry that is not the window's leaves the default size.
    void staleOrDamagedValues_data() {
        // Relative to m_dir; "lists" is created and "gone" must not exist. An empty name stores no
        // folder.
        QTest::addColumn<QString>("folder"); // under the temporary folder; "" = none stored
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QByteArray>("geometry");
        QTest::addColumn<bool>("expectFolder");
        QTest::addColumn<bool>("expectDefaultSize");
        QTest::newRow("folder exists") << "lists" << true << QByteArray() << true << true;
        QTest::newRow("folder removed") << "gone" << false << QByteArray() << false << true;
        QTest::newRow("nothing stored") << "" << false << QByteArray() << false << true;
        // Text in the geometry key cannot be restored, so the window keeps its default size while
        // the folder still comes back.
        QTest::newRow("text as geometry")
            << "lists" << true << QByteArray("1366x768") << true << true;
        // Qt accepts a header without the rest; the window must still show.
        QTest::newRow("truncated geometry")
            << "" << false << QByteArray("\x01\xd9\xd0\xcb", 4) << false << false;
    }
    void staleOrDamagedValues() {
        QFETCH(QString, folder);
        QFETCH(bool, folderExists);
        QFETCH(QByteArray, geometry);
        QFETCH(bool, expectFolder);
        QFETCH(bool, expectDefaultSize);
        QString path;
        if (!folder.isEmpty()) {
            path = m_dir.filePath(folder);
            if (folderExists)
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(!QFileInfo::exists(path));
        }
        {
            // The writer goes out of scope before the window reads, so the values are in the file
            // first.
            QSettings settings;
            if (!path.isEmpty())
                settings.setValue(SettingsKey::ListFolder, path);
            if (!geometry.isEmpty())
                settings.setValue(SettingsKey::Geometry, geometry);
        }
        FrmMain w;
        QSettings settings;
        w.restoreSettings(settings);
        showAndSettle(w);
        // A folder that no longer exists comes back as an empty string, the same as nothing
        // stored.
        QCOMPARE(w.listFolder(), expectFolder ? path : QString());
        if (expectDefaultSize)
            QCOMPARE(w.size(), m_defaultSize);
        QVERIFY(!w.size().isEmpty());
        // Whatever the geometry, part of the frame must lie in the screen's free area, so the
        // window cannot open out of sight.
        QVERIFY(w.screen()->availableGeometry().intersects(w.frameGeometry()));
    }

    // A choice made in the window is on disk as soon as it is made (a window
    // that is killed then keeps it): read back from the file while the
    // window is still open, by a reader of its own.
    void choicesAreWrittenWhenMade_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("key");
        // Values as the file holds them: a bool as "false", the timestamp mode as a number, a code
        // list joined with commas, a folder as a path.
        QTest::addColumn<QString>("value"); // "@" stands for the temporary folder
        QTest::newRow("自动重连 off") << "AutoReconnect"
                                      << "link/autoReconnect"
                                      << "false";
        QTest::newRow("时间戳 relative") << "TimestampRelative"
                                         << "log/timestampMode"
                                         << "2";
        QTest::newRow("时间戳 intervals") << "TimestampInterval"
                                          << "log/timestampMode"
                                          << "3";
        // Both list dialogs store the folder of the chosen file: "@/a" for a/chosen.txt.
        QTest::newRow("打开文件") << "Command54"
                                  << "lists/folder"
                                  << "@/a";
        QTest::newRow("命令另存为") << "Command55"
                                    << "lists/folder"
                                    << "@/a";
        QTest::newRow("开始记录...") << "LogStart"
                                     << "log/folder"
                                     << "@/a";
        QTest::newRow("a query ticked") << "Watch37"
                                        << "watch/codes"
                                        << "37";
        QTest::newRow("the interval") << "WatchInterval"
                                      << "watch/interval"
                                      << "2500";
        QTest::newRow("language") << "Combo10"
                                  << "language"
                                  << "en";
    }
    void choicesAreWrittenWhenMade() {
        QFETCH(QString, choice);
        QFETCH(QString, key);
        QFETCH(QString, value);
        value.replace(u'@', m_dir.path());
        // Creates "a", so the chosen file lies in a folder that exists.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("a"))));
        FrmMain w;
        // ask always agrees and chooseFile returns a fixed file, so no real dialog or question
        // opens.
        w.ask = [](const QString &, const QString &) { return true; };
        w.chooseFile = [this](bool, const QString &, const QString &) {
            return m_dir.filePath(QStringLiteral("a/chosen.txt"));
        };
        QSettings settings;
        w.restoreSettings(settings);
        // restoreSettings comes first, then keepSettings hands over the same settings object; the
        // test expects each change to reach the file from then on, with the window still open.
        w.keepSettings(&settings);
        // The control is found by object name, tried as action, checkbox, spin box and combo box
        // in that order; any other name is clicked through the fixture.
        if (auto *action = w.findChild<QAction *>(choice)) {
            action->trigger();
        } else if (auto *box = w.findChild<QCheckBox *>(choice)) {
            box->click();
        } else if (auto *spin = w.findChild<QSpinBox *>(choice)) {
            spin->setValue(value.toInt());
        } else if (auto *combo = w.findChild<QComboBox *>(choice)) {
            combo->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, the signal Qt sends only for a user's
            // choice, so the test emits it itself.
            emit combo->activated(1);
        } else {
            click(w, choice);
        }
        closeMessageBoxes();
        // A new reader of the file, not the window's settings object, so only values already on
        // disk count.
        QSettings disk(settingsFile(), QSettings::IniFormat);
        const QVariant stored = disk.value(key);
        // A code list comes back as a string list and is joined with commas; "37" is a list with
        // one code.
        QCOMPARE(stored.typeId() == QMetaType::QStringList ? stored.toStringList().join(u',')
                                                           : stored.toString(),
                 value);
        // Stops the log the LogStart row may have started, and puts back Chinese after the
        // language row switched to English.
        w.stopLog();
        Language::install(*QCoreApplication::instance(), QStringLiteral("zh"));
    }

    // What the program sets for one run (the command line's options) is not
    // written, not even when the window closes; the choices remembered
    // before are there unchanged, and only the size and place are kept.
    void oneRunSettingsAreNotWritten_data() {
        // The stored reconnect choice; the window then sets the opposite for this run only.
        QTest::addColumn<bool>("remembered"); // reconnecting, as remembered
        QTest::newRow("reconnecting remembered") << true;
        QTest::newRow("not reconnecting remembered") << false;
    }
    void oneRunSettingsAreNotWritten() {
        QFETCH(bool, remembered);
        const QString logs = m_dir.filePath(QStringLiteral("logs"));
        const QString other = m_dir.filePath(QStringLiteral("other"));
        for (const QString &folder : {logs, other})
            QVERIFY(QDir().mkpath(folder));
        {
            QSettings settings;
            settings.setValue(SettingsKey::AutoReconnect, remembered);
            // Both values are written before the window exists, so they are what it restores.
            settings.setValue(SettingsKey::LogFolder, logs);
        }
        {
            FrmMain w;
            QSettings settings;
            w.restoreSettings(settings);
            w.keepSettings(&settings);
            QCOMPARE(w.autoReconnect(), remembered);
            w.setAutoReconnect(!remembered);
            QVERIFY(w.startLog(QDir(other).filePath(QStringLiteral("run.csv"))));
            QCOMPARE(w.logFolder(), other);
            showAndSettle(w);
            // Closing is where the window keeps its size and place, so the test closes it rather
            // than just letting it go out of scope.
            w.close();
            w.stopLog();
        }
        QSettings disk(settingsFile(), QSettings::IniFormat);
        QCOMPARE(disk.value(SettingsKey::AutoReconnect).toBool(), remembered);
        QCOMPARE(disk.value(SettingsKey::LogFolder).toString(), logs);
        // The file holds exactly three keys: the two written above and the geometry added on
        // close.
        QStringList keys = disk.allKeys();
        keys.sort();
        QCOMPARE(keys,
                 (QStringList{QString(SettingsKey::AutoReconnect), QString(SettingsKey::LogFolder),
                              QString(SettingsKey::Geometry)}));
    }

    // The list dialogs' folder follows the file last chosen in either dialog;
    // a cancelled dialog keeps it.
    void folderFollowsTheListDialogs_data() {
        QTest::addColumn<QStringList>("buttons");
        // Paths relative to m_dir. An empty one makes chooseFile return an empty string, which the
        // window treats as a cancelled dialog.
        QTest::addColumn<QStringList>("chosen"); // relative paths, "" = cancelled
        QTest::addColumn<QString>("expect");
        QTest::newRow("opened") << QStringList{"Command54"} << QStringList{"a/list.txt"} << "a";
        QTest::newRow("saved") << QStringList{"Command55"} << QStringList{"b/new.txt"} << "b";
        QTest::newRow("opened, then saved elsewhere")
            << QStringList{"Command54", "Command55"} << QStringList{"a/list.txt", "b/new.txt"}
            << "b";
        QTest::newRow("saved, then open cancelled")
            << QStringList{"Command55", "Command54"} << QStringList{"b/new.txt", ""} << "b";
        // a/none.txt does not exist, yet the folder still follows the choice to "a".
        QTest::newRow("missing file chosen")
            << QStringList{"Command54"} << QStringList{"a/none.txt"} << "a";
        QTest::newRow("only cancelled") << QStringList{"Command54"} << QStringList{""} << "";
    }
    void folderFollowsTheListDialogs() {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, chosen);
        QFETCH(QString, expect);
        for (const char *sub : {"a", "b"})
            QVERIFY(QDir().mkpath(m_dir.filePath(QLatin1String(sub))));
        QFile list(m_dir.filePath(QStringLiteral("a/list.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // A real list in a/list.txt, so opening it goes through.
        list.write("01 20 00 39 C0 \r\n");
        list.close();

        FrmMain w;
        w.ask = [](const QString &, const QString &) { return true; };
        QString answer;
        // Captures answer by reference, so each click gets the path set just before it.
        w.chooseFile = [&](bool, const QString &, const QString &) { return answer; };
        for (int i = 0; i < buttons.size(); ++i) {
            answer = chosen[i].isEmpty() ? QString() : m_dir.filePath(chosen[i]);
            click(w, buttons[i]);
            // Closes whatever message box the click left, such as one about a missing file, before
            // the next button.
            closeMessageBoxes();
        }
        QCOMPARE(w.listFolder(), expect.isEmpty() ? QString() : m_dir.filePath(expect));

        // And it comes back in the next run.
        QSettings settings;
        // Saved by the window that chose, then read by a new one, so the folder survives the round
        // trip.
        w.saveSettings(settings);
        FrmMain next;
        next.restoreSettings(settings);
        QCOMPARE(next.listFolder(), w.listFolder());
    }

    // The window's own dialogs open in the remembered folder.
    void dialogsOpenInTheFolder_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("打开文件") << "Command54";
        QTest::newRow("命令另存为") << "Command55";
    }
    // chooseFile is left as it is here, so the window opens a real QFileDialog.
    void dialogsOpenInTheFolder() {
        QFETCH(QString, button);
        const QString folder = m_dir.filePath(QStringLiteral("start"));
        QVERIFY(QDir().mkpath(folder));
        FrmMain w;
        w.setListFolder(folder);
        QString seen = QStringLiteral("<no dialog>");
        QTimer poll;
        // Every 20 ms the timer looks for a visible file dialog, records its folder and rejects
        // it. It runs while the dialog is open during the click, which is why it starts before the
        // click and stops after.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(top);
                    dialog && dialog->isVisible()) {
                    seen = dialog->directory().absolutePath();
                    dialog->reject();
                }
        });
        poll.start(20);
        click(w, button);
        poll.stop();
        // "<no dialog>" remains if no dialog was ever seen, and the failure then says so.
        QCOMPARE(seen, QDir(folder).absolutePath());
        // Rejecting the dialog is a cancel, so the folder must stay as it was set.
        QCOMPARE(w.listFolder(), folder); // cancelled: unchanged
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
