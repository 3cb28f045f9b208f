#pragma once
// A line through a serial server on the network: tcp://HOST:PORT (raw bytes;
// the line settings are the server's) or rfc2217://HOST:PORT (Telnet with
// Com Port Control; the line settings are set on the server's device and its
// answers shown). Connecting never blocks: open() starts it and opened() or
// openFailed() ends it, after the open time-out at the latest. A connection
// closed, reset or found dead by keep-alive is a loss.
//
// ser2net reports some failures in-band, as text, then closes ("Port already
// in use", "kicked off, new user is coming", "Device open failure: ..."):
// such text is the reason of the failed open or of the loss, never data.
#include "transport/portname.h"
#include "transport/rfc2217.h"
#include "transport/seriallink.h"

#include <QElapsedTimer>
#include <QTimer>

#include <optional>

class QTcpSocket;

class NetworkLink : public SerialLink {
    Q_OBJECT
public:
    static constexpr int DefaultOpenTimeoutMs = 3000;
    // An RFC 2217 server greets at once; one that sends no Telnet within this
    // is not one.
    static constexpr int TelnetWaitMs = 300;
    // How long the settings asked for may go unanswered.
    static constexpr int AckWaitMs = 1000;
    // A serial server forwards what its device sent after a pause of a few
    // characters (ser2net: two character times, 1 to 20 ms).
    static constexpr int PackingDelayMs = 20;

    explicit NetworkLink(QObject *parent = nullptr);
    ~NetworkLink() override;

    bool open(const QString &device, const PortSettings::Line &line, QString *error) override;
    void close() override;
    bool isOpen() const override { return m_state == State::Open; }
    bool connecting() const override {
        return m_state == State::Connecting || m_state == State::Greeting ||
               m_state == State::Negotiating;
    }
    qint64 bytesWaiting() const override { return m_rx.size(); }
    QByteArray read(qint64 max) override;
    void write(const QByteArray &bytes) override;
    void setOpenTimeout(int ms) override { m_openTimeoutMs = ms > 0 ? ms : DefaultOpenTimeoutMs; }
    void setLine(const PortSettings::Line &line) override;
    LineState lineState() const override;
    qint64 rtuSilenceUs() const override;
    int addedLatencyMs() const override;
    Reconnector::Locator locator(const QString &device) const override;

    // The reason a server's in-band text gives, empty when `text` (one line,
    // without its line end) is none of them.
    static QString inBandFailure(const QByteArray &text);

private:
    enum class State { Closed, Connecting, Greeting, Negotiating, Open };
    void onConnected();
    void onReadable();
    void onError();
    void onTimeout();
    // Data from the server: delivered, or held while it may be a failure text.
    void take(const QByteArray &data);
    void deliverHeld();
    void becomeOpen();
    void sendLine();
    // Ends the connection; an open in progress fails, an open line is lost.
    void fail(const QString &reason);
    QString reasonOfSocket() const;

    QTcpSocket *m_socket;
    QTimer m_timer;    // the connect's, then the Telnet greeting's time-out
    QTimer m_ackTimer; // the settings' answers
    QTimer m_holdTimer;
    QElapsedTimer m_connectClock;
    qint64 m_roundTripMs = 0;
    State m_state = State::Closed;
    PortName::Name m_name;
    std::optional<Rfc2217::Client> m_telnet;
    QByteArray m_rx;
    QByteArray m_held;
    int m_openTimeoutMs = DefaultOpenTimeoutMs;
};
