// t3208tool: the commissioning and debugging window for T3208 controllers.
#include "cli/console.h"
#include "codec/cp936.h"
#include "commands/language.h"
#include "transport/portmap.h"
#include "transport/routedlink.h"
#include "transport/transport.h"
#include "sim/simlink.h"
#include "ui/frmmain.h"
#include "ui/mainwindows.h"
#include "ui/settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <cstdio>

namespace {

// The options of the command line. They apply to the run they are given
// for and are never remembered: only choices made in the window are.
struct Options {
    QCommandLineParser parser;
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Map a port name of the window to a device or a serial "
                                           "server, e.g. COM1=/dev/ttyUSB0, "
                                           "COM2=tcp://192.168.1.20:4001 or "
                                           "COM3=rfc2217://[::1]:4002 (repeatable; overrides "
                                           "T3208_COMn)."),
                            QStringLiteral("COMn=NAME")};
    QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QStringLiteral("Attach a simulated T3208 controller (address 1) as COM1.")};
    QCommandLineOption lang{
        QStringLiteral("lang"),
        QStringLiteral("Language of the window for this run: zh (Chinese) or en (English); "
                       "overrides the remembered choice and the system's language."),
        QStringLiteral("zh|en")};
    QCommandLineOption noReconnect{
        QStringLiteral("no-reconnect"),
        QStringLiteral("For this run, close the port when its line is lost instead of waiting "
                       "for the same device to come back and reopening it.")};
    QCommandLineOption log{
        QStringLiteral("log"),
        QStringLiteral("Keep every frame and link event in a CSV traffic log from the start."),
        QStringLiteral("FILE")};

    Options() {
        parser.setApplicationDescription(QStringLiteral(
            "Commissioning and debugging tool for T3208 stepper-motor controllers."));
        parser.addHelpOption();
        parser.addVersionOption();
        for (const QCommandLineOption *o : {&port, &simulate, &lang, &noReconnect, &log})
            parser.addOption(*o);
    }
};

} // namespace

