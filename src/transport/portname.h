#pragma once
// Port names: what a port is called wherever one is named (the window's
// COMn mapping, T3208_COMn, t3208ctl -p, the log's port column).
//   /dev/ttyUSB0, COM3, ...   a serial device on this host; Windows serial
//                             ports in any spelling users type: "COM3",
//                             "com3", "\\.\COM12"
//   tcp://HOST:PORT           a serial server's raw TCP port: bytes only, the
//                             line settings are the server's
//   rfc2217://HOST:PORT       a serial server speaking Telnet with Com Port
//                             Control: the line settings are set from here
// HOST is a name, an IPv4 address or an IPv6 address in brackets
// ([::1]:4001); PORT is 1..65535.
#include <QString>

#include <optional>

namespace PortName {

enum class Kind { Device, Tcp, Rfc2217 };

struct Name {
    Kind kind = Kind::Device;
    QString text;  // the name as given
    QString host;  // network names: without brackets
    quint16 port = 0;
    int com = 0;   // a device named as a Windows serial port: its number
    bool isNetwork() const { return kind != Kind::Device; }
};

// Parses a port name; nullopt with *error set (the fault and the accepted
// forms) for a malformed one: an unknown scheme, no host, no port number, a
// port of 0 or above 65535, anything after the port.
std::optional<Name> parse(const QString &name, QString *error);

// One or more ASCII digits and nothing else (port numbers, COM numbers,
// USB port paths).
bool digitsOnly(QStringView text);

// Whether the name is a network name (malformed or not).
bool looksNetwork(const QString &name);

// The accepted forms, one line for messages.
QString forms();

// Windows serial port names. Pure text functions, the same on every system,
// so both builds test them.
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
