/*
 * Maps the controller's writable settings to a fixed array of Setting records and moves values
 * between three forms: raw data bytes as sent to and read from the controller, the text the window
 * shows, and a JSON settings file. The array is built once from the command table, so each record
 * carries its set and query codes. setData, queryData and valueOfReply turn a value into request
 * data and back out of a reply. toJson writes the file in a fixed key order, fromJson checks every
 * key before returning, and save replaces the file only on commit.
 */
#include "commands/controllersettings.h"

#include "codec/hextext.h"
#include "codec/jsontext.h"
#include "commands/catalogue.h"
#include "commands/commandtable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <cmath>

namespace ControllerSettings {

namespace {

// The writer emits this string and the reader compares against it, so a file is read only when its
// format value matches exactly.
const QString Format = QStringLiteral("t3208-settings/1");

// Fills the array in two passes. The first takes each command row with a nonzero readBy, in code
// order, setting aside the 0x40 row. The second adds one IoRule record per pattern that reuses the
// 0x40 row's codes. out is indexed by i without a bounds check, so Count must cover both passes;
// the assertion expects eight records from the first pass and the 0x40 row found.
std::array<Setting, Count> makeSettings() {
    std::array<Setting, Count> out;
    int i = 0;
    // The setters the command table pairs with a query, in code order: the
    // address, the baud rate, the six motion values; each named as t3208ctl
    // names its request without "set-". Then a rule per pattern.
    const Commands::Command *download = nullptr;
    for (const Commands::Command &c : Commands::all()) {
        if (!c.readBy)
            continue;
        if (c.code == 0x40) {
            download = &c;
            continue;
        }
        Setting &s = out[std::size_t(i++)];
        // Only 0x22 and 0x24 get their own kinds; every other paired setter is treated as a
        // four-byte motion value.
        s.kind = c.code == 0x22 ? Kind::Address : c.code == 0x24 ? Kind::Baud : Kind::Motion;
        // The name is the request's command-line name with set- removed, so set-max-speed becomes
        // max-speed; it also serves as the JSON key.
        s.name = QString::fromLatin1(c.names[0].data(), qsizetype(c.names[0].size()))
                     .remove(QLatin1String("set-"));
        s.key = s.name;
        s.set = c.code;
        s.query = c.readBy;
    }
    Q_ASSERT(i == 8 && download);
    for (quint8 p = 0; p < Patterns; ++p) {
        Setting &s = out[std::size_t(i++)];
        s.kind = Kind::IoRule;
        // Pattern records are keyed by their five-digit bit text: pattern 5 has key 00101 and name
        // io-rule 00101.
        s.key = patternText(p);
        s.name = QStringLiteral("io-rule ") + s.key;
        s.set = download->code;
        s.query = download->readBy;
        s.pattern = p;
    }
    return out;
}

// Writes the most significant byte first: 0x01020304 gives 01 02 03 04.
QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// Reads up to four bytes, most significant first. A shorter array gives a smaller value, and an
// empty one gives 0, which is how toJson writes a missing motion value.
quint32 fromBe32(const QByteArray &b) {
    quint32 v = 0;
    for (int i = 0; i < 4 && i < b.size(); ++i)
        v = v << 8 | quint8(b[i]);
    return v;
}

// Wraps a key in double quotes for error messages only; unlike JsonText::quoted, it escapes
// nothing.
QString quoted(const QString &key) {
    return u'"' + key + u'"';
}

// Spaced pairs of hex digits ("31 04 00"), "" for none.
std::optional<QByteArray> ruleBytes(const QString &text) {
    QByteArray out;
    // Each space-separated token must be exactly two hex digits, and any other token rejects the
    // whole text, while an empty text yields an empty rule. Example: 31 04 00 gives the three
    // bytes 0x31, 0x04 and 0x00, while 3 04 is rejected.
    for (const QString &token : text.split(u' ', Qt::SkipEmptyParts)) {
        if (token.size() != 2)
            return std::nullopt;
        bool ok = false;
        const uint v = token.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.append(char(v));
    }
    return out;
}

} // namespace

// Built on the first call and kept for the rest of the run; C++ initializes a function-local
// static once, even when the first callers race.
const std::array<Setting, Count> &all() {
    static const std::array<Setting, Count> settings = makeSettings();
    return settings;
}

// A linear search by name that returns -1 when no record matches.
int indexOf(const QString &name) {
    for (int i = 0; i < Count; ++i)
        if (all()[std::size_t(i)].name == name)
            return i;
    return -1;
}

// Only the low five bits count, so 5 and 37 both give 00101.
QString patternText(quint8 mask) {
    return QString::number(mask & 0x1F, 2).rightJustified(5, u'0');
}

// A rule write sends the pattern byte before the rule bytes; every other kind sends the value
// unchanged.
QByteArray setData(const Setting &s, const QByteArray &value) {
    return s.kind == Kind::IoRule ? QByteArray(1, char(s.pattern)) + value : value;
}

// A rule query names its pattern in one data byte; the other queries take no data.
QByteArray queryData(const Setting &s) {
    return s.kind == Kind::IoRule ? QByteArray(1, char(s.pattern)) : QByteArray();
}

// Each case checks that the reply is long enough before cutting out the value, so a short reply
// gives nullopt rather than a partial value. A motion reply needs at least 7 bytes to yield bytes
// 3 to 6. A rule reply must echo the record's pattern at byte 3, and everything from byte 4 on is
// taken as the rule.
std::optional<QByteArray> valueOfReply(const Setting &s, const QByteArray &message) {
    switch (s.kind) {
    case Kind::Address:
        // The address the controller answered from, as the receive view shows it.
        if (message.size() < 3)
            return std::nullopt;
        return message.left(1);
    case Kind::Baud:
        if (message.size() < 4)
            return std::nullopt;
        return message.mid(3, 1);
    case Kind::Motion:
        if (message.size() < 7)
            return std::nullopt;
        return message.mid(3, 4);
    case Kind::IoRule:
        if (message.size() < 4 || quint8(message[3]) != s.pattern)
            return std::nullopt;
        return message.mid(4);
    }
    return std::nullopt;
}

// Searches the catalogue's rate texts for the one whose code matches and returns that text as a
// number; a code no text maps to gives nullopt.
std::optional<qint32> baudOfCode(quint8 code) {
    for (const QString &text : Catalogue::baudTexts())
        if (Catalogue::baudCode(text) == code)
            return text.toInt();
    return std::nullopt;
}

// Looks the rate up by its decimal text, so 115200 is looked up as the text 115200.
std::optional<quint8> codeOfBaud(qint32 baud) {
    return Catalogue::baudCode(QString::number(baud));
}

// Turns stored bytes into window text: the address as a hex pair, the baud as its rate (or as code
// N when no rate has that code), a motion value in decimal, and a rule as spaced hex.
QString displayText(const Setting &s, const QByteArray &value) {
    switch (s.kind) {
    case Kind::Address:
        return value.isEmpty() ? QString() : HexText::pair(quint8(value[0]));
    case Kind::Baud: {
        if (value.isEmpty())
            return {};
        const auto baud = baudOfCode(quint8(value[0]));
        return baud ? QString::number(*baud)
                    : QStringLiteral("code %1").arg(int(quint8(value[0])));
    }
    case Kind::Motion:
        return QString::number(fromBe32(value));
    case Kind::IoRule:
        return HexText::spaced(value).trimmed();
    }
    return {};
}

// Non-baud values are always accepted. A baud value is accepted only when its code maps to a known
// rate, so a code that was read back but has no rate is not written.
bool writable(const Setting &s, const QByteArray &value) {
    return s.kind != Kind::Baud || (!value.isEmpty() && baudOfCode(quint8(value[0])));
}

// Writes the JSON by hand so the keys keep a fixed order: format, saved, port, the non-rule
// settings in table order, then io-rules as a nested object. A missing value is written as if
// empty: an address as an empty string, a motion value as 0 and a rule as an empty string.
QByteArray toJson(const File &f) {
    const auto &settings = all();
    QByteArray out = "{\n";
    // Each call appends one member with its trailing comma. Only the io-rules line passes last, so
    // it must stay the final call.
    auto line = [&out](const QString &key, const QByteArray &value, bool last = false) {
        out += "  " + JsonText::quoted(key) + ": " + value + (last ? "\n" : ",\n");
    };
    line(QStringLiteral("format"), JsonText::quoted(Format));
    line(QStringLiteral("saved"), JsonText::quoted(f.saved.toString(Qt::ISODate)));
    line(QStringLiteral("port"), JsonText::quoted(f.port));
    QByteArray rules = "{\n";
    for (int i = 0; i < Count; ++i) {
        const Setting &s = settings[std::size_t(i)];
        const QByteArray value = f.values[i].value_or(QByteArray());
        switch (s.kind) {
        case Kind::Address:
            line(s.key, JsonText::quoted(displayText(s, value)));
            break;
        case Kind::Baud: {
            // An empty value is treated as code 0. A code with no rate is kept under baud-code as
            // the raw number, which fromJson accepts in place of the baud key.
            const quint8 code = value.isEmpty() ? 0 : quint8(value[0]);
            if (const auto baud = baudOfCode(code))
                line(s.key, QByteArray::number(*baud));
            else
                line(QStringLiteral("baud-code"), QByteArray::number(code));
            break;
        }
        case Kind::Motion:
            line(s.key, QByteArray::number(fromBe32(value)));
            break;
        case Kind::IoRule:
            // Rules are collected apart from the other keys and emitted after them. The comma rule
            // assumes the rule records come in pattern order and end with pattern Patterns - 1.
            rules += "    " + JsonText::quoted(s.key) + ": " + JsonText::quoted(displayText(s, value)) +
                     (s.pattern + 1 < Patterns ? ",\n" : "\n");
            break;
        }
    }
    line(QStringLiteral("io-rules"), rules + "  }", true);
    return out + "}\n";
}

// Validates in a fixed order and stops at the first problem, passing the message through error
// when one is given. The order is JSON syntax, the top-level object, unknown keys, format, saved,
// port, then each setting in record order.
std::optional<File> fromJson(const QByteArray &text, QString *error) {
    auto fail = [error](const QString &why) -> std::optional<File> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // Line and column (in characters) of the offset the parser stopped at.
        const QByteArray before = text.left(parse.offset);
        const int line = int(before.count('\n')) + 1;
        // lastIndexOf gives -1 when there is no newline, so the whole prefix is then taken as the
        // first line.
        const int column = int(QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size()) + 1;
        return fail(QStringLiteral("not JSON at line %1, column %2: %3")
                        .arg(line)
                        .arg(column)
                        .arg(parse.errorString()));
    }
    if (!doc.isObject())
        return fail(QStringLiteral("not a settings file: the JSON is not one object"));
    const QJsonObject o = doc.object();

