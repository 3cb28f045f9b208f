#pragma once
// Servers on 127.0.0.1 for tests of network ports, whose behaviour the test
// gives: what a server sends when a client connects and what it answers to
// the bytes it reads; and an RFC 2217 server answering each setting as the
// test says.
#include "support/wire.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace Fake {

using Wire::bytes;

inline QByteArray answer(int command, const QByteArray &wireValue) {
    return bytes({255, 250, 44, command}) + wireValue + bytes({255, 240});
}

// A server on 127.0.0.1 whose behaviour the test gives: what it sends on a
// connection, and what it answers to each piece of bytes it reads.
class FakeServer : public QObject {
public:
    std::function<void(QTcpSocket *)> onConnect;
    std::function<void(QTcpSocket *, const QByteArray &)> onData;
    QByteArray received;
    QTcpSocket *client = nullptr;
    int connections = 0;

    bool listen(quint16 port = 0) {
        if (!m_server.listen(QHostAddress::LocalHost, port))
            return false;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                client = s;
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    const QByteArray b = s->readAll();
                    received += b;
                    if (onData)
                        onData(s, b);
                });
                if (onConnect)
                    onConnect(s);
            }
        });
        return true;
    }
    void stop() {
        m_server.close();
        if (client)
            client->abort();
        client = nullptr;
    }
    quint16 port() const { return m_server.serverPort(); }
    QString name(const char *scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port());
    }

private:
    QTcpServer m_server;
};

// A server answering each SET the way `ack` says (the value it sends back;
// empty: no answer).
using Acker = std::function<QByteArray(int command, const QByteArray &value)>;

inline void telnetServer(FakeServer &server, Acker ack) {
    server.onConnect = [](QTcpSocket *s) { s->write(bytes({255, 251, 3, 255, 253, 44})); };
    server.onData = [ack, buffer = QByteArray()](QTcpSocket *s, const QByteArray &b) mutable {
        // Picks out each whole SB 44 request (the test's requests carry no FF).
        buffer += b;
        for (;;) {
            const qsizetype start = buffer.indexOf(bytes({255, 250, 44}));
            if (start < 0)
                return;
            const qsizetype end = buffer.indexOf(bytes({255, 240}), start);
            if (end < 0)
                return;
            const int command = quint8(buffer[start + 3]);
            const QByteArray value = buffer.mid(start + 4, end - start - 4);
            buffer.remove(0, end + 2);
            const QByteArray a = ack(command, value);
            if (!a.isEmpty())
                s->write(answer(command + 100, a));
        }
    };
}

} // namespace Fake
