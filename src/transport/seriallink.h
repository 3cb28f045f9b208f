#pragma once
// The seam between the session and a line of any kind: bytes both ways, the
// line settings, and the line's events (opened, open failed, lost, settings
// in force). The session holds one SerialLink and knows no kind of transport
// behind it: a serial device, a serial server on the network (raw TCP or
// RFC 2217), the in-process simulated controller or a test double. A link
// lives on the session's thread: every QObject it uses must be its child.
//
// Opening: open() returns false with *error set when the line cannot be
// opened at all; true when it is open (isOpen()) or, for a link that connects
// over the network, when connecting has begun (connecting()): that ends with
// opened() or openFailed(), never by blocking. close() abandons a connect.
#include "transport/portsettings.h"
#include "transport/reconnect.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

// The line settings in force as far as the link knows them.
struct LineState {
    enum class Source {
        Local,          // set on this host's device
        Server,         // a raw network port: the server's own, unknown here
        Pending,        // asked of the server, not acknowledged yet
        Acknowledged,   // the server acknowledged every setting (`line` as it answered)
        Unacknowledged, // the server did not answer in time
    };
    Source source = Source::Local;
    PortSettings::Line line;  // in force (Local, Acknowledged) or asked for
    PortSettings::Line asked; // as asked for
    bool operator==(const LineState &) const = default;

    // What the status bar shows: "9600,n,8,1", "19200,n,8,1 (服务器已确认)", ...
    QString text() const;
};

class SerialLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens `device` (discarding whatever either buffer held); see above.
    virtual bool open(const QString &device, const PortSettings::Line &line, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual qint64 bytesWaiting() const = 0;
    virtual QByteArray read(qint64 max) = 0;
    virtual void write(const QByteArray &bytes) = 0;

    // Connecting is under way (not open yet).
    virtual bool connecting() const { return false; }
    // How long a connect may take before it fails as timed out.
    virtual void setOpenTimeout(int ms) { Q_UNUSED(ms); }
    // Changes the settings of the open line.
    virtual void setLine(const PortSettings::Line &line);
    virtual LineState lineState() const;
    // The silence that ends an RTU frame on this line: 3.5 characters at the
    // rate in force, 0 where the rate is not known here.
    virtual qint64 rtuSilenceUs() const;
    // What a reply's wait should add to the line time on this transport (a
    // server's packing delay and the round trip); 0 for a local device.
    virtual int addedLatencyMs() const { return 0; }
    // Where `device` is now, for waiting on it after a loss: for a device
    // path, the path while it exists.
    virtual Reconnector::Locator locator(const QString &device) const;

signals:
    // Bytes arrived and can be read (bytesWaiting() > 0). Emitted again only
    // for bytes that arrive later: a reader must read what is waiting.
    void dataArrived();
    // The open line failed (an adapter unplugged, a hang-up, a connection
    // closed). The link is already closed when this is emitted; once per loss.
    void lost(const QString &reason);
    // A connect under way succeeded: the line is open.
    void opened();
    // A connect under way failed; the link is closed.
    void openFailed(const QString &reason);
    // lineState() changed (a server acknowledged a setting).
    void lineChanged();

protected:
    // The settings last asked for, for the default lineState().
    PortSettings::Line m_asked;
};

// A real serial port.
class PortLink : public SerialLink {
    Q_OBJECT
public:
    explicit PortLink(QObject *parent = nullptr);
    ~PortLink() override;

    bool open(const QString &device, const PortSettings::Line &line, QString *error) override;
    void close() override;
    bool isOpen() const override;
    qint64 bytesWaiting() const override;
    QByteArray read(qint64 max) override;
    void write(const QByteArray &bytes) override;
    void setLine(const PortSettings::Line &line) override;

private:
    void apply(const PortSettings::Line &line);
    void onError(int error);
    QSerialPort *m_port;
};
