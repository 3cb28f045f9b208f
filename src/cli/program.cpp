/*
 * Runs one command of the tool against one port or the simulated device and turns the outcome into
 * an exit status. exec checks the arguments in a fixed order and hands off to a request, send,
 * run, scan, settings or monitor. Each of those opens the line through openLine, sends with
 * exchange, which matches the reply with Awaited, and ends in finish. Every record from the
 * session passes through onRecord: it counts the record, prints it if asked, gives it to the
 * current m_watch and quits the running wait loop, so waitUntil checks its condition again.
 * check() runs the same path with m_checkOnly set, so it stops at openLine before anything is
 * opened.
 */
#include "cli/program.h"

#include "codec/jsontext.h"

#include "automation/listfile.h"
#include "automation/runner.h"
#include "cli/console.h"
#include "codec/framing.h"
#include "commands/commandtable.h"
#include "codec/hextext.h"
#include "transport/portsettings.h"
#include "transport/routedlink.h"
#include "transport/transport.h"
#include "link/session.h"
#include "link/transmit.h"
#include "sim/simlink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <limits>

namespace Cli {

namespace {

const QString SimulatedDevice = QStringLiteral("simulated-T3208");
// A deadline no command reaches; kept well inside qint64 so arithmetic with clock readings does
// not overflow.
constexpr qint64 Forever = std::numeric_limits<qint64>::max() / 4;

// The bytes a frame carries before its checksum.
QByteArray carried(const QByteArray &frame) {
    // An ASCII frame ends in one check byte and an RTU frame in two, e.g. RTU 01 B6 02 c c gives
    // 01 B6 02. A frame shorter than two bytes gives nothing.
    if (const auto ascii = Framing::decodeAscii(frame))
        return ascii->chopped(1);
    return frame.size() >= 2 ? frame.chopped(2) : QByteArray();
}

int usage(const QString &text) {
    std::fprintf(stderr, "t3208ctl: %s\n", text.toUtf8().constData());
    return Usage;
}

QString seconds(qint64 us) {
    // Microseconds as seconds with six decimals, e.g. 1500000 gives "1.500000".
    return QString::number(double(us) / 1e6, 'f', 6);
}

} // namespace

Awaited awaiting(const Records::Record &sent, bool echoLine) {
    Awaited a;
    a.wire = sent.bytes;
    // A request without an address or code is awaited as address 0 and code 0.
    a.address = Records::address(sent).value_or(0);
    a.code = Records::code(sent).value_or(0);
    // A request sent to address 0 with code 0x21 takes a good reply from any address.
    a.anyAddress = a.address == 0 && a.code == 0x21;
    a.echoLine = echoLine;
    return a;
}

Awaited::Verdict Awaited::take(const Records::Record &r) {
    // Only received records can answer; sent records and events never do.
    if (r.direction != Records::Direction::Received)
        return Other;
    if ((r.kind == Records::Kind::Good || r.kind == Records::Kind::Echo) && r.bytes == wire) {
        // A copy of the request: its echo, or the reply of a request the
        // controller acknowledges with its own bytes. On a line that echoes,
        // the first copy is the echo whatever follows.
        ++copies;
        // When this returns Other, the copy is not the answer. That happens when the record is an
        // echo, when it is the first copy on an echoing line, or when the reply must differ from
        // the request (scan). Any other good copy goes on to the address and code checks and can
        // be the reply.
        if (r.kind == Records::Kind::Echo || (echoLine && copies == 1) || differs)
            return Other;
    }
    if (r.kind != Records::Kind::Good)
        return Other;
    const auto a = Records::address(r);
    const auto c = Records::code(r);
    // Address and code must both decode; the address must match unless anyAddress is set.
    if (!a || !c || (!anyAddress && *a != address))
        return Other;
    if (*c == code)
        return Reply;
    // The exception reply carries the code with its top bit set, e.g. request 36 is answered by
    // B6.
    if (*c == (code | 0x80))
        return Exception;
    return Other;
}

QByteArray jsonString(const QString &s) { return JsonText::quoted(s); }

JsonObject &JsonObject::json(const char *key, const QByteArray &value) {
    // A comma goes before every member but the first. The key is written without escaping, and the
    // value must already be JSON text.
    if (!m_members.isEmpty())
        m_members += ',';
    m_members += '"';
    m_members += key;
    m_members += "\":";
    m_members += value;
    return *this;
}

JsonObject &JsonObject::text(const char *key, const QString &value) {
    return json(key, jsonString(value));
}

JsonObject &JsonObject::number(const char *key, qint64 value) {
    return json(key, QByteArray::number(value));
}

JsonObject &JsonObject::boolean(const char *key, bool value) {
    return json(key, value ? QByteArray("true") : QByteArray("false"));
}

QByteArray JsonObject::bytes() const {
    return '{' + m_members + '}';
}

QByteArray jsonArray(const QList<QByteArray> &values) {
    return '[' + values.join(',') + ']';
}

namespace {

// A record's columns as one object, in the log's column order; `value` as JSON.
QByteArray columnsJson(const Records::Columns &c, const QByteArray &value) {
    return JsonObject()
        .text("time", c.time)
        .number("elapsed_us", c.elapsedUs)
        .text("direction", c.direction)
        .text("port", c.port)
        .text("kind", c.kind)
        .text("address", c.address)
        .text("code", c.code)
        .text("caption", c.caption)
        .json("value", value)
        .text("hex", c.hex)
        .bytes();
}

} // namespace

QByteArray jsonLine(const Records::Record &r, qint64 epochUs, qint64 startUs) {
    const Records::Columns c = Records::columns(r, epochUs, startUs);
    // The value goes out as a JSON number only for a good reply that decoded to a number;
    // otherwise it is the column's text as a JSON string.
    const QByteArray value = r.kind == Records::Kind::Good && r.reply && r.reply->value
                                 ? QByteArray::number(*r.reply->value)
                                 : jsonString(c.value);
    return columnsJson(c, value);
}

Program::Program(Args args, QObject *parent) : Program(std::move(args), nullptr, parent) {}

Program::Program(Args args, Output *output, QObject *parent)
    : QObject(parent), m_args(std::move(args)), m_output(output) {
    // The framing settings that prepare() builds requests from come from the command line once.
    m_settings.address = m_args.address;
    m_settings.mode = m_args.mode;
    m_settings.registerForm = m_args.registerForm;
    m_settings.offset = m_args.offset;
    m_settings.write = m_args.write;

    // One program of several ports writes through an output and is stopped
    // by the one that reads Ctrl+C.
    if (!m_output)
        connect(new Console::Interrupts(this), &Console::Interrupts::interrupted, this, [this] {
            // The flag makes stopped() true, quitting m_loop ends the current wait, and the signal
            // lets the several-port run pass Ctrl+C on to every port's program.
            m_interrupted = true;
            if (m_loop)
                m_loop->quit();
            emit interrupted();
        });
}

Program::~Program() {
    if (m_session)
        m_session->close();
}

void Program::interrupt() {
    // Does what the console interrupt does, without emitting interrupted(); the several-port run
    // invokes it queued onto this program's thread.
    m_interrupted = true;
    if (m_loop)
        m_loop->quit();
}

int Program::check() {
    // With the flag set, openLine returns Checked without opening, so only the refusals up to that
    // point are reported.
    m_checkOnly = true;
    const int status = exec();
    m_checkOnly = false;
    return status;
}

int Program::exec() {
    const QString &cmd = m_args.command;
    // "commands" needs no port, so it is served before the port checks.
    if (cmd == QLatin1String("commands"))
        return commands();
    const Entry *entry = nullptr;
    if (!commandWords().contains(cmd)) {
        entry = find(cmd);
        if (!entry)
            return usage(QStringLiteral("unknown command %1 (t3208ctl commands lists the "
                                        "requests)")
                             .arg(cmd));
    }
    // Every refusal below comes before any port is opened, so a usage error never touches the
    // line.
    if (m_args.port.isEmpty() && !m_args.simulate)
        return usage(QStringLiteral("no port: give --port DEVICE or --simulate"));
    if (!m_args.port.isEmpty() && m_args.simulate)
        return usage(QStringLiteral("--port and --simulate exclude each other"));
    if (QString error; !m_args.port.isEmpty() && !Transport::check(m_args.port, &error))
        return usage(error);
    if (QString error; !PortSettings::parse(PortSettings::settingsText(m_args.baud), &error))
        return usage(error);
    if (m_args.registerForm && !RegisterForm::offsetNumber(m_args.offset))
        return usage(RegisterForm::offsetRefusal(m_args.offset));
    if (entry)
        return request(*entry);
    if (cmd == QLatin1String("send"))
        return sendBytes();
    if (cmd == QLatin1String("run"))
        return runList();
    if (cmd == QLatin1String("scan"))
        return scan();
    if (cmd == QLatin1String("settings"))
        return settingsCommand();
    // Every request name and every other command word has been handled above, so only monitor is
    // left.
    return monitor();
}

int Program::commands() {
    for (const Entry &e : entries()) {
        const QString caption = Transmit::caption(e.code);
        if (m_args.json) {
            QList<QByteArray> values;
            for (const Value &v : e.values) {
                JsonObject value;
                value.text("name", v.name).text("encoding", v.encoding);
                if (!v.choices.isEmpty()) {
                    QList<QByteArray> choices;
                    for (const QString &c : v.choices)
                        choices << jsonString(c);
                    // The "choices" member appears only for a value that has choices.
                    value.json("choices", jsonArray(choices));
                }
                values << value.bytes();
            }
            printLine(JsonObject()
                          .text("name", e.name)
                          .text("button", e.button)
                          .number("code", e.code)
                          .text("data", HexText::spaced(e.data).trimmed())
                          .json("values", jsonArray(values))
                          .text("caption", caption)
                          .json("alias", captionIsAlias(e) ? jsonString(e.caption) : "null")
                          .bytes());
        } else {
            QStringList names;
            for (const Value &v : e.values)
                names << v.name.toUpper();
            // Fixed columns: name to 26 characters, button to 11, the code as a hex pair,
            // upper-case value names to 20, then the caption.
            printLine(QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(e.name.leftJustified(26), e.button.leftJustified(11),
                               HexText::pair(e.code), names.join(u' ').leftJustified(20), caption)
                          .toUtf8());
        }
    }
    return Success;
}

int Program::openLine(qint32 baud, QString *device) {
    // Returns Checked, never Success, so callers that bail out on any nonzero status stop before
    // sending.
    if (m_checkOnly)
        return Checked;
    // The session is made once and reused: scan calls this for every rate and closes the line in
    // between.
    if (!m_session) {
        RoutedLink *link = Transport::link();
        // The simulated device name is routed to a SimLink, so the session opens it like any port.
        if (m_args.simulate)
            link->route(SimulatedDevice, new SimLink);
        m_session = new Session(link, this);
        // A connect to a serial server may take as long as a reply may.
        if (m_args.timeoutMs)
            m_session->setOpenTimeout(*m_args.timeoutMs);
        // A script learns of a lost line from the exit status (3); it does not
        // wait for the device to come back.
        m_session->setAutoReconnect(false);
        connect(m_session, &Session::recorded, this, &Program::onRecord);
        // What an RFC 2217 server applied may differ from what was asked.
        connect(m_session, &Session::lineChanged, this, [this](const QString &text, bool settled) {
            if (settled && m_device.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive))
                complain(m_device + QStringLiteral(": ") + text);
        });
        connect(m_session, &Session::lost, this, [this](const QString &reason) {
            m_lost = reason;
            if (m_loop)
                m_loop->quit();
        });
        if (!m_args.logFile.isEmpty()) {
            // A log that could not be written stops with one message; the line goes on.
            connect(m_session, &Session::logFailed, this,
                    [this](const QString &why) { complain(QStringLiteral("the log stopped: ") + why); });
            QString error;
            // A log that cannot be started is a usage error, reported before the line is opened.
            if (!m_session->startLog(m_args.logFile, &error)) {
                complain(QStringLiteral("cannot log to %1: %2").arg(m_args.logFile, error));
                return Usage;
            }
        }
    }
    *device = m_args.simulate ? SimulatedDevice : m_args.port;
    m_device = *device;
    PortSettings::Line line;
    line.baud = baud;
    QString error;
    bool opened = m_session->open(*device, line, &error);
    // An open that is still connecting succeeds or fails later, through opened or openFailed.
    if (opened && m_session->connecting()) {
        // A network port: connecting, Ctrl+C still heard.
        bool ended = false;
        const auto onOpened = connect(m_session, &Session::opened, this, [&] {
            ended = true;
            if (m_loop)
                m_loop->quit();
        });
        const auto onFailed =
            connect(m_session, &Session::openFailed, this, [&](const QString &, const QString &why) {
                ended = true;
                opened = false;
                error = why;
                if (m_loop)
                    m_loop->quit();
            });
        // The handlers write into locals of this call, so they are disconnected before it returns.
        // With a deadline of Forever, the wait only returns before ended is set once stopped() is
        // true.
        waitUntil(Forever, [&] { return ended; });
        disconnect(onOpened);
        disconnect(onFailed);
        if (!ended) { // interrupted
            m_session->close();
            return Interrupted;
        }
    }
    if (!opened) {
        complain(QStringLiteral("cannot open %1: %2").arg(*device, error));
        return PortFailed;
    }
    // A raw TCP port has no line settings of its own: say so when the user
    // gave a rate that cannot apply, and stay quiet otherwise.
    if (!m_lineNoted && (m_args.baudGiven || !m_args.bauds.isEmpty()) &&
        device->startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive)) {
        // m_lineNoted keeps the note to one line, even when scan opens the line once per rate.
        m_lineNoted = true;
        complain(*device + QStringLiteral(" is a raw TCP port: the baud rate, data bits, parity "
                                          "and stop bits are the server's; -b does not apply"));
    }
    return Success;
}

