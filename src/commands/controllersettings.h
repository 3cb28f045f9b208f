#pragma once
// A controller's settings: its address, its baud rate, the six values of the
// motion profile and the IO-substitution rule of each of the 32 input
// patterns. Each is written by one set request and read back by the query
// the command table pairs with it; its value is the data the query's reply
// carries and the set request sends (a rule without its pattern byte).
//
// The settings file: UTF-8 JSON, one object, keys in this order:
//   "format": "t3208-settings/1", "saved" (ISO time with its offset), "port",
//   "address" (two hex digits), "baud" (bits per second; a code outside the
//   rate table is kept as "baud-code": N and never written back), the six
//   motion values as decimal integers 0 .. 2147483647, "io-rules" (all 32
//   patterns "00000" .. "11111" in ascending order, each the stored command
//   bytes as spaced upper-case hex, "" for none).
// A file is read whole and checked whole before anything is sent; it is
// saved through a temporary file in the same folder renamed over the old one.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace ControllerSettings {

enum class Kind { Address, Baud, Motion, IoRule };

struct Setting {
    Kind kind = Kind::Motion;
    QString name;      // "address", "max-speed", "io-rule 00101" (t3208ctl's request names)
    QString key;       // its key in the file ("max-speed"; a rule: its pattern, "00101")
    quint8 set = 0;    // the request that writes it (0x27)
    quint8 query = 0;  // the request that reads it (0x28)
    quint8 pattern = 0; // IoRule: the input pattern's mask (0 .. 31)
};

constexpr int Count = 40;
constexpr int MotionCount = 6;
constexpr int Patterns = 32;
constexpr qint64 MaxMotion = 2147483647;
constexpr int MaxRuleBytes = 254; // the download's count byte carries 1 + the rule

// Every setting, in the order they are read: address, baud, the six motion
// values, the 32 rules by pattern.
const std::array<Setting, Count> &all();
// The index of a setting by its name ("max-speed", "io-rule 00101", or
// "io-rule" alone for all 32), or -1.
int indexOf(const QString &name);
// The pattern's five digits as Combo8 writes them, IN5 first ("00101" for 5).
QString patternText(quint8 mask);

// The setting values, each the data bytes of its set request (a rule without
// the pattern byte); nullopt where not known.
struct Values {
    std::array<std::optional<QByteArray>, Count> v;
    const std::optional<QByteArray> &operator[](int i) const { return v[std::size_t(i)]; }
    std::optional<QByteArray> &operator[](int i) { return v[std::size_t(i)]; }
};

// The data of the set request for a value (a rule: the pattern, then the bytes).
QByteArray setData(const Setting &s, const QByteArray &value);
// The data of the query that reads a setting (a rule: its pattern).
QByteArray queryData(const Setting &s);
// The value a good reply to the setting's query carries: `message` is the
// reply without its checksum (address, code, length, data). nullopt for a
// reply too short, or of a rule of another pattern. The address is the
// address the controller answered from.
std::optional<QByteArray> valueOfReply(const Setting &s, const QByteArray &message);

// The baud rate of a code of the rate table (6 → 9600), nullopt outside it.
std::optional<qint32> baudOfCode(quint8 code);
std::optional<quint8> codeOfBaud(qint32 baud);

// A value as the table and t3208ctl show it: "01", "9600" (or "code 3"),
// "10000", "31 04 00 00 27 10" or "" for no rule.
QString displayText(const Setting &s, const QByteArray &value);

// Whether a value may be written back: a baud code outside the table may not.
bool writable(const Setting &s, const QByteArray &value);

// A settings file's content.
struct File {
    QDateTime saved;
    QString port;
    Values values; // every setting set
};

// The file's text, every setting given (those not known are refused by the
// caller before). Keys in the order above, two-space indents, a final LF.
QByteArray toJson(const File &f);
// Parses and checks a file's text; nullopt with *error naming the key (or
// the line and column of malformed JSON).
std::optional<File> fromJson(const QByteArray &text, QString *error);

// Reads a file (fromJson, or the reason it cannot be read).
std::optional<File> load(const QString &path, QString *error);
// Saves through a temporary file in the same folder, renamed over `path`; a
// killed save leaves the old file whole. false with *error on failure.
// `beforeRename`, when given, runs after the whole text is written and before
// the rename (a seam for tests that kill the save there).
bool save(const QString &path, const File &f, QString *error,
          const std::function<void()> &beforeRename = {});

} // namespace ControllerSettings
