/*
 * Holds the command table as one constexpr array and proves its rules at compile time:
 * static_asserts and a throwing constexpr lambda reject any row that breaks code order or the
 * data-length, decode, series, watch or name rules, so a bad edit fails the build rather than the
 * program. Two lookup arrays are derived from the same table while compiling: a 256-entry index
 * from code to row, and the watch's codes by place. The public functions only read these, so find,
 * requestName and seriesName run in constant time and share no mutable state. Captions stay UTF-8
 * literals until text translates them as they are shown.
 */
#include "commands/commandtable.h"

#include <QCoreApplication>

#include <array>

namespace Commands {

namespace {

using D = Decode;
using V = Value;
using S = Shape;

// The plot's series, by the code whose reply feeds them.
constexpr Series kSpeed[] = {{QT_TRANSLATE_NOOP("Commands", "运动速度")}};
// Each single-value code has a one-element array, because a decoded Unsigned or Signed reply feeds
// exactly one series; the Line shape comes from the Series default.
constexpr Series kAbsolutePosition[] = {{QT_TRANSLATE_NOOP("Commands", "绝对位置")}};
constexpr Series kRelativePosition[] = {{QT_TRANSLATE_NOOP("Commands", "相对位置")}};
constexpr Series kInitialSpeed[] = {{QT_TRANSLATE_NOOP("Commands", "初速度")}};
constexpr Series kMaxSpeed[] = {{QT_TRANSLATE_NOOP("Commands", "最大速度")}};
constexpr Series kEndSpeed[] = {{QT_TRANSLATE_NOOP("Commands", "末速度")}};
constexpr Series kAcceleration[] = {{QT_TRANSLATE_NOOP("Commands", "加速度")}};
constexpr Series kDeceleration[] = {{QT_TRANSLATE_NOOP("Commands", "减速度")}};
constexpr Series kHomingSpeed[] = {{QT_TRANSLATE_NOOP("Commands", "归零速度")}};
// Four step series in reply byte order, bytes 3 to 6. The element count must equal
// decodedParts(Status), or consistentReplyColumns fails.
constexpr Series kStatus[] = {{QT_TRANSLATE_NOOP("Commands", "运动状态"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "左限"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "零点"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "右限"), S::Step}};
// Five step series for bytes 3 to 7, one per input, matching decodedParts(Inputs).
constexpr Series kInputs[] = {{QT_TRANSLATE_NOOP("Commands", "IN1"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "IN2"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "IN3"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "IN4"), S::Step},
                              {QT_TRANSLATE_NOOP("Commands", "IN5"), S::Step}};

// Rows use designated initializers, so any field left out takes its default from Command, and the
// named fields must follow Command's member order. Rows must stay in strictly ascending code order
// with one row per code. The static_asserts below check the cross-field rules, so a new code must
// be placed by value, with the columns those checks tie together filled consistently.
constexpr Command kTable[] = {
    {.code = 0x20,
     .send = QT_TRANSLATE_NOOP("Commands", "请求握手命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "请求握手命令:"),
     .data = {0, 0},
     .names = {"handshake"}},
    {.code = 0x21,
     .send = QT_TRANSLATE_NOOP("Commands", "查询设备地址:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询设备地址:当前地址为"),
     .decode = D::Address,
     .data = {0, 0},
     .answers = true,
     .names = {"query-address"}},
    {.code = 0x22,
     .send = QT_TRANSLATE_NOOP("Commands", "更改设备地址:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "更改设备地址:"),
     .data = {1, 1},
     .names = {"set-address"}},
    {.code = 0x23,
     .send = QT_TRANSLATE_NOOP("Commands", "查询当前波特率:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询当前波特率:当前波特率设置为"),
     .decode = D::BaudCode,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .names = {"query-baud"}},
    {.code = 0x24,
     .send = QT_TRANSLATE_NOOP("Commands", "改变当前波特率:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "改变当前波特率:"),
     .data = {1, 1},
     .names = {"set-baud"}},
    {.code = 0x25,
     .send = QT_TRANSLATE_NOOP("Commands", "设置运动初速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置运动初速度:"),
     .data = {4, 4},
     .names = {"set-initial-speed"}},
    {.code = 0x26,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动初速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动初速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::InitialSpeed,
     .series = kInitialSpeed,
     .watch = 6,
     .names = {"query-initial-speed"}},
    {.code = 0x27,
     .send = QT_TRANSLATE_NOOP("Commands", "设置运动最大速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置运动最大速度:"),
     .data = {4, 4},
     .names = {"set-max-speed"}},
    {.code = 0x28,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动最大速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动最大速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::MaxSpeed,
     .series = kMaxSpeed,
     .watch = 7,
     .names = {"query-max-speed"}},
    {.code = 0x29,
     .send = QT_TRANSLATE_NOOP("Commands", "设置运动末速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置运动末速度:"),
     .data = {4, 4},
     .names = {"set-end-speed"}},
    {.code = 0x2A,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动末速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动末速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::EndSpeed,
     .series = kEndSpeed,
     .watch = 8,
     .names = {"query-end-speed"}},
    {.code = 0x2B,
     .send = QT_TRANSLATE_NOOP("Commands", "设置运动加速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置运动加速度:"),
     .data = {4, 4},
     .names = {"set-acceleration"}},
    {.code = 0x2C,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动加速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动加速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::Acceleration,
     .series = kAcceleration,
     .watch = 9,
     .names = {"query-acceleration"}},
    {.code = 0x2D,
     .send = QT_TRANSLATE_NOOP("Commands", "设置运动减速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置运动减速度:"),
     .data = {4, 4},
     .names = {"set-deceleration"}},
    {.code = 0x2E,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动减速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动减速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::Deceleration,
     .series = kDeceleration,
     .watch = 10,
     .names = {"query-deceleration"}},
    {.code = 0x2F,
     .send = QT_TRANSLATE_NOOP("Commands", "设置归零运动速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置归零运动速度:"),
     .data = {4, 4},
     .names = {"set-homing-speed"}},
    {.code = 0x30,
     .send = QT_TRANSLATE_NOOP("Commands", "查询归零运动速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询归零运动速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::HomingSpeed,
     .series = kHomingSpeed,
     .watch = 11,
     .names = {"query-homing-speed"}},
    {.code = 0x31,
     .send = QT_TRANSLATE_NOOP("Commands", "设置32位运动脉冲数并开始运动:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置32位运动脉冲数并开始运动:"),
     .data = {4, 4},
     .names = {"move"}},
    {.code = 0x32,
     .send = QT_TRANSLATE_NOOP("Commands", "设置24位运动脉冲数并开始运动:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置24位运动脉冲数并开始运动:"),
     .data = {4, 4},
     .names = {"move-24"}},
    {.code = 0x33,
     .send = QT_TRANSLATE_NOOP("Commands", "设置32位运动速度，并恒速运动:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置32位运动速度，并恒速运动:"),
     .data = {4, 4},
     .names = {"constant-run"}},
    {.code = 0x34,
     .send = QT_TRANSLATE_NOOP("Commands", "设置24位运动速度，并恒速运动:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置24位运动速度，并恒速运动:"),
     .data = {4, 4},
     .names = {"constant-run-24"}},
    {.code = 0x35,
     .send = QT_TRANSLATE_NOOP("Commands", "恒速运动过程中改变速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "恒速运动过程中改变速度:"),
     .data = {4, 4},
     .names = {"change-speed"}},
    {.code = 0x36,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动速度:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动速度:"),
     .decode = D::Unsigned,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::Speed,
     .series = kSpeed,
     .watch = 1,
     .names = {"query-speed"}},
    {.code = 0x37,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动绝对位置:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动绝对位置:"),
     .decode = D::Signed,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::AbsolutePosition,
     .series = kAbsolutePosition,
     .watch = 2,
     .names = {"query-absolute-position"}},
    {.code = 0x38,
     .send = QT_TRANSLATE_NOOP("Commands", "绝对位置清零:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "绝对位置清零:"),
     .data = {0, 0},
     .names = {"clear-absolute-position"}},
    {.code = 0x39,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动相对位置:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动相对位置:"),
     .decode = D::Signed,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::RelativePosition,
     .series = kRelativePosition,
     .watch = 3,
     .names = {"query-relative-position"}},
    {.code = 0x3A,
     .send = QT_TRANSLATE_NOOP("Commands", "相对位置清零:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "相对位置清零:"),
     .data = {0, 0},
     .names = {"clear-relative-position"}},
    {.code = 0x3B,
     .send = QT_TRANSLATE_NOOP("Commands", "查询运动状态:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询运动状态:"),
     .decode = D::Status,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::Status,
     .series = kStatus,
     .watch = 4,
     .names = {"query-status"}},
    {.code = 0x3C,
     .send = QT_TRANSLATE_NOOP("Commands", "急停命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "急停命令:"),
     .data = {0, 0},
     .names = {"stop"}},
    {.code = 0x3D,
     .send = QT_TRANSLATE_NOOP("Commands", "减速停止命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "减速停止命令:"),
     .data = {0, 0},
     .names = {"decelerate-stop"}},
    {.code = 0x3E,
     .send = QT_TRANSLATE_NOOP("Commands", "查找原点命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查找原点命令:"),
     .data = {1, 1},
     .names = {"home"}},
    // The offset's acknowledgement is not named in the receive view.
    {.code = 0x3F,
     .send = QT_TRANSLATE_NOOP("Commands", "设置存储器偏移地址:"),
     .data = {4, 4},
     .names = {"set-register-offset"}},
    // The IO-substitution requests are not named in the send view.
    {.code = 0x40,
     .reply = QT_TRANSLATE_NOOP("Commands", "设置IO取代命令:"),
     .data = {1, 255},
     .names = {"io-download"}},
    {.code = 0x41,
     .reply = QT_TRANSLATE_NOOP("Commands", "读取IO取代命令:"),
     .decode = D::IoRule,
     .data = {1, 1},
     .answers = true,
     .value = V::IoRule,
     .names = {"io-read"}},
    {.code = 0x42,
     .send = QT_TRANSLATE_NOOP("Commands", "查询IN状态命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "查询 IN 1-5 状态:"),
     .decode = D::Inputs,
     .data = {0, 0},
     .answers = true,
     .registers = 2,
     .value = V::Inputs,
     .series = kInputs,
     .watch = 5,
     .names = {"query-inputs"}},
    // The input mask query has no button and its reply is not named.
    {.code = 0x43,
     .send = QT_TRANSLATE_NOOP("Commands", "查询输入状态:"),
     .data = {0, 0},
     .answers = true,
     .registers = 2},
    {.code = 0x44,
     .send = QT_TRANSLATE_NOOP("Commands", "设置运动变速因子:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "设置变速因子命令:"),
     .data = {4, 4},
     .names = {"set-speed-factor"}},
    {.code = 0x45,
     .send = QT_TRANSLATE_NOOP("Commands", "定量加速命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "定量加速命令:"),
     .data = {0, 0},
     .names = {"accelerate"}},
    {.code = 0x46,
     .send = QT_TRANSLATE_NOOP("Commands", "定量减速命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "定量减速命令:"),
     .data = {0, 0},
     .names = {"decelerate"}},
    {.code = 0x47,
     .send = QT_TRANSLATE_NOOP("Commands", "出厂设置命令:"),
     .reply = QT_TRANSLATE_NOOP("Commands", "出厂设置命令:"),
     .data = {0, 0},
     .names = {"factory-reset"}},
    // CAN gateway: named in neither view.
    {.code = 0x48, .data = {1, 1}, .names = {"can-check-on", "can-check-off"}},
    {.code = 0x49, .data = {1, 1}, .names = {"can-reply-protocol-length", "can-reply-8-bytes"}},
    {.code = 0x4A, .data = {1, 1}, .names = {"can-standard-frame", "can-extended-frame"}},
    {.code = 0x4B, .data = {1, 1}, .names = {"can-bit-rate"}},
    {.code = 0x4C, .data = {0, 8}, .names = {"can-send"}},
};

// Compares each row with the one before. Using >= rather than > also rejects a repeated code: two
// rows of 0x2F fail, just as 0x30 placed before 0x2F does.
constexpr bool ascendingCodes() {
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].code >= kTable[i].code)
            return false;
    return true;
}
static_assert(ascendingCodes(), "one row per code, in code order");

// Checks each row on its own: the data range is not inverted, and the decode and register columns
// agree with the caption and data columns. A false result becomes a failed static_assert below.
constexpr bool consistentRows() {
    for (const Command &c : kTable) {
        if (c.data.min > c.data.max)
            return false;
        // A reply is decoded only under its caption; a register read only
        // returns the data of a query that takes none.
        if (c.decode != Decode::None && c.reply.empty())
            return false;
        // Example: 0x23 has registers 2, answers true and data {0, 0}, so it passes; giving
        // registers to 0x22, which takes one data byte, would fail.
        if (c.registers > 0 && (!c.answers || c.data.max > 0))
            return false;
    }
    return true;
}
static_assert(consistentRows());

// The data bytes of a reply its decode gives one series each: a value is one.
constexpr std::size_t decodedParts(Decode d) {
    switch (d) {
    case Decode::Unsigned:
    case Decode::Signed:
        return 1;
    case Decode::Status:
        return 4;
    case Decode::Inputs:
        return 5;
    // Address, BaudCode, IoRule and None give no plotted parts, so rows with these decodes must
    // leave series empty.
    default:
        return 0;
    }
}

// Pairs each Value with the decodes that can produce it. A row with no value may still show an
// address or a baud code, and Status and Inputs need their own decode. Every other value is a
// single four-byte number, read unsigned or signed.
constexpr bool valueFitsDecode(const Command &c) {
    switch (c.value) {
    case Value::None:
        return c.decode == Decode::None || c.decode == Decode::Address ||
               c.decode == Decode::BaudCode;
    case Value::Status:
        return c.decode == Decode::Status;
    case Value::Inputs:
        return c.decode == Decode::Inputs;
    case Value::IoRule:
        return c.decode == Decode::IoRule;
    default:
        return c.decode == Decode::Unsigned || c.decode == Decode::Signed;
    }
}

// Checks the columns that say what happens to a reply after decoding, plus the names column; every
// row must pass all four tests.
constexpr bool consistentReplyColumns() {
    for (const Command &c : kTable) {
        // A reply's value is read as its decode gives it; the plot has a
        // series for each part of it or none.
        if (!valueFitsDecode(c))
            return false;
        // Example: 0x3B decodes Status, which gives 4 parts, and lists the four kStatus series;
        // 0x21 decodes Address, which gives 0 parts, so any series on it fails.
        if (!c.series.empty() && c.series.size() != decodedParts(c.decode))
            return false;
        // The watch polls a query that takes no data and plots its reply.
        if (c.watch < 0 || (c.watch > 0 && (!c.answers || c.data.max > 0 || c.series.empty())))
            return false;
        // Names by setting belong to a switch: one data byte, 0 or 1.
        if (!c.names[1].empty() && (c.names[0].empty() || c.data.min != 1 || c.data.max != 1))
            return false;
    }
    return true;
}
static_assert(consistentReplyColumns());

// The watch's codes in the order of their place; each place is taken once.
constexpr std::size_t kWatchCount = [] {
    std::size_t n = 0;
    for (const Command &c : kTable)
        n += c.watch > 0;
    return n;
}();

// Builds the code list in a constant expression, where reaching a throw is not allowed, so a place
// above the count or a place used twice stops compilation. Because exactly n rows hold places and
// each place is distinct and at most n, every slot from 0 to n - 1 receives a code.
constexpr auto kWatchCodes = [] {
    std::array<quint8, kWatchCount> codes{};
    std::array<bool, kWatchCount> taken{};
    for (const Command &c : kTable)
        if (c.watch > 0) {
            // Places count from 1: 0x36, with watch 1, lands in slot 0, and 0x30, with watch 11,
            // lands in slot 10.
            const auto place = std::size_t(c.watch - 1);
            if (place >= kWatchCount || taken[place])
                throw "watch places run 1 .. n, one code each";
            taken[place] = true;
            codes[place] = c.code;
        }
    return codes;
}();

// Row position + 1 of each code, 0 for none.
constexpr auto kIndex = [] {
    // 256 entries cover every quint8 code, so find needs no bounds check; zero-initialized entries
    // mean no row.
    std::array<quint8, 256> index{};
    for (std::size_t i = 0; i < std::size(kTable); ++i)
        index[kTable[i].code] = quint8(i + 1);
    return index;
}();
// The largest stored value is the row count, which must fit in a quint8 slot.
static_assert(std::size(kTable) < 256);

} // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const Command> all() {
    return kTable;
}

// Example: 0x21 has slot 2 and returns the second row; 0x10 has slot 0 and returns nullptr.
const Command *find(quint8 code) {
    const quint8 slot = kIndex[code];
    return slot ? &kTable[slot - 1] : nullptr;
}

// A row with a single name ignores setting. A switch row picks its name by setting, and gives an
// empty view for a setting above 1. Example: 0x48 with setting 1 returns can-check-off, 0x4B with
// any setting returns can-bit-rate, and 0x43, which has no names, returns an empty view.
std::string_view requestName(quint8 code, quint8 setting) {
    const Command *row = find(code);
    if (!row)
        return {};
    if (row->names[1].empty())
        return row->names[0];
    return setting < row->names.size() ? row->names[setting] : std::string_view();
}

// Returns the slots built by kWatchCodes, ordered by watch place rather than by code.
std::span<const quint8> watchCodes() {
    return kWatchCodes;
}

// Rejects an unknown code, a negative part and a part past the row's series, so a row without
// series gives empty for every part. Example: (0x3B, 3) names the fourth status series, while
// (0x36, 1) is empty.
QString seriesName(quint8 code, int part) {
    const Command *row = find(code);
    if (!row || part < 0 || std::size_t(part) >= row->series.size())
        return {};
    return text(row->series[std::size_t(part)].name);
}

// The context passed to translate matches the one in every QT_TRANSLATE_NOOP of the table, which
// is what lets the marked literals be found in the installed translation.
QString text(std::string_view caption) {
    // The table's captions are literals, so each view ends in its NUL.
    return caption.empty() ? QString() : QCoreApplication::translate("Commands", caption.data());
}

} // namespace Commands