void Program::onRecord(const Records::Record &r) {
    // A lost event also records the reason, as the lost signal does, so finish reports it.
    if (r.direction == Records::Direction::Event && r.kind == Records::Kind::Lost)
        m_lost = r.detail;
    if (r.direction == Records::Direction::Sent)
        ++m_counts.sent;
    else if (r.direction == Records::Direction::Received)
        ++m_counts.received;
    if (r.kind == Records::Kind::Good)
        ++m_counts.good;
    else if (r.kind == Records::Kind::ChecksumFailed)
        ++m_counts.checksum;
    if (m_echoRecords && r.isFrame())
        print(r);
    // m_watch is set only while exchange waits; it matches the record to the request.
    if (m_watch)
        m_watch(r);
    emit recorded(r);
    // Quitting the wait loop makes waitUntil check its condition after every record, not only when
    // its timer fires.
    if (m_loop)
        m_loop->quit();
}

void Program::waitUntil(qint64 deadlineUs, const std::function<bool()> &done) {
    // Each pass runs a new loop with one precise single-shot timer. The timer rounds the time left
    // up to whole milliseconds, e.g. 1500 us gives 2 ms, and caps it at one hour so the int stays
    // in range. A longer wait takes several passes. An empty done waits until the deadline or
    // until stopped().
    while (!stopped() && !(done && done())) {
        const qint64 remain = deadlineUs - m_session->nowUs();
        if (remain <= 0)
            return;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(std::min<qint64>((remain + 999) / 1000, 3'600'000)));
        // m_loop lets onRecord, interrupt and a lost line end this pass early.
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
}