    // Rule patterns are not top-level keys; they are checked inside io-rules.
    QStringList known{QStringLiteral("format"), QStringLiteral("saved"), QStringLiteral("port"),
                      QStringLiteral("baud-code"), QStringLiteral("io-rules")};
    for (const Setting &s : all())
        if (s.kind != Kind::IoRule)
            known << s.key;
    // Any extra top-level key fails the load, so a file with a misspelled key is rejected rather
    // than partly applied.
    for (const QString &key : o.keys())
        if (!known.contains(key))
            return fail(QStringLiteral("unknown key %1").arg(quoted(key)));
    auto missing = [&](const QString &key) {
        return fail(QStringLiteral("missing key %1").arg(quoted(key)));
    };

    if (!o.contains(QStringLiteral("format")))
        return missing(QStringLiteral("format"));
    if (o.value(QStringLiteral("format")).toString() != Format)
        return fail(QStringLiteral("\"format\": unknown format %1 (this version reads %2)")
                        .arg(quoted(o.value(QStringLiteral("format")).toVariant().toString()),
                             Format));
    File f;
    if (!o.contains(QStringLiteral("saved")))
        return missing(QStringLiteral("saved"));
    // For a non-string value, toString gives an empty text and fromString an invalid time, so a
    // wrong type and a bad time both lead to the same message.
    f.saved = QDateTime::fromString(o.value(QStringLiteral("saved")).toString(), Qt::ISODateWithMs);
    if (!o.value(QStringLiteral("saved")).isString() || !f.saved.isValid())
        return fail(QStringLiteral("\"saved\": not an ISO time such as 2026-12-13T09:30:00+01:00"));
    if (!o.contains(QStringLiteral("port")))
        return missing(QStringLiteral("port"));
    if (!o.value(QStringLiteral("port")).isString())
        return fail(QStringLiteral("\"port\": not a text"));
    f.port = o.value(QStringLiteral("port")).toString();

