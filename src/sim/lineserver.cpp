/*
 * Bridges a terminal descriptor (a pseudo-terminal master or a serial device) and at most one TCP
 * client to one or more controller models. Bytes from either side reach take(), which brings every
 * controller's clock up to date and passes the bytes to each controller. Each reply goes through
 * that controller's FaultInjector into the Outbox with the reply delay. The Outbox's delivered
 * signal calls send(), which writes to the TCP client and queues the bytes for the descriptor,
 * flushing as far as the descriptor accepts. A 10 ms timer advances all controllers by real
 * elapsed time; fail() stops the terminal side and reports why.
 */
#include "sim/lineserver.h"

#include "sim/outbox.h"
#include "transport/portname.h"
#include "transport/rfc2217.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace Sim {

namespace {

// Output that no client takes is dropped beyond this.
constexpr qsizetype kMaxBacklog = 64 * 1024;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Raw mode with receiver on and modem lines ignored, one stop bit, no parity and no hardware flow
// control. VMIN 1 with VTIME 0 makes a read return as soon as one byte is there.
bool makeRaw(int fd, speed_t speed, bool setSpeed) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (setSpeed && (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0))
        return false;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Only these eight rates are accepted; any other, such as 250000, makes openDevice report an
// unsupported baud rate.
std::optional<speed_t> speedOf(qint32 baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return std::nullopt;
    }
}

void logLine(const char *what, const QByteArray &bytes) {
    std::fprintf(stderr, "%s %s\n", what, bytes.toHex(' ').toUpper().constData());
    std::fflush(stderr);
}

} // namespace

LineServer::LineServer(Controller *model, QObject *parent)
    : QObject(parent), m_model(model), m_outbox(new Outbox(this)) {
    m_clock.setInterval(10);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &LineServer::tick);
    connect(m_outbox, &Outbox::delivered, this, &LineServer::send);
}

// The notifiers go before the descriptor they watch is closed.
LineServer::~LineServer() {
    delete m_readNotifier;
    delete m_writeNotifier;
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_keeper >= 0)
        ::close(m_keeper);
}

bool LineServer::openPty(QString *slavePath, QString *error) {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = systemError();
        return false;
    }
    // The slave is made raw so client bytes pass through unchanged; its speed is left as it is,
    // since setSpeed is false.
    if (!makeRaw(slave, B9600, false)) {
        if (error)
            *error = systemError();
        ::close(master);
        ::close(slave);
        return false;
    }
    // The slave stays open in m_keeper until destruction; the master is what the server reads and
    // writes.
    m_keeper = slave;
    if (slavePath)
        *slavePath = QString::fromLocal8Bit(name);
    return start(master, error);
}

bool LineServer::openDevice(const QString &path, qint32 baud, QString *error) {
    const auto speed = speedOf(baud);
    if (!speed) {
        if (error)
            *error = QStringLiteral("unsupported baud rate %1").arg(baud);
        return false;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps open
    // from waiting on modem lines.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error = systemError();
        return false;
    }
    if (!makeRaw(fd, *speed, true)) {
        if (error)
            *error = systemError();
        ::close(fd);
        return false;
    }
    return start(fd, error);
}

bool LineServer::start(int fd, QString *error) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking is set here as well, since openPty does not open its master that way. The read
    // and write loops rely on it to stop at EAGAIN instead of blocking.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (error)
            *error = systemError();
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &LineServer::onReadable);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    // The descriptor is almost always writable, so the write notifier would fire constantly; flush
    // enables it only while m_out holds a backlog.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &LineServer::onWritable);
    startClock();
    return true;
}

void LineServer::startClock() {
    // openPty/openDevice and listen both call this; when the clock already runs, its elapsed time
    // and m_advanced are kept.
    if (m_clock.isActive())
        return;
    m_elapsed.start();
    m_advanced = 0;
    m_clock.start();
}

bool LineServer::listen(const QString &name, QString *listening, QString *error) {
    QString text = name;
    if (const qsizetype sep = text.indexOf(QLatin1String("://"));
        sep >= 0 && text.mid(sep + 3).startsWith(u':'))
        text.insert(sep + 3, QLatin1String("127.0.0.1"));
    // Port 0 asks the system for a free port.
    const bool anyPort = text.endsWith(QLatin1String(":0"));
    // For port 0 the name is parsed with port 1 in its place, and 0 is then passed to
    // QTcpServer::listen.
    const auto parsed = PortName::parse(anyPort ? text.chopped(1) + u'1' : text, error);
    if (!parsed)
        return false;
    if (!parsed->isNetwork()) {
        if (error)
            *error = QStringLiteral("--listen takes tcp://HOST:PORT or rfc2217://HOST:PORT");
        return false;
    }
    QHostAddress address;
    // A literal address is used as it is; otherwise the name is resolved with a blocking lookup,
    // and its first address is taken.
    if (!address.setAddress(parsed->host)) {
        const QHostInfo info = QHostInfo::fromName(parsed->host);
        if (info.addresses().isEmpty()) {
            if (error)
                *error = QStringLiteral("cannot resolve %1: %2").arg(parsed->host, info.errorString());
            return false;
        }
        address = info.addresses().first();
    }
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(address, anyPort ? 0 : parsed->port)) {
        if (error)
            *error = m_listener->errorString();
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    m_telnetServer = parsed->kind == PortName::Kind::Rfc2217;
    connect(m_listener, &QTcpServer::newConnection, this, &LineServer::onClient);
    if (listening) {
        // An IPv6 address is bracketed, and serverPort gives the port actually bound, which is the
        // chosen one when 0 was asked.
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? u'[' + address.toString() + u']'
                                 : address.toString();
        *listening = QStringLiteral("%1://%2:%3")
                         .arg(m_telnetServer ? QStringLiteral("rfc2217") : QStringLiteral("tcp"),
                              host)
                         .arg(m_listener->serverPort());
    }
    startClock();
    return true;
}

