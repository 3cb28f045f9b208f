#pragma once
// What identifies a port, so that one port is never opened twice in one
// process under two of its names: a device path by the device it leads to
// (/dev/serial/by-id links and "/dev/../dev/ttyUSB0" followed), a network
// name as written.
#include <QString>

namespace PortKey {

QString of(const QString &name);
inline bool same(const QString &a, const QString &b) {
    return of(a) == of(b);
}

} // namespace PortKey
