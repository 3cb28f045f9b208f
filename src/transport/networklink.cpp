#include "transport/networklink.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// ser2net's failure texts, as they start.
constexpr const char *FailurePrefixes[] = {"Port already in use", "kicked off, new user is coming",
                                           "Device open failure", "Port's device already in use"};
// The longest failure text held before it is taken as data after all.
constexpr qsizetype MaxFailureText = 512;
// How long the beginning of what may be a failure text waits for the rest.
constexpr int HoldMs = 20;

Rfc2217::Line toTelnet(const PortSettings::Line &l) {
    Rfc2217::Line t;
    t.baud = quint32(std::max(0, l.baud));
    t.dataSize = quint8(l.dataBits);
    using P = PortSettings::Parity;
    t.parity = l.parity == P::Odd     ? 2
               : l.parity == P::Even  ? 3
               : l.parity == P::Mark  ? 4
               : l.parity == P::Space ? 5
                                      : 1;
    using S = PortSettings::StopBits;
    t.stopSize = l.stopBits == S::Two ? 2 : l.stopBits == S::OneAndHalf ? 3 : 1;
    return t;
}

PortSettings::Line fromTelnet(const Rfc2217::Line &t) {
    PortSettings::Line l;
    l.baud = qint32(std::min<quint32>(t.baud, 0x7FFFFFFF));
    l.dataBits = t.dataSize;
    using P = PortSettings::Parity;
    l.parity = t.parity == 2 ? P::Odd : t.parity == 3 ? P::Even : t.parity == 4 ? P::Mark
                                    : t.parity == 5   ? P::Space
                                                      : P::None;
    using S = PortSettings::StopBits;
    l.stopBits = t.stopSize == 2 ? S::Two : t.stopSize == 3 ? S::OneAndHalf : S::One;
    return l;
}

// Whether `held` may still become one of the failure texts.
bool mayBeFailure(const QByteArray &held) {
    for (const char *prefix : FailurePrefixes) {
        const QByteArray p(prefix);
        if (p.startsWith(held) || held.startsWith(p))
            return held.size() <= MaxFailureText;
    }
    return false;
}

} // namespace

NetworkLink::NetworkLink(QObject *parent)
    : SerialLink(parent), m_socket(new QTcpSocket(this)), m_timer(this), m_ackTimer(this),
      m_holdTimer(this) {
    m_timer.setSingleShot(true);
    m_ackTimer.setSingleShot(true);
    m_holdTimer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NetworkLink::onTimeout);
    connect(&m_ackTimer, &QTimer::timeout, this, [this] {
        // The answers' wait is over: the settings stay unacknowledged.
        if (m_state == State::Negotiating)
            becomeOpen();
        else
            emit lineChanged();
    });
    connect(&m_holdTimer, &QTimer::timeout, this, &NetworkLink::deliverHeld);
    connect(m_socket, &QTcpSocket::connected, this, &NetworkLink::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &NetworkLink::onReadable);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &NetworkLink::onError);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_state != State::Closed)
            fail(tr("服务器关闭了连接"));
    });
}

NetworkLink::~NetworkLink() {
    m_state = State::Closed;
    m_socket->abort();
}

QString NetworkLink::inBandFailure(const QByteArray &text) {
    const QString t = QString::fromLatin1(text).trimmed();
    if (t.startsWith(QLatin1String(FailurePrefixes[0])) ||
        t.startsWith(QLatin1String(FailurePrefixes[3])))
        return tr("服务器上的端口正被另一个客户端使用 (%1)").arg(t);
    if (t.startsWith(QLatin1String(FailurePrefixes[1])))
        return tr("另一个客户端接管了服务器上的端口 (%1)").arg(t);
    if (t.startsWith(QLatin1String(FailurePrefixes[2])))
        return tr("服务器无法打开它的串口设备 (%1)").arg(t);
    return {};
}

