/*
 * Cuts a byte stream into RTU and ASCII frames, keeping all scan state between calls so no byte is
 * rescanned. feed() first gives up what silence has ended, then passes each byte to take(), which
 * learns the RTU lengths of the starts two and six bytes back, uses the m_ends ring to check the
 * CRC of each candidate ending at that byte, follows the awaited echo and steps the single open
 * ASCII candidate. Emitted frames are cut from head() by emitHead(), so they come out in line
 * order without overlap. A held copy of the written request waits in m_maybeEcho until a later
 * frame, the silence or expectEcho() settles it.
 */
#include "frameassembler.h"

#include "checksum.h"
#include "framing.h"

#include <algorithm>
#include <cstring>

namespace Frames {

namespace {

constexpr quint8 kWriteRegisters = 0x10;
constexpr quint8 kWriteCoils = 0x0F;
// Hex digits an ASCII frame may carry: ':' and CR LF take the rest.
constexpr int kMaxAsciiDigits = MaxAsciiFrame - 3;
// The ring of end positions must cover every end still ahead of the newest
// byte: at most MaxRtuFrame - 1 bytes.
constexpr qint64 kEndRing = 512;
static_assert(kEndRing >= MaxRtuFrame);
// Bytes already released are moved out of the buffer once this many gather.
constexpr qsizetype kCompactAt = 2048;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The length rule of rtuLengths() over `avail` bytes at `p`.
int lengthsOf(const char *p, qsizetype avail, Direction direction, quint16 out[2], bool *needMore) {
    *needMore = false;
    if (avail < 3) {
        *needMore = true;
        return 0;
    }
    // At most two lengths result: the count-based one plus one of 8, 5 or 9 + byte 6 (a code with
    // 0x80 set is never 0x10), and add() drops a repeat, so out[2] never overflows.
    int count = 0;
    const auto add = [&](int length) {
        for (int i = 0; i < count; ++i)
            if (out[i] == length)
                return;
        out[count++] = quint16(length);
    };
    const quint8 code = quint8(p[1]);
    // With byte 2 equal to 3, the frame is address, code, count, three data bytes and two CRC
    // bytes: 5 + 3 = 8.
    add(5 + quint8(p[2]));
    if (direction == Direction::Replies) {
        if (code == kWriteRegisters)
            add(8);
        if (code & 0x80)
            add(5);
    } else if (code >= 0x01 && code <= 0x06) {
        add(8);
    } else if (code == kWriteCoils || code == kWriteRegisters) {
        // With 4 in byte 6, the byte count, the length is 9 + 4 = 13; before seven bytes are held
        // it is left out and needMore asks the caller to try again.
        if (avail >= 7)
            add(9 + quint8(p[6]));
        else
            *needMore = true;
    }
    return count;
}

int longest(const quint16 *lengths, int count) {
    int longest = 0;
    for (int i = 0; i < count; ++i)
        longest = std::max<int>(longest, lengths[i]);
    return longest;
}

} // namespace

QList<int> rtuLengths(const QByteArray &head, Direction direction, bool *needMore) {
    quint16 lengths[2];
    bool more = false;
    const int count = lengthsOf(head.constData(), head.size(), direction, lengths, &more);
    if (needMore)
        *needMore = more;
    QList<int> out(lengths, lengths + count);
    // lengthsOf() gives the lengths in the order found; sorting makes them ascending.
    std::sort(out.begin(), out.end());
    return out;
}

Assembler::Assembler(Direction direction) : m_direction(direction), m_ends(size_t(kEndRing)) {}

// Expiry runs before the new bytes join, so a silence that ended before nowUs gives up the old
// candidates instead of letting the new bytes extend them.
QList<Frame> Assembler::feed(const QByteArray &bytes, qint64 nowUs) {
    QList<Frame> out;
    expireInto(nowUs, out);
    for (const char byte : bytes)
        take(byte, nowUs, out);
    return out;
}

QList<Frame> Assembler::expire(qint64 nowUs) {
    QList<Frame> out;
    expireInto(nowUs, out);
    return out;
}

std::optional<qint64> Assembler::deadlineUs() const {
    if (m_maybeEcho) {
        // A copy already known to be the reply is due at once; an unsettled one with nothing after
        // it settles when the RTU silence after its own time passes.
        if (m_maybeEchoIsReply)
            return m_maybeEcho->timeUs;
        if (pending() == 0)
            return m_maybeEcho->timeUs + m_rtuSilenceUs;
    }
    if (pending() == 0)
        return std::nullopt;
    const qint64 last = m_times.back();
    const bool rtuOpen = m_rtuFloor < end();
    std::optional<qint64> deadline;
    // When the held bytes start at the open ':', giving up RTU at its silence emits nothing, so
    // only the ASCII time counts.
    if (rtuOpen && (m_ascii < 0 || head() < m_ascii))
        deadline = last + m_rtuSilenceUs;
    if (m_ascii >= 0) {
        // With RTU candidates still open inside it, the ASCII candidate's bytes
        // go only when those are given up too.
        const qint64 t =
            last + (rtuOpen ? std::max(m_asciiSilenceUs, m_rtuSilenceUs) : m_asciiSilenceUs);
        deadline = deadline ? std::min(*deadline, t) : t;
    }
    return deadline;
}

void Assembler::expectEcho(const QByteArray &written) {
    // A copy of the previous request still held was its reply.
    m_maybeEchoIsReply = m_maybeEcho.has_value();
    // Bytes already held may begin the new echo, so the prefix is checked now.
    m_echo = written;
    checkEchoPrefix();
}

qsizetype Assembler::pending() const {
    return m_buf.size() - m_off;
}

void Assembler::reset() {
    // Byte numbering continues from where it stood, so positions never move backwards.
    m_base = end();
    m_off = 0;
    m_buf.clear();
    m_times.clear();
    m_starts.clear();
    m_rtuFloor = m_base;
    m_liveFrom = m_base;
    m_ascii = -1;
    m_asciiDigits = 0;
    m_asciiCr = false;
    for (std::vector<qint64> &starts : m_ends)
        starts.clear();
    m_echo.clear();
    m_echoPrefix = false;
    m_maybeEcho.reset();
    m_maybeEchoIsReply = false;
}

void Assembler::take(char byte, qint64 nowUs, QList<Frame> &out) {
    const qint64 pos = end();
    m_buf.append(byte);
    m_times.push_back(nowUs);
    m_starts.emplace_back();

    // A candidate knows its lengths once three bytes are in, so the start two bytes back learns
    // them now; one still waiting for header byte 6 is asked again when that byte arrives, six
    // bytes back.
    learnHeader(pos - 2);
    if (pos - 6 >= head() && start(pos - 6).needMore)
        learnHeader(pos - 6);

    // Called for every byte, since it also empties this byte's slot in the ring.
    const qint64 rtuStart = goodRtuEndingAt(pos);

    if (m_echoPrefix) {
        const qsizetype n = pending();
        // n counts the held bytes including this one, so the byte must equal echo byte n - 1; a
        // longer hold or a mismatch ends the match.
        if (n > m_echo.size() || m_echo[n - 1] != byte) {
            m_echoPrefix = false;
        } else if (n == m_echo.size()) {
            const QByteArray written = m_echo;
            m_echo.clear();
            m_echoPrefix = false;
            const auto ascii = Framing::decodeAscii(written);
            QByteArray message;
            // The copy's message is kept only when its own checksum holds: the LRC for ASCII, or
            // for RTU the CRC that Framing::rtu() recomputes over all but the last two bytes.
            if (ascii && CommSetting::CalcLRC(ascii->chopped(1)) == quint8(ascii->back()))
                message = ascii->chopped(1);
            else if (!ascii && written.size() >= 3 && Framing::rtu(written.chopped(2)) == written)
                message = written.chopped(2);
            // It may be a reply only when checked and, for RTU, of a length this direction's
            // layout allows; ASCII copies pass on the checksum alone.
            const bool couldBeReply =
                !message.isEmpty() &&
                (ascii || rtuLengths(written, m_direction).contains(int(written.size())));
            emitEcho(ascii ? Framing::Protocol::Ascii : Framing::Protocol::Rtu, std::move(message),
                     couldBeReply, out);
            // The echo took every held byte, so nothing else is tried for this byte.
            return;
        }
    }

    // A good ASCII frame completing at this byte wins only when it starts first.
    if (rtuStart >= 0 && !(m_ascii >= 0 && m_ascii < rtuStart && asciiGoodAt(byte, pos))) {
        // The message leaves out the two CRC bytes at pos - 1 and pos.
        emitGood(rtuStart, Framing::Protocol::Rtu, QByteArray(at(rtuStart), pos - 1 - rtuStart),
                 out);
        return;
    }
    stepAscii(byte, pos, out);

    if (pending() > MaxPending)
        releaseDead(out);
}

void Assembler::learnHeader(qint64 pos) {
    if (pos < head() || pos < m_rtuFloor)
        return;
    Start &s = start(pos);
    quint16 lengths[2];
    bool more = false;
    const int count = lengthsOf(at(pos), end() - pos, m_direction, lengths, &more);
    // learnHeader() may run twice for one start, so lengths already filed are skipped; the union
    // still holds at most two.
    for (int i = 0; i < count; ++i) {
        bool seen = false;
        for (int j = 0; j < s.count; ++j)
            seen = seen || s.lengths[j] == lengths[i];
        if (seen)
            continue;
        s.lengths[s.count++] = lengths[i];
        // Each length is filed under the slot of its last byte: start 100 with length 8 goes to
        // slot 107.
        m_ends[size_t((pos + lengths[i] - 1) % kEndRing)].push_back(pos);
    }
    s.known = true;
    s.needMore = more;
}

qint64 Assembler::goodRtuEndingAt(qint64 last) {
    std::vector<qint64> &starts = m_ends[size_t(last % kEndRing)];
    // Starts before head() were already emitted and those below m_rtuFloor given up at a silence,
    // so they are passed over.
    const qint64 first = std::max(head(), m_rtuFloor);
    qint64 best = -1;
    for (const qint64 s : starts) {
        // Only an earlier start can replace the best so far, since the earliest start among frames
        // ending together wins.
        if (s < first || (best >= 0 && s >= best))
            continue;
        // CRC over the bytes from s to last - 2, compared low byte first against the last two
        // bytes.
        const quint16 crc = CommSetting::crc16(at(s), last - 1 - s);
        if (quint8(*at(last - 1)) == (crc & 0xFF) && quint8(*at(last)) == (crc >> 8))
            best = s;
    }
    // Emptied so the slot can serve the byte kEndRing positions later.
    starts.clear();
    return best;
}

// Predicts, without changing state, whether stepAscii() would emit a good ASCII frame at this
// byte.
bool Assembler::asciiGoodAt(char byte, qint64 pos) const {
    if (m_ascii < 0 || !m_asciiCr || byte != '\n')
        return false;
    const auto bytes = Framing::decodeAscii(QByteArray(at(m_ascii), pos + 1 - m_ascii));
    return bytes && CommSetting::CalcLRC(bytes->chopped(1)) == quint8(bytes->back());
}

void Assembler::stepAscii(char byte, qint64 pos, QList<Frame> &out) {
    if (m_ascii >= 0) {
        // Digits are counted up to kMaxAsciiDigits; one more digit falls through and ends the
        // candidate.
        if (!m_asciiCr && isHexDigit(byte) && m_asciiDigits < kMaxAsciiDigits) {
            ++m_asciiDigits;
            return;
        }
        if (!m_asciiCr && byte == '\r') {
            m_asciiCr = true;
            return;
        }
        // From here the candidate is closed whatever the byte is.
        const qint64 colon = m_ascii;
        m_ascii = -1;
        if (m_asciiCr && byte == '\n') {
            const auto bytes = Framing::decodeAscii(QByteArray(at(colon), pos + 1 - colon));
            // A CR LF around digits that do not decode (odd count or fewer than four) is handled
            // as any other closing byte below.
            if (bytes) {
                const QByteArray message = bytes->chopped(1);
                // On a bad LRC the bytes before ':' are classed first, then ':' through LF is
                // checksum failed.
                if (CommSetting::CalcLRC(message) == quint8(bytes->back())) {
                    emitGood(colon, Framing::Protocol::Ascii, message, out);
                } else {
                    emitBefore(colon, out);
                    emitHead(Kind::ChecksumFailed, Framing::Protocol::Ascii, end(), out);
                }
                return;
            }
        }
        // A new ':' gives up the old candidate only once it holds a digit or CR; in every case the
        // new ':' opens a candidate below.
        if (byte == ':' && (m_asciiDigits > 0 || m_asciiCr)) {
            // The next frame begins: this one is given up.
            emitBefore(colon, out);
            emitHead(Kind::Incomplete, Framing::Protocol::Ascii, pos, out);
        } else if (colon < m_rtuFloor && head() < m_rtuFloor) {
            // An RTU silence ended every other use of these bytes.
            emitHead(Kind::Incomplete, Framing::Protocol::Ascii, std::min(m_rtuFloor, pos), out);
        }
    }
    if (byte == ':') {
        m_ascii = pos;
        m_asciiDigits = 0;
        m_asciiCr = false;
    }
}

void Assembler::emitGood(qint64 from, Framing::Protocol form, QByteArray message,
                         QList<Frame> &out) {
    // Bytes before the frame go first, so head() is then at from and the held bytes compared below
    // are exactly the frame.
    emitBefore(from, out);
    const bool echo = !m_echo.isEmpty() && pending() == m_echo.size() &&
                      std::memcmp(at(from), m_echo.constData(), size_t(m_echo.size())) == 0;
    // Any good frame ends the wait for the echo, matched or not.
    m_echo.clear();
    m_echoPrefix = false;
    if (echo)
        emitEcho(form, std::move(message), true, out);
    else
        emitHead(Kind::Good, form, end(), out, std::move(message));
}

// Example: head's candidate allows 8 bytes and a good frame starts at head + 8: those 8 bytes are
// checksum failed; otherwise they are noise.
void Assembler::emitBefore(qint64 to, QList<Frame> &out) {
    const qint64 from = head();
    if (to <= from)
        return;
    if (from >= m_rtuFloor) {
        const Start &s = start(from);
        for (int i = 0; i < s.count; ++i) {
            if (from + s.lengths[i] == to) {
                emitHead(Kind::ChecksumFailed, Framing::Protocol::Rtu, to, out);
                return;
            }
        }
    }
    emitHead(Kind::Noise, Framing::Protocol::Rtu, to, out);
}

// Example: the head allows only 8 and 11 bytes are held: 8 are checksum failed and 3 incomplete;
// with exactly 8 held all 8 fail; while a length is unknown, all are incomplete.
void Assembler::giveUpRtu(qint64 to, QList<Frame> &out) {
    const qint64 from = head();
    const qint64 n = to - from;
    if (n <= 0)
        return;
    if (from >= m_rtuFloor) {
        const Start &s = start(from);
        for (int i = 0; i < s.count; ++i) {
            if (s.lengths[i] == n) {
                emitHead(Kind::ChecksumFailed, Framing::Protocol::Rtu, to, out);
                return;
            }
        }
        const int length = longest(s.lengths, s.count);
        if (s.known && !s.needMore && length < n) {
            emitHead(Kind::ChecksumFailed, Framing::Protocol::Rtu, from + length, out);
            emitHead(Kind::Incomplete, Framing::Protocol::Rtu, to, out);
            return;
        }
    }
    emitHead(Kind::Incomplete, Framing::Protocol::Rtu, to, out);
}

void Assembler::expireInto(qint64 nowUs, QList<Frame> &out) {
    // A copy marked as reply by expectEcho(), or one followed by nothing for the RTU silence,
    // settles as good.
    if (m_maybeEcho &&
        (m_maybeEchoIsReply || (pending() == 0 && nowUs - m_maybeEcho->timeUs >= m_rtuSilenceUs)))
        settleMaybeEcho(Kind::Good, out);
    if (pending() == 0)
        return;
    const qint64 quiet = nowUs - m_times.back();
    bool rtuOpen = m_rtuFloor < end();
    if (rtuOpen && quiet >= m_rtuSilenceUs) {
        // Only the bytes before an open ':' are given up, since it keeps its own timer; the floor
        // then retires every RTU start held.
        giveUpRtu(m_ascii >= 0 ? m_ascii : end(), out);
        m_rtuFloor = end();
        rtuOpen = false;
    }
    if (m_ascii >= 0 && quiet >= m_asciiSilenceUs) {
        if (rtuOpen)
            m_ascii = -1; // the ':' may still start an RTU frame
        else
            emitHead(Kind::Incomplete, Framing::Protocol::Ascii, end(), out);
    }
}

// Dead means no frame can still start here: not the open ':', and either below the floor or with
// all lengths known and already passed; unknown lengths keep a byte alive.
bool Assembler::dead(qint64 pos) const {
    if (pos == m_ascii)
        return false;
    if (pos < m_rtuFloor)
        return true;
    const Start &s = start(pos);
    if (!s.known || s.needMore)
        return false;
    return pos + longest(s.lengths, s.count) <= end();
}

void Assembler::releaseDead(QList<Frame> &out) {
    // Resumes at m_liveFrom and stops at the first live byte, so only a dead prefix goes; if head
    // is live, emitHead() emits nothing.
    qint64 pos = std::max(m_liveFrom, head());
    while (pos < end() && dead(pos))
        ++pos;
    m_liveFrom = pos;
    emitHead(Kind::Noise, Framing::Protocol::Rtu, pos, out);
}

void Assembler::emitEcho(Framing::Protocol form, QByteArray message, bool couldBeReply,
                         QList<Frame> &out) {
    if (!couldBeReply) {
        emitHead(Kind::Echo, form, end(), out, std::move(message));
        return;
    }
    // Held back as the reply it may be; what follows decides.
    QList<Frame> held;
    // Cut into a scratch list to take its bytes off the head, then held; no request has been
    // written since, so it is not yet the reply.
    emitHead(Kind::Good, form, end(), held, std::move(message));
    m_maybeEcho = held.takeFirst();
    m_maybeEchoIsReply = false;
}

void Assembler::settleMaybeEcho(Kind kind, QList<Frame> &out) {
    if (!m_maybeEcho)
        return;
    // The kind is chosen here: Echo when a later frame is emitted, Good on silence or a new
    // request.
    m_maybeEcho->kind = kind;
    out.append(std::move(*m_maybeEcho));
    m_maybeEcho.reset();
}

void Assembler::emitHead(Kind kind, Framing::Protocol form, qint64 to, QList<Frame> &out,
                         QByteArray message) {
    const qint64 from = head();
    // An empty range emits nothing and leaves a held copy unsettled.
    if (to <= from)
        return;
    // A frame after a held copy of the request makes that copy its echo.
    settleMaybeEcho(Kind::Echo, out);
    Frame f;
    f.kind = kind;
    f.form = form;
    f.bytes = QByteArray(at(from), to - from);
    f.message = std::move(message);
    f.timeUs = m_times[size_t(to - 1 - m_base)];
    out.append(std::move(f));
    dropTo(to);
}

void Assembler::dropTo(qint64 pos) {
    m_off = pos - m_base;
    // When everything is consumed the storage is emptied with numbering kept; otherwise the
    // consumed prefix is removed only once it reaches kCompactAt, so each frame does not shift the
    // buffer.
    if (m_off >= m_buf.size()) {
        m_base = pos;
        m_off = 0;
        m_buf.resize(0);
        m_times.clear();
        m_starts.clear();
    } else if (m_off >= kCompactAt) {
        m_buf.remove(0, m_off);
        m_times.erase(m_times.begin(), m_times.begin() + m_off);
        m_starts.erase(m_starts.begin(), m_starts.begin() + m_off);
        m_base = pos;
        m_off = 0;
    }
    // An ASCII candidate whose ':' was cut away can no longer complete.
    if (m_ascii >= 0 && m_ascii < pos)
        m_ascii = -1;
    checkEchoPrefix();
}

void Assembler::checkEchoPrefix() {
    const qsizetype n = pending();
    // With nothing held, any awaited echo is still possible.
    m_echoPrefix = !m_echo.isEmpty() && n <= m_echo.size() &&
                   (n == 0 || std::memcmp(at(head()), m_echo.constData(), size_t(n)) == 0);
}

} // namespace Frames
