/*
 * Parses command-line fault names into Fault values and write-fault specs, and turns controller
 * replies into faulty ones. FaultInjector::apply counts each reply it is given and hands every
 * m_every-th one to the variant its fault picks. corrupted, errorReply and wrongAddress each take
 * an RTU or an ASCII frame, telling them apart by whether Framing::decodeAscii succeeds.
 * errorReply and wrongAddress re-frame their result so its checksum holds.
 */
#include "sim/faults.h"

#include "codec/framing.h"
#include "commands/controllersettings.h"
#include "sim/controller.h"

namespace Sim {

// Only exact lower-case text matches, so "Drop" or " drop" gives nullopt.
std::optional<Fault> faultFromText(const QString &text) {
    if (text == QLatin1String("none"))
        return Fault::None;
    if (text == QLatin1String("drop"))
        return Fault::Drop;
    if (text == QLatin1String("corrupt"))
        return Fault::Corrupt;
    if (text == QLatin1String("split"))
        return Fault::Split;
    if (text == QLatin1String("error"))
        return Fault::Error;
    if (text == QLatin1String("wrong-address"))
        return Fault::WrongAddress;
    return std::nullopt;
}

std::optional<WriteFaultSpec> writeFaultFromText(const QString &text) {
    WriteFaultSpec fault;
    QString name;
    if (text.startsWith(QLatin1String("stuck:")))
        name = text.mid(6);
    else if (text.startsWith(QLatin1String("refuse:")))
        name = text.mid(7), fault.refuse = true;
    else
        return std::nullopt;
    // Colons become spaces, so "refuse:io-rule:00101" is looked up as the setting named "io-rule
    // 00101".
    name.replace(u':', u' ');
    // A bare "io-rule" is looked up as pattern 00000 only to find an io-rule setting's set code;
    // the pattern check below then leaves pattern at -1.
    const int i = ControllerSettings::indexOf(name == QLatin1String("io-rule")
                                                  ? QStringLiteral("io-rule 00000")
                                                  : name);
    if (i < 0)
        return std::nullopt;
    const ControllerSettings::Setting &s = ControllerSettings::all()[std::size_t(i)];
    fault.setCode = s.set;
    if (s.kind == ControllerSettings::Kind::IoRule && name != QLatin1String("io-rule"))
        fault.pattern = s.pattern;
    return fault;
}

QString writeFaultNames() {
    QStringList names;
    // Single io-rule settings are left out of the list; the two io-rule forms are named once at
    // the end instead.
    for (const ControllerSettings::Setting &s : ControllerSettings::all())
        if (s.kind != ControllerSettings::Kind::IoRule)
            names << s.name;
    return names.join(QStringLiteral(", ")) + QStringLiteral(", io-rule, io-rule:PATTERN");
}

FaultInjector::FaultInjector(Fault fault, int every)
    : m_fault(fault), m_every(every < 1 ? 1 : every) {}

QByteArray FaultInjector::corrupted(const QByteArray &reply) {
    // For ASCII, the last decoded byte is the LRC: it is inverted (0x3C becomes 0xC3), and the
    // frame is re-encoded as ':' plus upper-case hex plus CR LF. Anything that does not decode is
    // treated as RTU, and its last two bytes are inverted. Frames under 2 bytes come back
    // unchanged.
    if (const auto bytes = Framing::decodeAscii(reply)) {
        QByteArray message = bytes->chopped(1);
        const quint8 wrong = quint8(bytes->back()) ^ 0xFF;
        return ':' + message.toHex().toUpper() + QByteArray(1, char(wrong)).toHex().toUpper() +
               "\r\n";
    }
    QByteArray out = reply;
    if (out.size() >= 2) {
        out[out.size() - 2] = char(out[out.size() - 2] ^ 0xFF);
        out[out.size() - 1] = char(out[out.size() - 1] ^ 0xFF);
    }
    return out;
}

QByteArray FaultInjector::errorReply(const QByteArray &reply) {
    const auto ascii = Framing::decodeAscii(reply);
    const QByteArray message = ascii ? ascii->chopped(1) : reply.chopped(2);
    if (message.size() < 2)
        return reply;
    // The exception bit is cleared and then set again, so function 0x03 answers as 0x83.
    // DeviceFailure follows directly for 0x03 and 0x10; any other code gets a 0x01 byte before it.
    const quint8 code = quint8(message[1]) & 0x7F;
    QByteArray error;
    error.append(message[0]);
    error.append(char(code | 0x80));
    // Register replies (functions 0x03, 0x10) get a Modbus exception.
    if (code != 0x03 && code != 0x10)
        error.append(char(0x01));
    error.append(char(DeviceFailure));
    return ascii ? Framing::ascii(error) : Framing::rtu(error);
}

QByteArray FaultInjector::wrongAddress(const QByteArray &reply) {
    const auto ascii = Framing::decodeAscii(reply);
    QByteArray message = ascii ? ascii->chopped(1) : reply.chopped(2);
    if (message.isEmpty())
        return reply;
    // The address goes up by one, and 255 wraps to 0; re-framing computes a fresh checksum for the
    // changed address.
    message[0] = char(quint8(message[0]) + 1);
    return ascii ? Framing::ascii(message) : Framing::rtu(message);
}

QList<FaultInjector::Piece> FaultInjector::apply(const QByteArray &reply) {
    // The count runs for every reply, faulted or not: with every = 3, replies 3, 6, 9 and so on
    // are faulted.
    ++m_count;
    if (m_fault == Fault::None || m_count % m_every != 0)
        return {{0, reply}};
    switch (m_fault) {
    case Fault::None:
        break;
    case Fault::Drop:
        return {};
    case Fault::Corrupt:
        return {{0, corrupted(reply)}};
    case Fault::Split: {
        // An 8-byte reply goes out as 4 bytes now and 4 after m_splitGapMs; a reply of 0 or 1
        // bytes stays a single piece.
        const qsizetype half = reply.size() > 1 ? reply.size() / 2 : reply.size();
        QList<Piece> pieces{{0, reply.left(half)}};
        if (half < reply.size())
            pieces.append({m_splitGapMs, reply.mid(half)});
        return pieces;
    }
    case Fault::Error:
        return {{0, errorReply(reply)}};
    case Fault::WrongAddress:
        return {{0, wrongAddress(reply)}};
    }
    return {{0, reply}};
}

} // namespace Sim