Awaited::Verdict Program::exchange(const std::function<void()> &send, int timeoutMs,
                                   Records::Record *reply, qint64 *sentUs) {
    std::optional<Awaited> awaited;
    Awaited::Verdict verdict = Awaited::Other;
    const bool differs = m_args.command == QLatin1String("scan");
    m_watch = [&](const Records::Record &r) {
        // The first sent record is the request. The reply slot gets the request first, so a wait
        // with no answer still hands printNoReply the request.
        if (r.direction == Records::Direction::Sent && !awaited) {
            awaited = awaiting(r, m_args.echo);
            awaited->differs = differs;
            *sentUs = r.timeUs;
            if (reply)
                *reply = r;
            return;
        }
        // Once a verdict is reached, later records no longer count.
        if (awaited && verdict == Awaited::Other)
            if (const auto v = awaited->take(r); v != Awaited::Other) {
                verdict = v;
                if (reply)
                    *reply = r;
            }
    };
    // On a network port the server's packing delay and the round trip come
    // on top of the line time.
    timeoutMs += m_session->addedLatencyMs();
    *sentUs = -1;
    // When send() produces no sent record, there is no wait and *sentUs stays -1, which callers
    // read as nothing sent.
    send();
    if (awaited)
        waitUntil(*sentUs + qint64(timeoutMs) * 1000, [&] { return verdict != Awaited::Other; });
    // The watcher captures this call's locals by reference, so it must not outlive the call.
    m_watch = nullptr;
    return verdict;
}