    const QJsonValue rules = o.value(QStringLiteral("io-rules"));
    for (int i = 0; i < Count; ++i) {
        const Setting &s = all()[std::size_t(i)];
        switch (s.kind) {
        case Kind::Address: {
            if (!o.contains(s.key))
                return missing(s.key);
            const QJsonValue v = o.value(s.key);
            bool ok = false;
            const QString t = v.toString();
            const uint a = t.toUInt(&ok, 16);
            // Accepts one or two hex digits from 01 to FF: 1F passes, while 00 and 100 fail.
            if (!v.isString() || t.isEmpty() || t.size() > 2 || !ok || a < 1)
                return fail(QStringLiteral("\"address\": %1 is not an address 01 … FF in hex")
                                .arg(quoted(v.toVariant().toString())));
            f.values[i] = QByteArray(1, char(a));
            break;
        }
        case Kind::Baud: {
            // Exactly one of baud and baud-code must appear, matching the single key toJson
            // writes.
            const bool hasBaud = o.contains(s.key);
            const bool hasCode = o.contains(QStringLiteral("baud-code"));
            if (hasBaud && hasCode)
                return fail(QStringLiteral("\"baud-code\": given besides \"baud\""));
            if (!hasBaud && !hasCode)
                return missing(s.key);
            const QString key = hasBaud ? s.key : QStringLiteral("baud-code");
            const QJsonValue v = o.value(key);
            const double d = v.toDouble(-1);
            if (!v.isDouble() || d != std::floor(d) || d < 0 || d > (hasBaud ? 1e9 : 255))
                return fail(QStringLiteral("%1: not a whole number%2")
                                .arg(quoted(key), hasBaud ? QString() : QStringLiteral(" 0 … 255")));
            if (hasBaud) {
                const auto code = codeOfBaud(qint32(d));
                if (!code)
                    return fail(QStringLiteral("\"baud\": %1 is not a rate the controller can be "
                                               "set to (%2)")
                                    .arg(qint64(d))
                                    .arg(Catalogue::baudTexts().join(QStringLiteral(", "))));
                f.values[i] = QByteArray(1, char(*code));
            } else {
                // A raw code is stored as given, without a catalogue check; writable later decides
                // whether it may be sent.
                f.values[i] = QByteArray(1, char(int(d)));
            }
            break;
        }
        case Kind::Motion: {
            if (!o.contains(s.key))
                return missing(s.key);
            const QJsonValue v = o.value(s.key);
            const double d = v.toDouble(-1);
            if (!v.isDouble() || d != std::floor(d) || d < 0 || d > double(MaxMotion))
                return fail(QStringLiteral("%1: not a whole number 0 … %2")
                                .arg(quoted(s.key))
                                .arg(MaxMotion));
            // Stored big-endian, so 1000 becomes 00 00 03 E8.
            f.values[i] = be32(quint32(d));
            break;
        }
        case Kind::IoRule: {
            // An io-rules member that is present but not an object gets its own message; only an
            // absent one is reported as missing.
            if (!rules.isObject())
                return o.contains(QStringLiteral("io-rules"))
                           ? fail(QStringLiteral("\"io-rules\": not an object of the 32 patterns"))
                           : missing(QStringLiteral("io-rules"));
            const QJsonObject r = rules.toObject();
            // The pattern keys are checked once, on the pattern 0 record, so an unknown pattern is
            // reported before any missing one.
            if (s.pattern == 0)
                for (const QString &key : r.keys()) {
                    bool ok = key.size() == 5;
                    for (const QChar c : key)
                        ok = ok && (c == u'0' || c == u'1');
                    if (!ok)
                        return fail(QStringLiteral("\"io-rules\": unknown pattern %1 (00000 … "
                                                   "11111)")
                                        .arg(quoted(key)));
                }
            if (!r.contains(s.key))
                return fail(QStringLiteral("\"io-rules\": missing pattern %1").arg(quoted(s.key)));
            const QJsonValue v = r.value(s.key);
            // A non-string value and a badly spaced string both give no bytes, and so the same
            // message.
            const auto bytes = v.isString() ? ruleBytes(v.toString()) : std::nullopt;
            if (!bytes)
                return fail(QStringLiteral("\"io-rules\" %1: not hex bytes such as \"31 04 00 00 "
                                           "27 10\"")
                                .arg(quoted(s.key)));
            if (bytes->size() > MaxRuleBytes)
                return fail(QStringLiteral("\"io-rules\" %1: %2 bytes, more than the %3 a rule "
                                           "holds")
                                .arg(quoted(s.key))
                                .arg(bytes->size())
                                .arg(MaxRuleBytes));
            f.values[i] = *bytes;
            break;
        }
        }
    }
    // Each record's case either assigns its value or returns, so a returned File has a value for
    // every record.
    return f;
}

// A read failure names the path, and a parse failure is prefixed with it, so every message says
// which file failed.
std::optional<File> load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString why;
    auto f = fromJson(file.readAll(), &why);
    if (!f && error)
        *error = path + QStringLiteral(": ") + why;
    return f;
}

bool save(const QString &path, const File &f, QString *error,
          const std::function<void()> &beforeRename) {
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(path);
    const QByteArray text = toJson(f);
    // A short write counts as a failure; cancelWriting discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    // The callback runs after the full text is flushed but before the temporary file replaces
    // path, so the previous file is still in place while it runs.
    if (beforeRename)
        beforeRename();
    // commit can still fail when it replaces the file; the error text then comes from QSaveFile.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace ControllerSettings
