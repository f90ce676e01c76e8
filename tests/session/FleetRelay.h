#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// A relay on 127.0.0.1 for the fleet screen's tests. It records every frame
// the phone writes, per connection, and answers the fleet login, the
// online-state queries and the position queries as a relay does, for the
// vehicles it knows; a test can also send frames of its own, go silent and
// drop the connection.
class FleetRelay : public QObject
{
    Q_OBJECT
public:
    struct Vehicle
    {
        bool online = false;
        quint16 speedTenths = 0;
    };
    // One frame the phone wrote, unescaped.
    struct Received
    {
        int connection = 0;
        quint16 id = 0;
        QString terminalNumber; // the 12 header digits
        quint16 flow = 0;
        QByteArray frame;
    };

    FleetRelay();
    ~FleetRelay() override;

    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return int(m_clients.size()); }
    // Connections the phone still holds open.
    int openConnections() const;
    QList<Received> received() const { return m_received; }
    // Message IDs received on one connection (-1: all), in order.
    QList<quint16> receivedIds(int connection = -1) const;
    void clearReceived() { m_received.clear(); }

    bool answersLogin = true;
    bool answersQueries = true;
    // Vehicles the relay answers for, by terminal ID.
    QHash<QString, Vehicle> vehicles;

    // Writes bytes on the latest connection.
    void send(const QByteArray &bytes);
    // Closes the latest connection.
    void dropConnection();

    // Frames a relay sends, escaped.
    static QByteArray frame(quint16 id, const QString &terminalId, const QByteArray &body, quint16 flow = 1);
    static QByteArray loginAnswer();
    static QByteArray stateAnswer(const QString &terminalId, bool online);
    // Position answer 0x0201 (30-byte record) and report 0x0200 (28 bytes).
    static QByteArray positionAnswer(const QString &terminalId, quint16 speedTenths, quint16 replyFlow = 0);
    static QByteArray positionReport(const QString &terminalId, quint16 speedTenths);
    // The unescaped form of one frame.
    static QByteArray unescape(const QByteArray &escaped);

private:
    void onNewConnection();
    void onReadyRead(int connection);
    void answer(int connection, const Received &frame);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    QList<QByteArray> m_reassembly;
    QList<Received> m_received;
};