void LineServer::onClient() {
    // Each pending connection replaces the one before it, so after a burst only the last remains
    // the client.
    while (QTcpSocket *next = m_listener->nextPendingConnection()) {
        if (m_client) {
            // The new client takes over the line; replies on their way to the
            // old one are dropped.
            m_client->disconnect(this);
            m_client->abort();
            m_client->deleteLater();
            m_outbox->clear();
        }
        m_client = next;
        m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_client, &QTcpSocket::readyRead, this, &LineServer::onClientReadable);
        connect(m_client, &QTcpSocket::disconnected, this, [this, next] {
            // The captured socket is compared, so a late disconnect from a replaced client cannot
            // clear its successor.
            if (m_client == next) {
                m_client = nullptr;
                next->deleteLater();
            }
        });
        if (m_telnetServer) {
            // Each RFC 2217 client gets a fresh Telnet state, and the server's greeting is written
            // before anything else.
            m_telnet = std::make_unique<Rfc2217::Server>();
            m_client->write(m_telnet->greeting());
        }
    }
}

void LineServer::onClientReadable() {
    if (!m_client)
        return;
    const QByteArray bytes = m_client->readAll();
    if (!m_telnet) {
        take(bytes);
        return;
    }
    // feed splits the input into negotiation answers, com-port subcommands and line data; only the
    // data reaches the controllers.
    const Rfc2217::Output out = m_telnet->feed(bytes);
    if (!out.reply.isEmpty())
        m_client->write(out.reply);
    if (m_verbose)
        for (const Rfc2217::Output::Sub &s : out.subs)
            std::fprintf(stderr, "com-port %d %s\n", s.command,
                         s.value.toHex(' ').toUpper().constData());
    if (!out.data.isEmpty())
        take(out.data);
}

void LineServer::addController(Controller *model, const FaultInjector &faults) {
    m_others.append({model, faults});
}

void LineServer::tick() {
    // Every controller advances by the same step, so all share one clock. With now 1234 and
    // m_advanced 1230, each advances by 4 ms.
    const qint64 now = m_elapsed.elapsed();
    m_model->advance(now - m_advanced);
    for (Member &m : m_others)
        m.model->advance(now - m_advanced);
    m_advanced = now;
}

void LineServer::onReadable() {
    char buf[4096];
    // The loop drains the descriptor until EAGAIN, so one notifier activation takes everything
    // available.
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            take(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && (errno == EINTR))
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or an error: the terminal is gone.
        fail(n == 0 ? QStringLiteral("the line was closed") : systemError());
        return;
    }
}

void LineServer::take(const QByteArray &bytes) {
    if (m_verbose)
        logLine("<-", bytes);
    // The echo is sent at once, not through the Outbox, so it always comes before any reply.
    if (m_echo)
        send(bytes);
    // Controllers see the current time before a request. Replies are posted in order: the main
    // controller's, then the others' in the order they were added. With a delay of 10 ms and a
    // split gap of 300 ms, the two pieces are posted at 10 and 310.
    tick();
    for (const QByteArray &reply : m_model->receive(bytes))
        for (const FaultInjector::Piece &piece : m_faults.apply(reply))
            m_outbox->post(piece.bytes, m_replyDelayMs + piece.delayMs);
    for (Member &m : m_others)
        for (const QByteArray &reply : m.model->receive(bytes))
            for (const FaultInjector::Piece &piece : m.faults.apply(reply))
                m_outbox->post(piece.bytes, m_replyDelayMs + piece.delayMs);
}

void LineServer::send(const QByteArray &bytes) {
    if (m_verbose)
        logLine("->", bytes);
    if (m_client) {
        // The TCP client gets the bytes escaped for Telnet when it speaks RFC 2217.
        m_client->write(m_telnet ? Rfc2217::escape(bytes) : bytes);
        m_client->flush();
    }
    if (m_fd < 0)
        return;
    m_out += bytes;
    // Only the newest 64 KiB are kept: a 70000-byte backlog loses its first 4464 bytes.
    if (m_out.size() > kMaxBacklog)
        m_out.remove(0, m_out.size() - kMaxBacklog);
    flush();
}

void LineServer::onWritable() {
    flush();
}

void LineServer::flush() {
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        fail(systemError());
        return;
    }
    // The write notifier stays on only while bytes remain; onWritable then resumes flushing.
    m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void LineServer::fail(const QString &reason) {
    // Only the terminal side stops; the TCP listener and any client are left as they are.
    m_clock.stop();
    m_outbox->clear();
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    emit failed(reason);
}

} // namespace Sim
