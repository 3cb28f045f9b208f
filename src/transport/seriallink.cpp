/*
 * Holds the base SerialLink defaults and PortLink, a link to a local serial device through
 * QSerialPort. The base keeps the last asked settings in m_asked and reports them as a Local
 * LineState. rtuSilenceUs derives the RTU frame gap from whatever lineState() an override returns.
 * PortLink applies the settings before opening, so the port opens at the asked rate. It turns
 * repeated read, write and resource errors into one lost() after closing the port.
 */
#include "transport/seriallink.h"

#include "transport/openfailure.h"
#include "transport/portmap.h"
#include "transport/portname.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <algorithm>

QString LineState::text() const {
    const QString settings = PortSettings::text(line);
    switch (source) {
    case Source::Local:
        return settings;
    case Source::Server:
        return QCoreApplication::translate("Transport", "线路设置由服务器决定");
    case Source::Pending:
        return QCoreApplication::translate("Transport", "%1 (等待服务器确认)").arg(settings);
    case Source::Unacknowledged:
        return QCoreApplication::translate("Transport", "%1 (服务器未确认)").arg(settings);
    case Source::Acknowledged:
        // The requested settings are added only when the server answered something else, e.g.
        // 19200,n,8,1 in force against 9600,n,8,1 asked.
        if (line == asked)
            return QCoreApplication::translate("Transport", "%1 (服务器已确认)").arg(settings);
        return QCoreApplication::translate("Transport", "%1 (服务器已确认; 请求的是 %2)")
            .arg(settings, PortSettings::text(asked));
    }
    // Reached only for a Source value outside the enum.
    return settings;
}

void SerialLink::setLine(const PortSettings::Line &line) {
    m_asked = line;
}

LineState SerialLink::lineState() const {
    LineState s;
    s.line = s.asked = m_asked;
    return s;
}

// Worked example at 9600 baud: 35 * 1 000 000 / 9600 = 3645 µs after integer division. The max
// keeps a zero baud from dividing by zero.
qint64 SerialLink::rtuSilenceUs() const {
    const LineState s = lineState();
    // For a raw network port the rate is the server's own and unknown here, so no gap is timed.
    if (s.source == LineState::Source::Server)
        return 0;
    // A character is 10 bits at 8N1; the RTU gap rule is 3.5 of them.
    return 35LL * 1'000'000 / std::max<qint64>(1, s.line.baud);
}

Reconnector::Locator SerialLink::locator(const QString &device) const {
    return Reconnector::pathLocator(device);
}

PortLink::PortLink(QObject *parent) : SerialLink(parent), m_port(new QSerialPort(this)) {
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::dataArrived);
}

PortLink::~PortLink() = default;

bool PortLink::open(const QString &device, const PortSettings::Line &line, QString *error) {
    close();
#ifdef Q_OS_WIN
    // "com3" and "\\.\COM12" as well as "COM3".
    m_port->setPortName(PortName::windowsDevice(device));
#else
    m_port->setPortName(device);
#endif
    // The settings reach the port before open, so the device is configured as it opens. apply also
    // stores them in m_asked for lineState().
    apply(line);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (error) {
            const auto e = m_port->error();
            const auto hint = e == QSerialPort::DeviceNotFoundError ? OpenFailure::Hint::NotFound
                              : e == QSerialPort::PermissionError   ? OpenFailure::Hint::Permission
                                                                    : OpenFailure::Hint::Other;
            *error = OpenFailure::explain(device, hint, m_port->errorString(),
                                          OpenFailure::Lookups::system([] {
                                              return PortMap::ordered(PortMap::systemPorts()());
                                          }));
        }
        // Resets error() to NoError so this failure's code is not seen by a later check.
        m_port->clearError();
        return false;
    }
    // Discards whatever either buffer held, as open promises.
    m_port->clear(QSerialPort::AllDirections);
    return true;
}

void PortLink::apply(const PortSettings::Line &line) {
    m_asked = line;
    m_port->setBaudRate(line.baud);
    // Each value passes to QSerialPort by number, so PortSettings' parity, data-bit and stop-bit
    // codes must equal QSerialPort's enum values.
    m_port->setParity(QSerialPort::Parity(int(line.parity)));
    m_port->setDataBits(QSerialPort::DataBits(line.dataBits));
    m_port->setStopBits(QSerialPort::StopBits(int(line.stopBits)));
}

void PortLink::setLine(const PortSettings::Line &line) {
    // This works whether or not the port is open, and lineChanged is emitted every time, even when
    // nothing differs.
    apply(line);
    emit lineChanged();
}

void PortLink::close() {
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
}

bool PortLink::isOpen() const {
    return m_port->isOpen();
}

qint64 PortLink::bytesWaiting() const {
    return m_port->bytesAvailable();
}

QByteArray PortLink::read(qint64 max) {
    return m_port->read(max);
}

void PortLink::write(const QByteArray &bytes) {
    // Out now, not at the next turn of the event loop.
    m_port->write(bytes);
    m_port->flush();
}

void PortLink::onError(int error) {
    // A hang-up or an unplugged adapter shows as a read or resource error that
    // repeats for as long as the port stays open: close at the first one.
    const auto e = QSerialPort::SerialPortError(error);
    if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError &&
        e != QSerialPort::WriteError)
        return;
    // After the first error the port is closed, so the errors that repeat return here and lost is
    // emitted once per loss.
    if (!m_port->isOpen())
        return;
    // The reason is read before clearError resets the port's error.
    const QString reason = m_port->errorString();
    m_port->close();
    m_port->clearError();
    emit lost(reason);
}
