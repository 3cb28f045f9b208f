#pragma once
// Port names: what a port is called wherever one is named (the window's
// COMn mapping, T3208_COMn, t3208ctl -p, the log's port column).
//   /dev/ttyUSB0, COM3, ...   a serial device on this host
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
    bool isNetwork() const { return kind != Kind::Device; }
};

// Parses a port name; nullopt with *error set (the fault and the accepted
// forms) for a malformed one: an unknown scheme, no host, no port number, a
// port of 0 or above 65535, anything after the port.
std::optional<Name> parse(const QString &name, QString *error);

// Whether the name is a network name (malformed or not).
bool looksNetwork(const QString &name);

// The accepted forms, one line for messages.
QString forms();

} // namespace PortName
