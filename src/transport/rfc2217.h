#pragma once
// Telnet with the Com Port Control option, without a socket: bytes from the
// peer go in, the data they carry, the answers owed to the peer and the
// acknowledgements of line settings come out. State is kept between calls,
// so a sequence split across TCP segments at any byte is taken whole.
//
// Client: announces WILL COM-PORT-OPTION, WILL/DO BINARY and WILL/DO
// SUPPRESS-GO-AHEAD, refuses every other option (never echoes), sends each
// line setting only when it differs from the one last sent, and takes the
// server's SET answers (command + 100) as the value in force. NOTIFY-LINESTATE
// and NOTIFY-MODEMSTATE are taken and ignored. Data byte 0xFF goes out as
// FF FF; FF FF coming in is one data byte 0xFF.
//
// Server (the simulator's): answers WILL COM-PORT-OPTION with DO and every
// SET with its answer carrying the value asked for (a simulated line takes
// any setting).
#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace Rfc2217 {

enum : quint8 {
    SE = 240,
    NOP = 241,
    SB = 250,
    WILL = 251,
    WONT = 252,
    DO = 253,
    DONT = 254,
    IAC = 255,
};

enum Option : quint8 { Binary = 0, Echo = 1, SuppressGoAhead = 3, ComPort = 44 };

// Com Port Control commands, client to server; the server's answer is the
// same command + ServerOffset.
enum Command : quint8 {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    FlowControlSuspend = 8,
    FlowControlResume = 9,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
constexpr quint8 ServerOffset = 100;

// Parity codes: 1 none, 2 odd, 3 even, 4 mark, 5 space. Stop size: 1 one,
// 2 two, 3 one and a half.
struct Line {
    quint32 baud = 9600;
    quint8 dataSize = 8;
    quint8 parity = 1;
    quint8 stopSize = 1;
    bool operator==(const Line &) const = default;
};

// 0xFF doubled.
QByteArray escape(const QByteArray &data);
// IAC SB COM-PORT-OPTION command value IAC SE, 0xFF in the value doubled.
QByteArray subnegotiation(quint8 command, const QByteArray &value);
QByteArray negotiation(quint8 verb, quint8 option);

// What the peer's bytes gave.
struct Output {
    QByteArray data;  // the data bytes, unescaped
    QByteArray reply; // to send to the peer now (negotiation answers, acks)
    // Each Com Port subnegotiation received: command and value.
    struct Sub {
        quint8 command = 0;
        QByteArray value;
        bool operator==(const Sub &) const = default;
    };
    QList<Sub> subs;
};

// Telnet's receiving side, common to both ends: data, commands and
// subnegotiations out of the byte stream.
class Decoder {
public:
    // Whether any Telnet command (IAC followed by anything but IAC) came yet.
    bool telnetSeen() const { return m_telnetSeen; }
    void reset() { *this = Decoder(); }

    struct Event {
        enum Type { Verb, Sub } type = Verb;
        quint8 verb = 0;   // WILL/WONT/DO/DONT for Verb
        quint8 option = 0; // Verb: the option; Sub: the subnegotiation's option
        QByteArray value;  // Sub: the bytes after the option, unescaped
    };
    // Feeds bytes; data is appended to *data, Telnet commands to *events.
    void feed(const QByteArray &bytes, QByteArray *data, QList<Event> *events);

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };
    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    bool m_subOverflow = false;
    bool m_telnetSeen = false;
};

// Option negotiation with loop prevention (a request is answered once; an
// answer to our own request is not answered again).
class Options {
public:
    // `local`: options this end performs (WILL); `remote`: options it lets
    // the peer perform (DO).
    Options(QList<quint8> local, QList<quint8> remote);
    // WILL for each local option, DO for each remote one; marks them asked.
    QByteArray request(const QList<quint8> &local, const QList<quint8> &remote);
    // The answer owed to the peer's verb (may be empty).
    QByteArray answer(quint8 verb, quint8 option);
    bool localEnabled(quint8 option) const { return m_us[option] == Yes; }
    bool remoteEnabled(quint8 option) const { return m_him[option] == Yes; }

private:
    enum State : quint8 { No, Yes, WantYes };
    QList<quint8> m_local, m_remote;
    std::array<State, 256> m_us{};
    std::array<State, 256> m_him{};
};

class Client {
public:
    Client();
    // What the client sends on connecting.
    QByteArray greeting();
    // Takes the server's bytes.
    Output feed(const QByteArray &bytes);
    // The SET requests for the settings of `line` that differ from those
    // last sent (all of them after the greeting).
    QByteArray setLine(const Line &line);
    // PURGE-DATA (1 receive, 2 transmit, 3 both).
    QByteArray purge(quint8 which);
    bool telnetSeen() const { return m_decoder.telnetSeen(); }
    // Whether the server agreed to Com Port Control (DO COM-PORT-OPTION).
    bool comPort() const { return m_options.localEnabled(ComPort); }

    // The values the server answered, each once it has.
    const Line &asked() const { return m_asked; }
    const Line &acknowledged() const { return m_acked; }
    // Settings asked for and not answered yet.
    int pendingAcks() const { return m_pending; }
    bool anyAck() const { return m_anyAck; }

private:
    Decoder m_decoder;
    Options m_options;
    std::optional<Line> m_sent;
    Line m_asked;
    Line m_acked;
    int m_pending = 0;
    std::array<bool, 5> m_waiting{};
    bool m_anyAck = false;
};

class Server {
public:
    Server();
    // What the server sends when a client connects.
    QByteArray greeting();
    Output feed(const QByteArray &bytes);
    const Line &line() const { return m_line; }

private:
    Decoder m_decoder;
    Options m_options;
    Line m_line;
};

// A baud rate in an answer: four bytes big-endian; nullopt for any other length.
std::optional<quint32> baudOf(const QByteArray &value);

} // namespace Rfc2217
