#pragma once
// Windows serial port names as users type them: "COM3", "com3", "\\.\COM12".
// Pure text functions, the same on every system, so both builds test them.
#include <QString>

#include <optional>

namespace PortName {

// The number of a Windows serial port name: 12 for "COM12", "com12" or
// "\\.\COM12"; nullopt for any other name (a path, a network name, "COM",
// "COM0", "COM3x").
std::optional<int> comNumber(const QString &name);

// The name the serial port module opens and messages show: "COM12" for any
// spelling comNumber() accepts; other names unchanged.
QString windowsDevice(const QString &name);

// Whether two names are the same Windows serial port ("\\.\COM3" and "com3").
bool sameCom(const QString &a, const QString &b);

} // namespace PortName
