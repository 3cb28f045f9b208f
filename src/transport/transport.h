#pragma once
// The one place a port name becomes a transport. Everything that opens a
// port (the window, t3208ctl, the tests of both) opens it through the link
// made here, so every program accepts every form of name (see PortName).
#include "transport/portname.h"

class RoutedLink;
class SerialLink;

namespace Transport {

// A new link of the given kind: a serial port, or a network link for
// tcp:// and rfc2217://.
SerialLink *create(PortName::Kind kind);

// The link a program drives: opens any port name given to it.
RoutedLink *link();

// Checks a port name without opening anything; the message shows the
// accepted forms.
bool check(const QString &name, QString *error);

} // namespace Transport
