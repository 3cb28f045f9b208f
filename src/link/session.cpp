/*
 * Session joins a SerialLink to the frame assembler, the traffic views, the record log and two
 * timed senders, a runner and a watch. Received bytes go from readWaiting through the assembler's
 * feed to deliver and publish, and a silence timer expires what the line left unfinished. Sent
 * frames go through Transmit::prepare to the link and then to publish. publish numbers each record
 * and stamps frames, updates the views under m_viewLock, writes the log and emits recorded. An
 * open may finish later through the link's opened signal, and a lost line may be reopened by the
 * reconnector while m_waiting is set.
 */
#include "link/session.h"

#include "transport/seriallink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

namespace {
// The largest number of bytes one read takes from the link.
constexpr qint64 ReadChunk = 4096;
// The longest time one pass over a backlog runs before other events get in
// (a send, a runner tick).
constexpr qint64 ReadSliceMs = 5;
} // namespace

// The session takes ownership of the link by reparenting it. m_epochUs is read right after m_clock
// starts, and publish adds record times to it for wall-clock stamps.
Session::Session(SerialLink *link, QObject *parent)
    : QObject(parent), m_link(link), m_reconnect(this), m_silence(this), m_runTimer(this),
      m_log(this), m_watchTimer(this) {
    m_clock.start();
    m_epochUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    m_link->setParent(this);
    connect(m_link, &SerialLink::dataArrived, this, &Session::readWaiting);
    connect(m_link, &SerialLink::lost, this, &Session::lineLost);
    connect(m_link, &SerialLink::opened, this, &Session::linkOpened);
    connect(m_link, &SerialLink::openFailed, this, &Session::linkOpenFailed);
    connect(m_link, &SerialLink::lineChanged, this, &Session::linkLineChanged);
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    connect(&m_silence, &QTimer::timeout, this, &Session::expireSilence);
    m_runTimer.setTimerType(Qt::PreciseTimer);
    m_runTimer.setInterval(Runner::DefaultInterval);
    connect(&m_runTimer, &QTimer::timeout, this, &Session::runTick);
    connect(&m_log, &RecordLog::failed, this, &Session::logFailed);
    m_watchTimer.setSingleShot(true);
    m_watchTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_watchTimer, &QTimer::timeout, this, &Session::watchTick);
}

Session::~Session() = default;

// The notified flag is cleared before the copy, so any change after this read emits sentChanged
// again. The lock keeps publish from changing the view during the copy.
TrafficSide Session::sent() const {
    m_sentNotified = false;
    QMutexLocker lock(&m_viewLock);
    return m_sent;
}

TrafficSide Session::received() const {
    m_receivedNotified = false;
    QMutexLocker lock(&m_viewLock);
    return m_received;
}

QString Session::device() const {
    QMutexLocker lock(&m_viewLock);
    return m_device;
}

QString Session::lineText() const {
    QMutexLocker lock(&m_viewLock);
    return m_lineText;
}

// Non-frame records keep a default Stamp. A frame gets its wall time, its time since open and its
// time since the previous frame in either direction. Frames at 1000 and 1800 µs after an open at
// 500 give 500 and 1300 since open, and 800 between them.
void Session::publish(Records::Record r) {
    r.seq = ++m_seq;
    Stamp stamp;
    if (r.isFrame()) {
        stamp = {true, m_epochUs + r.timeUs, r.timeUs - m_openedUs, r.timeUs - m_previousFrameUs};
        m_previousFrameUs = r.timeUs;
    }
    {
        QMutexLocker lock(&m_viewLock);
        r.port = m_device;
        if (r.direction == Records::Direction::Sent)
            m_sent.add(r.lines, r.bytes.size(), stamp);
        else if (r.direction == Records::Direction::Received)
            m_received.add(r.lines, r.bytes.size(), stamp);
    }
    // The log sees each record before the views are notified and before recorded is emitted.
    if (m_log.isOpen())
        m_log.write(r);
    if (r.direction == Records::Direction::Sent)
        notifySent();
    else if (r.direction == Records::Direction::Received)
        notifyReceived();
    emit recorded(r);
}

