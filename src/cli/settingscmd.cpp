// t3208ctl's settings command: read a controller's settings, compare them
// with a settings file, write a file onto it with every write read back; and
// --verify, which reads a single set-* request's value back.
#include "cli/program.h"

#include "codec/framing.h"
#include "codec/hextext.h"
#include "codec/number.h"
#include "commands/controllersettings.h"
#include "link/session.h"
#include "link/settingsjob.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace Cli {

namespace CS = ControllerSettings;
using Ending = SettingsJob::Ending;

namespace {

// Looks up a setting by its position in CS::all(); i must lie in 0..CS::Count-1, as every caller's
// loop or index does.
const CS::Setting &setting(int i) {
    return CS::all()[std::size_t(i)];
}

// Text for a table or message line: an absent value (the setting never answered) shows as "(no
// reply)", and a value whose display text is empty shows as "(none)".
QString shown(int i, const std::optional<QByteArray> &v) {
    if (!v)
        return QStringLiteral("(no reply)");
    const QString t = CS::displayText(setting(i), *v);
    return t.isEmpty() ? QStringLiteral("(none)") : t;
}

QByteArray jsonValue(int i, const std::optional<QByteArray> &v) {
    if (!v)
        return "null";
    const CS::Setting &s = setting(i);
    // Motion values, and baud codes that name a rate, go out unquoted as their display text; a
    // baud code without a rate gives its first byte as an unsigned decimal; every other kind
    // becomes a JSON string.
    if (s.kind == CS::Kind::Motion || (s.kind == CS::Kind::Baud && CS::writable(s, *v)))
        return CS::displayText(s, *v).toUtf8();
    if (s.kind == CS::Kind::Baud)
        return QByteArray::number(int(quint8((*v)[0])));
    return jsonString(CS::displayText(s, *v));
}

// A file name for a port's settings: the device's name without its folders,
// a network address with its separators replaced.
QString portFileName(const QString &port) {
    QString name = port;
    if (!name.contains(QLatin1String("://")))
        name = QFileInfo(name).fileName();
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'.' && c != u'_')
            c = u'_';
    return name + QStringLiteral(".json");
}

} // namespace

