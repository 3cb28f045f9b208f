/*
 * PortLink puts a QSerialPort behind the SerialLink interface. open sets the device name and the
 * line, then turns a failed open into an explained message. Reads, writes and the count of waiting
 * bytes go straight to the port, and readyRead is passed on as dataArrived. Port errors are
 * filtered: only read, write and resource errors close the port, and lost is emitted once per
 * open.
 */
#include "link/seriallink.h"

#include "link/openfailure.h"
#include "link/portmap.h"
#include "link/portname.h"

#include <QSerialPort>

// The port is a Qt child of the link and is destroyed with it; errors reach onError as plain ints.
PortLink::PortLink(QObject *parent) : SerialLink(parent), m_port(new QSerialPort(this)) {
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
    connect(m_port, &QSerialPort::readyRead, this, &SerialLink::dataArrived);
}

PortLink::~PortLink() = default;

bool PortLink::open(const QString &device, const PortSettings::Line &line, QString *error) {
    // Closing first lets open be called on a link that is already open: the old port and its error
    // state are cleared before the new settings apply.
    close();
#ifdef Q_OS_WIN
    // "com3" and "\\.\COM12" as well as "COM3".
    m_port->setPortName(PortName::windowsDevice(device));
#else
    m_port->setPortName(device);
#endif
    m_port->setBaudRate(line.baud);
    m_port->setParity(line.parity);
    m_port->setDataBits(line.dataBits);
    m_port->setStopBits(line.stopBits);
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
        // The error is cleared after a failed open so the next open does not start with a stale
        // error code.
        m_port->clearError();
        return false;
    }
    // Bytes left in the driver buffers from before this open are dropped in both directions, so
    // the first read holds only new traffic.
    m_port->clear(QSerialPort::AllDirections);
    return true;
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
    // flush pushes the bytes to the device now instead of leaving them in the port's write buffer.
    m_port->flush();
}

void PortLink::onError(int error) {
    // A hang-up or an unplugged adapter shows as a read or resource error that
    // repeats for as long as the port stays open: close at the first one.
    const auto e = QSerialPort::SerialPortError(error);
    if (e != QSerialPort::ReadError && e != QSerialPort::ResourceError &&
        e != QSerialPort::WriteError)
        return;
    // An error that repeats after the port is already closed returns here, so lost is emitted only
    // once.
    if (!m_port->isOpen())
        return;
    // The message is taken before the port is closed and its error cleared, so lost carries the
    // cause that closed it.
    const QString reason = m_port->errorString();
    m_port->close();
    m_port->clearError();
    emit lost(reason);
}