void Session::recordEvent(Records::Kind kind, const QString &detail) {
    Records::Record r;
    r.direction = Records::Direction::Event;
    r.kind = kind;
    r.timeUs = nowUs();
    r.detail = detail;
    publish(std::move(r));
}

bool Session::open(const QString &device, const PortSettings::Line &line, QString *error) {
    // The default uses the link's own locator for the device and a reconnect look time of 50 ms.
    return open(device, line, error, m_link->locator(device), 50);
}

bool Session::open(const QString &device, const PortSettings::Line &line, QString *error,
                   Reconnector::Locator locate, int lookMs) {
    close();
    // close() already ran, so after a failed open the session stays closed.
    if (!m_link->open(device, line, error))
        return false;
    m_line = line;
    m_locate = std::move(locate);
    m_lookMs = lookMs;
    // A link that connects asynchronously returns here. linkOpened later finishes the open and
    // emits opened, or linkOpenFailed reports the failure.
    if (m_link->connecting()) {
        m_pendingDevice = device;
        m_connecting = true;
        return true;
    }
    finishOpen(device);
    return true;
}

void Session::finishOpen(const QString &device) {
    applyLine(m_line);
    {
        QMutexLocker lock(&m_viewLock);
        m_device = device;
    }
    // Elapsed frame times count from this open, and the first frame's gap is measured from it as
    // well.
    m_openedUs = m_previousFrameUs = nowUs();
    recordEvent(Records::Kind::Opened, device);
    // Bytes already waiting are read at once rather than on the next dataArrived.
    if (m_link->bytesWaiting() > 0)
        readWaiting();
}

void Session::linkOpened() {
    // While a lost line is awaited, an opened signal belongs to reopen and finishes as a
    // reconnect.
    if (m_waiting) {
        finishReopen(m_pendingDevice);
        return;
    }
    // exchange reads and clears the flag in one step, so only the first opened signal finishes a
    // pending open.
    if (!m_connecting.exchange(false))
        return;
    finishOpen(m_pendingDevice);
    emit opened(m_pendingDevice);
}

void Session::linkOpenFailed(const QString &reason) {
    // While waiting for a lost line the next look tries again.
    if (!m_connecting.exchange(false))
        return;
    emit openFailed(m_pendingDevice, reason);
}

void Session::linkLineChanged() {
    if (m_open)
        applyLine(m_line);
}

void Session::setLine(const PortSettings::Line &line) {
    m_line = line;
    m_link->setLine(line);
    if (m_open)
        applyLine(line);
}

void Session::setOpenTimeout(int ms) {
    m_link->setOpenTimeout(ms);
}

void Session::applyLine(const PortSettings::Line &) {
    // The transport knows the rate in force (a server may have applied
    // another than the one asked for).
    m_assembler.setRtuSilenceUs(
        std::max(Frames::Assembler::DefaultRtuSilenceUs, m_link->rtuSilenceUs()));
    m_addedLatencyMs = m_link->addedLatencyMs();
    const LineState state = m_link->lineState();
    const QString text = state.text();
    bool changed = false;
    {
        QMutexLocker lock(&m_viewLock);
        changed = text != m_lineText;
        m_lineText = text;
    }
    m_open = true;
    // The signal fires only when the text changed; its flag tells whether the line state is
    // settled rather than pending.
    if (changed)
        emit lineChanged(text, state.source != LineState::Source::Pending);
}

// Closed is recorded only when the link was open or a reconnect was waiting, so a second close
// records nothing.
void Session::close() {
    stopWatch();
    const bool wasOpen = m_link->isOpen();
    const bool wasWaiting = m_waiting.exchange(false);
    m_connecting = false;
    m_reconnect.stop();
    m_link->close();
    forgetLine();
    if (wasOpen || wasWaiting)
        recordEvent(Records::Kind::Closed, device());
}