int main(int argc, char *argv[]) {
    // A window program on Windows: --help, --version and errors still reach
    // the console it was started from.
    Console::attachToParentConsole();
    Console::useUtf8();
    QCoreApplication::setOrganizationName(QStringLiteral("t3208tool"));
    QCoreApplication::setApplicationName(QStringLiteral("t3208tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(T3208_VERSION));

    // The options are read before the window's application is made: --help
    // and --version print and exit on a machine without a display. Qt's own
    // options (-platform, -style ...) are not known yet and are let through;
    // the full reading below judges them.
    Options options;
    QCommandLineParser &parser = options.parser;
    {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        parser.parse(args);
        if (parser.isSet(QStringLiteral("help-all"))) {
            // Qt's own options are listed by the application that takes
            // them; the minimal platform needs no display and shows nothing.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "minimal");
        } else if (parser.isSet(QStringLiteral("help")) ||
                   parser.isSet(QStringLiteral("version"))) {
            // Printed as text on every system (Qt would show a message box
            // on Windows when it sees no console), by an application that
            // needs no display.
            QCoreApplication core(argc, argv);
            if (parser.isSet(QStringLiteral("version")))
                std::printf("t3208tool %s\n", T3208_VERSION);
            else
                std::fputs(parser.helpText().toUtf8().constData(), stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    // The desktop entry's name, so a Wayland desktop ties the window to it,
    // and the installed icon of that name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.t3208tool.t3208tool"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("io.github.t3208tool.t3208tool")));
    // Qt's own options are known now; --help-all lists them and exits.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(app);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "t3208tool: %s\n", parser.errorText().toUtf8().constData());
        return 2;
    }
    const QCommandLineOption &port = options.port;
    const QCommandLineOption &simulate = options.simulate;
    const QCommandLineOption &lang = options.lang;
    const QCommandLineOption &noReconnect = options.noReconnect;
    const QCommandLineOption &log = options.log;

    const QString asked = parser.value(lang);
    if (!asked.isEmpty() && !Language::codes().contains(asked)) {
        std::fprintf(stderr, "t3208tool: --lang expects %s, not: %s\n",
                     qPrintable(Language::codes().join(QStringLiteral(" or "))), qPrintable(asked));
        return 2;
    }
    // The language chosen in the window is remembered for the next start.
    QSettings settings;
    const QString language = Language::choose(
        asked, settings.value(SettingsKey::Language).toString(), QLocale::system());
    if (!Language::install(app, language))
        std::fprintf(stderr,
                     "t3208tool: the %s translation cannot be loaded; the window stays "
                     "in Chinese\n",
                     qPrintable(language));

    QStringList overrides = parser.values(port);
    for (const QString &o : overrides) {
        // A malformed port name, with the forms accepted.
        QString error;
        if (const qsizetype eq = o.indexOf(u'=');
            eq > 0 && eq < o.size() - 1 && !Transport::check(o.mid(eq + 1), &error)) {
            std::fprintf(stderr, "t3208tool: --port %s: %s\n", qPrintable(o), qPrintable(error));
            return 2;
        }
    }
    if (const QStringList bad = PortMap::malformed(overrides); !bad.isEmpty()) {
        std::fprintf(stderr, "t3208tool: --port expects COMn=NAME with n from 1 to 9, not: %s\n",
                     qPrintable(bad.join(QStringLiteral(", "))));
        return 2;
    }
    if (!Cp936::available()) {
        const QString text = QStringLiteral(
            "This system offers no code page 936 (GBK) text converter; the controller's "
            "character traffic cannot be shown. t3208tool cannot start.");
        std::fprintf(stderr, "t3208tool: %s\n", qPrintable(text));
        QMessageBox::critical(nullptr, QStringLiteral("t3208tool"), text);
        return 1;
    }

    // Each window drives its own line; with --simulate each has a simulated
    // controller of its own as COM1.
    const bool simulated = parser.isSet(simulate);
    MainWindows windows([&](int n) {
        RoutedLink *link = Transport::link();
        QStringList mapped = overrides;
        if (simulated) {
            const QString device = QStringLiteral("simulated-T3208") +
                                   (n > 0 ? QStringLiteral("-%1").arg(n + 1) : QString());
            link->route(device, new SimLink);
            mapped << QStringLiteral("COM1=") + device;
        }
        auto *w = new FrmMain(PortMap(mapped), link);
        // The remembered choices, then what the command line asks of this
        // run on top of them; from here on only choices made in the window
        // are written, each when it is made.
        w->restoreSettings(settings);
        w->keepSettings(&settings);
        if (parser.isSet(noReconnect))
            w->setAutoReconnect(false);
        return w;
    });
    FrmMain *first = windows.open();
    if (parser.isSet(log))
        first->startLog(parser.value(log));
    // For start-up measurements and scripted checks: report once the window
    // has been shown and its first events handled, with the choices in force
    // for this run, and optionally quit.
    if (qEnvironmentVariableIsSet("T3208_REPORT_SHOWN"))
        QTimer::singleShot(0, &app, [first] {
            std::printf("shown\nlanguage %s\nreconnect %s\nlog %s\n",
                        qPrintable(Language::current()), first->autoReconnect() ? "on" : "off",
                        qPrintable(first->logFile()));
            // Where a script clicks the port's and the handshake's buttons:
            // their centres on the screen.
            for (const char *name : {"Command32", "Command12", "Command33"})
                if (const auto *button = first->findChild<QWidget *>(QLatin1String(name));
                    button && button->isVisible()) {
                    const QPoint at = button->mapToGlobal(button->rect().center());
                    std::printf("control %s %d %d\n", name, at.x(), at.y());
                }
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet("T3208_QUIT_WHEN_SHOWN"))
                QCoreApplication::quit();
        });
    return app.exec();
}
