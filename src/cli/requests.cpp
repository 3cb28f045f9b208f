/*
 * Builds the list of requests the command line offers, joining a fixed naming table with the
 * command catalogue, and turns one request with its typed values and the current settings into a
 * frame ready to send. entries() builds that list once on first use, and find() looks a request up
 * by name or by a caption no other request shares. prepare() checks the value count, the framing
 * mode and every field, and records a refusal message in place of a frame when any check fails.
 * wire() gives the bytes as they leave after the optional register-form rewrite, and submit()
 * hands a prepared frame and its register settings to a session.
 */
#include "cli/requests.h"

#include "commands/commandtable.h"
#include "commands/extended.h"
#include "link/session.h"
#include "link/transmit.h"

#include <array>

namespace Cli {

namespace {

// One request as the window shows it: button is the key into the catalogue, caption the button's
// label and summary the --help line.
struct Naming {
    const char *button;
    const char16_t *caption;
    const char *summary;
};

// Button captions and help lines, in the order --help lists the requests; the
// name of each is the command table's, its layout the catalogue's.
constexpr Naming kNames[] = {
    {"Command12", u"握手", "handshake (code 20)"},
    {"Command13", u"查地址", "ask any controller for its address (21)"},
    {"Command14", u"改地址", "give the controller a new address (22)"},
    {"Command15", u"查波特率", "query the baud-rate code (23)"},
    {"Command16", u"改波特率", "change the baud rate (24)"},
    {"Command17", u"初速度", "set the initial speed (25)"},
    {"Command57", u"?", "query the initial speed (26)"},
    {"Command24", u"最大速度", "set the maximum speed (27)"},
    {"Command58", u"?", "query the maximum speed (28)"},
    {"Command25", u"末速度", "set the end speed (29)"},
    {"Command59", u"?", "query the end speed (2A)"},
    {"Command26", u"加速度", "set the acceleration (2B)"},
    {"Command60", u"?", "query the acceleration (2C)"},
    {"Command27", u"减速度", "set the deceleration (2D)"},
    {"Command61", u"?", "query the deceleration (2E)"},
    {"Command64", u"归零速度", "set the homing speed (2F)"},
    {"Command62", u"?", "query the homing speed (30)"},
    {"Command18", u"运动", "move by a signed pulse count (31)"},
    {"Command19", u"运动", "move: direction 0/1 and a 24-bit pulse count (32)"},
    {"Command20", u"运动", "run at a signed constant speed (33)"},
    {"Command21", u"运动", "run: direction 0/1 and a 24-bit speed (34)"},
    {"Command65", u"执行", "change the speed of a constant-speed run (35)"},
    {"Command28", u"运动速度", "query the speed (36)"},
    {"Command30", u"绝对位置", "query the absolute position (37)"},
    {"Command66", u"0", "clear the absolute position (38)"},
    {"Command31", u"相对位置", "query the relative position (39)"},
    {"Command67", u"0", "clear the relative position (3A)"},
    {"Command29", u"运动状态", "query run state and limit switches (3B)"},
    {"Command23", u"立即停止", "stop at once (3C)"},
    {"Command22", u"减速停止", "decelerate to a stop (3D)"},
    {"Command7", u"归零", "search the origin, direction 0/1 (3E)"},
    {"Command3", u"设寄存器映射地址",
     "set the register mapping offset 0..65500 (3F, always in device form)"},
    {"Command81", u"下载",
     "store an IO-substitution rule: input pattern and command bytes (40, always RTU)"},
    {"Command88", u"?", "read the IO-substitution rule of an input pattern (41)"},
    {"Command94", u"查询IN", "query the inputs IN1..IN5 (42)"},
    {"Command91", u"运动因子", "set the speed factor (44)"},
    {"Command92", u"加速度", "quantitative acceleration (45)"},
    {"Command93", u"减速度", "quantitative deceleration (46)"},
    {"Command96", u"出厂设置", "restore the factory settings (47)"},
    {"Command102", u"无校验检查", "CAN gateway: no checksum check (48 01)"},
    {"Command103", u"有校验检查", "CAN gateway: checksum check (48 00)"},
    {"Command104", u"回8byte长", "CAN gateway: replies 8 bytes long (49 01)"},
    {"Command105", u"回协议长", "CAN gateway: replies at protocol length (49 00)"},
    {"Command100", u"标准帧", "CAN gateway: standard frames (4A 00)"},
    {"Command101", u"扩展帧", "CAN gateway: extended frames (4A 01)"},
    {"Command95", u"CAN波特率", "CAN gateway: bit rate (4B)"},
    {"Command106", u"HEX到CAN发送", "CAN gateway: send up to five payload bytes (4C, always RTU)"},
};

// Maps a catalogue field's source to the value name used on the command line; several sources
// share one name, such as speed.
struct ValueName {
    const char *source;
    const char *name;
};
constexpr std::array<ValueName, 20> kValueNames{{
    {"Text7", "new-address"},   {"Combo6", "baud"},     {"Text12", "speed"},
    {"Text13", "speed"},        {"Text14", "speed"},    {"Text15", "acceleration"},
    {"Text16", "deceleration"}, {"Text29", "speed"},    {"Text8", "pulses"},
    {"Combo3", "direction"},    {"Text9", "pulses"},    {"Text10", "speed"},
    {"Combo4", "direction"},    {"Text11", "speed"},    {"Text30", "speed"},
    {"Combo5", "direction"},    {"Text34", "offset"},   {"Combo8", "pattern"},
    {"Text32", "factor"},       {"Combo9", "bit-rate"},
}};

// Linear search over kValueNames: "Combo6" gives "baud", while a source that is not listed keeps
// its own name, so "Text99" stays "Text99".
QString valueName(const QString &source) {
    for (const ValueName &v : kValueNames)
        if (source == QLatin1String(v.source))
            return QString::fromLatin1(v.name);
    return source;
}

// The 31 non-zero five-bit input patterns, zero-padded binary: mask 1 gives "00001", mask 5
// "00101", mask 31 "11111"; the all-zero pattern is left out.
QStringList patterns() {
    QStringList out;
    for (int mask = 1; mask < 32; ++mask)
        out << QString::number(mask, 2).rightJustified(5, QLatin1Char('0'));
    return out;
}

// Turns a catalogue field into the value description shown to users; Offset is labelled S32 like a
// signed count, and the three choice encodings carry their allowed texts. Constant fields are
// turned into data bytes by makeEntries, so that case leaves the encoding empty.
Value valueOf(const Catalogue::Field &f) {
    using E = Catalogue::Encoding;
    Value v;
    v.source = QString::fromLatin1(f.source);
    v.name = valueName(v.source);
    switch (f.encoding) {
    case E::H8:
        v.encoding = QStringLiteral("H8");
        break;
    case E::D8:
        v.encoding = QStringLiteral("D8");
        break;
    case E::S32:
    case E::Offset:
        v.encoding = QStringLiteral("S32");
        break;
    case E::U24:
        v.encoding = QStringLiteral("U24");
        break;
    case E::BaudCode:
        v.encoding = QStringLiteral("choice");
        v.choices = Catalogue::baudTexts();
        break;
    case E::CanRate:
        v.encoding = QStringLiteral("choice");
        v.choices = Catalogue::canRateTexts();
        break;
    case E::Pattern:
        v.encoding = QStringLiteral("choice");
        v.choices = patterns();
        break;
    case E::Constant:
        break;
    }
    return v;
}

// One Entry per kNames row, in the same order; the download and CAN-payload requests have no
// catalogue row and get their code and values set by hand.
QList<Entry> makeEntries() {
    QList<Entry> out;
    for (const Naming &n : kNames) {
        Entry e;
        e.button = QString::fromLatin1(n.button);
        e.caption = QString::fromUtf16(n.caption);
        e.summary = QString::fromLatin1(n.summary);
        if (e.button == QLatin1String("Command81")) {
            e.builder = Builder::Download;
            e.code = 0x40;
            e.values = {
                {QStringLiteral("pattern"), QStringLiteral("Combo8"), QStringLiteral("choice"),
                 patterns()},
                {QStringLiteral("command"), QStringLiteral("Text31"), QStringLiteral("hex"), {}}};
        } else if (e.button == QLatin1String("Command106")) {
            e.builder = Builder::CanPayload;
            e.code = 0x4C;
            e.values = {
                {QStringLiteral("payload"), QStringLiteral("Text33"), QStringLiteral("hex"), {}}};
        } else {
            // A button the catalogue does not know is dropped here without a message, so the list
            // can be shorter than kNames.
            e.row = Catalogue::find(e.button);
            if (!e.row)
                continue;
            e.code = e.row->code;
            // Fields are walked in catalogue order: constants become fixed data bytes, the rest
            // become values the user must give, and that order is the order of values on the
            // command line that prepare() matches by index.
            for (const Catalogue::Field &f : e.row->fields) {
                if (f.encoding == Catalogue::Encoding::Constant)
                    e.data.append(char(f.constant));
                else
                    e.values << valueOf(f);
            }
        }
        // When the row starts with a constant byte, that byte goes to requestName with the code,
        // which keeps rows sharing a code apart: the CAN rows 48 01 and 48 00 pass 0x48 with 0x01
        // and 0x48 with 0x00.
        quint8 setting = 0;
        if (e.row && !e.row->fields.isEmpty() &&
            e.row->fields.first().encoding == Catalogue::Encoding::Constant)
            setting = e.row->fields.first().constant;
        e.name = QString::fromLatin1(Commands::requestName(e.code, setting));
        out << e;
    }
    return out;
}

} // namespace

// A function-local static is built on the first call with thread-safe initialisation, so the Entry
// pointers find() returns stay valid for the rest of the program.
const QList<Entry> &entries() {
    static const QList<Entry> all = makeEntries();
    return all;
}

// True when no other entry has this caption; e itself is counted, so n is at least 1. Captions
// such as "运动" (four entries) or "?" therefore fail.
bool captionIsAlias(const Entry &e) {
    int n = 0;
    for (const Entry &other : entries())
        n += other.caption == e.caption;
    return n == 1;
}

// Exact names are tried first, so a name beats a caption equal to it; a caption matches only when
// it is unique.
const Entry *find(const QString &nameOrCaption) {
    for (const Entry &e : entries())
        if (e.name == nameOrCaption)
            return &e;
    for (const Entry &e : entries())
        if (e.caption == nameOrCaption && captionIsAlias(e))
            return &e;
    return nullptr;
}

// A count mismatch is reported with the expected value names in upper case, for example "NAME
// takes 1 value(s): SPEED"; nothing is built then.
Prepared prepare(const Entry &e, const QStringList &values, const Settings &s) {
    Prepared p;
    if (values.size() != e.values.size()) {
        QStringList names;
        for (const Value &v : e.values)
            names << v.name.toUpper();
        p.refusal = e.values.isEmpty() ? QStringLiteral("%1 takes no values").arg(e.name)
                                       : QStringLiteral("%1 takes %2 value(s): %3")
                                             .arg(e.name)
                                             .arg(e.values.size())
                                             .arg(names.join(u' '));
        return p;
    }
    // Answers the builders' lookups by widget source: Text23 is always the configured address,
    // Text34 is the configured offset except for Command3, where the offset is the user's own
    // value; any other source takes the value at the same index, and an unknown source gives an
    // empty string.
    auto text = [&](const QString &source) -> QString {
        if (source == QLatin1String("Text23"))
            return s.address;
        if (source == QLatin1String("Text34") && e.button != QLatin1String("Command3"))
            return s.offset;
        for (int i = 0; i < e.values.size(); ++i)
            if (e.values[i].source == source)
                return values[i];
        return {};
    };

    // The window offers the IO-substitution buttons in RTU mode only.
    if ((e.button == QLatin1String("Command81") || e.button == QLatin1String("Command88")) &&
        s.mode != Framing::Protocol::Rtu) {
        p.refusal = QStringLiteral("%1 is sent in RTU mode only, as in the window").arg(e.name);
        return p;
    }
    // The selector as the button leaves it; the register option as it is then.
    p.registerForm = s.registerForm;
    p.offset = s.offset;
    bool write = s.write;
    switch (e.builder) {
    case Builder::Catalogue: {
        const Catalogue::Request &row = *e.row;
        // Any register option other than Keep switches the rewrite off for this request.
        if (row.registerOption != Catalogue::RegisterOption::Keep)
            p.registerForm = false;
        // A Read or Write mark on the row fixes the function; rows without one follow the --write
        // setting.
        if (row.mark == Catalogue::Mark::Read)
            write = false;
        else if (row.mark == Catalogue::Mark::Write)
            write = true;
        const Catalogue::Built built = Catalogue::build(row, text);
        if (built.refusal) {
            p.refusal = built.refusal->message;
            return p;
        }
        p.frame = Catalogue::frame(row, built.request, s.mode);
        break;
    }
    case Builder::Download: {
        p.registerForm = false; // "下载" unticks the register option
        const IoSubst::Built built = IoSubst::download(s.address, text(QStringLiteral("Combo8")),
                                                       text(QStringLiteral("Text31")));
        if (!built.refusal.isEmpty()) {
            p.refusal = built.refusal;
            return p;
        }
        // A download that neither refused nor built a frame has no command bytes, so it gets its
        // own message.
        if (!built.frame) {
            p.refusal = QStringLiteral("io-download needs command bytes");
            return p;
        }
        p.frame = *built.frame;
        break;
    }
    case Builder::CanPayload: {
        // The CAN payload request always counts as a write.
        write = true;
        const QString payload = text(QStringLiteral("Text33"));
        if (payload.isEmpty()) {
            p.refusal = QStringLiteral("can-send needs a payload");
            return p;
        }
        // The address comes from the settings as one hex byte; a failure is reported under the
        // Text23 field's name with its range.
        const auto addr = Number::h8(s.address);
        if (!addr.ok()) {
            p.refusal =
                Catalogue::rangeMessage(Catalogue::fieldName(QStringLiteral("Text23")), addr.range);
            return p;
        }
        p.frame = Framing::rtu(Can::payloadRequest(*addr.value, payload));
        break;
    }
    }
    // The function is fixed only after the builders, because they may have changed write.
    p.function = write ? RegisterForm::Function::Write : RegisterForm::Function::Read;
    // A register form the rewrite refuses is found here, before the line is opened.
    if (QString why; !wire(p, &why))
        p.refusal = why;
    return p;
}

// Without register form the built frame goes out unchanged; otherwise it is converted with the
// prepared function and offset. A failed conversion returns no bytes and fills refusal only when a
// pointer is given.
std::optional<QByteArray> wire(const Prepared &p, QString *refusal) {
    if (!p.registerForm)
        return p.frame;
    RegisterForm::Converted c = RegisterForm::convert(p.frame, p.function, p.offset);
    if (!c.frame && refusal)
        *refusal = c.refusal;
    return c.frame;
}

// setRegisterForm is called before SendComm so the register settings are in place when the frame
// is handed over; the frame passed is the unconverted one, and the refusal in p is not consulted
// here.
void submit(Session &session, const Prepared &p) {
    session.setRegisterForm(p.registerForm, p.function, p.offset);
    session.SendComm(p.frame);
}

} // namespace Cli
