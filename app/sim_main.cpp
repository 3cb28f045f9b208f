// t3208-sim: a simulated T3208 controller on a pseudo-terminal or a serial
// device, and with --listen on a TCP port as well, as a serial server would
// serve it. The first line on standard output names the terminal to open, e.g.
// "t3208-sim: serving on /dev/pts/5"; with --listen the second names the
// port ("t3208-sim: listening on tcp://127.0.0.1:4001"). While it runs, lines on standard input
// change the simulated hardware:
//   inputs PATTERN   IN5..IN1 as five 0/1 characters (1 = input on)
//   status           prints address, positions, speed and switches
//   quit             ends the simulator
#include "sim/controller.h"
#include "sim/faults.h"
#include "sim/lineserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// IN5..IN1 as five characters "0"/"1" to the input mask (IN1 = 1 .. IN5 = 16).
std::optional<quint8> inputMask(const QString &pattern) {
    // Only exactly five characters are accepted; any other length, or any character other than 0
    // and 1, gives no mask, and each caller turns that into an error message.
    if (pattern.size() != 5)
        return std::nullopt;
    quint8 mask = 0;
    for (int i = 0; i < 5; ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return std::nullopt;
        // The first character is IN5, so index i sets bit 4 - i. For example, "10001" sets bit 4
        // (IN5, 16) and bit 0 (IN1, 1), giving the mask 0x11.
        if (c == QLatin1Char('1'))
            mask |= quint8(1 << (4 - i));
    }
    return mask;
}

// Parses a whole number for the switch positions. If toLongLong reports failure, for example on a
// fraction, trailing text or empty text, the result is empty and the option is refused.
std::optional<qint64> position(const QString &text) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Exit status 2 marks a bad option value. Status 1 is kept for a line or listening port that
// cannot be opened, and for a line lost while running.
int usageError(const QString &message) {
    std::fprintf(stderr, "t3208-sim: %s\n", qPrintable(message));
    return 2;
}

