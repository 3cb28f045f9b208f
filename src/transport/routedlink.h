#pragma once
// The link the programs drive: it opens whatever port name it is given. A
// name routed to a link of its own (the in-process simulated controller)
// opens that link; any other name opens the transport its form calls for
// (Transport::create): a serial device, tcp:// or rfc2217://. A malformed
// network name is refused before anything is opened.
#include "transport/portname.h"
#include "transport/seriallink.h"

#include <QHash>

class RoutedLink : public SerialLink {
    Q_OBJECT
public:
    // Device paths open on `devices` when given (owned), else on a real port.
    explicit RoutedLink(SerialLink *devices = nullptr, QObject *parent = nullptr);

    // Routes `device` to `link` (owned from now on).
    void route(const QString &device, SerialLink *link);

    bool open(const QString &device, const PortSettings::Line &line, QString *error) override;
    void close() override;
    bool isOpen() const override;
    qint64 bytesWaiting() const override;
    QByteArray read(qint64 max) override;
    void write(const QByteArray &bytes) override;
    bool connecting() const override;
    void setOpenTimeout(int ms) override;
    void setLine(const PortSettings::Line &line) override;
    LineState lineState() const override;
    qint64 rtuSilenceUs() const override;
    int addedLatencyMs() const override;
    Reconnector::Locator locator(const QString &device) const override;

private:
    void adopt(SerialLink *link);
    // The link `device` opens on (made on first use); nullptr with *error
    // set for a malformed name.
    SerialLink *linkFor(const QString &device, QString *error);

    QHash<QString, SerialLink *> m_routes;
    QHash<int, SerialLink *> m_byKind; // PortName::Kind -> its link
    SerialLink *m_current = nullptr;
    int m_openTimeoutMs = 0;
};
