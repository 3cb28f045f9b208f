// The Debian package as a user gets it: built with CPack from this build tree,
// its file list and control fields, installed with dpkg into a throw-away root
// (never this machine's), its programs started from there, its desktop entry,
// metainfo and manual pages validated, lintian, and removal.
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stem of the desktop entry, metainfo and icon names the package must ship; the contents, licence
// and validation rows build their paths from it, so it has to match the names the build installs.
const QString AppId = QStringLiteral("io.github.t3208tool.t3208tool");
// Whether this build tree makes t3208ctl; rows that need that program call QSKIP when it is false
// instead of failing.
constexpr bool HaveCtl = T3208_HAVE_CTL;

// Outcome of one child process. exitCode stays -1 when the program could not start, crashed or was
// killed after its timeout. finished is false both when it never started and when it timed out, so
// callers check it to tell a hang from a non-zero exit.
struct Run {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output. Standard output and error are read only after
// it has finished or been killed. A program that outlasts timeoutMs (two minutes unless given) is
// killed rather than left running.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
        const QByteArray &input = {}, int timeoutMs = 120000) {
    QProcess p;
    // An empty environment means the child inherits the test's own, so only callers that build one
    // change what the program sees.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // On a start failure err carries Qt's reason and out stays empty, which the callers' failure
    // messages then show.
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    if (!input.isEmpty())
        p.write(input);
    // Closing the write side gives the child end of input after the optional script, so a program
    // reading standard input cannot wait for more forever.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        // Killed and reaped so no process outlives the test; finished stays false for the caller.
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Absolute path of a program found on PATH, or an empty string, which every caller treats as a
// reason to skip.
QString tool(const char *name) {
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// A rendered manual page as plain text (no overstrike, no hyphenation marks).
QString plain(QString text) {
    // Overstrike in man output is a character, a backspace and then the shown character, so
    // removing every "any character plus backspace" pair keeps the last one: "-\b-" becomes "-",
    // "_\bx" becomes "x".
    static const QRegularExpression overstrike(QStringLiteral(".\\x08"));
    text.remove(overstrike);
    // U+2010 and U+2212 are how a rendered page may print the hyphens of "--interval"; turning
    // both into ASCII hyphens lets the page be searched for the option names --help prints.
    text.replace(QChar(0x2010), u'-').replace(QChar(0x2212), u'-');
    return text;
}

} // namespace

// QtTest runs the slots in the order they are declared, and later ones rely on earlier ones:
// initTestCase builds and lists the package, installIntoThrowAwayRoot must precede every check of
// installed files and programs, windowRememberedItsPlace reads what programsRun left, and
// removalLeavesNothing comes last.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Absolute path of the one .deb CPack made, set in initTestCase.
    QString m_deb;
    // Output of dpkg --print-architecture, used in the expected file name and the Architecture
    // field.
    QString m_arch;
    // Folder dpkg installs into; it has no trailing slash, so a package path starting with "/" is
    // appended directly.
    QString m_root;
    QMap<QString, QString> m_modes; // path in the package -> "drwxr-xr-x root/root"

    // With m_root "/tmp/x/root", "/usr/bin/t3208-sim" maps to "/tmp/x/root/usr/bin/t3208-sim".
    QString installed(const QString &path) const { return m_root + path; }

    // What the programs from the throw-away root run with: only the system's
    // libraries, a display-less platform, a settings folder of their own.
    QProcessEnvironment programEnv() const {
        // Starts from an empty environment rather than the system one, so nothing from the test's
        // own environment, such as a library path into the build tree, reaches the program.
        QProcessEnvironment env;
        // m_root is prepended to the first entry only: with m_root "/tmp/x/root" this gives
        // "/tmp/x/root/usr/bin:/usr/bin:/bin", so the installed programs are found before any of
        // the system's.
        env.insert(QStringLiteral("PATH"), m_root + QStringLiteral("/usr/bin:/usr/bin:/bin"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The programs' QSettings files land under m_tmp/config, where windowRememberedItsPlace
        // looks for them.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        // This folder is created with owner-only permissions in initTestCase.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("HOME"), m_tmp.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        return env;
    }

    // dpkg options that aim every call at the throw-away root as an ordinary user. Dependencies
    // are forced because the root's package database is empty. Maintainer scripts run without a
    // chroot. The log goes into the temporary folder instead of the system's.
    QStringList dpkgRoot() const {
        return {QStringLiteral("--root=") + m_root, QStringLiteral("--force-depends"),
                QStringLiteral("--force-script-chrootless"), QStringLiteral("--force-not-root"),
                QStringLiteral("--log=") + m_tmp.filePath(QStringLiteral("dpkg.log"))};
    }

private slots:
    // A missing packaging tool skips the whole test case, since QSKIP in initTestCase skips every
    // slot and nothing below can run without the package.
    void initTestCase() {
        for (const char *name : {"dpkg", "dpkg-deb", "dpkg-shlibdeps", "fakeroot"})
            if (tool(name).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(name))));
        QVERIFY(m_tmp.isValid());
        // Qt checks that XDG_RUNTIME_DIR is owner-only, hence the permissions set next.
        QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(m_tmp.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The architecture must be known before the file name and control field checks, which
        // compare against it.
        const Run arch = run(tool("dpkg"), {QStringLiteral("--print-architecture")});
        QCOMPARE(arch.exitCode, 0);
        m_arch = arch.out.trimmed();

        // The package, as scripts/package.sh makes it, out of this build tree.
        const QString out = m_tmp.filePath(QStringLiteral("out"));
        // CPack with the DEB generator, run on this build tree's CPackConfig.cmake and writing
        // into a fresh folder; it is given five minutes.
        const Run cpack =
            run(QStringLiteral(T3208_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                 QStringLiteral("--config"), QStringLiteral(T3208_BUILD_DIR "/CPackConfig.cmake")},
                {}, {}, 300000);
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));
        const QStringList debs =
            QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files, QDir::Name);
        // The output folder is new, so exactly one .deb is expected there; its path is what every
        // later step uses.
        QCOMPARE(debs.size(), 1);
        m_deb = QDir(out).filePath(debs.first());

        // Each line of the listing has the example's shape. The pattern keeps the permissions, the
        // owner and the path with its leading "." and any trailing "/" removed, so "./usr/bin/" is
        // stored as "/usr/bin". Any line that does not match fails setup.
        const Run list = run(tool("dpkg-deb"), {QStringLiteral("--contents"), m_deb});
        QCOMPARE(list.exitCode, 0);
        // "-rwxr-xr-x root/root 214272 2026-12-10 01:44 ./usr/bin/t3208-sim"
        static const QRegularExpression line(
            QStringLiteral("^(\\S+)\\s+(\\S+)\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\.(/\\S*?)/?$"));
        for (const QString &l : list.out.split(u'\n', Qt::SkipEmptyParts)) {
            const auto m = line.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            // "./" alone becomes "/", the root of the archive, which is left out of the map.
            if (m.captured(3) != QLatin1String("/"))
                m_modes.insert(m.captured(3), m.captured(1) + u' ' + m.captured(2));
        }

        // A throw-away root with an empty package database.
        m_root = m_tmp.filePath(QStringLiteral("root"));
        // dpkg expects these folders and a status file to exist; an empty status file is a
        // database with no package installed.
        for (const char *dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates"})
            QVERIFY(QDir(m_root).mkpath(QLatin1String(dir)));
        QFile status(m_root + QStringLiteral("/var/lib/dpkg/status"));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.close();
    }

    // With a version of 1.2.0 on amd64 the expected name is t3208tool_1.2.0_amd64.deb.
    void fileName() {
        QCOMPARE(QFileInfo(m_deb).fileName(),
                 QStringLiteral("t3208tool_%1_%2.deb").arg(QStringLiteral(T3208_VERSION), m_arch));
    }

    void contents_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("needsCtl");
        // Modes and owners are compared as dpkg-deb prints them, so each row fixes both the
        // permissions and root/root.
        const QString exe = QStringLiteral("-rwxr-xr-x root/root");
        const QString file = QStringLiteral("-rw-r--r-- root/root");
        QTest::newRow("window") << "/usr/bin/t3208tool" << exe << false;
        QTest::newRow("simulator") << "/usr/bin/t3208-sim" << exe << false;
        QTest::newRow("command line") << "/usr/bin/t3208ctl" << exe << true;
        QTest::newRow("desktop entry")
            << "/usr/share/applications/" + AppId + ".desktop" << file << false;
        QTest::newRow("metainfo") << "/usr/share/metainfo/" + AppId + ".metainfo.xml" << file
                                  << false;
        QTest::newRow("scalable icon")
            << "/usr/share/icons/hicolor/scalable/apps/" + AppId + ".svg" << file << false;
        QTest::newRow("48 px icon")
            << "/usr/share/icons/hicolor/48x48/apps/" + AppId + ".png" << file << false;
        QTest::newRow("256 px icon")
            << "/usr/share/icons/hicolor/256x256/apps/" + AppId + ".png" << file << false;
        // Manual pages and the changelog are expected gzipped; the ".gz" is part of the path.
        QTest::newRow("window's page") << "/usr/share/man/man1/t3208tool.1.gz" << file << false;
        QTest::newRow("simulator's page") << "/usr/share/man/man1/t3208-sim.1.gz" << file << false;
        QTest::newRow("command line's page") << "/usr/share/man/man1/t3208ctl.1.gz" << file << true;
        QTest::newRow("copyright") << "/usr/share/doc/t3208tool/copyright" << file << false;
        QTest::newRow("changelog") << "/usr/share/doc/t3208tool/changelog.gz" << file << false;
        QTest::newRow("binaries' folder") << "/usr/bin"
                                          << "drwxr-xr-x root/root" << false;
    }
    // Only the exact path with the exact mode string passes; a file present with another mode
    // fails on the comparison, not on presence.
    void contents() {
        QFETCH(QString, path);
        QFETCH(QString, mode);
        QFETCH(bool, needsCtl);
        if (needsCtl && !HaveCtl)
            QSKIP("t3208ctl is not built in this tree");
        QVERIFY2(m_modes.contains(path),
                 qPrintable(path + QStringLiteral(" is not in the package")));
        QCOMPARE(m_modes.value(path), mode);
    }

    // Everything under /usr, owned by root, nothing writable by others, no
    // leftovers of the build.
    void nothingStray() {
        // An empty map would let the loop below pass without checking anything.
        QVERIFY(!m_modes.isEmpty());
        for (auto it = m_modes.cbegin(); it != m_modes.cend(); ++it) {
            const QString &path = it.key();
            const QString &mode = it.value();
            // The exact "/usr" is allowed besides paths below it, since the listing includes the
            // folder itself.
            QVERIFY2(path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/")),
                     qPrintable(path));
            QVERIFY2(!path.startsWith(QLatin1String("/usr/local")), qPrintable(path));
            QVERIFY2(mode.endsWith(QLatin1String(" root/root")), qPrintable(path + u' ' + mode));
            // In a string like "drwxr-xr-x", index 5 is the group's write bit and index 8 the
            // others'; "-rw-rw-r--" fails on index 5.
            QVERIFY2(mode[5] != u'w' && mode[8] != u'w', qPrintable(path + u' ' + mode));
            // Names with _CPack are CPack's staging folders, and ".a" files are static libraries;
            // neither may appear in the package.
            QVERIFY2(!path.contains(QLatin1String("_CPack")) && !path.endsWith(QLatin1String(".a")),
                     qPrintable(path));
        }
    }

    // Each pattern is a regular expression matched against one field's value. Data functions run
    // after initTestCase, so m_arch is already known here.
    void controlFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("Package") << "Package"
                                 << "^t3208tool$";
        // Escaped so that the dots of the version match only dots.
        QTest::newRow("Version") << "Version"
                                 << "^" + QRegularExpression::escape(T3208_VERSION) + "$";
        QTest::newRow("Architecture") << "Architecture"
                                      << "^" + m_arch + "$";
        QTest::newRow("Section") << "Section"
                                 << "^electronics$";
        QTest::newRow("Priority") << "Priority"
                                  << "^optional$";
        // A name, a space and an address in angle brackets, with exactly one @ and no further
        // brackets.
        QTest::newRow("Maintainer") << "Maintainer"
                                    << "^[^<>]+ <[^@<>]+@[^@<>]+>$";
        // A one-line synopsis, then a long description that does not repeat it.
        QTest::newRow("Description") << "Description"
                                     << "^[a-z][^\\n]{10,78}\\n( [^\\n]+\\n)+ [^\\n]+$";
        // "(^|, )" makes the package name begin the value or follow a separator, so another
        // package ending in the same name does not count, and " (>= " requires a minimum version.
        QTest::newRow("Depends: C++ runtime") << "Depends"
                                              << "(^|, )libstdc\\+\\+6 \\(>= ";
        QTest::newRow("Depends: Qt Core") << "Depends"
                                          << "(^|, )libqt6core6 \\(>= ";
        QTest::newRow("Depends: Qt Widgets") << "Depends"
                                             << "(^|, )libqt6widgets6 \\(>= ";
        QTest::newRow("Depends: Qt Serial Port") << "Depends"
                                                 << "(^|, )libqt6serialport6 \\(>= ";
        // Unanchored: the font package may appear anywhere in the field, with or without a
        // version.
        QTest::newRow("Recommends: a CJK face") << "Recommends"
                                                << "fonts-wqy-microhei";
        // A positive whole number without leading zeros.
        QTest::newRow("Installed-Size") << "Installed-Size"
                                        << "^[1-9][0-9]*$";
    }
    void controlFields() {
        QFETCH(QString, field);
        QFETCH(QString, pattern);
        // dpkg-deb --field prints one field's value, and for a multi-line field its continuation
        // lines as well.
        const Run r = run(tool("dpkg-deb"), {QStringLiteral("--field"), m_deb, field});
        QCOMPARE(r.exitCode, 0);
        QString value = r.out;
        // Only the one final newline is removed, so a Description's inner newlines stay for its
        // pattern.
        value.chop(value.endsWith(u'\n') ? 1 : 0);
        QVERIFY2(QRegularExpression(pattern).match(value).hasMatch(),
                 qPrintable(field + QStringLiteral(": ") + value));
        // The Description pattern wants a synopsis of 11 to 79 characters starting with a
        // lower-case letter, then at least two continuation lines that each begin with a space.
        // Here the first continuation line, trimmed, must also differ from the synopsis: "serial
        // tool\n serial tool\n more" fails.
        if (field == QLatin1String("Description")) {
            const QStringList lines = value.split(u'\n');
            QVERIFY2(lines.value(1).trimmed() != lines.value(0).trimmed(),
                     "the long description repeats the synopsis");
        }
    }

    void installIntoThrowAwayRoot() {
        // Dependencies are not checked here (see dpkgRoot), so the install tests the package
        // itself, not the state of this machine.
        const Run r = run(tool("dpkg"), dpkgRoot() << QStringLiteral("--install") << m_deb);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // dpkg-query reads the throw-away root's database through --admindir; ${Status} prints the
        // wanted state, error flag and current state, which must be exactly "install ok
        // installed".
        const Run s = run(tool("dpkg-query"),
                          {QStringLiteral("--admindir=") + m_root + QStringLiteral("/var/lib/dpkg"),
                           QStringLiteral("-W"), QStringLiteral("-f=${Status}"),
                           QStringLiteral("t3208tool")});
        QCOMPARE(s.out, QStringLiteral("install ok installed"));
        // Every path the package lists, folders included, has to exist under the root after
        // installation.
        for (auto it = m_modes.cbegin(); it != m_modes.cend(); ++it)
            QVERIFY2(QFileInfo::exists(installed(it.key())), qPrintable(it.key()));
    }

    // The licence as the installed package states it: a machine-readable
    // copyright file whose paragraphs name SPDX licences, each licence named
    // by a Files paragraph spelled out in a stand-alone paragraph, and the
    // metainfo's project licence.
    void licence_data() {
        // Every pattern is applied with MultilineOption, so ^ and $ match at the start and end of
        // each line.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("patterns"); // each must match somewhere
        QTest::newRow("copyright")
            << "/usr/share/doc/t3208tool/copyright"
            << QStringList{"^Format: https://www\\.debian\\.org/doc/packaging-manuals/"
                           "copyright-format/1\\.0/$",
                           "^Files: \\*\\nCopyright: .+\\nLicense: GPL-3\\.0-or-later$",
                           "^License: GPL-3\\.0-or-later\\n(?: .*\\n)*? .*either version 3",
                           "/usr/share/common-licenses/GPL-3\""};
        // The metainfo must declare the program's licence and the CC0-1.0 licence of the metadata
        // itself.
        QTest::newRow("metainfo") << "/usr/share/metainfo/" + AppId + ".metainfo.xml"
                                  << QStringList{
                                         "<project_license>GPL-3\\.0-or-later</project_license>",
                                         "<metadata_license>CC0-1\\.0</metadata_license>"};
    }
    // Reads the file from the throw-away root, so it depends on installIntoThrowAwayRoot having
    // run.
    void licence() {
        QFETCH(QString, file);
        QFETCH(QStringList, patterns);
        QFile f(installed(file));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QString text = QString::fromUtf8(f.readAll());
        for (const QString &p : std::as_const(patterns))
            QVERIFY2(
                QRegularExpression(p, QRegularExpression::MultilineOption).match(text).hasMatch(),
                qPrintable(file + QStringLiteral(" lacks ") + p));
        if (!file.endsWith(QLatin1String("copyright")))
            return;
        // Every licence a Files paragraph names has its own paragraph.
        static const QRegularExpression named(
            QStringLiteral("^Files: .*\\n(?:\\S.*\\n)*?License: (\\S+)$"),
            QRegularExpression::MultilineOption);
        // The pattern starts at a "Files:" line, lazily passes over field lines that do not start
        // with a space, and captures the licence of the first "License:" line. "Files:
        // *\nCopyright: x\nLicense: GPL-3.0-or-later" yields "GPL-3.0-or-later". A Files paragraph
        // with an indented line before its License line is not matched.
        QStringList licences;
        for (auto it = named.globalMatch(text); it.hasNext();)
            licences << it.next().captured(1);
        // The main licence must be among the names found, so an empty match list fails here.
        QVERIFY(licences.contains(QStringLiteral("GPL-3.0-or-later")));
        // A stand-alone paragraph is a blank line, "License: " plus the name, and a line break;
        // for the example the text must contain "\n\nLicense: GPL-3.0-or-later\n".
        for (const QString &l : std::as_const(licences))
            QVERIFY2(text.contains(QStringLiteral("\n\nLicense: ") + l + u'\n'),
                     qPrintable(l + QStringLiteral(" is not spelled out")));
    }

    // The programs start from the throw-away root with the system's libraries.
    void programsRun_data() {
        // Each row names a program in the root's /usr/bin, its arguments, what it gets on standard
        // input and a pattern its standard output must match.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expect"); // pattern over standard output
        QTest::addColumn<bool>("needsCtl");
        // Escaped so that dots in the version match only dots.
        const QString version = QRegularExpression::escape(T3208_VERSION);
        QTest::newRow("t3208tool --version") << "t3208tool" << QStringList{"--version"}
                                             << QByteArray() << "^t3208tool " + version << false;
        QTest::newRow("t3208-sim --version") << "t3208-sim" << QStringList{"--version"}
                                             << QByteArray() << "^t3208-sim " + version << false;
        // Unanchored for t3208ctl: the version may appear anywhere in its output.
        QTest::newRow("t3208ctl --version")
            << "t3208ctl" << QStringList{"--version"} << QByteArray() << version << true;
        // The simulator serves a terminal and answers on standard input.
        QTest::newRow("t3208-sim serves")
            << "t3208-sim" << QStringList{"--address", "5"} << QByteArray("status\nquit\n")
            << "serving on /dev/\\S+\\naddress 05, absolute 0" << false;
        // The window shows (on the display-less platform) and closes.
        QTest::newRow("t3208tool shows its window")
            << "t3208tool" << QStringList{"--simulate"} << QByteArray() << "^shown$" << false;
        // "." matches any character, so this row only needs some output and exit status 0 from the
        // query.
        QTest::newRow("t3208ctl asks the simulated controller")
            << "t3208ctl" << QStringList{"--simulate", "query-speed"} << QByteArray() << "."
            << true;
    }
    void programsRun() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, expect);
        QFETCH(bool, needsCtl);
        if (needsCtl && !HaveCtl)
            QSKIP("t3208ctl is not built in this tree");
        const QString exe = installed(QStringLiteral("/usr/bin/") + program);
        // Fails early, naming the path, if the program is missing from the root or not executable.
        QVERIFY2(QFileInfo(exe).isExecutable(), qPrintable(exe));
        QProcessEnvironment env = programEnv();
        // Both variables are set for every row, not only for the window's.
        env.insert(QStringLiteral("T3208_REPORT_SHOWN"), QStringLiteral("1"));
        env.insert(QStringLiteral("T3208_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
        // Sixty seconds per program; a timeout fails on finished before the exit status is looked
        // at.
        const Run r = run(exe, args, env, input, 60000);
        QVERIFY2(r.finished, "did not end");
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + u' ' + r.err));
        QVERIFY2(
            QRegularExpression(expect, QRegularExpression::MultilineOption).match(r.out).hasMatch(),
            qPrintable(r.out + r.err));
    }

    // The window run above kept its size and place where the user's settings go.
    void windowRememberedItsPlace() {
        // The path follows from XDG_CONFIG_HOME in programEnv: m_tmp/config, then
        // t3208tool/t3208tool.conf. This check relies on programsRun's window row having run
        // before it.
        QSettings settings(m_tmp.filePath(QStringLiteral("config/t3208tool/t3208tool.conf")),
                           QSettings::IniFormat);
        QVERIFY(!settings.value(QStringLiteral("window/geometry")).toByteArray().isEmpty());
    }

    // Each row runs a validator on one installed file. man with --warnings -l renders the local
    // page file and reports formatting warnings on standard error.
    void installedFilesValidate_data() {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList()
                                       << "/usr/share/applications/" + AppId + ".desktop";
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--no-net", "--pedantic"}
                                  << "/usr/share/metainfo/" + AppId + ".metainfo.xml";
        // One row per manual page, named after its program, all with the same man arguments.
        for (const char *page : {"t3208tool", "t3208-sim", "t3208ctl"})
            QTest::newRow(page)
                << "man" << QStringList{"--warnings", "-l"}
                << QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(QLatin1String(page));
    }
    void installedFilesValidate() {
        QFETCH(QString, validator);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        // The t3208ctl page row is recognised by its path.
        if (file.contains(QLatin1String("t3208ctl")) && !HaveCtl)
            QSKIP("t3208ctl is not built in this tree");
        const QString exe = QStandardPaths::findExecutable(validator);
        if (exe.isEmpty())
            QSKIP(qPrintable(validator + QStringLiteral(" is not installed")));
        // Starts from the system environment. Width and locale are fixed so man's output does not
        // depend on the terminal or the user's language.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // args is this function's own copy from QFETCH, so appending the file changes no other
        // row.
        const Run r = run(exe, args << installed(file), env);
        // Every validator must exit with 0. What else counts as clean differs: an empty standard
        // error for desktop-file-validate and man, and no "W:" in appstreamcli's report.
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // desktop-file-validate and man print nothing when all is well.
        if (validator != QLatin1String("appstreamcli"))
            QVERIFY2(r.err.trimmed().isEmpty(), qPrintable(r.err));
        else
            QVERIFY2(!r.out.contains(QLatin1String("W:")), qPrintable(r.out));
    }

    // Each manual page names every option its program's --help lists (so the
    // page cannot fall behind the program), and t3208ctl's lists every
    // command and exit status.
    void manPagesCoverHelp_data() {
        // alsoNamed holds words the page must contain besides the options of --help. Entries
        // starting with ^ are line patterns, such as t3208ctl's indented exit statuses 0, 1, 2, 3
        // and 130.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("alsoNamed");
        QTest::addColumn<bool>("needsCtl");
        QTest::newRow("t3208tool")
            << "t3208tool" << QStringList{"T3208_COMn", "t3208tool.conf"} << false;
        QTest::newRow("t3208-sim")
            << "t3208-sim" << QStringList{"inputs", "status", "quit"} << false;
        QTest::newRow("t3208ctl") << "t3208ctl"
                                  << QStringList{"commands",     "send",        "run FILE",
                                                 "scan",         "monitor",     "--as-is",
                                                 "--interval",   "--loops",     "--duration",
                                                 "--wait-reply", "--addresses", "--bauds",
                                                 "--modes",      "EXIT STATUS", "^\\s+0\\s",
                                                 "^\\s+1\\s",    "^\\s+2\\s",   "^\\s+3\\s",
                                                 "^\\s+130\\s"}
                                  << true;
    }
    // Compares the rendered page with what the installed program prints for --help, so it needs
    // installIntoThrowAwayRoot to have run.
    void manPagesCoverHelp() {
        QFETCH(QString, program);
        QFETCH(QStringList, alsoNamed);
        QFETCH(bool, needsCtl);
        if (needsCtl && !HaveCtl)
            QSKIP("t3208ctl is not built in this tree");
        if (tool("man").isEmpty())
            QSKIP("man is not installed");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Wide lines leave fewer places where wrapping could split an option in the rendered text.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const Run page =
            run(tool("man"),
                {QStringLiteral("-l"),
                 installed(QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(program))},
                env);
        QCOMPARE(page.exitCode, 0);
        // plain() removes bold and underline overstrike and turns Unicode hyphens into "-", so
        // "--interval" printed in bold still matches.
        const QString text = plain(page.out);

        // --help runs with programEnv, so the program is the installed one with the system's
        // libraries.
        const Run help = run(installed(QStringLiteral("/usr/bin/") + program),
                             {QStringLiteral("--help")}, programEnv());
        QCOMPARE(help.exitCode, 0);
        // Takes every "--" word not glued to a preceding letter, digit, underscore or hyphen. From
        // "  --reply-delay MS, --help." it takes "--reply-delay" and "--help"; from "a--b" it
        // takes nothing.
        static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
        QStringList options;
        for (auto it = option.globalMatch(help.out); it.hasNext();)
            options << it.next().captured();
        // Duplicates are removed so each missing option is reported once.
        options.removeDuplicates();
        // Fewer than two options means the help text was not what was expected, and the loop below
        // would check almost nothing.
        QVERIFY2(options.size() >= 2, qPrintable(help.out));
        for (const QString &o : std::as_const(options))
            QVERIFY2(text.contains(o),
                     qPrintable(program + QStringLiteral("(1) does not name ") + o));
        // Words, or (starting with ^) patterns of a line, such as an exit status
        // at the start of its entry.
        for (const QString &word : std::as_const(alsoNamed))
            QVERIFY2(word.startsWith(u'^') ? text.contains(QRegularExpression(
                                                 word, QRegularExpression::MultilineOption))
                                           : text.contains(word),
                     qPrintable(program + QStringLiteral("(1) does not name ") + word));
    }

    // Only the simulator uses pseudo-terminals and raw terminal settings;
    // the window and t3208ctl reach the line through Qt alone, so they build
    // where those do not exist.
    void terminalCallsOnlyInTheSimulator_data() {
        // usesThem says whether the program must import at least one of the terminal functions, or
        // none of them.
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("usesThem");
        QTest::addColumn<bool>("needsCtl");
        QTest::newRow("t3208tool") << "t3208tool" << false << false;
        QTest::newRow("t3208ctl") << "t3208ctl" << false << true;
        QTest::newRow("t3208-sim") << "t3208-sim" << true << false;
    }
    void terminalCallsOnlyInTheSimulator() {
        QFETCH(QString, program);
        QFETCH(bool, usesThem);
        QFETCH(bool, needsCtl);
        if (needsCtl && !HaveCtl)
            QSKIP("t3208ctl is not built in this tree");
        if (tool("nm").isEmpty())
            QSKIP("nm is not installed");
        // nm -D --undefined-only lists the dynamic symbols a binary takes from its libraries,
        // which is where these calls would show up. Only the installed binaries are examined.
        const Run r = run(tool("nm"), {QStringLiteral("-D"), QStringLiteral("--undefined-only"),
                                       installed(QStringLiteral("/usr/bin/") + program)});
        QCOMPARE(r.exitCode, 0);
        // \b still matches a name followed by an "@" version suffix, as nm -D prints them, while a
        // longer name such as "xopenpty" does not count.
        static const QRegularExpression posixOnly(
            QStringLiteral("\\b(openpty|forkpty|posix_openpt|grantpt|unlockpt|ptsname|"
                           "cfmakeraw|tcsetattr)\\b"));
        const auto found = posixOnly.match(r.out);
        // The two must be equal: the simulator fails when it imports none of these, the others
        // when they import any. The message names the first symbol found.
        QVERIFY2(found.hasMatch() == usesThem,
                 qPrintable(program + QStringLiteral(": ") +
                            (found.hasMatch() ? found.captured() : QStringLiteral("none"))));
    }

    // Runs on the .deb file, not on the installed root, and is given five minutes.
    void lintianFindsNoErrors() {
        if (tool("lintian").isEmpty())
            QSKIP("lintian is not installed");
        // --tag-display-limit 0 lifts lintian's limit on repeated tags, so every instance is
        // printed.
        const Run r = run(tool("lintian"),
                          {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), m_deb}, {},
                          {}, 300000);
        QVERIFY(r.finished);
        // Warnings are printed for the log but do not fail the test.
        for (const QString &l : r.out.split(u'\n', Qt::SkipEmptyParts))
            if (l.startsWith(QLatin1String("W:")))
                qInfo("lintian: %s", qPrintable(l));
        // Any line starting with "E:" fails, and the exit status must also be 0.
        QVERIFY2(!r.out.contains(QRegularExpression(QStringLiteral("^E:"),
                                                    QRegularExpression::MultilineOption)),
                 qPrintable(r.out));
        QCOMPARE(r.exitCode, 0);
    }

    // Removal leaves nothing but dpkg's own records.
    void removalLeavesNothing() {
        // The same root options as the install; purge also removes configuration files.
        const Run r = run(tool("dpkg"),
                          dpkgRoot() << QStringLiteral("--purge") << QStringLiteral("t3208tool"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QStringList left;
        // Walks every entry, hidden ones included, and records its path relative to the root, such
        // as "/usr/bin/t3208tool". Folders count too, so an empty /usr left behind fails.
        QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(m_root.size());
            // /var holds dpkg's own database and is left out.
            if (!path.startsWith(QLatin1String("/var")))
                left << path;
        }
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
        // The package's file list in dpkg's info folder must be gone as well, which the walk above
        // skips.
        QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("/var/lib/dpkg/info/t3208tool.list")));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
