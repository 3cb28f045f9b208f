// t3208tool's command line, the program run as a user runs it: --help and
// --version print and exit on a machine without a display, and every option
// applies to its run only: what the window remembers is there unchanged
// afterwards, whatever the option said.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// `finished` stays false when the process could not start or did not end in time; exitCode keeps
// -1 until it is read.
struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the program at the path given by T3208_TOOL with exactly the given environment. It waits
// up to 60 s and kills the process if it is still running. Output is read only after the end, as
// UTF-8, so callers check `finished` before trusting the rest.
Run run(const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(T3208_TOOL), args);
    Run r;
    r.finished = p.waitForFinished(60000);
    if (!r.finished)
        p.kill();
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The remembered values a row starts from, as the program's settings file
// holds them (key, value).
using Remembered = QList<QPair<QString, QString>>;

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    // The program's environment: its settings under the temporary folder.
    QProcessEnvironment environment() const {
        // Starts from the test's own environment so PATH and the like still hold. The config home
        // is redirected so that the program's settings land in the temporary folder and never in
        // the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        // The runtime folder is made in initTestCase with owner-only rights, the permissions Qt
        // expects of it.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.filePath(QStringLiteral("runtime")));
        return env;
    }
    QString settingsFile() const {
        // The tests write this file before a run and read it back afterwards, under the redirected
        // config home.
        return m_tmp.filePath(QStringLiteral("config/t3208tool/t3208tool.conf"));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("runtime")));
        // Rights are set to owner read, write and execute only, that is 0700.
        QFile::setPermissions(m_tmp.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // No display: no platform chosen, no X11 or Wayland display named.
    void helpAndVersionWithoutADisplay_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expect"); // pattern over standard output
        // The version is escaped so that its dots match literally. The anchored pattern then
        // accepts exactly one line, "t3208tool " plus the version.
        const QString version = QRegularExpression::escape(QStringLiteral(T3208_VERSION));
        QTest::newRow("--version") << QStringList{"--version"} << "^t3208tool " + version + "\n$";
        QTest::newRow("-v") << QStringList{"-v"} << "^t3208tool " + version + "\n$";
        // \S* allows any path before the program name, and [\s\S]* spans line breaks, which "."
        // does not.
        QTest::newRow("--help") << QStringList{"--help"}
                                << "^Usage: \\S*t3208tool \\[options\\]\n[\\s\\S]*"
                                   "--no-reconnect[\\s\\S]*--log <FILE>";
        QTest::newRow("-h") << QStringList{"-h"} << "--port <COMn=NAME>[\\s\\S]*--simulate";
        // --help still prints and exits 0 when other options, --simulate among them, are given.
        QTest::newRow("--help with other options")
            << QStringList{"--lang", "en", "--help", "--simulate"} << "--lang <zh\\|en>";
        // The help from --help-all also lists Qt's own options, such as -platform.
        QTest::newRow("--help-all")
            << QStringList{"--help-all"} << "--no-reconnect[\\s\\S]*-platform";
    }
    void helpAndVersionWithoutADisplay() {
        QFETCH(QStringList, args);
        QFETCH(QString, expect);
        QProcessEnvironment env = environment();
        // Without these variables no display is reachable, so the run succeeds only if help and
        // version are handled before any window is needed.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        const Run r = run(args, env);
        QVERIFY2(r.finished, "did not end");
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + u' ' + r.err));
        QVERIFY2(QRegularExpression(expect).match(r.out).hasMatch(), qPrintable(r.out + r.err));
        // Printing help or the version writes no settings file.
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // Each option against remembered values it touches: it holds for the run
    // (the program reports what is in force once its window is shown), and
    // the remembered values are there unchanged afterwards.
    void optionsApplyToTheirRunOnly_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Remembered>("remembered");
        QTest::addColumn<QStringList>("inForce"); // lines of the report
        const QString logFolder = m_tmp.filePath(QStringLiteral("logs"));
        // The --log target lies in another folder than the remembered log folder, so the two
        // cannot be confused.
        const QString logFile = m_tmp.filePath(QStringLiteral("elsewhere/run.csv"));
        const Remembered on{{"link/autoReconnect", "true"}};
        const Remembered off{{"link/autoReconnect", "false"}};
        const Remembered zh{{"language", "zh"}};
        const Remembered en{{"language", "en"}};
        const Remembered everything{{"link/autoReconnect", "true"}, {"language", "zh"},
                                    {"log/folder", logFolder},      {"log/timestampMode", "2"},
                                    {"lists/folder", logFolder},    {"watch/interval", "250"}};
        QTest::newRow("--no-reconnect, reconnecting remembered")
            << QStringList{"--no-reconnect"} << on << QStringList{"reconnect off"};
        QTest::newRow("--no-reconnect, not reconnecting remembered")
            << QStringList{"--no-reconnect"} << off << QStringList{"reconnect off"};
        // With no option given, the remembered value is what is in force.
        QTest::newRow("nothing, not reconnecting remembered")
            << QStringList{} << off << QStringList{"reconnect off"};
        QTest::newRow("--lang en, Chinese remembered")
            << QStringList{"--lang", "en"} << zh << QStringList{"language en"};
        QTest::newRow("--lang zh, English remembered")
            << QStringList{"--lang", "zh"} << en << QStringList{"language zh"};
        QTest::newRow("nothing, English remembered")
            << QStringList{} << en << QStringList{"language en"};
        // --log names a file for this run. The remembered folder and timestamp mode must stay as
        // they were.
        QTest::newRow("--log elsewhere, a log folder remembered")
            << QStringList{"--log", logFile}
            << Remembered{{"log/folder", logFolder}, {"log/timestampMode", "1"}}
            << QStringList{"log " + logFile};
        QTest::newRow("--port, everything remembered")
            << QStringList{"--port", "COM2=/dev/null"} << everything
            << QStringList{"language zh", "reconnect on"};
        QTest::newRow("--simulate, everything remembered")
            << QStringList{"--simulate"} << everything
            << QStringList{"language zh", "reconnect on"};
        QTest::newRow("every option, everything remembered")
            << QStringList{"--simulate", "--port",         "COM2=/dev/null", "--lang",
                           "en",         "--no-reconnect", "--log",          logFile}
            << everything << QStringList{"language en", "reconnect off", "log " + logFile};
    }
    void optionsApplyToTheirRunOnly() {
        QFETCH(QStringList, args);
        QFETCH(Remembered, remembered);
        QFETCH(QStringList, inForce);
        // Removed so that each row starts from its own remembered values only.
        QFile::remove(settingsFile());
        // Both folders exist, so the remembered log folder and the --log target can be used.
        QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("logs")));
        QVERIFY(QDir(m_tmp.path()).mkpath(QStringLiteral("elsewhere")));
        {
            // The settings object goes out of scope at the end of the block, which writes the file
            // before the program starts.
            QSettings settings(settingsFile(), QSettings::IniFormat);
            for (const auto &[key, value] : remembered)
                settings.setValue(key, value);
        }
        QProcessEnvironment env = environment();
        // The offscreen platform lets the window be shown without a display. The two variables ask
        // the program to print its report once shown and then quit.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("T3208_REPORT_SHOWN"), QStringLiteral("1"));
        env.insert(QStringLiteral("T3208_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
        const Run r = run(args, env);
        QVERIFY2(r.finished, "did not end");
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + u' ' + r.err));
        // value(0) gives an empty string when there is no output, so a silent run fails the
        // comparison instead of indexing past the end.
        const QStringList report = r.out.split(u'\n');
        QCOMPARE(report.value(0), QStringLiteral("shown"));
        for (const QString &line : std::as_const(inForce))
            QVERIFY2(report.contains(line),
                     qPrintable(line + QStringLiteral(" not in:\n") + r.out));

        QSettings after(settingsFile(), QSettings::IniFormat);
        QStringList keys = after.allKeys();
        // The window's size and place are kept by every run.
        keys.removeAll(QStringLiteral("window/geometry"));
        QStringList expectKeys;
        // Each remembered value must read back unchanged, and the file may hold no other key. For
        // "--no-reconnect, reconnecting remembered" that leaves link/autoReconnect=true and
        // window/geometry only.
        for (const auto &[key, value] : remembered) {
            expectKeys << key;
            QCOMPARE(after.value(key).toString(), value);
        }
        // Both lists are sorted, so key order plays no part in the comparison.
        keys.sort();
        expectKeys.sort();
        QCOMPARE(keys, expectKeys);
    }
};

// The test needs no GUI of its own; it only starts the program as a separate process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