// Checks the subcommand, the address, the file, --only and --output before the port opens, then
// runs one SettingsJob to the end and reports for read, diff or write. Usage errors return Usage
// without opening anything.
int Program::settingsCommand() {
    // A refusal, said through complain(): tagged with the port among several.
    const auto usage = [this](const QString &text) {
        complain(text);
        return int(Usage);
    };
    const QString sub = m_args.words.value(0);
    // read takes no file, while diff and write each take exactly one, so the word count must be 1
    // plus this.
    const qsizetype files = sub == QLatin1String("read") ? 0 : 1;
    if ((sub != QLatin1String("read") && sub != QLatin1String("diff") &&
         sub != QLatin1String("write")) ||
        m_args.words.size() != 1 + files)
        return usage(QStringLiteral("settings takes read, diff FILE or write FILE"));
    const auto addr = Number::h8(m_args.address);
    // h8 parses the text as one hex byte; 0 is refused because it is no controller's own address.
    if (!addr.ok() || *addr.value == 0)
        return usage(QStringLiteral("--address takes the controller's address 01..FF, not %1")
                         .arg(m_args.address));

    // Everything about the file and the choices is checked before the port opens.
    std::optional<CS::File> file;
    if (files) {
        QString error;
        file = CS::load(m_args.words.at(1), &error);
        if (!file)
            return usage(error);
    }
    QList<int> which;
    // read always reads every setting and ignores --only; diff and write limit themselves to the
    // named ones.
    if (m_args.only.isEmpty() || sub == QLatin1String("read")) {
        for (int i = 0; i < CS::Count; ++i)
            which << i;
    } else {
        for (const QString &name : m_args.only) {
            QList<int> named;
            if (name == QLatin1String("io-rule")) {
                for (int i = 0; i < CS::Count; ++i)
                    if (setting(i).kind == CS::Kind::IoRule)
                        named << i;
            } else if (const int i = CS::indexOf(QString(name).replace(u':', u' ')); i >= 0) {
                named << i;
            } else {
                return usage(QStringLiteral("--only: no setting %1 (address, baud, initial-speed, "
                                            "max-speed, end-speed, acceleration, deceleration, "
                                            "homing-speed, io-rule, io-rule:PATTERN)")
                                 .arg(name));
            }
            // A setting named twice, or reached both through io-rule and by its pattern, is listed
            // once. The sort then keeps the job in table order whatever order --only gave.
            for (const int i : named)
                if (!which.contains(i))
                    which << i;
        }
        std::sort(which.begin(), which.end());
    }
    QString outputPath;
    if (!m_args.output.isEmpty()) {
        if (sub != QLatin1String("read"))
            return usage(QStringLiteral("--output goes with settings read"));
        // Several ports, or a folder named: one file per port in the folder.
        // Driving one of several ports, the program prints through a tagged
        // output and its own arguments name only its port.
        const bool folder = m_output || m_args.ports.size() > 1 || QFileInfo(m_args.output).isDir();
        // Two ports whose names make one file name would overwrite each other:
        // refused before any port opens (the check sees every port).
        if (folder) {
            // Maps each file name to the first port that produced it, so a clash can name both
            // ports in the refusal.
            QMap<QString, QString> named;
            for (const QString &port : m_args.ports) {
                const QString name = portFileName(port);
                if (named.contains(name))
                    return usage(QStringLiteral("%1 and %2 would both be saved as %3: save them "
                                                "one port at a time")
                                     .arg(named.value(name), port, name));
                named.insert(name, port);
            }
        }
        if (folder && !QDir().mkpath(m_args.output))
            return usage(QStringLiteral("cannot make the folder %1").arg(m_args.output));
        // In folder mode the file takes the port's name, or a fixed name when simulating;
        // otherwise --output is the file path itself.
        outputPath = folder ? QDir(m_args.output).filePath(portFileName(
                                  m_args.simulate ? QStringLiteral("simulated-T3208") : m_args.port))
                            : m_args.output;
    }

    QString device;
    // A port that fails to open is reported through finish(); any other non-success from openLine
    // is returned as it stands.
    if (const int s = openLine(m_args.baud.toInt(), &device); s != Success)
        return s == PortFailed ? finish(s) : s;

    SettingsJob job(m_session);
    SettingsJob::Target target;
    target.address = *addr.value;
    target.mode = m_args.mode;
    // Each request waits 500 ms for its reply unless a timeout was given.
    target.timeoutMs = m_args.timeoutMs.value_or(500);
    target.echoLine = m_args.echo;
    // The job signals its end by quitting the event loop that waitUntil runs, if one is set.
    connect(&job, &SettingsJob::finished, this, [this] {
        if (m_loop)
            m_loop->quit();
    });
    // The progress line only on a terminal of its own: never in JSON, nor
    // among several ports sharing one terminal.
    const bool progress = !m_output && !m_args.json && ::isatty(STDERR_FILENO);
    if (progress)
        connect(&job, &SettingsJob::progress, this, [](int done, int planned) {
            std::fprintf(stderr, "\rsettings %d/%d ", done, planned);
        });
    // Without --echo the line does not echo: a rule read that repeats its
    // request (an empty rule) is the reply, taken at once.
    m_session->setLineEchoes(m_args.echo);
    const qint64 startUs = m_session->nowUs();
    if (sub == QLatin1String("write")) {
        SettingsJob::WriteOptions o;
        o.withAddress = m_args.withAddress;
        o.withBaud = m_args.withBaud;
        o.dryRun = m_args.dryRun;
        job.write(target, file->values, which, o);
    } else {
        job.read(target, which);
    }
    // Waits with no practical deadline until the job is idle. If the wait ends while the job is
    // still busy, the job is cancelled so that nothing is left running against the session.
    waitUntil(std::numeric_limits<qint64>::max() / 4, [&] { return !job.busy(); });
    if (job.busy())
        job.cancel();
    if (progress)
        std::fprintf(stderr, "\r%-24s\r", "");
    const qint64 elapsedUs = m_session->nowUs() - startUs;
    if (stopped())
        return finish(Success);

    const QList<SettingsJob::Outcome> &out = job.outcomes();
    int noReply = 0;
    // Counts only the selected settings that had no controller value, because outcomes are indexed
    // by setting for the whole table.
    for (const int i : which)
        noReply += !out[i].controller;
    // Rounded to whole milliseconds: 1 234 567 µs prints as "1235".
    const QString ms = QString::number(double(elapsedUs) / 1000.0, 'f', 0);

    if (sub == QLatin1String("read")) {
        // Among several ports saved to a folder, the files hold the values:
        // each port prints its summary only.
        const bool table = !m_args.json && !(m_output && !outputPath.isEmpty());
        for (const int i : which) {
            if (table)
                printLine((setting(i).name.leftJustified(15) + u' ' + shown(i, out[i].controller))
                              .toUtf8());
        }
        CS::File f;
        f.saved = QDateTime::currentDateTime();
        // Converting to a fixed offset equal to the local one keeps the local time but makes the
        // saved timestamp carry its own UTC offset.
        f.saved = f.saved.toOffsetFromUtc(f.saved.offsetFromUtc());
        f.port = device;
        for (int i = 0; i < CS::Count; ++i)
            f.values[i] = out[i].controller;
        // JSON goes out only when every setting answered, squeezed onto one line by replacing
        // newlines and collapsing whitespace.
        if (m_args.json && !noReply)
            printLine(CS::toJson(f).replace('\n', ' ').simplified());
        // Any missing reply fails the read, and the file is never saved, since saving comes only
        // after this check.
        if (noReply) {
            complain(
                QStringLiteral("%1 of %2 settings did not answer%3")
                    .arg(noReply)
                    .arg(which.size())
                    .arg(outputPath.isEmpty() ? QString() : QStringLiteral("; nothing saved")));
            return finish(NoGoodReply);
        }
        if (!outputPath.isEmpty()) {
            QString error;
            if (!CS::save(outputPath, f, &error)) {
                complain(error);
                return finish(NoGoodReply);
            }
        }
        if (!m_args.json)
            printLine(QStringLiteral("settings read: %1 settings in %2 ms%3")
                          .arg(which.size())
                          .arg(ms)
                          .arg(outputPath.isEmpty() ? QString()
                                                    : QStringLiteral(", saved to ") + outputPath)
                          .toUtf8());
        return finish(Success);
    }

    if (sub == QLatin1String("diff")) {
        int differ = 0;
        for (const int i : which) {
            // Compares the optionals, so two absent values count as equal, while an absent value
            // against a present one counts as a difference.
            if (out[i].controller == file->values[i])
                continue;
            ++differ;
            if (m_args.json)
                printLine("{\"setting\":" + jsonString(setting(i).name) +
                          ",\"file\":" + jsonValue(i, file->values[i]) +
                          ",\"controller\":" + jsonValue(i, out[i].controller) + "}");
            else
                printLine(QStringLiteral("%1 file %2, controller %3")
                              .arg(setting(i).name.leftJustified(15), shown(i, file->values[i]),
                                   shown(i, out[i].controller))
                              .toUtf8());
        }
        if (m_args.json)
            printLine("{\"summary\":\"settings diff\",\"settings\":" +
                      QByteArray::number(which.size()) + ",\"differ\":" +
                      QByteArray::number(differ) + ",\"no_reply\":" +
                      QByteArray::number(noReply) + "}");
        else
            printLine((differ ? QStringLiteral("settings diff: %1 of %2 settings differ")
                                    .arg(differ)
                                    .arg(which.size())
                              : QStringLiteral("settings diff: %1 settings equal").arg(which.size()))
                          .toUtf8());
        // A diff that finds any difference ends with NoGoodReply, so scripts can test the exit
        // status alone.
        return finish(differ ? NoGoodReply : Success);
    }

    // write
    QMap<Ending, int> counts;
    // The write succeeds only if every selected setting ended Unchanged or Written; any other
    // ending, including NotAsked in a dry run, makes the result NoGoodReply.
    bool allAsFile = true;
    for (const int i : which) {
        const SettingsJob::Outcome &o = out[i];
        ++counts[o.ending];
        if (o.ending != Ending::Unchanged && o.ending != Ending::Written)
            allAsFile = false;
        if (o.ending == Ending::Unchanged)
            continue;
        QString what;
        switch (o.ending) {
        case Ending::Written:
            what = QStringLiteral("written and read back: %1").arg(shown(i, o.after));
            break;
        case Ending::Refused:
            what = QStringLiteral("refused: error reply, code %1").arg(HexText::pair(o.error));
            break;
        case Ending::DidNotStick:
            what = QStringLiteral("did not stick: wrote %1, read back %2")
                       .arg(shown(i, file->values[i]), shown(i, o.after));
            break;
        case Ending::NoReply:
            // A controller value means the first read answered, so the silence came after the
            // write.
            what = o.controller ? QStringLiteral("no reply after writing %1")
                                      .arg(shown(i, file->values[i]))
                                : QStringLiteral("no reply");
            break;
        case Ending::NotAsked: {
            const CS::Kind k = setting(i).kind;
            // NotAsked has three causes, tested in order: a dry run, a file value with no rate to
            // write, and otherwise an address or baud change that needs its --with-* option.
            what = m_args.dryRun ? QStringLiteral("would write %1 (controller %2)")
                                       .arg(shown(i, file->values[i]), shown(i, o.controller))
                   : !CS::writable(setting(i), *file->values[i])
                       ? QStringLiteral("not written: %1 has no rate to write")
                             .arg(shown(i, file->values[i]))
                   : QStringLiteral("not written (file %1, controller %2; give %3)")
                         .arg(shown(i, file->values[i]), shown(i, o.controller),
                              k == CS::Kind::Address ? QStringLiteral("--with-address")
                                                     : QStringLiteral("--with-baud"));
            break;
        }
        default:
            what = QStringLiteral("not done");
            break;
        }
        if (m_args.json)
            printLine("{\"setting\":" + jsonString(setting(i).name) + ",\"ending\":" +
                      jsonString(SettingsJob::endingName(o.ending)) +
                      ",\"file\":" + jsonValue(i, file->values[i]) +
                      ",\"controller\":" + jsonValue(i, o.controller) +
                      ",\"read_back\":" + jsonValue(i, o.after) +
                      (o.ending == Ending::Refused
                           ? ",\"error\":" + QByteArray::number(o.error)
                           : QByteArray()) +
                      "}");
        else
            printLine((setting(i).name.leftJustified(15) + u' ' + what).toUtf8());
    }
    // Where the controller was last found answering after the writes; unknown when no address and
    // baud that were tried got a reply.
    const SettingsJob::Whereabouts &w = job.whereabouts();
    const QString where = w.known ? QStringLiteral("answers at address %1, %2 baud")
                                        .arg(HexText::pair(w.address))
                                        .arg(w.baud)
                                  : QStringLiteral("answers nowhere it was looked for");
    if (m_args.json) {
        QByteArray summary = "{\"summary\":\"settings write\"";
        // The JSON summary lists all six endings even at zero, with spaces in their names turned
        // into underscores so they work as keys.
        for (const Ending e : {Ending::Unchanged, Ending::Written, Ending::Refused,
                               Ending::DidNotStick, Ending::NoReply, Ending::NotAsked})
            summary += ",\"" + SettingsJob::endingName(e).replace(u' ', u'_').toUtf8() +
                       "\":" + QByteArray::number(counts.value(e));
        summary += ",\"dry_run\":" + QByteArray(m_args.dryRun ? "true" : "false");
        summary += ",\"answers\":" +
                   (w.known ? "{\"address\":" + jsonString(HexText::pair(w.address)) +
                                  ",\"baud\":" + QByteArray::number(w.baud) + "}"
                            : QByteArray("null")) +
                   ",\"elapsed_ms\":" + QByteArray::number(elapsedUs / 1000) + "}";
        printLine(summary);
    } else {
        QStringList parts;
        // Text lists only the endings that occurred, with Written first; in a dry run NotAsked
        // reads as "to write".
        for (const Ending e : {Ending::Written, Ending::Unchanged, Ending::Refused,
                               Ending::DidNotStick, Ending::NoReply, Ending::NotAsked})
            if (counts.value(e))
                parts << QStringLiteral("%1 %2").arg(counts.value(e)).arg(
                             m_args.dryRun && e == Ending::NotAsked
                                 ? QStringLiteral("to write")
                                 : SettingsJob::endingName(e));
        printLine(QStringLiteral("settings write: %1 in %2 ms; the controller %3")
                      .arg(parts.join(QStringLiteral(", ")), ms, where)
                      .toUtf8());
    }
    return finish(allAsFile ? Success : NoGoodReply);
}

