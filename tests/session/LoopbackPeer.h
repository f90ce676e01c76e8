#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A relay stand-in on 127.0.0.1 (a free port): keeps every connection made to
// it in order, with all the bytes received on each.
class LoopbackPeer : public QObject
{
public:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QByteArray received;
    };

    LoopbackPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto connection = std::make_shared<Connection>();
                connection->socket = socket;
                connect(socket, &QTcpSocket::readyRead, this,
                        [connection, socket] { connection->received += socket->readAll(); });
                m_connections.append(connection);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return int(m_connections.size()); }
    Connection &connection(int index) { return *m_connections.at(index); }
    Connection &last() { return *m_connections.last(); }
    // Every byte received, over all connections, in order of connection.
    QByteArray allReceived() const
    {
        QByteArray all;
        for (const auto &connection : m_connections)
            all += connection->received;
        return all;
    }

private:
    QTcpServer m_server;
    QList<std::shared_ptr<Connection>> m_connections;
};

// Message IDs of the frames in a stream of whole frames (7E ... 7E each).
inline QList<quint16> messageIds(const QByteArray &stream)
{
    QList<quint16> ids;
    for (qsizetype start = stream.indexOf('\x7e'); start >= 0 && start + 3 < stream.size();) {
        ids << quint16((quint8(stream[start + 1]) << 8) | quint8(stream[start + 2]));
        const qsizetype end = stream.indexOf('\x7e', start + 1);
        if (end < 0)
            break;
        start = stream.indexOf('\x7e', end + 1);
    }
    return ids;
}
