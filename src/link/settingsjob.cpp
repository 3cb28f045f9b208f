/*
 * Runs a one-request-at-a-time sequence of controller-setting queries and writes over a Session.
 * Work is a queue of Steps: next() takes the first, sends its frame and starts the time-out, then
 * either onRecord() matches a received good frame to it or timedOut() gives up, and both hand the
 * result to the step's `then` and call next() again. A write queues one query per setting and then
 * a frameless planning step; that step, each write and each read-back prepend their follow-ups, so
 * each setting's write is read back before the next setting starts. end() drops whatever is queued
 * or in flight and emits finished() then ended().
 */
#include "link/settingsjob.h"

#include "link/session.h"

using ControllerSettings::Kind;

namespace {

// The bytes a good frame carries before its checksum.
QByteArray message(const QByteArray &frame) {
    // A frame that decodes as ASCII loses one trailing byte of its decoded form; any other frame
    // loses its last two bytes, and one shorter than two bytes gives an empty message, which
    // onRecord() then ignores.
    if (const auto ascii = Framing::decodeAscii(frame))
        return ascii->chopped(1);
    return frame.size() >= 2 ? frame.chopped(2) : QByteArray();
}

// No range check: `index` must be a valid position in ControllerSettings::all().
const ControllerSettings::Setting &setting(int index) {
    return ControllerSettings::all()[std::size_t(index)];
}

} // namespace

// The final empty return is reached only for a value outside the enum.
QString SettingsJob::endingName(Ending e) {
    switch (e) {
    case Ending::Pending:
        return QStringLiteral("not done");
    case Ending::Read:
        return QStringLiteral("read");
    case Ending::Unchanged:
        return QStringLiteral("unchanged");
    case Ending::Written:
        return QStringLiteral("written");
    case Ending::Refused:
        return QStringLiteral("refused");
    case Ending::DidNotStick:
        return QStringLiteral("did not stick");
    case Ending::NoReply:
        return QStringLiteral("no reply");
    case Ending::NotAsked:
        return QStringLiteral("not written");
    }
    return {};
}

// Registering the metatypes lets Outcome and Whereabouts travel through queued connections. The
// direct connection to recorded() makes onRecord() run on the session's thread, in record order,
// as each record is emitted.
SettingsJob::SettingsJob(Session *session, QObject *parent) : QObject(parent), m_session(session) {
    qRegisterMetaType<SettingsJob::Outcome>();
    qRegisterMetaType<SettingsJob::Whereabouts>();
    m_timeout.setSingleShot(true);
    m_timeout.setTimerType(Qt::PreciseTimer);
    connect(&m_timeout, &QTimer::timeout, this, &SettingsJob::timedOut);
    connect(m_session, &Session::recorded, this, &SettingsJob::onRecord, Qt::DirectConnection);
}

SettingsJob::~SettingsJob() = default;

// Builds address, code, data length, data, then frames it; e.g. address 1, code 0x12, data {0x05}
// is 01 12 01 05 before framing.
QByteArray SettingsJob::request(quint8 address, quint8 code, const QByteArray &data) const {
    QByteArray bytes;
    bytes.append(char(address));
    bytes.append(char(code));
    bytes.append(char(data.size()));
    bytes.append(data);
    // The rule download goes in RTU form, as the download button sends it.
    return code == 0x40 ? Framing::rtu(bytes) : Framing::frame(bytes, m_target.mode);
}

void SettingsJob::read(const Target &t, const QList<int> &which) {
    begin(t, which);
    next();
}

// Resets all per-job state but leaves m_want and m_options, which write() sets before calling
// this. Outcomes are sized to every setting so they index by setting, and m_where starts at the
// target's address and the session's current rate. Only queries are planned here.
void SettingsJob::begin(const Target &t, const QList<int> &which) {
    m_target = t;
    m_which = which;
    m_writing = false;
    m_outcomes = QList<Outcome>(ControllerSettings::Count);
    m_queue.clear();
    m_current.reset();
    m_cancelled = false;
    m_busy = true;
    m_done = 0;
    m_planned = int(which.size());
    m_where = {true, t.address, m_session->rate()};
    for (const int i : which)
        m_queue.append(queryStep(i, t.address, [this, i](std::optional<QByteArray> value, bool) {
            m_outcomes[i].controller = value;
            m_outcomes[i].ending = value ? Ending::Read : Ending::NoReply;
            emit settingDone(i, m_outcomes[i]);
        }));
}

