#pragma once

#include "platform/TcpLink.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class RelayLinkEvents;
class TerminalFrame;
class Timer;

// One relay link, of a vehicle or of a fleet: the connection, the state table,
// the timers on the Clock, the writes with time-out and tag, its own
// reassembly buffer and the one receive loop, which reads each frame in place
// and hands it to RelayLinkEvents as a typed event.
//
// State of a vehicle link (the presence of a connection and hasLoggedIn):
//   A  no link, not logged in   before the first connection; after the peer or an error closed it
//   B  link, not logged in      every new connection made in this state carries the login frame
//   C  link, logged in          heartbeat every 5 s, idle check every 20 s
//   D  no link, logged in       after disconnectServer (background, leaving the vehicle)
// Reconnections made by the application leave hasLoggedIn as it is; only a
// connection closed by the peer or an error clears it, and then the 30 s login
// timer connects and logs in again.
//
// A fleet link logs in on every connection, and its heartbeat starts with the
// first frame received; it keeps a connection whose connect call was refused
// (later calls only ask it for reads) and has no idle check.
//
// Both: a connection whose login frame has had no answer for 30 s is dropped
// and made again with a login frame (a relay that answers heartbeats but never
// the login would otherwise keep the link beating and never logged in), and at
// most one connection attempt is under way: a rebuild asked for while the
// last attempt is younger than the reconnection interval waits for it.
class RelayLink : public QObject, public TcpLinkDelegate
{
    Q_OBJECT
public:
    enum class Kind { Vehicle, Fleet };

    static constexpr long loginTag = 0;
    static constexpr long heartbeatTag = 520;
    static constexpr long readTag = 0;
    static constexpr int loginTimerMs = 30000;
    static constexpr int reconnectTimerMs = 3000;
    static constexpr int heartbeatTimerMs = 5000;
    static constexpr int idleTimerMs = 20000;
    static constexpr int loginAnswerLimitMs = 30000;

    using FrameMaker = std::function<std::optional<QByteArray>()>;
    // The relay's host and port, asked anew for every connection.
    using RelayAddress = std::function<std::pair<QString, quint16>()>;
    // Makes the transport of each new connection (tests: one in memory).
    using TransportMaker = std::function<TcpLink *(TcpLinkDelegate *delegate, QObject *parent)>;
    static void setTransportMakerForTest(TransportMaker maker);

    RelayLink(Kind kind, RelayLinkEvents *events, QObject *parent = nullptr);
    ~RelayLink() override;

    Kind kind() const { return m_kind; }
    void setRelay(RelayAddress address) { m_relay = std::move(address); }
    // The login frame of each connection and its write time-out.
    void setLoginFrame(FrameMaker maker, int timeoutMs);
    // The heartbeat frame (none made: nothing written) and its write time-out.
    void setHeartbeatFrame(FrameMaker maker, int timeoutMs);

    // With a connection: asks it for a read. Otherwise makes one, connects it
    // to the relay and, when the connect call is accepted, logs in; false when
    // it is refused.
    bool connectServer();
    // Vehicle: writes the login frame unless logged in. Fleet: always.
    void login();
    void sendLoginQuery();
    // Drops the connection and connects anew.
    void reconnectServer();
    // Drops the connection. A vehicle link is then marked logged in (the next
    // connection sends no login frame) and its idle check stops.
    void disconnectServer();
    // Detaches the connection first, so nothing of its closing is reported, then closes it.
    void dropLink();
    // Writes bytes with a time-out and tag; none, or no connection, writes nothing.
    void writeData(const std::optional<QByteArray> &data, int timeoutMs, long tag);

    // Vehicle timers: heartbeat and idle check together.
    void beginTimer();
    void cancelTimer();
    // The 30 s login timer.
    void startLoginTimer();
    void stopLoginTimer();
    // The 3 s reconnection, until the first read.
    void startReconnectTimer();
    void stopReconnectTimer();
    // The heartbeat alone (fleet: started by each frame unless it runs).
    void startHeartbeat();
    void stopHeartbeat();

    void onSendHeartbeatTimer();
    void onTimeoutTimer();
    void onLoginTimer();

    // The receive loop: one read of the connection, cut into frames, each
    // dispatched by its message ID. Stops early when a handler rebuilds the
    // connection (the remaining frames belong to the one that is gone).
    void receive(QByteArrayView read);

    TcpLink *socket() const { return m_socket; }
    bool hasLoggedIn() const { return m_hasLoggedIn; }
    void setHasLoggedIn(bool loggedIn) { m_hasLoggedIn = loggedIn; }
    bool isReconnecting() const { return m_isReconnecting; }
    // When the last frame arrived (a vehicle link's idle check).
    QDateTime lastActiveDate() const { return m_lastActiveDate; }
    void setLastActiveDate(const QDateTime &date) { m_lastActiveDate = date; }
    Timer *loginTimer() const { return m_loginTimer; }
    Timer *reconnectTimer() const { return m_reconnectTimer; }
    Timer *heartbeatTimer() const { return m_heartbeatTimer; }
    Timer *idleTimer() const { return m_idleTimer; }
    Timer *loginAnswerTimer() const { return m_loginAnswerTimer; }
    // The reassembly buffer: half a frame waiting for the next read.
    const QByteArray &reassembly() const { return m_reassembly; }
    // The Clock's elapsed time of every connection attempt so far.
    const QList<qint64> &connectionAttempts() const { return m_attempts; }

    // TcpLinkDelegate.
    void didConnectToHost(TcpLink *link, const QString &host, quint16 port) override;
    void didReadData(TcpLink *link, const QByteArray &data, long tag) override;
    void didWriteDataWithTag(TcpLink *link, long tag) override;
    double shouldTimeoutWriteWithTag(TcpLink *link, long tag, double elapsed, qint64 bytesDone) override;
    void willDisconnectWithError(TcpLink *link, const QString &error) override;
    void socketDidDisconnect(TcpLink *link) override;

private:
    void dispatch(const TerminalFrame &frame);
    void onLoginAnswerTimeout();

    const Kind m_kind;
    RelayLinkEvents *const m_events;
    RelayAddress m_relay;
    FrameMaker m_loginFrame;
    int m_loginTimeoutMs = -1;
    FrameMaker m_heartbeatFrame;
    int m_heartbeatTimeoutMs = -1;

    TcpLink *m_socket = nullptr;
    // Advances with every new connection: a read's loop stops once it moves.
    quint64 m_connection = 0;
    bool m_hasLoggedIn = false;
    bool m_isReconnecting = false;
    bool m_awaitingLoginAnswer = false;
    bool m_receiving = false;
    QDateTime m_lastActiveDate;
    QByteArray m_reassembly;
    QByteArray m_scratch;
    QList<qint64> m_attempts;

    Timer *m_loginTimer = nullptr;
    Timer *m_reconnectTimer = nullptr;
    Timer *m_heartbeatTimer = nullptr;
    Timer *m_idleTimer = nullptr;
    Timer *m_loginAnswerTimer = nullptr;
};
