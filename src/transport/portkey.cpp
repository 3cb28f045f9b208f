/*
 * Gives the key that tells two port names apart: network names as written, COM names uppercased
 * without their device prefix, paths by the device they resolve to.
 */
#include "transport/portkey.h"

#include <QDir>
#include <QFileInfo>

namespace PortKey {

QString of(const QString &name) {
    if (name.contains(QLatin1String("://")))
        return name;
#ifdef Q_OS_WIN
    // COM3, com3 and \\.\COM3 are one port.
    QString n = name.toUpper();
    if (n.startsWith(QLatin1String("\\\\.\\")))
        n = n.mid(4);
    return n;
#else
    const QFileInfo info(name);
    const QString canonical = info.canonicalFilePath();
    // A path that does not resolve is kept as its cleaned absolute path.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
#endif
}

} // namespace PortKey
