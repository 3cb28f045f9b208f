#pragma once
// Port names and line settings as the window states them: "COM1" .. "COM9" and
// the settings text "9600,n,8,1" (baud, parity, data bits, stop bits).
#include <QString>
#include <optional>

namespace PortSettings {

// The port number 1..9 of "COM1" .. "COM9" (exact, case-sensitive); nullopt for
// any other text ("com1", "COM10").
std::optional<int> portNumber(const QString &name);

// The settings text of a baud-rate text: the text unchecked, then ",n,8,1".
QString settingsText(const QString &baudText);

// Parity and stop bits as the line states them; each transport maps them to
// its own form (a serial port's, RFC 2217's codes). The values are those of
// the serial port module, so a setting compares equal across both.
enum class Parity { None = 0, Even = 2, Odd = 3, Space = 4, Mark = 5 };
enum class StopBits { One = 1, Two = 2, OneAndHalf = 3 };

struct Line {
    qint32 baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8; // 5..8
    StopBits stopBits = StopBits::One;
    bool operator==(const Line &) const = default;
};

// "9600,n,8,1" for a line.
QString text(const Line &line);

// Parses a settings text; an empty text is "9600,n,8,1". nullopt with *error set
// when the port cannot take it (a baud rate that is no positive whole number).
std::optional<Line> parse(const QString &settings, QString *error);

} // namespace PortSettings
