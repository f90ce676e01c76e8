/*
 * Serves the map tests' tile requests over local TCP. Each accepted socket's readyRead calls
 * serve, which gathers bytes until the header ends, logs the request target and answers according
 * to the mode. In Tiles mode, /tiles/z/x/y.png is answered with a 256×256 PNG in colorOf's colour.
 */
#include "FakeTileServer.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>

FakeTileServer::FakeTileServer(QObject *parent)
    : QObject(parent)
{
    // Drains every pending connection each time the signal fires.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            // Each socket deletes itself once the client disconnects.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool FakeTileServer::start()
{
    // Port 0 lets the system pick a free port, which is stored for urlTemplate.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void FakeTileServer::stop()
{
    m_server.close();
}

QString FakeTileServer::urlTemplate() const
{
    return QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png?k={key}").arg(m_port);
}

QColor FakeTileServer::colorOf(int z, int x, int y)
{
    // For example, z = 2, x = 1, y = 3 gives (80, 130, 94); the steps of 70 and 90 keep
    // neighbouring tiles apart.
    return QColor((40 + 20 * z) % 256, (60 + 70 * x) % 256, (80 + 90 * y) % 256);
}

QByteArray FakeTileServer::pngOf(const QColor &color)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void FakeTileServer::serve(QTcpSocket *socket)
{
    // Bytes from earlier readyRead calls are kept on the socket as a property until the blank line
    // that ends the header arrives.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    socket->setProperty("received", received);
    if (!received.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    const QString target = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();
    m_requests << target;
    // The pattern is anchored only at the start, so a query such as ?k=... after .png still
    // matches.
    static const QRegularExpression tilePath(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png"));
    const QRegularExpressionMatch match = tilePath.match(target);
    QByteArray status = "200 OK";
    QByteArray body;
    switch (m_mode) {
    case Tiles:
        if (match.hasMatch())
            body = pngOf(colorOf(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()));
        else
            status = "404 Not Found";
        break;
    case ServerError:
        status = "500 Internal Server Error";
        body = "broken";
        break;
    case NotAnImage:
        body = "this is not a picture";
        break;
    case Silent:
        // Writes nothing and keeps the connection open, leaving the client to time out.
        return;
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
