/*
 * Implements the Telnet side of RFC 2217 for both ends of a link. Decoder splits incoming bytes
 * into plain data, option negotiations and subnegotiations, keeping its state between calls so a
 * sequence split across reads is still read whole. Options answers WILL/WONT/DO/DONT for each
 * option with No, WantYes or Yes states, so a verb is answered once and never echoed in a loop.
 * Client and Server each feed the decoder, route negotiations to their Options and handle Com Port
 * subnegotiations: the client tracks which line settings the server has acknowledged, the server
 * applies them and answers each.
 */
#include "transport/rfc2217.h"

namespace Rfc2217 {

namespace {

// A Com Port subnegotiation is a few bytes; anything longer is not one and is
// dropped rather than held.
constexpr qsizetype MaxSub = 64;

// Big-endian, as the baud value is sent: 9600 (0x2580) becomes 00 00 25 80.
QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char((v >> 16) & 0xFF);
    b[2] = char((v >> 8) & 0xFF);
    b[3] = char(v & 0xFF);
    return b;
}

} // namespace

// Doubles each IAC byte so the peer reads it as data; data without one is returned unchanged.
QByteArray escape(const QByteArray &data) {
    if (!data.contains(char(IAC)))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (const char c : data) {
        out += c;
        if (quint8(c) == IAC)
            out += c;
    }
    return out;
}

// Only the value is escaped; the command byte is written as given.
QByteArray subnegotiation(quint8 command, const QByteArray &value) {
    QByteArray out;
    out += char(IAC);
    out += char(SB);
    out += char(ComPort);
    out += char(command);
    out += escape(value);
    out += char(IAC);
    out += char(SE);
    return out;
}

QByteArray negotiation(quint8 verb, quint8 option) {
    QByteArray out;
    out += char(IAC);
    out += char(verb);
    out += char(option);
    return out;
}

// The reverse of be32, and only for a value of exactly four bytes.
std::optional<quint32> baudOf(const QByteArray &value) {
    if (value.size() != 4)
        return std::nullopt;
    return (quint32(quint8(value[0])) << 24) | (quint32(quint8(value[1])) << 16) |
           (quint32(quint8(value[2])) << 8) | quint32(quint8(value[3]));
}

// Plain bytes go to *data; IAC IAC yields one 0xFF data byte. Verbs and finished subnegotiations
// are added to *events in arrival order.
void Decoder::feed(const QByteArray &bytes, QByteArray *data, QList<Event> *events) {
    for (const char ch : bytes) {
        const quint8 b = quint8(ch);
        switch (m_state) {
        case State::Data:
            if (b == IAC)
                m_state = State::Iac;
            else
                data->append(ch);
            break;
        case State::Iac:
            if (b == IAC) {
                data->append(ch);
                m_state = State::Data;
                break;
            }
            // Set by any Telnet command, but not by an escaped 0xFF data byte.
            m_telnetSeen = true;
            if (b == WILL || b == WONT || b == DO || b == DONT) {
                m_verb = b;
                m_state = State::Verb;
            } else if (b == SB) {
                m_sub.clear();
                m_subOverflow = false;
                m_state = State::Sub;
            } else {
                m_state = State::Data; // NOP, GA, a stray SE, ...: nothing to do
            }
            break;
        case State::Verb:
            events->append({Event::Verb, m_verb, b, {}});
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == IAC) {
                m_state = State::SubIac;
            } else if (m_sub.size() < MaxSub) {
                m_sub.append(ch);
            } else {
                m_subOverflow = true;
            }
            break;
        case State::SubIac:
            if (b == IAC) {
                if (m_sub.size() < MaxSub)
                    m_sub.append(ch);
                else
                    m_subOverflow = true;
                m_state = State::Sub;
            } else if (b == SE) {
                // The event's option is the first byte and its value the rest; an empty
                // subnegotiation gives no event.
                if (!m_sub.isEmpty() && !m_subOverflow)
                    events->append({Event::Sub, 0, quint8(m_sub[0]), m_sub.mid(1)});
                m_sub.clear();
                m_state = State::Data;
            } else {
                // A command inside a subnegotiation ends it unfinished; the
                // command is taken as it stands.
                m_sub.clear();
                // The byte is fed again in the Iac state, so e.g. IAC WILL inside a subnegotiation
                // is read as a negotiation.
                m_state = State::Iac;
                QByteArray rest(1, ch);
                feed(rest, data, events);
            }
            break;
        }
    }
}

