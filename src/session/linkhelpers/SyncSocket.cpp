/*
 * Turns a relay link's connect and write into blocking calls. A SyncSocketLink, moved to a
 * dedicated QThread, owns the TcpLink and forwards its events to the link* methods, which set
 * flags under m_mutex and wake m_changed. A caller on a worker takes m_callMutex, so only one
 * blocking call runs at a time. It runs link work on the link thread through onLinkThread, which
 * is a blocking queued call, then waits on the condition until the link reports back or the
 * Background::BlockingCall is abandoned. The thread starts on first use. The destructor deletes
 * the link on that thread before quitting it.
 */
#include "session/linkhelpers/SyncSocket.h"

#include "core/manager/AppMemoryData.h"
#include "core/terminal/DataBuilder.h"
#include "core/util/LooseValue.h"
#include "platform/Background.h"
#include "platform/TcpLink.h"
#include "session/linkhelpers/SendScokeUitlity.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

Q_LOGGING_CATEGORY(lcSyncSocket, "quonda.session.syncsocket")

namespace {
// The numbers the socket package gave its errors, for the log line.
int errorCode(const QString &error)
{
    if (error == QLatin1String("connect timed out"))
        return 3;
    if (error == QLatin1String("read timed out"))
        return 4;
    if (error == QLatin1String("write timed out"))
        return 5;
    if (error == QLatin1String("closed by the peer"))
        return 7;
    // Any error text not listed here logs as 8.
    return 8;
}
} // namespace

// The link's side: lives on the link's thread, owns the TcpLink and hears its
// events there.
class SyncSocketLink : public QObject, public TcpLinkDelegate
{
public:
    // The TcpLink is a child of this object, so moving this object to the link thread moves the
    // TcpLink with it.
    explicit SyncSocketLink(SyncSocket *owner)
        : m_owner(owner)
        , m_link(new TcpLink(this, this))
    { }

    TcpLink *link() const { return m_link; }

    bool socketWillConnect(TcpLink *) override
    {
        m_owner->log(QStringLiteral("onSocketWillConnect:"));
        return true;
    }
    void didConnectToHost(TcpLink *link, const QString &host, quint16 port) override
    {
        m_owner->log(QStringLiteral("didConnectToHost: %1 port: %2").arg(host).arg(port));
        // The waiter is woken before the read is re-armed; the read request still runs on this
        // thread afterwards.
        m_owner->linkConnected();
        link->readData(-1, 0);
    }
    void didWriteDataWithTag(TcpLink *link, long tag) override
    {
        m_owner->log(QStringLiteral("didWriteDataWithTag: %1").arg(tag));
        // This is what makes a waiting writeData answer true.
        m_owner->linkWritten();
        link->readData(-1, 0);
    }
    // The bytes are not used; the read is only re-armed so the link keeps reading.
    void didReadData(TcpLink *link, const QByteArray &, long tag) override
    {
        m_owner->log(QStringLiteral("didReadData: %1").arg(tag));
        link->readData(-1, 0);
    }
    void willDisconnectWithError(TcpLink *, const QString &error) override
    {
        m_owner->log(QStringLiteral("willDisconnectWithError: %1").arg(errorCode(error)));
        // Ends any wait with the link counted as disconnected.
        m_owner->linkClosing();
    }
    void socketDidDisconnect(TcpLink *) override { m_owner->linkClosed(); }

private:
    SyncSocket *m_owner;
    TcpLink *m_link;
};

SyncSocket &SyncSocket::sharedInstance()
{
    // Never destroyed, as the other shared instances.
    static SyncSocket *const instance = [] {
        auto *socket = new SyncSocket(defaultTimeout, defaultTimeout, defaultTimeout);
        socket->setNsLog(true);
        return socket;
    }();
    return *instance;
}

SyncSocket::SyncSocket(double connectTimeout, double readTimeout, double writeTimeout)
    : m_connectTimeout(connectTimeout)
    , m_readTimeout(readTimeout)
    , m_writeTimeout(writeTimeout)
    , m_carMsg(AppMemoryData::sharedInstance().carMsg())
    , m_thread(new QThread)
    , m_link(new SyncSocketLink(this))
{
    m_thread->setObjectName(QStringLiteral("SyncSocket"));
    // From here the link's events arrive on m_thread, which is not started until the first
    // onLinkThread call.
    m_link->moveToThread(m_thread);
}