void SettingsJob::write(const Target &t, const ControllerSettings::Values &want,
                        const QList<int> &which, const WriteOptions &options) {
    m_want = want;
    m_options = options;
    begin(t, which);
    m_writing = true;
    // This step has no frame, so next() runs its `then` at once, and only after every query queued
    // before it has finished.
    Step plan;
    plan.then = [this](const std::optional<QByteArray> &, std::optional<quint8>) { planWrites(); };
    m_queue.append(plan);
    next();
}

// The step in flight is dropped with m_current, so a reply arriving later finds nothing to match
// and is ignored.
void SettingsJob::cancel() {
    if (!m_busy)
        return;
    m_cancelled = true;
    end();
}

SettingsJob::Step
SettingsJob::queryStep(int index, quint8 address,
                       std::function<void(std::optional<QByteArray>, bool)> then) {
    const ControllerSettings::Setting &s = setting(index);
    Step step;
    step.address = address;
    step.code = s.query;
    step.frame = request(address, s.query, ControllerSettings::queryData(s));
    // A value is taken only from a reply that is not an error; `answered` is true for any reply,
    // error replies included.
    step.then = [index, then](const std::optional<QByteArray> &msg, std::optional<quint8> error) {
        std::optional<QByteArray> value;
        if (msg && !error)
            value = ControllerSettings::valueOfReply(setting(index), *msg);
        then(value, msg.has_value());
    };
    return step;
}

void SettingsJob::next() {
    // Loops until a step is in flight or the job has ended; frameless steps run inline, and the
    // steps their `then` prepends are picked up by the same loop.
    while (m_busy && !m_current) {
        if (m_queue.isEmpty()) {
            end();
            return;
        }
        Step s = m_queue.takeFirst();
        if (s.frame.isEmpty()) {
            s.then(std::nullopt, std::nullopt);
            continue;
        }
        if (!m_session->isOpen()) {
            // The line is gone: what is left stays not done.
            end();
            return;
        }
        m_current = std::move(s);
        // A timeoutMs of 0 or less still waits 1 ms.
        m_timeout.start(std::max(1, m_target.timeoutMs));
        // The step and its timer are in place before the send, so any record the send produces
        // already sees the step in flight.
        m_session->sendDeviceForm(m_current->frame);
    }
}

void SettingsJob::onRecord(const Records::Record &r) {
    if (!m_current)
        return;
    // A loss or close ends the job; settings not yet reached keep whatever ending they had.
    if (r.direction == Records::Direction::Event &&
        (r.kind == Records::Kind::Lost || r.kind == Records::Kind::Closed)) {
        m_current.reset();
        m_timeout.stop();
        end();
        return;
    }
    if (r.direction != Records::Direction::Received || r.kind != Records::Kind::Good)
        return;
    // On a line that echoes, the first copy of the request is its echo; a
    // copy can also be the reply (an empty rule's read answers with the
    // request's own bytes).
    if (r.bytes == m_current->frame && m_target.echoLine && !m_current->echoSeen) {
        m_current->echoSeen = true;
        return;
    }
    const QByteArray msg = message(r.bytes);
    // Replies from another address are ignored and the time-out keeps running.
    if (msg.size() < 2 || quint8(msg[0]) != m_current->address)
        return;
    const quint8 code = quint8(msg[1]);
    std::optional<quint8> error;
    // An error reply carries the request's code with 0x80 set: for code 0x12, message 01 92 03
    // gives error 3, 01 92 01 07 gives error 7, and a two-byte 01 92 gives 0.
    if (code == (m_current->code | 0x80))
        error = msg.size() >= 4 ? quint8(msg[3]) : msg.size() == 3 ? quint8(msg[2]) : 0;
    else if (code != m_current->code)
        return;
    m_timeout.stop();
    Step s = std::move(*m_current);
    m_current.reset();
    // Progress is counted before `then` runs, because `then` may add to m_planned and queue more
    // steps.
    ++m_done;
    emit progress(m_done, m_planned);
    s.then(msg, error);
    next();
}

void SettingsJob::timedOut() {
    if (!m_current)
        return;
    Step s = std::move(*m_current);
    m_current.reset();
    ++m_done;
    emit progress(m_done, m_planned);
    // Two nullopts mean no reply to the step.
    s.then(std::nullopt, std::nullopt);
    next();
}