bool NetworkLink::open(const QString &device, const PortSettings::Line &line, QString *error) {
    close();
    const auto name = PortName::parse(device, error);
    if (!name)
        return false;
    if (!name->isNetwork()) {
        if (error)
            *error = tr("%1 不是网络端口").arg(device);
        return false;
    }
    m_name = *name;
    m_asked = line;
    m_telnet.reset();
    if (m_name.kind == PortName::Kind::Rfc2217)
        m_telnet.emplace();
    m_rx.clear();
    m_held.clear();
    m_state = State::Connecting;
    m_connectClock.start();
    m_timer.start(m_openTimeoutMs);
    m_socket->connectToHost(m_name.host, m_name.port);
    return true;
}

void NetworkLink::close() {
    const State was = m_state;
    m_state = State::Closed;
    m_timer.stop();
    m_ackTimer.stop();
    m_holdTimer.stop();
    if (was != State::Closed)
        m_socket->abort();
    m_rx.clear();
    m_held.clear();
}

QByteArray NetworkLink::read(qint64 max) {
    const QByteArray out = m_rx.left(max);
    m_rx.remove(0, out.size());
    return out;
}

void NetworkLink::write(const QByteArray &bytes) {
    if (m_state != State::Open)
        return;
    m_socket->write(m_telnet ? Rfc2217::escape(bytes) : bytes);
    // Out now, not at the next turn of the event loop.
    m_socket->flush();
}

void NetworkLink::onConnected() {
    if (m_state != State::Connecting)
        return;
    m_roundTripMs = m_connectClock.elapsed();
    // Every request goes out at once (no Nagle wait), and a dead peer is
    // found by keep-alive within seconds, not hours.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const int fd = int(m_socket->socketDescriptor());
    const int idle = 5, interval = 1, count = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#else
    // Elsewhere the system's keep-alive times apply.
#endif
    if (!m_telnet) {
        becomeOpen();
        return;
    }
    // An RFC 2217 server greets first; nothing is sent before it has, so a
    // raw port named rfc2217:// by mistake gets no Telnet bytes on its line.
    // Then the settings are sent, and the line is open once the server
    // answers one (ser2net greets before it opens its device, and says so
    // in text when that fails) or the answers' wait is over.
    m_state = State::Greeting;
    m_timer.start(TelnetWaitMs);
    if (m_socket->bytesAvailable() > 0)
        onReadable();
}

void NetworkLink::becomeOpen() {
    m_timer.stop();
    m_state = State::Open;
    emit opened();
    if (m_state == State::Open && !m_held.isEmpty())
        deliverHeld();
}

void NetworkLink::sendLine() {
    const QByteArray requests = m_telnet->setLine(toTelnet(m_asked));
    if (requests.isEmpty())
        return;
    m_socket->write(requests);
    m_socket->flush();
    m_ackTimer.start(AckWaitMs);
    emit lineChanged();
}

void NetworkLink::setLine(const PortSettings::Line &line) {
    m_asked = line;
    if ((m_state == State::Open || m_state == State::Negotiating) && m_telnet)
        sendLine();
}

LineState NetworkLink::lineState() const {
    LineState s;
    s.asked = s.line = m_asked;
    if (!m_telnet) {
        s.source = LineState::Source::Server;
        return s;
    }
    if (m_telnet->pendingAcks() > 0) {
        s.source = m_ackTimer.isActive() ? LineState::Source::Pending
                                         : LineState::Source::Unacknowledged;
        return s;
    }
    s.source = LineState::Source::Acknowledged;
    s.line = fromTelnet(m_telnet->acknowledged());
    return s;
}

qint64 NetworkLink::rtuSilenceUs() const {
    return m_telnet ? SerialLink::rtuSilenceUs() : 0;
}

int NetworkLink::addedLatencyMs() const {
    return PackingDelayMs + 2 * int(std::min<qint64>(m_roundTripMs, 1000)) + 5;
}

Reconnector::Locator NetworkLink::locator(const QString &device) const {
    // A server is never known to be back until a connect succeeds.
    return [device] { return device; };
}

