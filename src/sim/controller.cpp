/*
 * Simulates the controller's request handling. receive() hands line bytes to a request Assembler
 * and keeps only good frames. handle() routes register-form messages to handleRegisters() and the
 * rest to the device path, and both paths end in execute(). execute() checks data lengths against
 * the command table, applies injected write faults and changes the settings or the axis. advance()
 * alone moves both the axis and the assembler's silence clock, so time passes only when it is
 * called. setInputs() and factoryReset() reach the same state without producing a reply.
 */
#include "sim/controller.h"

#include "codec/frameassembler.h"
#include "codec/framing.h"
#include "commands/commandtable.h"

#include <algorithm>

namespace Sim {

namespace {

constexpr quint8 kReadRegisters = 0x03;
constexpr quint8 kWriteRegisters = 0x10;
// Register counts per request; a larger count is refused before the register is looked up.
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;

// What the controller knows of each command code, the data length it takes
// and whether it answers with data, is the command table's.
using Command = Commands::Command;

// A register minus the offset can exceed 0xFF; such a code, for example 0x120, is no command and
// gives BadAddress.
const Command *findCommand(unsigned code) {
    return code <= 0xFF ? Commands::find(quint8(code)) : nullptr;
}

// The index is not checked here, so callers must keep it within b.
quint8 at(const QByteArray &b, qsizetype i) {
    return quint8(b[i]);
}

// Big-endian: the bytes 00 00 01 F4 give 500.
quint32 be32(const QByteArray &b, qsizetype i = 0) {
    return quint32(at(b, i)) << 24 | quint32(at(b, i + 1)) << 16 | quint32(at(b, i + 2)) << 8 |
           quint32(at(b, i + 3));
}

// Reads the 24-bit magnitude that follows a direction byte in 0x32 and 0x34.
quint32 be24(const QByteArray &b, qsizetype i) {
    return quint32(at(b, i)) << 16 | quint32(at(b, i + 1)) << 8 | quint32(at(b, i + 2));
}

// Inverse of be32: 500 gives 00 00 01 F4. Signed values cast to quint32 come out in two's
// complement.
QByteArray be32Bytes(quint32 v) {
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

// A frame in the Modbus layout of a function below 0x20: 0x01 .. 0x06 with
// six bytes, 0x0F and 0x10 with seven and the byte count. Every other frame
// is in the controller's own layout (a Modbus read of three bytes at 0x03xx
// is both; it is read as Modbus).
bool isRegisterForm(const QByteArray &m) {
    // Sizes here exclude the CRC, so 6 is the 8-byte RTU frame. A 0x10 write of two registers has
    // byte count 4 and size 11.
    const quint8 code = at(m, 1);
    if (code >= 0x01 && code <= 0x06)
        return m.size() == 6;
    if (code == 0x0F || code == kWriteRegisters)
        return m.size() >= 7 && m.size() == 7 + at(m, 6);
    return false;
}

} // namespace

// The axis is handed the address of m_profile, which is declared before it and so is already
// constructed.
Controller::Controller() : m_assembler(Frames::Direction::Requests), m_axis(&m_profile) {
    // Both timers count microseconds against m_clockUs, so 50 ms becomes 50000.
    m_assembler.setRtuSilenceUs(kSilenceMs * 1000);
    m_assembler.setAsciiSilenceUs(kSilenceMs * 1000);
}

QList<QByteArray> Controller::receive(const QByteArray &bytes) {
    QList<QByteArray> replies;
    // m_clockUs moves only in advance(), so all bytes fed between two advances share one
    // timestamp.
    for (const Frames::Frame &frame : m_assembler.feed(bytes, m_clockUs)) {
        if (frame.kind != Frames::Kind::Good)
            continue;
        // The message excludes the LRC, while rtuLengths counts the two CRC bytes, hence the + 2.
        // A 6-byte read passes because 8 is an allowed length.
        const bool ascii = frame.form == Framing::Protocol::Ascii;
        // An ASCII frame is delimited by CR LF alone: its layout must agree.
        if (ascii && !Frames::rtuLengths(frame.message, Frames::Direction::Requests)
                          .contains(int(frame.message.size()) + 2))
            continue;
        // Each reply is framed the same way as its request; nullopt, as for another address, sends
        // nothing.
        if (const auto reply = handle(frame.message))
            replies.append(ascii ? Framing::ascii(*reply) : Framing::rtu(*reply));
    }
    return replies;
}

QByteArray Controller::feed(const QByteArray &bytes) {
    QByteArray out;
    for (const QByteArray &reply : receive(bytes))
        out += reply;
    return out;
}

void Controller::advance(qint64 ms) {
    // Zero and negative steps are ignored, so the clock never runs back.
    if (ms <= 0)
        return;
    m_axis.advance(ms);
    m_clockUs += ms * 1000;
    m_assembler.expire(m_clockUs); // a partial frame goes without a reply
}

QByteArray Controller::ioRule(quint8 pattern) const {
    return pattern < kPatterns ? m_rules[pattern] : QByteArray();
}

void Controller::setInputs(quint8 mask) {
    // Only five inputs exist, so the mask lies in 0..31 and indexes the 32 rules directly.
    mask &= 0x1F;
    // A rule runs only on a change, never on setting the same mask again.
    if (mask == m_inputs)
        return;
    m_inputs = mask;
    const QByteArray &rule = m_rules[mask];
    // A rule is stored as code, length, data (see 0x40). The data go to execute() from byte 2 on,
    // and any answer, error included, is dropped.
    if (rule.size() >= 2)
        execute(at(rule, 0), rule.mid(2));
}

void Controller::factoryReset() {
    m_address = kDefaultAddress;
    m_baudCode = kDefaultBaudCode;
    m_profile = Profile{};
    m_offset = 0;
    m_can = CanSettings{};
    for (QByteArray &rule : m_rules)
        rule.clear();
    m_axis.setSpeedFactor(kUnitSpeedFactor);
    m_axis.stopNow();
}

std::optional<QByteArray> Controller::handle(const QByteArray &message) {
    const quint8 address = at(message, 0);
    const quint8 code = at(message, 1);
    // The register form is tested first, and only at the controller's own address, so broadcast
    // address 0 never reaches handleRegisters().
    if (isRegisterForm(message))
        return address == m_address ? handleRegisters(message) : std::nullopt;
    // Address 0 passes only with 0x21, which lets the real address be learned; the reply carries
    // that real address.
    if (address != m_address && !(address == 0x00 && code == 0x21))
        return std::nullopt;
    // Captured before execute() because 0x22 or 0x47 may change m_address; the reply names the old
    // one.
    const quint8 replyAddress = m_address;
    // Byte 2, the length byte, is skipped; execute() judges the data by their size alone.
    const Answer answer = execute(code, message.mid(3));
    QByteArray reply;
    reply.append(char(replyAddress));
    if (answer.error != NoError) {
        // Error reply of length 1: a busy move at address 1 gives 01 B1 01 06.
        reply.append(char(code | 0x80));
        reply.append(char(0x01));
        reply.append(char(answer.error));
    } else {
        reply.append(char(code));
        // For example, 0x21 at address 1 gives 01 21 01 01.
        reply.append(char(answer.data.size()));
        reply.append(answer.data);
    }
    return reply;
}

std::optional<QByteArray> Controller::handleRegisters(const QByteArray &message) {
    const quint8 replyAddress = m_address;
    const quint8 function = at(message, 1);
    // Unlike the device form, a Modbus exception has no length byte.
    const auto exception = [&](quint8 error) {
        QByteArray reply;
        reply.append(char(replyAddress));
        reply.append(char(function | 0x80));
        reply.append(char(error));
        return reply;
    };
    if (function != kReadRegisters && function != kWriteRegisters)
        return exception(UnknownCode);
    const quint16 reg = quint16(at(message, 2) << 8 | at(message, 3));
    const int count = at(message, 4) << 8 | at(message, 5);
    if (count > (function == kReadRegisters ? kMaxReadCount : kMaxWriteCount))
        return exception(BadData);
    // The subtraction wraps modulo 65536. With offset 0x100, register 0x137 gives 0x37, and
    // register 0x37 gives 0xFF37, which is no command.
    const quint16 code = quint16(reg - m_offset);
    const Command *command = findCommand(code);
    if (!command)
        return exception(BadAddress);

    if (function == kReadRegisters) {
        // A count-0 read only executes; any data it returns are dropped and the byte count is 0.
        if (count == 0) {
            if (command->data.min > 0)
                return exception(BadData);
            const Answer answer = execute(command->code, {});
            if (answer.error != NoError)
                return exception(answer.error);
            QByteArray reply;
            reply.append(char(replyAddress));
            reply.append(char(function));
            reply.append(char(0));
            return reply;
        }
        // Only commands that answer with data and need none can be read with registers.
        if (!command->answers || command->data.min > 0)
            return exception(BadData);
        const Answer answer = execute(command->code, {});
        if (answer.error != NoError)
            return exception(answer.error);
        // Cut or zero-padded to 2·count. Count 1 on 0x37 gives the position's high word; count 3
        // on 0x3B's four bytes adds two zero bytes.
        QByteArray data = answer.data.left(2 * count);
        data.append(QByteArray(2 * count - data.size(), '\0'));
        QByteArray reply;
        reply.append(char(replyAddress));
        reply.append(char(function));
        reply.append(char(data.size()));
        reply.append(data);
        return reply;
    }

    // Write layout: the byte count sits at byte 6 and the register data start at byte 7.
    const int byteCount = at(message, 6);
    const QByteArray data = message.mid(7);
    if (byteCount != 2 * count)
        return exception(BadData);
    // A fixed-length command takes data.min bytes from the front, and the rest is padding.
    qsizetype length = command->data.min;
    if (command->code == 0x40) {
        // The pattern, then (unless the next byte is 0) code, length and data.
        if (data.isEmpty())
            return exception(BadData);
        // When byte 1 is nonzero the rule's own length decides: 05 31 04 … takes 3 + 4 = 7 bytes.
        // Two bytes alone need 3, which gives BadData below.
        if (data.size() >= 2 && at(data, 1) != 0)
            length = data.size() >= 3 ? 3 + at(data, 2) : data.size() + 1;
    } else if (command->data.min != command->data.max) {
        // A variable-length command takes every register byte up to data.max.
        length = std::min<qsizetype>(data.size(), command->data.max);
    }
    if (length > data.size())
        return exception(BadData);
    const Answer answer = execute(command->code, data.left(length));
    if (answer.error != NoError)
        return exception(answer.error);
    // Echoes address, function, register and count.
    return message.left(6);
}

Controller::Answer Controller::setProfileValue(quint32 Profile::*field, const QByteArray &data,
                                               quint32 minimum) {
    const quint32 value = be32(data);
    // The bound keeps the value within qint32 range; minimum 1 is passed for max and homing speed.
    if (value > 0x7FFFFFFFu || value < minimum)
        return {BadData, {}};
    m_profile.*field = value;
    return {};
}

void Controller::setWriteFault(quint8 setCode, int pattern, WriteFault fault) {
    // The scan runs backwards so removeAt() skips nothing; with None, the call only clears the
    // entry.
    for (qsizetype i = m_writeFaults.size() - 1; i >= 0; --i)
        if (m_writeFaults[i].code == setCode && m_writeFaults[i].pattern == pattern)
            m_writeFaults.removeAt(i);
    if (fault != WriteFault::None)
        m_writeFaults.append({setCode, pattern, fault});
}

Controller::WriteFault Controller::writeFault(quint8 code, const QByteArray &data) const {
    // The first match in insertion order wins. Pattern -1 matches any data, while any other
    // pattern is compared with data byte 0.
    for (const Faulted &f : m_writeFaults)
        if (f.code == code && (f.pattern < 0 || (!data.isEmpty() && f.pattern == at(data, 0))))
            return f.fault;
    return WriteFault::None;
}

Controller::Answer Controller::execute(quint8 code, const QByteArray &data) {
    const Command *command = findCommand(code);
    if (!command)
        return {UnknownCode, {}};
    // Lengths are checked before faults, so a faulted write of the wrong length still gets
    // BadData.
    if (data.size() < command->data.min || data.size() > command->data.max)
        return {BadData, {}};
    switch (writeFault(code, data)) {
    case WriteFault::None:
        break;
    case WriteFault::Stuck:
        return {}; // acknowledged, and nothing kept
    case WriteFault::Refused:
        return {BadData, {}};
    }
    const auto byte = [](quint8 v) { return QByteArray(1, char(v)); };
    // A switch that is active reads 0, an inactive one 1.
    const auto switchByte = [](bool active) { return char(active ? 0 : 1); };
    // Byte 0 means +1 and 1 means -1; any other value gives nullopt, and the caller answers
    // BadData.
    const auto direction = [&](qsizetype i) -> std::optional<int> {
        if (at(data, i) > 1)
            return std::nullopt;
        return at(data, i) == 0 ? 1 : -1;
    };

    switch (code) {
    case 0x20:
        return {};
    case 0x21:
        return {NoError, byte(m_address)};
    case 0x22:
        // 0 is refused, as that address is reached only by the 0x21 query.
        if (at(data, 0) == 0)
            return {BadData, {}};
        m_address = at(data, 0);
        return {};
    case 0x23:
        return {NoError, byte(m_baudCode)};
    case 0x24:
        if (at(data, 0) < 4 || at(data, 0) > 9)
            return {BadData, {}};
        m_baudCode = at(data, 0);
        return {};
    case 0x25:
        return setProfileValue(&Profile::initialSpeed, data, 0);
    case 0x26:
        return {NoError, be32Bytes(m_profile.initialSpeed)};
    case 0x27:
        return setProfileValue(&Profile::maxSpeed, data, 1);
    case 0x28:
        return {NoError, be32Bytes(m_profile.maxSpeed)};
    case 0x29:
        return setProfileValue(&Profile::endSpeed, data, 0);
    case 0x2A:
        return {NoError, be32Bytes(m_profile.endSpeed)};
    case 0x2B:
        return setProfileValue(&Profile::acceleration, data, 0);
    case 0x2C:
        return {NoError, be32Bytes(m_profile.acceleration)};
    case 0x2D:
        return setProfileValue(&Profile::deceleration, data, 0);
    case 0x2E:
        return {NoError, be32Bytes(m_profile.deceleration)};
    case 0x2F:
        return setProfileValue(&Profile::homingSpeed, data, 1);
    case 0x30:
        return {NoError, be32Bytes(m_profile.homingSpeed)};
    case 0x31:
        if (m_axis.moving())
            return {Busy, {}};
        // The bytes are taken as signed: FF FF FF 9C moves by -100.
        m_axis.startMove(qint32(be32(data)));
        return {};
    case 0x32: {
        // Data are checked before busy, so bad data while moving give BadData, not Busy.
        const auto dir = direction(0);
        if (!dir)
            return {BadData, {}};
        if (m_axis.moving())
            return {Busy, {}};
        // 01 00 01 F4 moves by -500.
        m_axis.startMove(qint64(be24(data, 1)) * *dir);
        return {};
    }
    case 0x33: {
        if (m_axis.moving())
            return {Busy, {}};
        const qint64 speed = qint32(be32(data));
        // The sign picks the direction and the magnitude is the speed; qint64 lets the negation of
        // the lowest qint32 fit.
        m_axis.startRun(speed < 0 ? -1 : 1, quint64(speed < 0 ? -speed : speed));
        return {};
    }
    case 0x34: {
        const auto dir = direction(0);
        if (!dir)
            return {BadData, {}};
        if (m_axis.moving())
            return {Busy, {}};
        m_axis.startRun(*dir, be24(data, 1));
        return {};
    }
    case 0x35: {
        const qint64 speed = qint32(be32(data));
        // The sign is dropped, so the run keeps its direction.
        m_axis.changeRunSpeed(quint64(speed < 0 ? -speed : speed));
        return {};
    }
    case 0x36:
        return {NoError, be32Bytes(m_axis.speed())};
    case 0x37:
        // A negative position goes out in two's complement.
        return {NoError, be32Bytes(quint32(m_axis.absolute()))};
    case 0x38:
        m_axis.clearAbsolute();
        return {};
    case 0x39:
        return {NoError, be32Bytes(quint32(m_axis.relative()))};
    case 0x3A:
        m_axis.clearRelative();
        return {};
    case 0x3B: {
        QByteArray status;
        // Four bytes: run state (1 moving), then left limit, origin and right limit.
        status.append(char(m_axis.moving() ? 1 : 0));
        status.append(switchByte(m_axis.leftLimitActive()));
        status.append(switchByte(m_axis.originActive()));
        status.append(switchByte(m_axis.rightLimitActive()));
        return {NoError, status};
    }
    case 0x3C:
        m_axis.stopNow();
        return {};
    case 0x3D:
        m_axis.decelerateToStop();
        return {};
    case 0x3E: {
        const auto dir = direction(0);
        if (!dir)
            return {BadData, {}};
        if (m_axis.moving())
            return {Busy, {}};
        m_axis.startHoming(*dir);
        return {};
    }
    case 0x3F: {
        const qint32 offset = qint32(be32(data));
        // An offset range of 0..65500.
        if (offset < 0 || offset > 65500)
            return {BadData, {}};
        m_offset = quint16(offset);
        return {};
    }
    case 0x40: {
        const quint8 pattern = at(data, 0);
        const QByteArray stored = data.mid(1);
        if (pattern >= kPatterns)
            return {BadData, {}};
        // The rule must be empty, which clears it, or code, length and exactly that many data, for
        // example 31 04 00 00 01 F4.
        if (!stored.isEmpty() && (stored.size() < 2 || stored.size() != 2 + at(stored, 1)))
            return {BadData, {}};
        m_rules[pattern] = stored;
        return {};
    }
    case 0x41: {
        const quint8 pattern = at(data, 0);
        if (pattern >= kPatterns)
            return {BadData, {}};
        // The reply is the pattern followed by the stored bytes, or the pattern alone when there
        // is no rule.
        return {NoError, byte(pattern) + m_rules[pattern]};
    }
    case 0x42: {
        QByteArray states;
        // IN1 comes first; an input that is on reads 0.
        for (int i = 0; i < 5; ++i)
            states.append(switchByte(m_inputs & (1 << i)));
        return {NoError, states};
    }
    case 0x43:
        // The raw mask as four bytes, IN1 in the lowest bit.
        return {NoError, be32Bytes(m_inputs)};
    case 0x44: {
        const qint32 factor = qint32(be32(data));
        if (factor < 1 || factor > 5000)
            return {BadData, {}};
        m_axis.setSpeedFactor(factor);
        return {};
    }
    case 0x45:
        // One tenth of the profile value: acceleration 1000 shifts the target by +100.
        m_axis.shiftTargetSpeed(qint64(m_profile.acceleration / 10));
        return {};
    case 0x46:
        m_axis.shiftTargetSpeed(-qint64(m_profile.deceleration / 10));
        return {};
    case 0x47:
        // The reply still carries the address captured in handle() before the reset.
        factoryReset();
        return {};
    case 0x48:
    case 0x49:
    case 0x4A: {
        if (at(data, 0) > 1)
            return {BadData, {}};
        // One reference picks the field, so all three codes share the 0/1 check.
        quint8 &setting = code == 0x48   ? m_can.checksumOff
                          : code == 0x49 ? m_can.replyEight
                                         : m_can.extended;
        setting = at(data, 0);
        return {};
    }
    case 0x4B:
        // Bit-rate codes 1..18.
        if (at(data, 0) < 1 || at(data, 0) > 18)
            return {BadData, {}};
        m_can.bitRate = at(data, 0);
        return {};
    case 0x4C:
        // Kept exactly as sent, at any length the table allows.
        m_can.lastPayload = data;
        return {};
    default:
        break;
    }
    // A code in the table without a case here is answered as unknown.
    return {UnknownCode, {}};
}

} // namespace Sim