// Reads back the one setting a set-* request just wrote and compares it byte for byte with the
// value in the request's frame. When several settings share the code, the last non-rule match is
// used.
int Program::verifyAfterSet(const Entry &e, const Prepared &p) {
    int index = -1;
    for (int i = 0; i < CS::Count; ++i)
        if (setting(i).set == e.code && setting(i).kind != CS::Kind::IoRule)
            index = i;
    const CS::Setting &s = setting(index);
    // An ASCII frame decodes to bytes that end in a one-byte LRC; otherwise the frame is taken as
    // RTU and loses its two CRC bytes.
    const QByteArray bytes = Framing::decodeAscii(p.frame) ? Framing::decodeAscii(p.frame)->chopped(1)
                                                           : p.frame.chopped(2);
    // The value the request carried: everything after the first three bytes, where the first byte
    // is the address.
    const QByteArray expected = bytes.mid(3);
    SettingsJob::Target target;
    target.address = quint8(bytes.at(0));
    target.mode = m_args.mode;
    target.timeoutMs = m_args.timeoutMs.value_or(500);
    target.echoLine = m_args.echo;
    // After an address change the controller answers at the new address, so the read-back goes
    // there.
    if (s.kind == CS::Kind::Address)
        target.address = quint8(expected.at(0));
    if (s.kind == CS::Kind::Baud) {
        QString why;
        const auto rate = CS::baudOfCode(quint8(expected.at(0)));
        // After a baud change the session switches to the new rate before reading. A code with no
        // rate, or a rate the line refuses, ends the check with NoGoodReply.
        if (!rate || !m_session->setRate(*rate, &why)) {
            complain(QStringLiteral("cannot read the baud rate back: %1")
                         .arg(rate ? why : QStringLiteral("the code has no rate")));
            return NoGoodReply;
        }
    }
    SettingsJob job(m_session);
    connect(&job, &SettingsJob::finished, this, [this] {
        if (m_loop)
            m_loop->quit();
    });
    job.read(target, {index});
    waitUntil(std::numeric_limits<qint64>::max() / 4, [&] { return !job.busy(); });
    if (stopped())
        return Success;
    // Outcomes are indexed by setting, so the single read lands at index.
    const auto &back = job.outcomes()[index].controller;
    if (!back) {
        complain(QStringLiteral("no reply to the read-back of %1").arg(s.name));
        return NoGoodReply;
    }
    // A mismatch is printed as a result on standard output, not through complain(), and fails with
    // NoGoodReply.
    if (*back != expected) {
        const QString text = QStringLiteral("%1 read back %2, not %3")
                                 .arg(s.name, shown(index, back), shown(index, expected));
        if (m_args.json)
            printLine("{\"verify\":" + jsonString(s.name) + ",\"wrote\":" +
                      jsonValue(index, expected) + ",\"read_back\":" + jsonValue(index, back) +
                      ",\"equal\":false}");
        else
            printLine(text.toUtf8());
        return NoGoodReply;
    }
    if (m_args.json)
        printLine("{\"verify\":" + jsonString(s.name) + ",\"wrote\":" + jsonValue(index, expected) +
                  ",\"read_back\":" + jsonValue(index, back) + ",\"equal\":true}");
    else
        printLine(QStringLiteral("%1 read back %2").arg(s.name, shown(index, back)).toUtf8());
    return Success;
}

} // namespace Cli
