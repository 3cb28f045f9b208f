// t3208ctl: the T3208 controllers from the command line. Every request of the
// window's buttons, command-list runs, a bus scan and a monitor, on the same
// session, catalogue and framing as the window; no display needed.
#include "cli/args.h"
#include "cli/console.h"
#include "cli/ports.h"
#include "commands/language.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[]) {
    Console::useUtf8();
    // The options are read before anything else is set up: --help, --version
    // and a usage error cost no more than loading the program, and the
    // application (locale, event dispatcher) is made only for a command.
    std::optional<QCoreApplication> app;
    QStringList arguments;
#ifdef Q_OS_WIN
    // The command line in its Unicode form comes with the application.
    app.emplace(argc, argv);
    arguments = app->arguments().mid(1);
#else
    // As the application reads them: the local 8-bit encoding (UTF-8).
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
#endif

    QString error;
    const auto args = Cli::parse(arguments, &error);
    if (!args) {
        std::fprintf(stderr, "t3208ctl: %s\n", error.toUtf8().constData());
        return Cli::Usage;
    }
    if (args->help) {
        std::fputs(Cli::helpText().toUtf8().constData(), stdout);
        return Cli::Success;
    }
    if (args->version) {
        std::printf("t3208ctl %s\n", T3208_VERSION);
        return Cli::Success;
    }
    if (!app)
        app.emplace(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("t3208ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(T3208_VERSION));
    // Captions in the text output follow the language asked for; JSON keys
    // and the log's header never change.
    if (!args->language.isEmpty())
        Language::install(*app, args->language);
    return Cli::runPorts(*args);
}