void Session::setAutoReconnect(bool on) {
    m_autoReconnect = on;
    // Turning reconnect off during a wait ends the wait, and it is recorded as a close.
    if (!on && m_waiting.exchange(false)) {
        m_reconnect.stop();
        recordEvent(Records::Kind::Closed, device());
    }
}

void Session::lineLost(const QString &reason) {
    const bool wasRunning = m_running;
    // Held bytes are delivered before forgetLine, whose assembler reset would otherwise drop them.
    giveUpHeld();
    forgetLine();
    recordEvent(Records::Kind::Lost, reason);
    // Moving a motor again unattended is unsafe: the run stays stopped, also
    // once the line is back.
    if (wasRunning)
        stopRun();
    stopWatch();
    // Without auto-reconnect or a locator the loss is final, and only lost is emitted.
    if (!m_autoReconnect || !m_locate) {
        emit lost(reason);
        return;
    }
    // m_waiting lets close and setAutoReconnect end the wait and record Closed; the reconnector
    // calls reopen with the devices it finds.
    m_waiting = true;
    m_reconnect.start(
        m_locate, [this](const QString &device) { return reopen(device); }, m_lookMs);
    emit reconnecting(device(), reason);
}

void Session::giveUpHeld() {
    // As if the line had stayed silent: every held byte is given up, a frame's
    // beginning as incomplete. Bounded, in case a deadline did not move.
    for (int round = 0; round < 64; ++round) {
        // Each expire at the deadline, or at now if that is later, releases what the assembler
        // holds up to that time. The loop stops once no deadline is left.
        const auto deadline = m_assembler.deadlineUs();
        if (!deadline)
            break;
        deliver(m_assembler.expire(std::max(*deadline, nowUs())));
    }
}

bool Session::reopen(const QString &device) {
    // false tells the reconnector the line is not back yet, so it keeps looking.
    if (m_link->connecting())
        return false; // the connect under way ends first
    QString error;
    if (!m_link->open(device, m_line, &error))
        return false;
    if (m_link->connecting()) {
        m_pendingDevice = device;
        return false; // opened() ends the wait
    }
    finishReopen(device);
    return true;
}

void Session::finishReopen(const QString &device) {
    m_reconnect.stop();
    // The assembler starts empty, so bytes from before the loss cannot join the new traffic.
    m_assembler.reset();
    applyLine(m_line);
    m_waiting = false;
    {
        QMutexLocker lock(&m_viewLock);
        m_device = device;
    }
    recordEvent(Records::Kind::Reconnected, device);
    emit reconnected(device);
    if (m_link->bytesWaiting() > 0)
        readWaiting();
}

void Session::forgetLine() {
    m_open = false;
    m_assembler.reset();
    m_silence.stop();
}

void Session::SendComm(const QByteArray &frame) {
    // Runner frames pass through the register rewriter when the register form is on.
    send(frame, m_registers ? &*m_registers : nullptr);
}

bool Session::send(const QByteArray &frame, const Transmit::Rewriter *rewriter) {
    // A send with no open link is dropped but reports true, so a watch is not stopped as if the
    // frame were refused.
    if (!m_link->isOpen())
        return true;
    Transmit::Outcome out = Transmit::prepare(frame, rewriter);
    // A frame refused by prepare or the rewriter is recorded and signalled, and false tells the
    // caller.
    if (!out.wire) {
        recordEvent(Records::Kind::Refused, out.refusal);
        emit refused(out.refusal);
        return false;
    }
    // The assembler learns the exact wire bytes before they are written, so their echo can be told
    // apart from a reply.
    m_assembler.expectEcho(*out.wire);
    m_link->write(*out.wire);
    Records::Record r;
    r.direction = Records::Direction::Sent;
    r.kind = Records::Kind::Request;
    r.timeUs = nowUs();
    r.bytes = *out.wire;
    r.lines = std::move(out.lines);
    r.caption = std::move(out.caption);
    publish(std::move(r));
    // A copy of the previous request held as its possible echo is its reply now.
    armSilence();
    return true;
}

