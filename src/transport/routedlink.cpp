/*
 * Forwards every SerialLink call to one inner link, chosen when open is called, and re-emits only
 * that link's signals. Inner links come from exact-name routes, the device link given to the
 * constructor, or a link made per PortName kind on first use. All of them are reparented to this
 * object and kept after use. A failed name lookup sets m_current to nullptr. Otherwise m_current
 * stays set after close, so later queries still reach the last link opened.
 */
#include "transport/routedlink.h"

#include "transport/transport.h"

RoutedLink::RoutedLink(SerialLink *devices, QObject *parent) : SerialLink(parent) {
    if (devices) {
        adopt(devices);
        // Registering the device link under the Device kind means device paths reuse it and never
        // make a PortLink through Transport::create.
        m_byKind.insert(int(PortName::Kind::Device), devices);
    }
}

// Each forwarded signal is dropped unless its sender is m_current, so links kept from earlier
// opens stay silent while another one is in use.
void RoutedLink::adopt(SerialLink *link) {
    link->setParent(this);
    // Only the link in use reports.
    connect(link, &SerialLink::lost, this, [this, link](const QString &reason) {
        if (link == m_current)
            emit lost(reason);
    });
    connect(link, &SerialLink::dataArrived, this, [this, link] {
        if (link == m_current)
            emit dataArrived();
    });
    connect(link, &SerialLink::opened, this, [this, link] {
        if (link == m_current)
            emit opened();
    });
    connect(link, &SerialLink::openFailed, this, [this, link](const QString &reason) {
        if (link == m_current)
            emit openFailed(reason);
    });
    connect(link, &SerialLink::lineChanged, this, [this, link] {
        if (link == m_current)
            emit lineChanged();
    });
}

void RoutedLink::route(const QString &device, SerialLink *link) {
    adopt(link);
    m_routes.insert(device, link);
}

SerialLink *RoutedLink::linkFor(const QString &device, QString *error) {
    // Routes are matched on the exact name string, before any parsing, so a routed name need not
    // be a valid PortName.
    if (SerialLink *routed = m_routes.value(device))
        return routed;
    const auto name = PortName::parse(device, error);
    if (!name)
        return nullptr;
    // The reference into the hash slot that operator[] creates lets a newly made link be stored in
    // place; later names of the same kind reuse it.
    SerialLink *&link = m_byKind[int(name->kind)];
    if (!link) {
        link = Transport::create(name->kind);
        adopt(link);
    }
    return link;
}

bool RoutedLink::open(const QString &device, const PortSettings::Line &line, QString *error) {
    // The previous link is closed before m_current is replaced, so switching from a network name
    // to a device path shuts the old connection.
    close();
    m_current = linkFor(device, error);
    if (!m_current)
        return false;
    // An m_openTimeoutMs of 0 means none was set here, and the inner link keeps its own timeout.
    if (m_openTimeoutMs > 0)
        m_current->setOpenTimeout(m_openTimeoutMs);
    return m_current->open(device, line, error);
}

void RoutedLink::close() {
    if (m_current)
        m_current->close();
}

bool RoutedLink::isOpen() const {
    return m_current && m_current->isOpen();
}
qint64 RoutedLink::bytesWaiting() const {
    return m_current ? m_current->bytesWaiting() : 0;
}
QByteArray RoutedLink::read(qint64 max) {
    return m_current ? m_current->read(max) : QByteArray();
}

void RoutedLink::write(const QByteArray &bytes) {
    if (m_current)
        m_current->write(bytes);
}

bool RoutedLink::connecting() const {
    return m_current && m_current->connecting();
}

void RoutedLink::setOpenTimeout(int ms) {
    m_openTimeoutMs = ms;
}

void RoutedLink::setLine(const PortSettings::Line &line) {
    if (m_current)
        m_current->setLine(line);
}

LineState RoutedLink::lineState() const {
    // With no current link these fall back to the base defaults.
    return m_current ? m_current->lineState() : SerialLink::lineState();
}

qint64 RoutedLink::rtuSilenceUs() const {
    return m_current ? m_current->rtuSilenceUs() : SerialLink::rtuSilenceUs();
}

int RoutedLink::addedLatencyMs() const {
    return m_current ? m_current->addedLatencyMs() : 0;
}

Reconnector::Locator RoutedLink::locator(const QString &device) const {
    if (SerialLink *routed = m_routes.value(device))
        return routed->locator(device);
    // Network names ask the Tcp-kind link if one has been made. If none has, the locator returns
    // the name unchanged. Other names use the base path locator.
    if (PortName::looksNetwork(device)) {
        if (SerialLink *net = m_byKind.value(int(PortName::Kind::Tcp)))
            return net->locator(device);
        return [device] { return device; };
    }
    return SerialLink::locator(device);
}
