#pragma once

#include "platform/TcpLink.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class Timer;

// A shared relay link that keeps itself alive: a heartbeat every 20 s while a
// terminal is current, and a reconnection once nothing has been read for 60 s
// (checked every 60 s). It sends no login frame and dispatches nothing: the
// bytes read only keep the link counted as active. Main thread only.
class SocketManager : public QObject, private TcpLinkDelegate
{
    Q_OBJECT
public:
    static constexpr int heartbeatIntervalMs = 20000;
    static constexpr int idleCheckIntervalMs = 60000;
    static constexpr int idleLimitMs = 60000;
    static constexpr double connectTimeout = 20;
    static constexpr double heartbeatTimeout = 20;

    static SocketManager &sharedInstance();
    // init: the link counts as active now, and the timers start.
    explicit SocketManager(QObject *parent = nullptr);
    ~SocketManager() override;

    TcpLink *socket() const { return m_socket; }
    QString host() const { return m_host; }
    void setHost(const QString &host) { m_host = host; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QDateTime lastActiveDate() const { return m_lastActiveDate; }
    // Kept for whoever wants to be told; the manager calls nothing on it.
    QObject *delegate() const { return m_delegate; }
    void setDelegate(QObject *delegate) { m_delegate = delegate; }
    bool isReconnecting() const { return m_isReconnecting; }

    // Starts the heartbeat and the idle check afresh.
    void beginTimer();
    void cancelTimer();
    void onSendHeartbeatTimer();
    void onTimeoutTimer();

    // With a link object: asks it for a read and answers true. Otherwise makes
    // one and connects it to host and port (20 s time-out); false when the
    // connect call is refused.
    bool connectServer();
    void disconnectServer();
    void reconnectServer();
    // Writes the bytes with the time-out (seconds) and tag; null bytes or no
    // link write nothing.
    void writeData(const std::optional<QByteArray> &data, double timeout, long tag);

Q_SIGNALS:
    // Every read, unescaped, for whoever listens.
    void dataRead(const QByteArray &unescaped);

private:
    void didConnectToHost(TcpLink *link, const QString &host, quint16 port) override;
    void didReadData(TcpLink *link, const QByteArray &data, long tag) override;
    void dropLink();

    TcpLink *m_socket = nullptr;
    QString m_host;
    quint16 m_port = 0;
    QDateTime m_lastActiveDate;
    Timer *m_sendHeartbeatTimer = nullptr;
    Timer *m_timeoutTimer = nullptr;
    QPointer<QObject> m_delegate;
    bool m_isReconnecting = false;
};