void Session::setRegisterForm(bool on, RegisterForm::Function function, const QString &offset) {
    if (!on) {
        m_registers.reset();
        m_readRegisters.reset();
        return;
    }
    // The inner lambda copies offset, so the rewriters stay valid after this call. m_readRegisters
    // is the same form with the Read function and is used for watch frames.
    auto rewriter = [&offset](RegisterForm::Function f) {
        return Transmit::Rewriter{QCoreApplication::translate("Session", "西门子标准格式:"),
                                  [f, offset](const QByteArray &frame, QString *refusal) {
                                      RegisterForm::Converted c =
                                          RegisterForm::convert(frame, f, offset);
                                      if (!c.frame)
                                          *refusal = c.refusal;
                                      return c.frame;
                                  }};
    };
    m_registers = rewriter(function);
    m_readRegisters = rewriter(RegisterForm::Function::Read);
}

void Session::clearSent() {
    {
        QMutexLocker lock(&m_viewLock);
        m_sent.clear();
    }
    // The notification is sent after the lock is released.
    notifySent();
}

void Session::clearReceived() {
    {
        QMutexLocker lock(&m_viewLock);
        m_received.clear();
    }
    notifyReceived();
}

void Session::readWaiting() {
    // Cleared first so that a slice which runs out of time can queue exactly one follow-up call.
    m_readPending = false;
    if (!m_link->isOpen())
        return;
    // Everything waiting; a long backlog in slices, so a send or a runner tick
    // never waits long behind it.
    QElapsedTimer slice;
    slice.start();
    while (m_link->bytesWaiting() > 0) {
        // After 5 ms the rest is left to a zero-time single shot, queued only once, so other
        // events run in between.
        if (slice.elapsed() >= ReadSliceMs) {
            if (!m_readPending) {
                m_readPending = true;
                QTimer::singleShot(0, this, &Session::readWaiting);
            }
            break;
        }
        const QByteArray chunk = m_link->read(ReadChunk);
        if (chunk.isEmpty())
            break;
        m_receivedTotal += chunk.size();
        deliver(m_assembler.feed(chunk, nowUs()));
        // A handler of a delivered record may lose the line; then the silence timer is left alone.
        if (!m_link->isOpen())
            return;
    }
    // The silence timer follows the assembler's new deadline after each batch.
    armSilence();
}

void Session::deliver(const QList<Frames::Frame> &frames) {
    for (const Frames::Frame &f : frames) {
        Records::Record r;
        r.direction = Records::Direction::Received;
        r.kind = Records::kindOf(f.kind);
        r.timeUs = f.timeUs;
        r.bytes = f.bytes;
        Receive::Reply reply = Receive::CommRec(f);
        r.lines = Receive::lines(reply);
        r.caption = reply.caption;
        // A trailing "\n\r" is removed from the caption; chop(0) leaves other captions unchanged.
        r.caption.chop(r.caption.endsWith(QStringLiteral("\n\r")) ? 2 : 0);
        r.reply = std::move(reply);
        publish(std::move(r));
    }
}

