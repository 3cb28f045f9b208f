/*
 * Maps port kinds to link classes: Device gets a PortLink and every other kind a NetworkLink.
 * link() returns a RoutedLink that calls create itself. check only parses the name.
 */
#include "transport/transport.h"

#include "transport/networklink.h"
#include "transport/routedlink.h"
#include "transport/seriallink.h"

namespace Transport {

SerialLink *create(PortName::Kind kind) {
    if (kind == PortName::Kind::Device)
        return new PortLink;
    return new NetworkLink;
}

RoutedLink *link() {
    return new RoutedLink;
}

bool check(const QString &name, QString *error) {
    return PortName::parse(name, error).has_value();
}

} // namespace Transport