// local lists options we accept to enable on our side when asked, remote those we accept from the
// peer.
Options::Options(QList<quint8> local, QList<quint8> remote)
    : m_local(std::move(local)), m_remote(std::move(remote)) {}

// Only options still at No are asked for, so calling it again sends nothing for options already
// asked or on.
QByteArray Options::request(const QList<quint8> &local, const QList<quint8> &remote) {
    QByteArray out;
    for (const quint8 o : local)
        if (m_us[o] == No) {
            m_us[o] = WantYes;
            out += negotiation(WILL, o);
        }
    for (const quint8 o : remote)
        if (m_him[o] == No) {
            m_him[o] = WantYes;
            out += negotiation(DO, o);
        }
    return out;
}

// An offer we asked for is just marked Yes; an unasked one is accepted only if listed, else
// refused; an offer already Yes gets no reply. A refusal is acknowledged only when the option was
// on. DO and DONT mirror this for our side.
QByteArray Options::answer(quint8 verb, quint8 option) {
    switch (verb) {
    case WILL:
        if (m_him[option] == WantYes) {
            m_him[option] = Yes;
        } else if (m_him[option] == No) {
            if (!m_remote.contains(option))
                return negotiation(DONT, option);
            m_him[option] = Yes;
            return negotiation(DO, option);
        }
        return {};
    case WONT:
        if (m_him[option] == Yes) {
            m_him[option] = No;
            return negotiation(DONT, option);
        }
        m_him[option] = No;
        return {};
    case DO:
        if (m_us[option] == WantYes) {
            m_us[option] = Yes;
        } else if (m_us[option] == No) {
            if (!m_local.contains(option))
                return negotiation(WONT, option);
            m_us[option] = Yes;
            return negotiation(WILL, option);
        }
        return {};
    case DONT:
        if (m_us[option] == Yes) {
            m_us[option] = No;
            return negotiation(WONT, option);
        }
        m_us[option] = No;
        return {};
    default:
        return {};
    }
}

// The client enables Com Port Control, binary and suppress-go-ahead on its side and wants binary
// and suppress-go-ahead from the server.
Client::Client()
    : m_options({ComPort, Binary, SuppressGoAhead}, {Binary, SuppressGoAhead}) {}

QByteArray Client::greeting() {
    return m_options.request({ComPort, Binary, SuppressGoAhead}, {Binary, SuppressGoAhead});
}

// Data goes to out.data, negotiation replies to out.reply, and every Com Port subnegotiation is
// passed on in out.subs before being read as an acknowledgement.
Output Client::feed(const QByteArray &bytes) {
    Output out;
    QList<Decoder::Event> events;
    m_decoder.feed(bytes, &out.data, &events);
    for (const Decoder::Event &e : events) {
        if (e.type == Decoder::Event::Verb) {
            out.reply += m_options.answer(e.verb, e.option);
            continue;
        }
        if (e.option != ComPort || e.value.isEmpty())
            continue;
        const quint8 command = quint8(e.value[0]);
        const QByteArray value = e.value.mid(1);
        out.subs.append({command, value});
        // Only answer codes from ServerOffset + SetBaudRate to ServerOffset + SetStopSize are read
        // as line-setting acknowledgements.
        if (command < ServerOffset + SetBaudRate || command > ServerOffset + SetStopSize)
            continue; // notifications and the answers of what is never asked
        const int which = command - ServerOffset;
        bool read = false;
        if (which == SetBaudRate) {
            if (const auto baud = baudOf(value); baud && *baud > 0) {
                m_acked.baud = *baud;
                read = true;
            }
        } else if (value.size() == 1 && value[0] != 0) {
            const quint8 v = quint8(value[0]);
            if (which == SetDataSize)
                m_acked.dataSize = v;
            else if (which == SetParity)
                m_acked.parity = v;
            else
                m_acked.stopSize = v;
            read = true;
        }
        // An answer that cannot be read leaves the setting unacknowledged.
        if (read && m_waiting[which]) {
            m_waiting[which] = false;
            --m_pending;
        }
        m_anyAck = m_anyAck || read;
    }
    return out;
}