SyncSocket::~SyncSocket()
{
    // Taking the call mutex makes destruction wait for a blocking call that is already running.
    QMutexLocker call(&m_callMutex);
    // If no call ever reached onLinkThread, the thread never ran, and the link can be deleted
    // directly on this thread.
    if (m_thread->isRunning()) {
        // The socket must go on the thread it works on.
        QMetaObject::invokeMethod(
            m_link, [link = m_link] { delete link; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    } else {
        delete m_link;
    }
    delete m_thread;
}

bool SyncSocket::connectToHost()
{
    // A blocking queued call from the link thread itself would deadlock, and a wait on the main
    // thread would hold up its event loop.
    if (!mayWaitHere("connectToHost"))
        return false;
    QMutexLocker call(&m_callMutex);
    // The callback clears m_waiting and wakes the condition, so the wait loops below re-check
    // abandoned().
    const Background::BlockingCall blocking([this] { setWaiting(false); });
    if (blocking.abandoned())
        return false;
    const std::optional<CarMsgEntity> car = carMsg();
    const QString host = car ? car->PHHost : QString();
    // The port is masked to 16 bits: a PHPort of "70000" gives 70000 & 0xFFFF = 4464.
    const auto port = quint16(LooseValue::intValue(car ? car->PHPort : QString()) & 0xFFFF);
    // m_waiting is raised before the connect is issued, so an event that arrives at once clears it
    // and the wait loop does not start.
    setWaiting(true);
    // A close the link is still reporting ends first (the link refuses to
    // connect until then): whatever it posts is queued before the next call.
    onLinkThread([] {});
    bool accepted = false;
    onLinkThread([&] {
        log(QStringLiteral("connectToHost: %1 onPort: %2").arg(host).arg(port));
        accepted = m_link->link()->connectToHost(host, port, SendScokeUitlity::timeoutMs(m_connectTimeout));
    });
    if (!accepted) {
        setWaiting(false);
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Ends on a connection, on linkClosing clearing m_waiting, or on abandonment. The flags
        // are checked under m_mutex, which the link methods also hold, so a wake cannot slip in
        // between the check and the wait.
        while (m_waiting && !m_connected.load() && !blocking.abandoned())
            m_changed.wait(&m_mutex);
    }
    if (blocking.abandoned())
        return false;
    // The read is re-armed whatever the outcome, and the answer is the connected flag at that
    // moment.
    onLinkThread([this] { m_link->link()->readData(-1, 0); });
    return isConnected();
}

bool SyncSocket::sendLoginQuery()
{
    const std::optional<CarMsgEntity> car = carMsg();
    return writeData(DataBuilder::buildSingleUserLoginWithTerminalID(car ? car->TerminalID : QString()));
}

bool SyncSocket::writeData(const std::optional<QByteArray> &data)
{
    if (!mayWaitHere("writeData"))
        return false;
    // Nothing would ever report such a write done: the wait would not end.
    if (!data || data->isEmpty())
        return false;
    QMutexLocker call(&m_callMutex);
    const Background::BlockingCall blocking([this] { setWaiting(false); });
    if (blocking.abandoned())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        // Reset before writing, so that a finish reported for an earlier write is not taken for
        // this one.
        m_waiting = true;
        m_written = false;
    }
    bool started = false;
    onLinkThread([&] {
        TcpLink *link = m_link->link();
        // A link that is not connected writes nothing, and started stays false.
        if (!link->isConnected())
            return;
        link->writeData(*data, SendScokeUitlity::timeoutMs(m_writeTimeout), 0);
        started = true;
    });
    QMutexLocker lock(&m_mutex);
    if (!started) {
        // No event will come to clear the flag for a write that never started.
        m_waiting = false;
        return false;
    }
    while (m_waiting && !blocking.abandoned())
        m_changed.wait(&m_mutex);
    // An abandoned wait answers false even if the write finished.
    return m_written && !blocking.abandoned();
}

std::optional<CarMsgEntity> SyncSocket::carMsg() const
{
    QMutexLocker lock(&m_mutex);
    return m_carMsg;
}

void SyncSocket::setCarMsg(const std::optional<CarMsgEntity> &carMsg)
{
    QMutexLocker lock(&m_mutex);
    m_carMsg = carMsg;
}

std::optional<GroupMsgEntity> SyncSocket::groupMsg() const
{
    QMutexLocker lock(&m_mutex);
    return m_groupMsg;
}

void SyncSocket::setGroupMsg(const std::optional<GroupMsgEntity> &groupMsg)
{
    QMutexLocker lock(&m_mutex);
    m_groupMsg = groupMsg;
}

bool SyncSocket::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

void SyncSocket::setWaiting(bool waiting)
{
    QMutexLocker lock(&m_mutex);
    m_waiting = waiting;
    // wakeAll makes any waiting caller re-check its loop condition.
    m_changed.wakeAll();
}

void SyncSocket::setWritesPausedForTest(bool paused)
{
    onLinkThread([this, paused] { m_link->link()->setWritesPaused(paused); });
}

void SyncSocket::onLinkThread(const std::function<void()> &f)
{
    // call_once starts the thread exactly once, from whichever thread calls first.
    std::call_once(m_threadStarted, [this] { m_thread->start(); });
    // The caller blocks until f has run, so lambdas that capture the caller's locals by reference
    // stay valid.
    QMetaObject::invokeMethod(m_link, f, Qt::BlockingQueuedConnection);
}

bool SyncSocket::mayWaitHere(const char *operation) const
{
    const QThread *current = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, only the link thread is refused.
    if (current == m_thread || (app && current == app->thread())) {
        qCWarning(lcSyncSocket) << operation << "waits for the link and must be called on a worker";
        return false;
    }
    return true;
}

void SyncSocket::log(const QString &line) const
{
    // Atomic, because log is called from the link thread as well as from callers.
    if (m_nsLog.load())
        qCInfo(lcSyncSocket).noquote() << line;
}

void SyncSocket::linkConnected()
{
    QMutexLocker lock(&m_mutex);
    m_connected.store(true);
    m_waiting = false;
    m_changed.wakeAll();
}

void SyncSocket::linkWritten()
{
    QMutexLocker lock(&m_mutex);
    m_written = true;
    m_waiting = false;
    m_changed.wakeAll();
}

void SyncSocket::linkClosing()
{
    QMutexLocker lock(&m_mutex);
    m_connected.store(false);
    m_waiting = false;
    m_changed.wakeAll();
}

void SyncSocket::linkClosed()
{
    QMutexLocker lock(&m_mutex);
    // Only clears the flag and wakes nobody; waits are ended by linkClosing.
    m_connected.store(false);
}