// Prints one line per call. The flush makes it visible at once to a script reading standard output
// through a pipe, where output would otherwise wait in the buffer. The inputs are printed as two
// hex digits with IN1 as bit 0, the same mask inputMask builds.
void printStatus(const SimController &c) {
    const Sim::Axis &a = c.axis();
    std::printf("address %02X, absolute %d, relative %d, speed %u, %s, left limit %s, origin %s, "
                "right limit %s, inputs %02X\n",
                c.address(), a.absolute(), a.relative(), a.speed(),
                a.moving() ? "moving" : "stopped", a.leftLimitActive() ? "on" : "off",
                a.originActive() ? "on" : "off", a.rightLimitActive() ? "on" : "off", c.inputs());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("t3208-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(T3208_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated T3208 stepper-motor controller on a pseudo-terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Serve on this serial device instead of a "
                                                   "new pseudo-terminal."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Line speed of --device (default 9600)."),
                                  QStringLiteral("RATE"), QStringLiteral("9600"));
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Device address, hex 1..FF (default 1)."),
                                     QStringLiteral("HEX"), QStringLiteral("1"));
    const QCommandLineOption delay(QStringLiteral("reply-delay"),
                                   QStringLiteral("Milliseconds before a reply (default 10)."),
                                   QStringLiteral("MS"), QStringLiteral("10"));
    const QCommandLineOption inputs(QStringLiteral("inputs"),
                                    QStringLiteral("Inputs IN5..IN1 as five 0/1 characters, "
                                                   "1 = on (default 00000)."),
                                    QStringLiteral("PATTERN"), QStringLiteral("00000"));
    const QCommandLineOption left(QStringLiteral("left-limit"),
                                  QStringLiteral("Place the left limit switch (active at or "
                                                 "below POS)."),
                                  QStringLiteral("POS"));
    const QCommandLineOption right(QStringLiteral("right-limit"),
                                   QStringLiteral("Place the right limit switch (active at or "
                                                  "above POS)."),
                                   QStringLiteral("POS"));
    const QCommandLineOption origin(QStringLiteral("origin"),
                                    QStringLiteral("Position of the origin switch (default 0)."),
                                    QStringLiteral("POS"), QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Fault injection: drop, corrupt, split, "
                                                  "error or wrong-address; stuck:NAME (a write of "
                                                  "the setting NAME is acknowledged and not kept) "
                                                  "or refuse:NAME (answered with an error reply). "
                                                  "May be given more than once."),
                                   QStringLiteral("KIND"), QStringLiteral("none"));
    const QCommandLineOption every(QStringLiteral("fault-every"),
                                   QStringLiteral("Apply the fault to every Nth reply "
                                                  "(default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption splitGap(QStringLiteral("split-gap"),
                                      QStringLiteral("Milliseconds between the halves of a split "
                                                     "reply (default 300)."),
                                      QStringLiteral("MS"), QStringLiteral("300"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Log requests and replies on stderr."));
    const QCommandLineOption echo(QStringLiteral("echo"),
                                  QStringLiteral("The line echoes every request back to its "
                                                 "sender (RS-485 without echo suppression)."));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Serve on a TCP port as well: tcp://HOST:PORT (raw bytes) or "
                       "rfc2217://HOST:PORT (Telnet with Com Port Control). HOST is the address "
                       "listened on (tcp://:PORT: 127.0.0.1 only); PORT 0 lets the system "
                       "choose."),
        QStringLiteral("NAME"));
    parser.addOptions({device, baud, address, delay, inputs, left, right, origin, fault, every,
                       splitGap, verbose, echo, listen});
    // process() handles --help, --version and unknown options itself and ends the program there.
    // The checks below therefore see only option values, some of which are still ill-formed.
    parser.process(app);

    SimController model;
    bool ok = false;
    // The address is read as hex, so "--address 1F" gives 31. Values 0 and 100 fall outside 1..FF
    // and are refused.
    const uint addr = parser.value(address).toUInt(&ok, 16);
    if (!ok || addr < 1 || addr > 0xFF)
        return usageError(QStringLiteral("--address takes a hex value 1..FF"));
    model.setAddress(quint8(addr));
    const int delayMs = parser.value(delay).toInt(&ok);
    if (!ok || delayMs < 0 || delayMs > 60000)
        return usageError(QStringLiteral("--reply-delay takes 0..60000 milliseconds"));
    const auto mask = inputMask(parser.value(inputs));
    if (!mask)
        return usageError(QStringLiteral("--inputs takes five characters 0/1, IN5 first"));
    model.setInputs(*mask);
    const auto originPos = position(parser.value(origin));
    if (!originPos)
        return usageError(QStringLiteral("--origin takes a whole number"));
    model.axis().setOrigin(*originPos);
    if (parser.isSet(left)) {
        const auto pos = position(parser.value(left));
        if (!pos)
            return usageError(QStringLiteral("--left-limit takes a whole number"));
        model.axis().setLeftLimit(*pos);
    }
    if (parser.isSet(right)) {
        const auto pos = position(parser.value(right));
        if (!pos)
            return usageError(QStringLiteral("--right-limit takes a whole number"));
        model.axis().setRightLimit(*pos);
    }
    // Starts at None, so without a plain fault kind the dereference when the injector is built
    // still has a value. If faultFromText fails, main returns first, so kind always holds a value
    // there. When several plain kinds are given, the last one wins.
    std::optional<Sim::Fault> kind = Sim::Fault::None;
    for (const QString &text : parser.values(fault)) {
        // Write faults (stuck:NAME, refuse:NAME) are tried first and each one is handed to the
        // model, so several settings can carry their own fault at the same time as one plain fault
        // kind.
        if (const auto writeFault = Sim::writeFaultFromText(text)) {
            model.setWriteFault(writeFault->setCode, writeFault->pattern,
                                writeFault->refuse ? SimController::WriteFault::Refused
                                                   : SimController::WriteFault::Stuck);
            continue;
        }
        // A text with the stuck: or refuse: prefix that writeFaultFromText did not accept can only
        // have a setting name it does not know. That gets its own message listing the accepted
        // names, instead of the general one below.
        if (text.startsWith(QLatin1String("stuck:")) || text.startsWith(QLatin1String("refuse:")))
            return usageError(QStringLiteral("--fault %1: no such setting (%2)")
                                  .arg(text, Sim::writeFaultNames()));
        kind = Sim::faultFromText(text);
        if (!kind)
            return usageError(QStringLiteral("--fault takes drop, corrupt, split, error, "
                                             "wrong-address, stuck:NAME or refuse:NAME"));
    }
    // Applied as one fault per N replies, so N must be at least 1. With the default 1 every reply
    // is affected.
    const int n = parser.value(every).toInt(&ok);
    if (!ok || n < 1)
        return usageError(QStringLiteral("--fault-every takes a whole number of at least 1"));
    const int gapMs = parser.value(splitGap).toInt(&ok);
    if (!ok || gapMs < 0 || gapMs > 60000)
        return usageError(QStringLiteral("--split-gap takes 0..60000 milliseconds"));

    // The server is fully configured (delay, faults, verbosity, echo) before a line is opened, so
    // the first request already sees these settings.
    Sim::LineServer server(&model);
    server.setReplyDelay(delayMs);
    Sim::FaultInjector faults(*kind, n);
    faults.setSplitGapMs(gapMs);
    server.setFaults(faults);
    server.setVerbose(parser.isSet(verbose));
    server.setEcho(parser.isSet(echo));
    QString path;
    QString error;
    if (parser.isSet(device)) {
        path = parser.value(device);
        // --baud is read only with --device. A value that is not a number skips openDevice through
        // the short-circuit and is reported as "bad --baud" with exit status 1, not as a usage
        // error.
        const qint32 rate = parser.value(baud).toInt(&ok);
        if (!ok || !server.openDevice(path, rate, &error)) {
            std::fprintf(stderr, "t3208-sim: cannot open %s: %s\n", qPrintable(path),
                         qPrintable(ok ? error : QStringLiteral("bad --baud")));
            return 1;
        }
    } else if (!server.openPty(&path, &error)) {
        std::fprintf(stderr, "t3208-sim: cannot open a pseudo-terminal: %s\n", qPrintable(error));
        return 1;
    }
    // Connected after the line is open. A line lost while the event loop runs ends the program
    // with status 1 through QCoreApplication::exit, unlike quit, which ends it with status 0.
    QObject::connect(&server, &Sim::LineServer::failed, &app, [](const QString &reason) {
        std::fprintf(stderr, "t3208-sim: line lost: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    QString listening;
    // Listening starts only after the line is open. listening receives the name actually in use,
    // so with port 0 it names the port the system chose.
    if (parser.isSet(listen) && !server.listen(parser.value(listen), &listening, &error)) {
        std::fprintf(stderr, "t3208-sim: cannot listen on %s: %s\n",
                     qPrintable(parser.value(listen)), qPrintable(error));
        return 1;
    }
    // This first line is the one a caller waits for. The benchmark's SimProcess reads up to the
    // newline and takes the text after "serving on " as the terminal to open, so the wording
    // matters. The flush sends it at once even when standard output is a pipe.
    std::printf("t3208-sim: serving on %s\n", qPrintable(path));
    if (!listening.isEmpty())
        std::printf("t3208-sim: listening on %s\n", qPrintable(listening));
    std::fflush(stdout);

    // Commands on standard input; end of input just stops listening.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Keeps an incomplete line between reads, because a read can end in the middle of a line or
    // hold several lines.
    QByteArray pendingLine;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[512];
        const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
        // A result of 0 means end of input and a negative result is a read error. The notifier is
        // disabled so it stops firing, and the simulator keeps serving the line until "quit" or a
        // lost line.
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pendingLine.append(buf, got);
        qsizetype end;
        while ((end = pendingLine.indexOf('\n')) >= 0) {
            // simplified() collapses runs of whitespace and trims the ends, so "  inputs   10000 "
            // splits into two words. A blank line gives one empty word, which is ignored.
            const QStringList words =
                QString::fromLocal8Bit(pendingLine.left(end)).simplified().split(QLatin1Char(' '));
            // Removes the handled line together with its newline, so the loop moves on to the next
            // complete line, if any.
            pendingLine.remove(0, end + 1);
            // value() returns an empty string past the end of the list. "inputs" on its own
            // therefore passes an empty pattern, which inputMask refuses because of its length.
            const QString command = words.value(0);
            if (command == QLatin1String("inputs")) {
                if (const auto m = inputMask(words.value(1)))
                    model.setInputs(*m);
                else
                    std::fprintf(stderr, "t3208-sim: inputs takes five characters 0/1\n");
            } else if (command == QLatin1String("status")) {
                printStatus(model);
            } else if (command == QLatin1String("quit")) {
                QCoreApplication::quit();
            } else if (!command.isEmpty()) {
                std::fprintf(stderr, "t3208-sim: unknown command %s\n", qPrintable(command));
            }
        }
    });

    // From here the event loop serves the line, the listening port and standard input together.
    // The exit status is 0 after "quit" and 1 after a lost line.
    return app.exec();
}