void SettingsJob::planWrites() {
    // Follow-ups of each write go in front of the writes still waiting, so
    // each write is read back before the next goes out; hence the writes are
    // queued in reverse at the front.
    QList<int> order;
    std::optional<int> address, baud;
    for (const int i : m_which) {
        Outcome &o = m_outcomes[i];
        const auto &want = m_want[i];
        // A setting with no wanted value but a read value keeps Ending::Read.
        if (!o.controller || !want)
            continue; // no reply: stays NoReply
        if (*o.controller == *want) {
            o.ending = Ending::Unchanged;
            emit settingDone(i, m_outcomes[i]);
            continue;
        }
        const Kind kind = setting(i).kind;
        // The address and baud settings need their options; every other setting is always allowed.
        // Dry runs and values the setting cannot take end NotAsked.
        const bool leave = kind == Kind::Address ? m_options.withAddress
                           : kind == Kind::Baud  ? m_options.withBaud
                                                 : true;
        if (!leave || m_options.dryRun || !ControllerSettings::writable(setting(i), *want)) {
            o.ending = Ending::NotAsked;
            emit settingDone(i, m_outcomes[i]);
            continue;
        }
        // The address and baud are held aside so they join the order last, address before baud.
        if (kind == Kind::Address)
            address = i;
        else if (kind == Kind::Baud)
            baud = i;
        else
            order << i;
        o.ending = Ending::Pending;
    }
    if (address)
        order << *address;
    if (baud)
        order << *baud;
    // Each write plans two requests, the write and its read-back; e.g. three differing settings
    // add 6. Refusals and missing replies take one back.
    m_planned += int(order.size()) * 2;
    emit progress(m_done, m_planned);
    // Prepending in reverse keeps `order` at the queue's front; each frameless dispatcher, when
    // run, prepends its write ahead of the dispatchers still waiting.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const int i = *it;
        Step s;
        s.then = [this, i](const std::optional<QByteArray> &, std::optional<quint8>) {
            const Kind kind = setting(i).kind;
            if (kind == Kind::Address)
                writeAddress(i);
            else if (kind == Kind::Baud)
                writeBaud(i);
            else
                writeOne(i);
        };
        m_queue.prepend(s);
    }
}

// Uses the address the controller answered at last, since the address change is queued after this.
void SettingsJob::writeOne(int index) {
    const ControllerSettings::Setting &s = setting(index);
    const QByteArray want = *m_want[index];
    Step step;
    step.address = m_where.address;
    step.code = s.set;
    step.frame = request(m_where.address, s.set, ControllerSettings::setData(s, want));
    step.then = [this, index, want](const std::optional<QByteArray> &msg,
                                    std::optional<quint8> error) {
        Outcome &o = m_outcomes[index];
        if (!msg || error) {
            // No read-back follows, so a refused or unanswered write is final here.
            o.ending = msg ? Ending::Refused : Ending::NoReply;
            o.error = error.value_or(0);
            --m_planned; // no read-back
            emit settingDone(index, m_outcomes[index]);
            return;
        }
        // Prepended so the read-back goes out before the next setting's dispatcher runs.
        m_queue.prepend(queryStep(index, m_where.address,
                                  [this, index, want](std::optional<QByteArray> value, bool) {
                                      Outcome &o = m_outcomes[index];
                                      o.after = value;
                                      o.ending = !value           ? Ending::NoReply
                                                 : *value == want ? Ending::Written
                                                                  : Ending::DidNotStick;
                                      emit settingDone(index, m_outcomes[index]);
                                  }));
    };
    m_queue.prepend(step);
}

