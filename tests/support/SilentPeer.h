/*
 * A loopback TCP server that accepts every connection, keeps its sockets and appends whatever they
 * send to one buffer, never answering, so a client pointed at url() waits.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A peer that has stopped: it accepts connections on 127.0.0.1 (a free port)
// and reads what it is sent, and never answers.
class SilentPeer : public QObject
{
public:
    SilentPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Loops because one newConnection signal can stand for several pending connections;
            // the server owns the sockets it hands out.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    int connectionCount() const { return int(m_sockets.size()); }
    QByteArray received() const { return m_received; }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QByteArray m_received;
};