void Program::printLine(const QByteArray &line) {
    if (m_output) {
        m_output->line(m_args.port, line, false);
        return;
    }
    // Each line is flushed at once, so a pipe reader sees it while the command runs.
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

void Program::print(const Records::Record &r) {
    if (m_args.json) {
        printLine(jsonLine(r, m_session->epochUs(), m_startUs));
        return;
    }
    const Records::Columns c = Records::columns(r, m_session->epochUs(), m_startUs);
    // Text form: seconds since the start, right-justified to 12; the direction; the kind padded to
    // 15; the hex; then the caption after two spaces and the value, when present.
    QString line = seconds(r.timeUs - m_startUs).rightJustified(12) + u' ' + c.direction + u' ' +
                   c.kind.leftJustified(15) + u' ' + c.hex;
    if (!c.caption.isEmpty())
        line += QStringLiteral("  ") + c.caption;
    if (!c.value.isEmpty())
        line += u' ' + c.value;
    printLine(line.toUtf8());
}

void Program::complain(const QString &text) {
    const QByteArray line = "t3208ctl: " + text.toUtf8();
    if (m_output)
        m_output->line(m_args.port, line, true);
    else
        std::fprintf(stderr, "%s\n", line.constData());
}

void Program::printNoReply(const Records::Record &sent, int waitedMs) {
    if (m_args.json) {
        // The request's columns, as an event at the end of the wait.
        Records::Columns c = Records::columns(sent, m_session->epochUs(), m_startUs);
        // The no-reply event is timed at the request's time plus the wait, e.g. a request at
        // 2.000000 s with 500 ms gives 2.500000 s.
        const qint64 at = sent.timeUs + qint64(waitedMs) * 1000;
        c.time = Records::isoTime(m_session->epochUs() + at);
        c.elapsedUs = at - m_startUs;
        c.direction = QStringLiteral("event");
        c.kind = QStringLiteral("no-reply");
        printLine(columnsJson(c, jsonString(QString())));
    } else {
        complain(QStringLiteral("no reply from %1 to %2 within %3 ms")
                     .arg(Records::columns(sent, 0, 0).address,
                          HexText::spaced(sent.bytes).trimmed())
                     .arg(waitedMs));
    }
}

int Program::finish(int status) {
    // Ctrl+C wins over a lost line, and both override whatever status the command reached.
    if (m_interrupted) {
        complain(QStringLiteral("interrupted"));
        status = Interrupted;
    } else if (m_lost) {
        complain(QStringLiteral("the line to %1 was lost: %2").arg(m_device, *m_lost));
        status = PortFailed;
    }
    // Closing here also ends a line left open when a scan stops partway.
    if (m_session) {
        m_session->close();
        m_session->stopLog();
    }
    return status;
}

namespace {

// What the text output says about a reply.
QString replyText(const Records::Record &reply, Awaited::Verdict v, const QString &fallback) {
    const Records::Columns c = Records::columns(reply, 0, 0);
    QString caption = c.caption.isEmpty() ? fallback : c.caption;
    if (v == Awaited::Exception) {
        // The exception code is the last byte before the checksum; an empty body shows 00.
        const QByteArray body = carried(reply.bytes);
        return QStringLiteral("%1 exception %2 (%3)")
            .arg(caption, HexText::pair(body.isEmpty() ? 0 : quint8(body.back())), c.hex);
    }
    // The reply's own caption is used, or the fallback when it has none. After it comes the
    // decoded value, then an I/O command's text, and failing both the raw hex.
    if (!c.value.isEmpty())
        return caption + u' ' + c.value;
    if (reply.reply && reply.reply->ioCommand)
        return caption + u' ' + reply.reply->ioCommand->trimmed();
    return caption + QStringLiteral(" (") + c.hex + u')';
}

} // namespace

int Program::request(const Entry &e) {
    const Prepared p = prepare(e, m_args.words, m_settings);
    if (!p.refusal.isEmpty())
        return usage(p.refusal);
    // The read-back check exists only for catalogue-built setters whose command row names the
    // query that reads them.
    if (m_args.verify) {
        // The setters a query reads back: the address, the baud rate, the six
        // motion values (a rule download is read back by settings write).
        const Commands::Command *row = Commands::find(e.code);
        if (!row || !row->readBy || e.builder != Builder::Catalogue)
            return usage(QStringLiteral("--verify goes with a set-* request that a query reads "
                                        "back (set-address, set-baud, set-initial-speed, "
                                        "set-max-speed, set-end-speed, set-acceleration, "
                                        "set-deceleration, set-homing-speed)"));
        // Run only after a Reply; its status replaces Success.
        m_afterReply = [this, &e, p] { return verifyAfterSet(e, p); };
    }
    QString fallback = Transmit::caption(e.code);
    // A request without a caption of its own is labelled by its name and a colon.
    return sendAndReport(p, fallback.isEmpty() ? e.name + u':' : fallback);
}

int Program::sendBytes() {
    const QByteArray bytes = HexText::parsePairs(m_args.words.join(u' '));
    if (bytes.isEmpty())
        return usage(QStringLiteral("send needs hex bytes, e.g. send 01 36 00"));
    // The workbench sends with the register option off.
    Prepared p;
    // With asIs the bytes go out exactly as given; otherwise Framing::frame wraps them for the
    // chosen mode.
    p.frame = m_args.asIs ? bytes : Framing::frame(bytes, m_args.mode);
    const auto code = Transmit::commandCode(p.frame);
    // The caption comes from the frame's command code, when one can be found.
    const QString fallback = code ? Transmit::caption(*code) : QString();
    return sendAndReport(p, fallback.isEmpty() ? QStringLiteral("reply:") : fallback);
}

int Program::sendAndReport(const Prepared &p, const QString &caption) {
    QString device;
    // Any nonzero status from openLine, Checked included, ends the command there.
    if (const int s = openLine(m_args.baud.toInt(), &device))
        return finish(s);
    // In JSON every frame is printed as a record, so the reply appears as its own object and no
    // text line follows.
    m_echoRecords = m_args.json;
    Records::Record reply;
    qint64 sentUs = -1;
    const int timeoutMs = m_args.timeoutMs.value_or(500);
    const Awaited::Verdict v = exchange([&] { submit(*m_session, p); }, timeoutMs, &reply, &sentUs);
    // finish turns this into Interrupted or PortFailed.
    if (stopped())
        return finish(Success);
    if (sentUs < 0) {
        complain(QStringLiteral("nothing was sent"));
        return finish(NoGoodReply);
    }
    // On a missing reply, exchange left the request in `reply`, so the message names the request.
    if (v == Awaited::Other) {
        printNoReply(reply, timeoutMs);
        return finish(NoGoodReply);
    }
    if (!m_args.json)
        printLine(replyText(reply, v, caption).toUtf8());
    if (v == Awaited::Reply && m_afterReply)
        return finish(m_afterReply());
    // An exception reply ends with NoGoodReply.
    return finish(v == Awaited::Reply ? Success : NoGoodReply);
}

int Program::runList() {
    if (m_args.words.size() != 1)
        return usage(QStringLiteral("run takes one command-list file"));
    const QString path = m_args.words.first();
    if (!CommSetting::FileExists(path))
        return usage(QStringLiteral("no such command-list file: %1").arg(path));
    QString error;
    const QStringList lines = CommSetting::LoadListFile(path, &error);
    if (!error.isEmpty())
        return usage(QStringLiteral("cannot read %1: %2").arg(path, error));
    const auto base = Runner::intervalOf(m_args.interval);
    if (!base)
        return usage(
            QCoreApplication::translate("FrmMain", "间隔时间超出范围,请设置0-65535之间的毫秒数"));

    QString device;
    if (const int s = openLine(m_args.baud.toInt(), &device))
        return finish(s);
    m_session->setRegisterForm(
        m_args.registerForm,
        m_args.write ? RegisterForm::Function::Write : RegisterForm::Function::Read, m_args.offset);
    // Every frame of the run is printed as it passes.
    m_echoRecords = true;
    const Counts before = m_counts;
    int replies = 0, missing = 0, exceptions = 0, loops = 0;
    const qint64 startUs = m_session->nowUs();
    const qint64 endUs = m_args.durationS ? startUs + qint64(*m_args.durationS * 1e6) : Forever;
    // With a base interval of 0, nothing is sent; the summary reports halted.
    bool halted = *base == 0; // an interval of 0 never ticks, as in the window
    // The first line goes out one interval after the start, not at once.
    qint64 dueUs = startUs + qint64(*base) * 1000;
    int index = 0;
    while (!halted && !stopped()) {
        waitUntil(std::min(dueUs, endUs));
        // The duration ends the run even when a tick is due at the same moment.
        if (stopped() || m_session->nowUs() >= endUs)
            break;
        const Runner::Tick t = Runner::tick(lines, index, m_args.interval);
        qint64 waitFromUs = dueUs;
        if (t.send && m_args.waitReplyMs) {
            Records::Record sentRecord;
            qint64 sentUs = -1;
            const Awaited::Verdict v = exchange([&] { m_session->SendComm(*t.send); },
                                                *m_args.waitReplyMs, &sentRecord, &sentUs);
            if (sentUs >= 0) {
                if (v == Awaited::Reply) {
                    ++replies;
                    // After an answer, the next interval runs from the answer's time: exchange
                    // replaced the request in sentRecord with the reply.
                    waitFromUs = sentRecord.timeUs;
                } else if (v == Awaited::Exception) {
                    ++exceptions;
                    waitFromUs = sentRecord.timeUs;
                } else if (!stopped()) {
                    ++missing;
                    printNoReply(sentRecord, *m_args.waitReplyMs);
                    // After a missing reply, the next interval runs from the end of the wait.
                    waitFromUs = sentUs + qint64(*m_args.waitReplyMs) * 1000;
                }
            }
        } else if (t.send) {
            m_session->SendComm(*t.send);
        }
        index = t.index;
        // A count of 0 for loops means no limit; loops is still counted for the summary.
        if (t.wrapped && ++loops >= m_args.loops && m_args.loops > 0)
            break;
        // A line that sets an interval of 0 halts the run after it is sent.
        if (t.interval == 0) {
            halted = true;
            break;
        }
        const qint64 intervalUs = qint64(t.interval) * 1000;
        if (t.send && m_args.waitReplyMs)
            dueUs = waitFromUs + intervalUs;
        else // counted from when the tick was due, so late ticks do not add up
            dueUs = std::max(dueUs, m_session->nowUs() - intervalUs) + intervalUs;
    }
    const qint64 elapsedUs = m_session->nowUs() - startUs;
    const qint64 sent = m_counts.sent - before.sent;
    const qint64 checksum = m_counts.checksum - before.checksum;
    if (!m_args.waitReplyMs)
        replies = int(m_counts.good - before.good);
    if (m_args.json) {
        printLine(JsonObject()
                      .text("summary", QStringLiteral("run"))
                      .number("sent", sent)
                      .number("replies", replies)
                      .number("missing", missing)
                      .number("exceptions", exceptions)
                      .number("checksum_failed", checksum)
                      .number("loops", loops)
                      .boolean("halted", halted)
                      .boolean("interrupted", m_interrupted)
                      .number("elapsed_ms", elapsedUs / 1000)
                      .bytes());
    } else {
        printLine(QStringLiteral("run: %1 lines sent, %2 replies, %3 missing, %4 exceptions, %5 "
                                 "checksum failures, %6 loops in %7 s%8")
                      .arg(sent)
                      .arg(replies)
                      .arg(missing)
                      .arg(exceptions)
                      .arg(checksum)
                      .arg(loops)
                      .arg(seconds(elapsedUs))
                      .arg(halted ? QStringLiteral(" (halted at an interval of 0)") : QString())
                      .toUtf8());
    }
    // Any missing reply or exception makes the run NoGoodReply.
    return finish(missing + exceptions > 0 ? NoGoodReply : Success);
}

int Program::scan() {
    // Addresses.
    const QStringList ends = m_args.addresses.split(u'-');
    std::optional<int> from, to;
    if (ends.size() == 1 || ends.size() == 2) {
        bool ok1 = false, ok2 = false;
        const int a = ends.first().toInt(&ok1, 16);
        const int b = ends.last().toInt(&ok2, 16);
        // One hex value or two joined by "-", within 00-FF and in order. "01-F7" gives 1 to 247,
        // "05" gives only 5, and "1-2-3" is refused.
        if (ok1 && ok2 && a >= 0 && b <= 0xFF && a <= b)
            from = a, to = b;
    }
    if (!from)
        return usage(QStringLiteral("--addresses takes a hex range such as 01-F7, not %1")
                         .arg(m_args.addresses));
    // Rates.
    QList<qint32> bauds;
    const QStringList rateTexts =
        m_args.bauds.isEmpty() ? Catalogue::baudTexts() : m_args.bauds.split(u',');
    for (const QString &t : rateTexts) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        // Every rate must be a positive decimal number; the message quotes the whole --bauds text.
        if (!ok || v <= 0)
            return usage(
                QStringLiteral("--bauds takes rates such as 9600,19200, not %1").arg(m_args.bauds));
        bauds << v;
    }
    // Framings.
    QList<Framing::Protocol> modes;
    for (const QString &t : m_args.modes.split(u',')) {
        if (t.trimmed() == QLatin1String("rtu"))
            modes << Framing::Protocol::Rtu;
        else if (t.trimmed() == QLatin1String("ascii"))
            modes << Framing::Protocol::Ascii;
        else
            return usage(
                QStringLiteral("--modes takes rtu, ascii or rtu,ascii, not %1").arg(m_args.modes));
    }
    // The default wait is 50 ms per address, not 500, so a full range stays short.
    const int timeoutMs = m_args.timeoutMs.value_or(50);
    // The baud-rate query: its reply carries the rate's code, so it differs
    // from its request and an echo of it is never taken for a reply.
    const Entry *query = find(QStringLiteral("query-baud"));
    // No progress line when several ports share the terminal.
    const bool progress = !m_output && Console::isTerminal(stderr);

    int found = 0, requests = 0;
    const Counts before = m_counts;
    qint64 startUs = -1;
    for (const qint32 baud : bauds) {
        if (stopped())
            break;
        QString device;
        // Each rate reopens the line with that rate; the close at the end of the rate lets the
        // next open apply the new one.
        if (const int s = openLine(baud, &device))
            return finish(s);
        // Elapsed time runs from the first successful open.
        if (startUs < 0)
            startUs = m_session->nowUs();
        for (const Framing::Protocol mode : modes) {
            const QString modeName =
                mode == Framing::Protocol::Rtu ? QStringLiteral("rtu") : QStringLiteral("ascii");
            for (int address = *from; address <= *to && !stopped(); ++address) {
                Settings s;
                s.address = HexText::pair(quint8(address));
                s.mode = mode;
                // Only the address and the framing change per probe; the query takes no values.
                const Prepared p = prepare(*query, {}, s);
                if (progress)
                    std::fprintf(stderr, "\rscan %6d %-5s %02X ", baud,
                                 modeName.toLatin1().constData(), address);
                Records::Record reply;
                qint64 sentUs = -1;
                m_watch = nullptr;
                const Awaited::Verdict v =
                    exchange([&] { submit(*m_session, p); }, timeoutMs, &reply, &sentUs);
                if (sentUs >= 0)
                    ++requests;
                // Only a proper reply counts as found; an exception or silence moves on to the
                // next address.
                if (v != Awaited::Reply)
                    continue;
                ++found;
                const double ms = double(reply.timeUs - sentUs) / 1000.0;
                if (progress)
                    std::fprintf(stderr, "\r%-24s\r", "");
                if (m_args.json)
                    printLine(JsonObject()
                                  .text("address", HexText::pair(quint8(address)))
                                  .number("baud", baud)
                                  .text("mode", modeName)
                                  .json("reply_ms", QByteArray::number(ms, 'f', 3))
                                  .bytes());
                else
                    printLine(QStringLiteral("%1 %2 %3 %4 ms")
                                  .arg(HexText::pair(quint8(address)))
                                  .arg(baud, 6)
                                  .arg(modeName, -5)
                                  .arg(ms, 0, 'f', 3)
                                  .toUtf8());
            }
        }
        m_session->close();
    }
    if (progress)
        std::fprintf(stderr, "\r%-24s\r", "");
    // Frames rejected are the received frames that were not a found reply, such as echoes,
    // exceptions and bad checksums.
    const qint64 rejected = m_counts.received - before.received - found;
    // Elapsed time stays 0 when no line was ever opened.
    const qint64 elapsedUs = m_session && startUs >= 0 ? m_session->nowUs() - startUs : 0;
    if (m_args.json)
        printLine(JsonObject()
                      .text("summary", QStringLiteral("scan"))
                      .number("found", found)
                      .number("requests", requests)
                      .number("frames_rejected", rejected)
                      .boolean("interrupted", m_interrupted)
                      .number("elapsed_ms", elapsedUs / 1000)
                      .bytes());
    else
        printLine(QStringLiteral("scan: %1 found, %2 requests, %3 frames rejected in %4 s")
                      .arg(found)
                      .arg(requests)
                      .arg(rejected)
                      .arg(seconds(elapsedUs))
                      .toUtf8());
    // A scan that finds nothing exits with NoGoodReply.
    return finish(found > 0 ? Success : NoGoodReply);
}

int Program::monitor() {
    QString device;
    if (const int s = openLine(m_args.baud.toInt(), &device))
        return finish(s);
    m_echoRecords = true;
    const qint64 endUs =
        m_args.durationS ? m_session->nowUs() + qint64(*m_args.durationS * 1e6) : Forever;
    // Only the duration, Ctrl+C or a lost line end the wait. finish then replaces Success with
    // Interrupted or PortFailed in the latter two cases.
    waitUntil(endUs);
    return finish(Success);
}

} // namespace Cli