// Only an error reply counts as refused; an unanswered write still goes on to the read-back at the
// new address.
void SettingsJob::writeAddress(int index) {
    const ControllerSettings::Setting &s = setting(index);
    const quint8 old = m_where.address;
    const quint8 wanted = quint8((*m_want[index])[0]);
    Step step;
    step.address = old;
    step.code = s.set;
    step.frame = request(old, s.set, ControllerSettings::setData(s, *m_want[index]));
    step.then = [this, index, old, wanted](const std::optional<QByteArray> &msg,
                                           std::optional<quint8> error) {
        Outcome &o = m_outcomes[index];
        if (error) {
            o.ending = Ending::Refused;
            o.error = *error;
            --m_planned;
            emit settingDone(index, m_outcomes[index]);
            return;
        }
        const bool acknowledged = msg.has_value();
        // Asked at the new address; failing that, at the old one.
        m_queue.prepend(queryStep(
            index, wanted,
            [this, index, old, wanted, acknowledged](std::optional<QByteArray> value, bool) {
                Outcome &o = m_outcomes[index];
                if (value) {
                    o.after = value;
                    // Found at the new address: later steps use it. Without an acknowledgement the
                    // ending is NoReply even though the value is there.
                    o.ending = acknowledged ? Ending::Written : Ending::NoReply;
                    m_where.address = wanted;
                    emit settingDone(index, m_outcomes[index]);
                    return;
                }
                // Nothing at the new address: one more query at the old one, which restores
                // m_where's address if the controller answers there.
                askWhereItWas(index, old, [this, old] { m_where.address = old; });
            }));
    };
    m_queue.prepend(step);
}

void SettingsJob::writeBaud(int index) {
    const ControllerSettings::Setting &s = setting(index);
    const QByteArray want = *m_want[index];
    const qint32 oldRate = m_session->rate();
    // A code the rate table does not know leaves the rate as it was.
    const qint32 newRate = ControllerSettings::baudOfCode(quint8(want[0])).value_or(oldRate);
    Step step;
    step.address = m_where.address;
    step.code = s.set;
    step.frame = request(m_where.address, s.set, ControllerSettings::setData(s, want));
    step.then = [this, index, want, oldRate, newRate](const std::optional<QByteArray> &msg,
                                                      std::optional<quint8> error) {
        Outcome &o = m_outcomes[index];
        if (error) {
            o.ending = Ending::Refused;
            o.error = *error;
            --m_planned;
            emit settingDone(index, m_outcomes[index]);
            return;
        }
        const bool acknowledged = msg.has_value();
        QString why;
        // The line switches before the read-back is queued, so that query goes out at the new
        // rate; a failed switch counts as losing the controller.
        if (!m_session->setRate(newRate, &why)) {
            lost(index);
            return;
        }
        // Asked at the new rate; failing that, back at the old one.
        m_queue.prepend(
            queryStep(index, m_where.address,
                      [this, index, want, acknowledged, oldRate,
                       newRate](std::optional<QByteArray> value, bool) {
                          Outcome &o = m_outcomes[index];
                          if (value) {
                              o.after = value;
                              // Unacknowledged ends NoReply even when the value matches; otherwise
                              // the value read back decides between Written and DidNotStick.
                              o.ending = !acknowledged    ? Ending::NoReply
                                         : *value == want ? Ending::Written
                                                          : Ending::DidNotStick;
                              m_where.baud = newRate;
                              emit settingDone(index, m_outcomes[index]);
                              return;
                          }
                          QString why;
                          // Back to the old rate before asking there; failing that the controller
                          // is lost.
                          if (!m_session->setRate(oldRate, &why)) {
                              lost(index);
                              return;
                          }
                          askWhereItWas(index, m_where.address,
                                        [this, oldRate] { m_where.baud = oldRate; });
                      }));
    };
    m_queue.prepend(step);
}

// One request more is planned. An answer means the change did not stick and `stayed` restores
// m_where; no answer means lost().
void SettingsJob::askWhereItWas(int index, quint8 address, std::function<void()> stayed) {
    ++m_planned;
    m_queue.prepend(queryStep(
        index, address,
        [this, index, stayed = std::move(stayed)](std::optional<QByteArray> value, bool) {
            if (!value) {
                lost(index);
                return;
            }
            Outcome &o = m_outcomes[index];
            o.after = value;
            o.ending = Ending::DidNotStick;
            stayed();
            emit settingDone(index, m_outcomes[index]);
        }));
}

void SettingsJob::lost(int index) {
    Outcome &o = m_outcomes[index];
    o.ending = Ending::NoReply;
    // The queue still runs afterwards, at the address and rate last recorded in m_where.
    m_where.known = false;
    emit settingDone(index, m_outcomes[index]);
}

void SettingsJob::end() {
    // Calling end() again, e.g. after a loss event that already ended the job, does nothing.
    if (!m_busy)
        return;
    m_busy = false;
    m_timeout.stop();
    m_current.reset();
    // Clearing the queue leaves every setting not reached at its current ending.
    m_queue.clear();
    emit finished();
    emit ended(m_where, m_cancelled);
}