void NetworkLink::onReadable() {
    if (m_state != State::Greeting && m_state != State::Negotiating && m_state != State::Open)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    if (!m_telnet) {
        take(bytes);
        return;
    }
    const Rfc2217::Output out = m_telnet->feed(bytes);
    // Data first: a failure text ends everything (and is read before a
    // write to a closing server can report the close instead).
    if (!out.data.isEmpty()) {
        take(out.data);
        if (m_state == State::Closed)
            return;
    }
    QByteArray answer = out.reply;
    const bool greeted = m_state == State::Greeting && m_telnet->telnetSeen();
    if (greeted) // our side of the negotiation, for what the server did not ask
        answer += m_telnet->greeting();
    if (!answer.isEmpty()) {
        m_socket->write(answer);
        m_socket->flush();
    }
    bool acked = false;
    for (const Rfc2217::Output::Sub &s : out.subs)
        acked = acked || (s.command >= Rfc2217::ServerOffset + Rfc2217::SetBaudRate &&
                          s.command <= Rfc2217::ServerOffset + Rfc2217::SetStopSize);
    if (m_state == State::Closed)
        return; // the server went while we answered
    if (greeted) {
        m_timer.stop();
        m_state = State::Negotiating;
        sendLine();
        // Whatever the server's device held from before is not ours: both
        // of its buffers are emptied, as a local port's are on opening.
        m_socket->write(m_telnet->purge(3));
        m_socket->flush();
    }
    if (acked && m_telnet->pendingAcks() == 0)
        m_ackTimer.stop();
    if (m_state == State::Closed)
        return;
    if (m_state == State::Negotiating && (acked || !m_ackTimer.isActive()))
        becomeOpen();
    else if (acked && m_state == State::Open)
        emit lineChanged();
}

void NetworkLink::take(const QByteArray &data) {
    m_held += data;
    if (mayBeFailure(m_held)) {
        const qsizetype end = m_held.indexOf('\n');
        if (end >= 0) {
            if (const QString reason = inBandFailure(m_held.left(end)); !reason.isEmpty()) {
                fail(reason);
                return;
            }
        } else {
            m_holdTimer.start(HoldMs);
            return;
        }
    }
    deliverHeld();
}

void NetworkLink::deliverHeld() {
    m_holdTimer.stop();
    if (m_held.isEmpty())
        return;
    if (m_state != State::Open) {
        // Data before an RFC 2217 server greeted: not Telnet at all. The
        // time-out names it.
        return;
    }
    m_rx += m_held;
    m_held.clear();
    emit dataArrived();
}

void NetworkLink::onTimeout() {
    if (m_state == State::Connecting)
        fail(tr("%1: 连接超时 (%2 ms 内没有连上)").arg(m_name.text).arg(m_openTimeoutMs));
    else if (m_state == State::Greeting)
        fail(tr("%1 不是 RFC 2217 服务器 (%2 ms 内没有 Telnet 协商)。原始 TCP 端口请用 "
                "tcp://%3")
                 .arg(m_name.text)
                 .arg(TelnetWaitMs)
                 .arg(m_name.text.mid(m_name.text.indexOf(QLatin1String("://")) + 3)));
}

QString NetworkLink::reasonOfSocket() const {
    switch (m_socket->error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return tr("%1: 连接被拒绝 (服务器没有在该端口监听)").arg(m_name.text);
    case QAbstractSocket::HostNotFoundError:
        return tr("%1: 找不到主机 %2").arg(m_name.text, m_name.host);
    case QAbstractSocket::NetworkError:
        if (m_state == State::Connecting)
            return tr("%1: 没有到主机的路由 (%2)").arg(m_name.text, m_socket->errorString());
        break;
    case QAbstractSocket::SocketTimeoutError:
        return tr("%1: 连接超时").arg(m_name.text);
    case QAbstractSocket::RemoteHostClosedError:
        return tr("服务器关闭了连接");
    default:
        break;
    }
    return tr("%1: %2").arg(m_name.text, m_socket->errorString());
}

void NetworkLink::onError() {
    if (m_state == State::Closed)
        return;
    // What the server said before it closed may give the reason.
    if (m_socket->bytesAvailable() > 0)
        onReadable();
    if (m_state == State::Closed)
        return;
    if (!m_held.isEmpty())
        if (const QString reason = inBandFailure(m_held); !reason.isEmpty()) {
            fail(reason);
            return;
        }
    fail(reasonOfSocket());
}

void NetworkLink::fail(const QString &reason) {
    const State was = m_state;
    close();
    if (was == State::Open)
        emit lost(reason);
    else if (was != State::Closed)
        emit openFailed(reason);
}
