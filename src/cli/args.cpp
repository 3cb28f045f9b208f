/*
 * Turns the command-line words into an Args record and builds the help text. parse walks the words
 * once. Positional words fill the command and then its words. Flags set booleans. Value options
 * take either an inline "=" value or the next word, each checked as the option needs. The first
 * refusal writes *error and ends the parse with no result. helpText lists every request from
 * entries() in aligned columns between fixed blocks of usage, exit-status and example text.
 * commandWords hands out one fixed list of the command names.
 */
#include "cli/args.h"

#include "commands/language.h"

#include "cli/requests.h"


namespace Cli {

namespace {

// A negative number or a negative hex value ("-5", "-.5", "-&H10"), not an
// option. Checked by hand: a regular expression costs a compilation at start.
bool looksLikeValue(const QString &word) {
    // A lone "-" and any one-character word fail here; "-5", "-.5" and "-&H10" pass, while "-x"
    // and "--port" fail because their second character is neither a digit, '.' nor '&'.
    if (word.size() < 2 || word.at(0) != u'-')
        return false;
    // Only the second character is checked, so "-5abc" or "-.x" is also taken as a value and
    // becomes a positional word.
    const QChar c = word.at(1);
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'&';
}

std::optional<int> wholeNumber(const QString &text, int min, int max) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

} // namespace

// Built once on first call as a function-local static, so the returned reference stays valid for
// the rest of the program.
const QStringList &commandWords() {
    static const QStringList words = {QStringLiteral("commands"), QStringLiteral("send"),
                                      QStringLiteral("run"), QStringLiteral("scan"),
                                      QStringLiteral("monitor"), QStringLiteral("settings")};
    return words;
}

// error is written without a null check whenever a word is refused, so callers must pass a real
// string. The first refusal stops the parse; later words are not looked at.
std::optional<Args> parse(const QStringList &arguments, QString *error) {
    Args a;
    bool optionsEnded = false;
    // Returns std::nullopt, which converts to an empty optional<Args> at each "return fail(...)".
    auto fail = [&](const QString &text) {
        *error = text;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString word = arguments[i];
        // After "--", and for a lone "-" or a negative number, the word is positional. The first
        // positional word is the command and every later one is appended to words, so "move
        // -70000" gives command "move" and words ["-70000"].
        if (optionsEnded || !word.startsWith(u'-') || word == QLatin1String("-") ||
            looksLikeValue(word)) {
            if (a.command.isEmpty())
                a.command = word;
            else
                a.words << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only long names are split at their first '=': "--baud=9600" gives name "--baud" and
        // value "9600". A short form such as "-p=x" keeps the whole word as its name and is
        // refused as an unknown option.
        QString name = word;
        std::optional<QString> inlineValue;
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype eq = word.indexOf(u'=');
            if (eq > 0) {
                name = word.left(eq);
                inlineValue = word.mid(eq + 1);
            }
        }
        static const QStringList flags = {
            QStringLiteral("-h"),        QStringLiteral("--help"),     QStringLiteral("-V"),
            QStringLiteral("--version"), QStringLiteral("--simulate"), QStringLiteral("--register"),
            QStringLiteral("--write"),   QStringLiteral("--echo"),     QStringLiteral("--json"),
            QStringLiteral("--as-is"),   QStringLiteral("--dry-run"),  QStringLiteral("--with-address"),
            QStringLiteral("--with-baud"), QStringLiteral("--verify")};
        // A flag given with "=", such as "--json=1", is refused rather than having its value
        // ignored.
        if (flags.contains(name)) {
            if (inlineValue)
                return fail(QStringLiteral("%1 takes no value").arg(name));
            // The final else is reached only by "--as-is", the one flag name not tested before it.
            if (name == QLatin1String("-h") || name == QLatin1String("--help"))
                a.help = true;
            else if (name == QLatin1String("-V") || name == QLatin1String("--version"))
                a.version = true;
            else if (name == QLatin1String("--simulate"))
                a.simulate = true;
            else if (name == QLatin1String("--register"))
                a.registerForm = true;
            else if (name == QLatin1String("--write"))
                a.write = true;
            else if (name == QLatin1String("--echo"))
                a.echo = true;
            else if (name == QLatin1String("--json"))
                a.json = true;
            else if (name == QLatin1String("--dry-run"))
                a.dryRun = true;
            else if (name == QLatin1String("--with-address"))
                a.withAddress = true;
            else if (name == QLatin1String("--with-baud"))
                a.withBaud = true;
            else if (name == QLatin1String("--verify"))
                a.verify = true;
            else
                a.asIs = true;
            continue;
        }
        static const QStringList withValue = {
            QStringLiteral("-p"),          QStringLiteral("--port"),
            QStringLiteral("-b"),          QStringLiteral("--baud"),
            QStringLiteral("-m"),          QStringLiteral("--mode"),
            QStringLiteral("-a"),          QStringLiteral("--address"),
            QStringLiteral("--offset"),    QStringLiteral("-t"),
            QStringLiteral("--timeout"),   QStringLiteral("--log"),
            QStringLiteral("--interval"),  QStringLiteral("--loops"),
            QStringLiteral("--duration"),  QStringLiteral("--wait-reply"),
            QStringLiteral("--addresses"), QStringLiteral("--bauds"),
            QStringLiteral("--modes"),     QStringLiteral("--lang"),
            QStringLiteral("--output"),    QStringLiteral("--only")};
        // The message quotes the whole word, so an inline value shows too, e.g. "unknown option
        // --colour=red".
        if (!withValue.contains(name))
            return fail(QStringLiteral("unknown option %1").arg(word));
        QString value;
        if (inlineValue) {
            value = *inlineValue;
        } else {
            // The next word is taken as the value whatever it looks like, so "-p --json" makes
            // "--json" the port. A value option as the last word is refused.
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a value").arg(name));
            value = arguments[++i];
        }
        if (name == QLatin1String("-p") || name == QLatin1String("--port")) {
            // Ports add up across repeated options. "-p A -p B,,C" gives ports A, B, C, with the
            // empty piece skipped, and port stays A, the first of them all.
            for (const QString &port : value.split(u',', Qt::SkipEmptyParts))
                if (!port.trimmed().isEmpty())
                    a.ports << port.trimmed();
            if (!a.ports.isEmpty())
                a.port = a.ports.first();
        } else if (name == QLatin1String("-b") || name == QLatin1String("--baud")) {
            // The baud text is only checked against 1..2^30 here and is stored as typed: "9600"
            // passes, while "0" and "9600.5" are refused.
            if (!wholeNumber(value, 1, 1 << 30))
                return fail(
                    QStringLiteral("--baud takes a positive whole number, not %1").arg(value));
            a.baud = value;
            a.baudGiven = true;
        } else if (name == QLatin1String("-m") || name == QLatin1String("--mode")) {
            // Only the exact lower-case words match, so "RTU" is refused.
            if (value == QLatin1String("rtu"))
                a.mode = Framing::Protocol::Rtu;
            else if (value == QLatin1String("ascii"))
                a.mode = Framing::Protocol::Ascii;
            else
                return fail(QStringLiteral("--mode takes rtu or ascii, not %1").arg(value));
        } else if (name == QLatin1String("-a") || name == QLatin1String("--address")) {
            // Address, offset, interval, addresses and bauds are kept as raw text here with no
            // check.
            a.address = value;
        } else if (name == QLatin1String("--offset")) {
            a.offset = value;
        } else if (name == QLatin1String("-t") || name == QLatin1String("--timeout")) {
            // Zero is accepted here, unlike --wait-reply. The optional is stored first and then
            // tested, so a refused value leaves it empty just before the failure return.
            a.timeoutMs = wholeNumber(value, 0, 3'600'000);
            if (!a.timeoutMs)
                return fail(
                    QStringLiteral("--timeout takes 0..3600000 milliseconds, not %1").arg(value));
        } else if (name == QLatin1String("--log")) {
            a.logFile = value;
        } else if (name == QLatin1String("--lang")) {
            // Accepted codes come from Language::codes(), while the message names only zh and en.
            if (!Language::codes().contains(value))
                return fail(QStringLiteral("--lang takes zh or en, not %1").arg(value));
            a.language = value;
        } else if (name == QLatin1String("--interval")) {
            a.interval = value;
        } else if (name == QLatin1String("--loops")) {
            // 0 passes here; the help text gives it as running until interrupted.
            const auto n = wholeNumber(value, 0, 1 << 30);
            if (!n)
                return fail(
                    QStringLiteral("--loops takes a whole number of 0 or more, not %1").arg(value));
            a.loops = *n;
        } else if (name == QLatin1String("--duration")) {
            bool ok = false;
            const double s = value.toDouble(&ok);
            // !(s > 0) also refuses NaN, which the plain s <= 0 test would let through. Values
            // above 1e7 seconds are refused as well.
            if (!ok || !(s > 0) || s > 1e7)
                return fail(QStringLiteral("--duration takes a positive number of seconds, not %1")
                                .arg(value));
            a.durationS = s;
        } else if (name == QLatin1String("--wait-reply")) {
            // The range starts at 1, so a zero wait is refused while --timeout 0 is accepted.
            a.waitReplyMs = wholeNumber(value, 1, 3'600'000);
            if (!a.waitReplyMs)
                return fail(QStringLiteral("--wait-reply takes 1..3600000 milliseconds, not %1")
                                .arg(value));
        } else if (name == QLatin1String("--addresses")) {
            a.addresses = value;
        } else if (name == QLatin1String("--bauds")) {
            a.bauds = value;
        } else if (name == QLatin1String("--output")) {
            a.output = value;
        } else if (name == QLatin1String("--only")) {
            // Names from every --only option are appended after trimming, so "--only a --only b,c"
            // gives a, b, c.
            for (const QString &n : value.split(u',', Qt::SkipEmptyParts))
                a.only << n.trimmed();
        } else {
            // Only "--modes" reaches this branch, since every other name in withValue is matched
            // above.
            a.modes = value;
        }
    }
    // -h or -V makes a missing command acceptable; any other parse must name one.
    if (!a.help && !a.version && a.command.isEmpty())
        return fail(QStringLiteral("no command given (try --help)"));
    return a;
}

// Each request line is two spaces, the entry name and its value names in upper case, padded to 44
// characters, then a space and the summary.
QString helpText() {
    QString requests;
    for (const Entry &e : entries()) {
        QString line = QStringLiteral("  ") + e.name;
        for (const Value &v : e.values)
            line += u' ' + v.name.toUpper();
        // For a 10-character name with one value named "n", "  " plus 10 plus " N" makes 14
        // characters, so 30 spaces are added and the summary starts at column 46. A line longer
        // than 44 is not cut; the summary just follows it.
        line = line.leftJustified(44) + u' ' + e.summary;
        // The caption is shown in brackets only when captionIsAlias says it also works as a
        // request name.
        if (captionIsAlias(e))
            line += QStringLiteral(" [\"%1\"]").arg(e.caption);
        requests += line + u'\n';
    }
    // The option and command text is written by hand, so it has to be kept in step with the flags
    // and withValue lists in parse.
    return QStringLiteral(
               "Usage: t3208ctl [OPTIONS] COMMAND [ARGS]\n"
               "Drives T3208 stepper-motor controllers from the command line: every request of\n"
               "the window's buttons, command lists, a bus scan and a monitor.\n"
               "\n"
               "Options (any command):\n"
               "  -p, --port NAME        serial device (/dev/ttyUSB0, a /dev/serial/by-id link),\n"
               "                         tcp://HOST:PORT (a serial server's raw port) or\n"
               "                         rfc2217://HOST:PORT (Telnet Com Port Control)\n"
               "                         several (-p A -p B, or -p A,B): the command runs on\n"
               "                         every port at once, each line tagged with its port\n"
               "      --simulate         talk to an in-process simulated controller at address 01\n"
               "  -b, --baud RATE        line speed (default 9600)\n"
               "  -m, --mode rtu|ascii   framing of the requests (default rtu)\n"
               "  -a, --address HEX      device address as the window's address field reads it\n"
               "                         (default 01)\n"
               "      --register         register form (Modbus 0x03/0x10), as \"按西门子标准\"\n"
               "      --offset N         register mapping offset for --register (default 0)\n"
               "      --write            register writes for requests that set no read/write mark\n"
               "      --echo             the line echoes every request (two-wire RS-485): the\n"
               "                         first copy of a request is its echo\n"
               "  -t, --timeout MS       how long to wait for a reply (default 500; scan: 50;\n"
               "                         a network port adds its delays) and to connect (3000)\n"
               "      --json             JSON lines instead of text\n"
               "      --log FILE         the CSV traffic log, as the window writes it\n"
               "      --lang zh|en       language of the captions in the text output (zh)\n"
               "  -h, --help             this text\n"
               "  -V, --version          the version\n"
               "\n"
               "Commands:\n"
               "  commands               every request below, with its button and values\n"
               "  NAME [VALUE...]        send one request, wait for its reply, print it\n"
               "  send HEX...            bytes as typed in the workbench, framed for --mode\n"
               "                         (in the device's form, as the workbench sends)\n"
               "      --as-is            send them unchanged\n"
               "  run FILE               run a command-list file as the window's runner does\n"
               "      --interval MS      base interval (default 1000)\n"
               "      --loops N          end after N passes from the last line back to the first\n"
               "                         (default 1; 0: until interrupted)\n"
               "      --duration S       end after S seconds\n"
               "      --wait-reply MS    wait up to MS for each frame line's reply\n"
               "  scan                   find controllers (baud-rate query, device form)\n"
               "      --addresses A-B    hex range (default 01-F7)\n"
               "      --bauds R,R,...    rates to try (default 2400,4800,9600,14400,19200,38400)\n"
               "      --modes rtu,ascii  framings to try (default rtu)\n"
               "  monitor                print every frame on the line until Ctrl+C\n"
               "      --duration S       end after S seconds\n"
               "  settings read          read every setting (address, baud, the six motion\n"
               "                         values, the 32 IO rules) and print them\n"
               "      --output FILE      save them as a settings file (several ports: a folder,\n"
               "                         one file per port)\n"
               "  settings diff FILE     print each setting the controller holds otherwise\n"
               "                         (exit 0 equal, 1 different, 2 bad file, 3 port)\n"
               "  settings write FILE    write what differs, each write read back and checked\n"
               "      --only NAME,...    only these settings (io-rule: all 32 rules)\n"
               "      --dry-run          say what would be written, write nothing\n"
               "      --with-address     also the address (written last but one)\n"
               "      --with-baud        also the baud rate (written last)\n"
               "  --verify               with a set-* request: read the value back, exit 1 when\n"
               "                         it differs\n"
               "\n"
               "Requests (a caption in brackets is accepted as an alias):\n") +
           requests +
           QStringLiteral(
               "\n"
               "Exit status: 0 success; 1 a reply missing or not good (run: a line without\n"
               "its reply; scan: nothing found); 2 usage error or refused value; 3 the port\n"
               "could not be opened or was lost; 130 interrupted (Ctrl+C). With several\n"
               "ports, the worst of theirs (130 over 3 over 2 over 1 over 0).\n"
               "\n"
               "Examples:\n"
               "  t3208ctl -p /dev/ttyUSB0 query-speed\n"
               "  t3208ctl -p /dev/ttyUSB0 -a 1F move -70000\n"
               "  t3208ctl -p /dev/ttyUSB0 --json set-max-speed 20000\n"
               "  t3208ctl -p /dev/ttyUSB0 --register --offset 100 query-absolute-position\n"
               "  t3208ctl -p /dev/ttyUSB0 send 01 36 00\n"
               "  t3208ctl -p /dev/ttyUSB0 -b 115200 run soak.txt --loops 0 --wait-reply 200\n"
               "  t3208ctl -p /dev/ttyUSB0 scan --bauds 9600,19200 --modes rtu,ascii\n"
               "  t3208ctl -p /dev/ttyUSB0 --json monitor --duration 60 > bus.jsonl\n"
               "  t3208ctl -p /dev/ttyUSB0,/dev/ttyUSB1 --log line.csv run soak.txt --loops 0\n"
               "  t3208ctl -p /dev/ttyUSB0 settings read --output bench.json\n"
               "  t3208ctl -p /dev/ttyUSB0 -p /dev/ttyUSB1 settings write bench.json\n"
               "  t3208ctl -p /dev/ttyUSB0 --verify set-max-speed 20000\n"
               "  t3208ctl --simulate 运动速度\n");
}

} // namespace Cli