void Session::armSilence() {
    const auto deadline = m_assembler.deadlineUs();
    if (!deadline) {
        m_silence.stop();
        return;
    }
    // The wait is rounded up to whole milliseconds and capped at 60 s, so 1200 µs becomes 2 ms. A
    // deadline already past fires at once.
    const qint64 waitUs = std::max<qint64>(0, *deadline - nowUs());
    m_silence.start(int(std::min<qint64>((waitUs + 999) / 1000, 60'000)));
}

void Session::expireSilence() {
    deliver(m_assembler.expire(nowUs()));
    armSilence();
}

void Session::setList(const QStringList &lines) {
    m_lines = lines;
}

void Session::startRun(int interval, const QString &baseText) {
    m_baseText = baseText;
    RunLineIndex = 0;
    m_runTimer.stop();
    m_runTimer.setInterval(interval);
    // The first tick is due one interval from now. An interval of 0 or less does not start the
    // timer, and the run stays stopped.
    m_dueNs = m_clock.nsecsElapsed() + qint64(interval) * 1'000'000;
    if (interval > 0)
        m_runTimer.start();
    m_running = m_runTimer.isActive();
    if (m_running)
        recordEvent(Records::Kind::RunStarted);
}

void Session::stopRun() {
    m_runTimer.stop();
    if (m_running.exchange(false))
        recordEvent(Records::Kind::RunStopped);
    emit runLine(-1);
}

void Session::runTick() {
    // runLine reports the line just handled before the index moves on.
    const int processed = RunLineIndex;
    const Runner::Tick t = Runner::tick(m_lines, RunLineIndex, m_baseText);
    if (t.send)
        SendComm(*t.send);
    emit runLine(processed);
    RunLineIndex = t.index;
    // An interval of 0 halts the run until it is started again.
    if (t.interval == 0) {
        m_runTimer.stop();
        m_running = false;
        recordEvent(Records::Kind::RunStopped);
        return;
    }
    // The wait runs from when this tick was due, not from the end of its work;
    // a tick later than a whole interval starts the count afresh.
    const qint64 now = m_clock.nsecsElapsed();
    // With a 100 ms interval, a due time of 1000 and a tick handled at 1020, the next tick is due
    // at 1100 and the timer is set to 80 ms. Handled at 1250, it is due at 1250 and fires after 1
    // ms.
    m_dueNs =
        std::max(m_dueNs, now - qint64(t.interval) * 1'000'000) + qint64(t.interval) * 1'000'000;
    // The wait is rounded to the nearest millisecond and is never less than 1.
    m_runTimer.setInterval(int(std::max<qint64>(1, (m_dueNs - now + 500'000) / 1'000'000)));
}

bool Session::startLog(const QString &path, QString *error) {
    // The log gets this session's epoch and the current time, so its times match the session's
    // records.
    return m_log.start(path, m_epochUs, nowUs(), error);
}

void Session::stopLog() {
    m_log.stop();
}

void Session::startWatch(const QList<QByteArray> &frames, int intervalMs) {
    m_watchTimer.stop();
    m_watchFrames = frames;
    if (!m_link->isOpen() || frames.isEmpty()) {
        m_watching = false;
        emit watchStopped(); // the window's button follows even when nothing ran
        return;
    }
    // The schedule starts from the session clock's current reading.
    m_watchSchedule.start(int(frames.size()), intervalMs, m_clock.nsecsElapsed());
    m_watching = true;
    watchTick();
}

void Session::stopWatch() {
    m_watchTimer.stop();
    if (m_watching.exchange(false))
        emit watchStopped();
}

void Session::watchTick() {
    if (!m_watching)
        return;
    // Every frame whose time has come is sent in this tick, so a late tick catches up.
    while (const auto index = m_watchSchedule.take(m_clock.nsecsElapsed())) {
        if (!send(m_watchFrames.at(*index), m_readRegisters ? &*m_readRegisters : nullptr)) {
            stopWatch(); // one message for a refusal, not one per interval
            return;
        }
        // A send that closes the line stops the watch through lineLost, which is seen here.
        if (!m_watching) // the send lost the line
            return;
    }
    const qint64 waitNs = m_watchSchedule.nextDueNs() - m_clock.nsecsElapsed();
    // Rounded up: a tick never comes before its due time.
    m_watchTimer.start(int(std::max<qint64>(0, (waitNs + 999'999) / 1'000'000)));
}

void Session::notifySent() {
    // Only the first change after a read emits sentChanged. Later changes stay silent until sent()
    // clears the flag, so a burst of records gives one signal.
    if (!m_sentNotified.exchange(true))
        emit sentChanged();
}

void Session::notifyReceived() {
    if (!m_receivedNotified.exchange(true))
        emit receivedChanged();
}
