#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

// A tile server on 127.0.0.1 (port 0) for the tests: answers
// /tiles/<z>/<x>/<y>.png with a plain PNG whose colour tells the tile, or
// fails in the way the test asks for. Records every path asked.
class FakeTileServer : public QObject
{
    Q_OBJECT
public:
    enum Mode {
        Tiles,
        ServerError,
        NotAnImage,
        Silent,
    };

    explicit FakeTileServer(QObject *parent = nullptr);

    bool start();
    void stop();
    quint16 port() const { return m_port; }
    QString urlTemplate() const;
    void setMode(Mode mode) { m_mode = mode; }
    QStringList requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The colour of a tile, different for neighbouring tiles.
    static QColor colorOf(int z, int x, int y);
    static QByteArray pngOf(const QColor &color);

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    Mode m_mode = Tiles;
    QStringList m_requests;
};