// Sends only the fields that differ from the last line sent; the first call sends all four. E.g.
// after 9600,8 data bits, asking 19200 with the same rest sends SetBaudRate alone.
QByteArray Client::setLine(const Line &line) {
    m_asked = line;
    QByteArray out;
    auto ask = [&](int which, const QByteArray &value) {
        out += subnegotiation(quint8(which), value);
        // A setting asked again before its answer still counts once in m_pending.
        if (!m_waiting[which]) {
            m_waiting[which] = true;
            ++m_pending;
        }
    };
    if (!m_sent || m_sent->baud != line.baud)
        ask(SetBaudRate, be32(line.baud));
    if (!m_sent || m_sent->dataSize != line.dataSize)
        ask(SetDataSize, QByteArray(1, char(line.dataSize)));
    if (!m_sent || m_sent->parity != line.parity)
        ask(SetParity, QByteArray(1, char(line.parity)));
    if (!m_sent || m_sent->stopSize != line.stopSize)
        ask(SetStopSize, QByteArray(1, char(line.stopSize)));
    m_sent = line;
    return out;
}

QByteArray Client::purge(quint8 which) {
    return subnegotiation(PurgeData, QByteArray(1, char(which)));
}

// The mirror of the client: it wants Com Port Control from the client and enables only binary and
// suppress-go-ahead itself.
Server::Server()
    : m_options({Binary, SuppressGoAhead}, {ComPort, Binary, SuppressGoAhead}) {}

QByteArray Server::greeting() {
    return m_options.request({Binary, SuppressGoAhead}, {ComPort, Binary, SuppressGoAhead});
}

// Applies line-setting commands to m_line and answers each handled command with code command +
// ServerOffset.
Output Server::feed(const QByteArray &bytes) {
    Output out;
    QList<Decoder::Event> events;
    m_decoder.feed(bytes, &out.data, &events);
    for (const Decoder::Event &e : events) {
        if (e.type == Decoder::Event::Verb) {
            out.reply += m_options.answer(e.verb, e.option);
            continue;
        }
        if (e.option != ComPort || e.value.isEmpty())
            continue;
        const quint8 command = quint8(e.value[0]);
        const QByteArray value = e.value.mid(1);
        out.subs.append({command, value});
        QByteArray answer = value;
        switch (command) {
        case SetBaudRate:
            if (const auto baud = baudOf(value); baud && *baud > 0)
                m_line.baud = *baud;
            // A zero or unreadable rate leaves m_line.baud as it is; e.g. 00 00 00 00 is answered
            // with be32 of the current rate.
            answer = be32(m_line.baud); // 0 asks for the rate in force
            break;
        case SetDataSize:
        case SetParity:
        case SetStopSize: {
            quint8 &field = command == SetDataSize ? m_line.dataSize
                            : command == SetParity ? m_line.parity
                                                   : m_line.stopSize;
            // A zero or malformed value changes nothing; the answer carries the value now in
            // force.
            if (value.size() == 1 && value[0] != 0)
                field = quint8(value[0]);
            answer = QByteArray(1, char(field));
            break;
        }
        // These are answered by echoing their value, with nothing applied.
        case SetControl:
        case SetLineStateMask:
        case SetModemStateMask:
        case PurgeData:
        case FlowControlSuspend:
        case FlowControlResume:
            break;
        // Unknown commands get no answer, though they were already passed on in out.subs.
        default:
            continue;
        }
        out.reply += subnegotiation(quint8(command + ServerOffset), answer);
    }
    return out;
}

} // namespace Rfc2217
