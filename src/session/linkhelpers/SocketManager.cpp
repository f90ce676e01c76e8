/*
 * Keeps one relay link alive on the main thread. The constructor stamps the link as active and
 * starts two timers: one writes a heartbeat for the current terminal, the other asks LinkIdleCheck
 * whether to reconnect, based on the last-active time and the reconnecting flag. Reconnecting
 * drops the link and connects afresh. Each read refreshes the last-active time, asks for the next
 * read and emits the unescaped bytes. Writes go through SendScokeUitlity with whatever link object
 * is current.
 */
#include "session/linkhelpers/SocketManager.h"

#include "core/manager/TerminalIDManager.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "session/link/LinkIdleCheck.h"
#include "session/linkhelpers/SendScokeUitlity.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSocketManager, "quonda.session.socketmanager")

SocketManager &SocketManager::sharedInstance()
{
    // Never destroyed, as the other shared instances: its link and timers
    // live until the process ends.
    static SocketManager *const instance = new SocketManager;
    return *instance;
}

SocketManager::SocketManager(QObject *parent)
    : QObject(parent)
    , m_lastActiveDate(Clock::instance().now())
{
    // The idle clock starts here, so the first idle check measures from construction even if no
    // connect has happened yet.
    beginTimer();
}

SocketManager::~SocketManager()
{
    dropLink();
}

void SocketManager::beginTimer()
{
    // A second start must not leave the first timers running beside the new ones.
    cancelTimer();
    // Both timers are children of this object, but cancelTimer deletes them explicitly so a
    // restart replaces them at once.
    m_sendHeartbeatTimer = new Timer(heartbeatIntervalMs, false, this);
    connect(m_sendHeartbeatTimer, &Timer::timeout, this, &SocketManager::onSendHeartbeatTimer);
    m_sendHeartbeatTimer->start();
    m_timeoutTimer = new Timer(idleCheckIntervalMs, false, this);
    connect(m_timeoutTimer, &Timer::timeout, this, &SocketManager::onTimeoutTimer);
    m_timeoutTimer->start();
}

void SocketManager::cancelTimer()
{
    // Deleting a null pointer does nothing, so cancelTimer may run before any start or twice in a
    // row.
    delete m_sendHeartbeatTimer;
    m_sendHeartbeatTimer = nullptr;
    delete m_timeoutTimer;
    m_timeoutTimer = nullptr;
}

void SocketManager::onSendHeartbeatTimer()
{
    const QString terminalId = TerminalIDManager::sharedInstance().terminalID();
    // With no terminal id the tick is skipped, not saved for later.
    if (terminalId.isEmpty())
        return;
    writeData(DataBuilder::buildHeartbeatDataWithTerminalID(terminalId), heartbeatTimeout, 0);
}

void SocketManager::onTimeoutTimer()
{
    if (LinkIdleCheck::shouldReconnect(m_lastActiveDate, m_isReconnecting))
        reconnectServer();
}

bool SocketManager::connectServer()
{
    // An existing link object is reused as it is: only a fresh read is requested, and the answer
    // is true whatever the link's state.
    if (m_socket) {
        m_socket->readData(-1, 0);
        return true;
    }
    m_socket = new TcpLink(this, this);
    if (!m_socket->connectToHost(m_host, m_port, SendScokeUitlity::timeoutMs(connectTimeout))) {
        qCWarning(lcSocketManager).noquote()
            << QStringLiteral("Error: the link refused to connect to %1:%2").arg(m_host).arg(m_port);
        return false;
    }
    return true;
}

void SocketManager::disconnectServer()
{
    dropLink();
    m_isReconnecting = false;
}

void SocketManager::reconnectServer()
{
    // The flag covers the drop and the reconnect, and is cleared afterwards whether or not
    // connectServer succeeded.
    m_isReconnecting = true;
    dropLink();
    connectServer();
    m_isReconnecting = false;
}

void SocketManager::writeData(const std::optional<QByteArray> &data, double timeout, long tag)
{
    SendScokeUitlity::writeData(data, timeout, tag, m_socket);
}

void SocketManager::didConnectToHost(TcpLink *link, const QString &, quint16)
{
    // This read starts the chain: each didReadData asks for the next one.
    link->readData(-1, 0);
}

void SocketManager::didReadData(TcpLink *link, const QByteArray &data, long)
{
    // A copy is needed because dealByte7D rewrites its argument in place and data is const.
    QByteArray unescaped = data;
    ByteUtility::dealByte7D(unescaped);
    // Any read, whatever it holds, counts as activity for the idle check.
    m_lastActiveDate = Clock::instance().now();
    link->readData(-1, 0);
    Q_EMIT dataRead(unescaped);
}

void SocketManager::dropLink()
{
    TcpLink::drop(m_socket);
}
