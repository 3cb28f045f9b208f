#pragma once
// The controller's command codes 0x20 .. 0x4C, one row each: the caption the
// send view gives a request, the caption the receive view gives a reply and
// how the reply is decoded, the data length the controller accepts, whether
// it answers with data, the registers a register-form read of it takes, what
// the reply's value is to the window and the plot, the plot's series, the
// watch's place for its query, and the command-line name of its request.
// Every layer that knows a fact about a code reads it here; which control
// shows a value is the window's own.
#include <QString>
#include <QtGlobal>

#include <array>
#include <span>
#include <string_view>

namespace Commands {

// What the receive view takes from a reply besides its caption.
enum class Decode {
    None,
    Address,  // the caption is followed by byte 0, the replying address, in bare hex
    BaudCode, // the caption is followed by byte 3, the baud-rate code, in bare hex
    Unsigned, // bytes 3..6, most significant first
    Signed,   // bytes 3..6 as two's complement
    Status,   // bytes 3..6: run state, left limit, origin, right limit
    Inputs,   // bytes 3..7: IN1 .. IN5
    IoRule,   // byte 4 up to the checksum: the stored command of an input pattern
};

// What the data of a good reply are, for the window (the field or lamps that
// show them) and the plot.
enum class Value {
    None,
    // Motion profile, as the profile queries return it.
    InitialSpeed,
    MaxSpeed,
    EndSpeed,
    Acceleration,
    Deceleration,
    HomingSpeed,
    // Motion.
    Speed,
    AbsolutePosition,
    RelativePosition,
    Status, // run state, then the left limit, origin and right limit switches
    Inputs, // IN1 .. IN5
    IoRule, // the stored command of an input pattern
};

// How the plot draws a series: a line through the values, or a 0/1 step line
// (1: the reply's byte is not zero).
enum class Shape { Line, Step };

struct Series {
    std::string_view name; // UTF-8 Chinese, the source of its translation
    Shape shape = Shape::Line;
};

// Data bytes a request may carry (the data length byte), both ends included.
struct DataLength {
    quint8 min = 0;
    quint8 max = 0;
};

struct Command {
    quint8 code = 0;
    // Captions are UTF-8 Chinese, the sources of their translations.
    std::string_view send = {};  // caption line of the request, empty for none
    std::string_view reply = {}; // caption line of the reply, empty for none
    Decode decode = Decode::None;
    DataLength data;
    bool answers = false; // the controller's reply carries data
    int registers = 0;    // registers a register-form read takes
    Value value = Value::None;
    // The plot's series a good reply feeds: one for a value, one per byte of
    // a status or input reply, in byte order. Empty: not plotted.
    std::span<const Series> series = {};
    // The place of the code's query in the watch's round, from 1 (speed,
    // positions, run state, inputs, then the profile); 0: the watch does not
    // offer it.
    int watch = 0;
    // The command-line name of the code's request (kebab-case, stable). A
    // gateway switch has a name for each setting, by its data byte (0, 1);
    // any other code has one name or none.
    std::array<std::string_view, 2> names = {};
};

// Every row, in code order.
std::span<const Command> all();

// The row of a code; nullptr for a code without one. Constant time.
const Command *find(quint8 code);

// The command-line name of a request of `code` whose first data byte is
// `setting` (looked at for a gateway switch only); empty for none.
std::string_view requestName(quint8 code, quint8 setting = 0);

// The codes the watch offers, in the order it sends them.
std::span<const quint8> watchCodes();

// The name of a series of `code` (`part`: its byte of a status or input
// reply) as the user reads it, in the installed language; empty for none.
QString seriesName(quint8 code, int part = 0);

// A caption as the user reads it: in the installed language (the Chinese
// source when no translation is installed), empty for none. Looked up each
// time, so a caption follows the language in force when it is shown.
QString text(std::string_view caption);

} // namespace Commands
