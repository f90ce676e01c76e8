#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/entities/GroupMsgEntity.h"

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QThread;
class SyncSocketLink;

// A relay link whose connect and write wait until they are done. The link
// lives on a thread of its own, with its own event loop, where its events
// arrive; a caller waits (without an event loop) until the link reports the
// connection, the finished write or its closing, so every wait ends at the
// latest with the link's time-outs. The waits belong on a worker (inside
// runInBackground): called on the main thread they refuse at once and answer
// false. One call at a time; further callers queue. When the application
// quits, a wait in progress ends at once and answers false.
class SyncSocket
{
public:
    static constexpr double defaultTimeout = 60;

    // Created once, with 60 s time-outs and logging on.
    static SyncSocket &sharedInstance();
    // initWithConnectTimeout:readTimeout:writeTimeout: (seconds; negative:
    // none). The vehicle is the session's current one.
    SyncSocket(double connectTimeout, double readTimeout, double writeTimeout);
    ~SyncSocket();
    SyncSocket(const SyncSocket &) = delete;
    SyncSocket &operator=(const SyncSocket &) = delete;

    // Connects to the vehicle's relay (PHHost, the low 16 bits of PHPort) and
    // waits until the link is connected or has failed; answers whether it is
    // connected. False at once when the connect call is refused (no vehicle,
    // a link already open).
    bool connectToHost();
    // The login 0x8FE2 of the vehicle's terminal, through writeData().
    bool sendLoginQuery();
    // Writes the bytes (tag 0, the write time-out) and waits until the write
    // has gone out (true) or the link has closed (false). Null or empty bytes
    // and a link that is not connected answer false at once.
    bool writeData(const std::optional<QByteArray> &data);

    bool isConnected() const { return m_connected.load(); }
    double connectTimeout() const { return m_connectTimeout; }
    double readTimeout() const { return m_readTimeout; }
    double writeTimeout() const { return m_writeTimeout; }

    std::optional<CarMsgEntity> carMsg() const;
    void setCarMsg(const std::optional<CarMsgEntity> &carMsg);
    // Kept only.
    std::optional<GroupMsgEntity> groupMsg() const;
    void setGroupMsg(const std::optional<GroupMsgEntity> &groupMsg);
    bool waiting() const;
    void setWaiting(bool waiting);
    // Writes the log lines of the link's events.
    bool nsLog() const { return m_nsLog.load(); }
    void setNsLog(bool log) { m_nsLog.store(log); }

    // Test seam: holds back the link's writes, as a stalled network would.
    void setWritesPausedForTest(bool paused);

private:
    friend class SyncSocketLink;

    // Runs f on the link's thread and returns once it has run.
    void onLinkThread(const std::function<void()> &f);
    // Whether a wait may run on the calling thread.
    bool mayWaitHere(const char *operation) const;
    void log(const QString &line) const;
    // From the link's thread.
    void linkConnected();
    void linkWritten();
    void linkClosing();
    void linkClosed();

    const double m_connectTimeout;
    const double m_readTimeout;
    const double m_writeTimeout;
    std::atomic<bool> m_nsLog { false };
    std::atomic<bool> m_connected { false };

    // One blocking call at a time.
    QMutex m_callMutex;
    // Guards what follows; the condition wakes the waiting caller.
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    bool m_waiting = false;
    bool m_written = false;
    std::optional<CarMsgEntity> m_carMsg;
    std::optional<GroupMsgEntity> m_groupMsg;

    // The thread starts with the first call that needs the link.
    std::once_flag m_threadStarted;
    QThread *m_thread;
    SyncSocketLink *m_link;
};
