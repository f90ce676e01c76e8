#include "session/link/RelayLink.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "session/link/LinkIdleCheck.h"
#include "session/link/OwnedTimers.h"
#include "session/link/RelayLinkEvents.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcRelayLink, "quonda.link.relay")

namespace {
RelayLink::TransportMaker &transportMaker()
{
    static RelayLink::TransportMaker maker;
    return maker;
}
} // namespace

void RelayLink::setTransportMakerForTest(TransportMaker maker)
{
    transportMaker() = std::move(maker);
}

RelayLink::RelayLink(Kind kind, RelayLinkEvents *events, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_events(events)
    , m_lastActiveDate(Clock::instance().now())
{
    m_reassembly.reserve(ByteUtility::ReassemblyCap);
}

RelayLink::~RelayLink()
{
    dropLink();
}

void RelayLink::setLoginFrame(FrameMaker maker, int timeoutMs)
{
    m_loginFrame = std::move(maker);
    m_loginTimeoutMs = timeoutMs;
}

void RelayLink::setHeartbeatFrame(FrameMaker maker, int timeoutMs)
{
    m_heartbeatFrame = std::move(maker);
    m_heartbeatTimeoutMs = timeoutMs;
}

// The state table.

bool RelayLink::connectServer()
{
    if (m_socket) {
        m_socket->readData(-1, readTag);
        return true;
    }
    const TransportMaker &maker = transportMaker();
    auto *link = maker ? maker(this, this) : new TcpLink(this, this);
    ++m_connection;
    // Half a frame left by an earlier connection would swallow this one's
    // first frame. Inside a read the frame being handled may lie in the
    // buffer: the loop empties it once it has finished with that frame.
    if (!m_receiving)
        m_reassembly.clear();
    m_attempts.append(Clock::instance().elapsedMs());
    const auto [host, port] = m_relay ? m_relay() : std::pair<QString, quint16>();
    if (!link->connectToHost(host, port)) {
        qCInfo(lcRelayLink) << "connect to the relay refused";
        if (m_kind == Kind::Vehicle) {
            // Keeping a link that never connects would hold every later
            // connectServer to asking it for reads; without one the timers try again.
            TcpLink::drop(link);
            return false;
        }
        m_socket = link;
        return false;
    }
    m_socket = link;
    login();
    return true;
}

void RelayLink::login()
{
    if (m_kind == Kind::Fleet || !m_hasLoggedIn)
        sendLoginQuery();
}

void RelayLink::sendLoginQuery()
{
    if (!m_socket || !m_loginFrame)
        return;
    const std::optional<QByteArray> frame = m_loginFrame();
    if (!frame)
        return;
    writeData(frame, m_loginTimeoutMs, loginTag);
    m_awaitingLoginAnswer = true;
    if (!m_loginAnswerTimer) {
        m_loginAnswerTimer = new Timer(loginAnswerLimitMs, true, this);
        connect(m_loginAnswerTimer, &Timer::timeout, this, &RelayLink::onLoginAnswerTimeout);
    }
    m_loginAnswerTimer->start();
}

void RelayLink::reconnectServer()
{
    // A connection still being made is left to finish: two attempts at once
    // would only race each other, and the later would drop the earlier.
    if (m_socket && !m_socket->isConnected() && !m_attempts.isEmpty()
        && Clock::instance().elapsedMs() - m_attempts.last() < reconnectTimerMs) {
        return;
    }
    m_isReconnecting = true;
    dropLink();
    connectServer();
    m_isReconnecting = false;
}

void RelayLink::disconnectServer()
{
    dropLink();
    m_isReconnecting = false;
    if (m_kind == Kind::Vehicle) {
        m_hasLoggedIn = true;
        OwnedTimers::stopAndClear(m_idleTimer);
    }
}

void RelayLink::dropLink()
{
    m_awaitingLoginAnswer = false;
    if (m_loginAnswerTimer)
        m_loginAnswerTimer->stop();
    TcpLink::drop(m_socket);
}

void RelayLink::writeData(const std::optional<QByteArray> &data, int timeoutMs, long tag)
{
    if (!data || !m_socket)
        return;
    m_socket->writeData(*data, timeoutMs, tag);
}

void RelayLink::onLoginAnswerTimeout()
{
    if (!m_awaitingLoginAnswer || !m_socket)
        return;
    qCInfo(lcRelayLink) << "no login answer in" << loginAnswerLimitMs / 1000 << "s: connecting anew";
    dropLink();
    if (m_kind == Kind::Vehicle)
        m_hasLoggedIn = false;
    connectServer();
}

// Timers.

void RelayLink::beginTimer()
{
    cancelTimer();
    m_heartbeatTimer = OwnedTimers::startRepeating(this, heartbeatTimerMs, &RelayLink::onSendHeartbeatTimer);
    m_idleTimer = OwnedTimers::startRepeating(this, idleTimerMs, &RelayLink::onTimeoutTimer);
}

void RelayLink::cancelTimer()
{
    OwnedTimers::stopAndClear(m_heartbeatTimer);
    OwnedTimers::stopAndClear(m_idleTimer);
}

void RelayLink::startLoginTimer()
{
    OwnedTimers::stopAndClear(m_loginTimer);
    m_loginTimer = OwnedTimers::startRepeating(this, loginTimerMs, &RelayLink::onLoginTimer);
}

void RelayLink::stopLoginTimer()
{
    OwnedTimers::stopAndClear(m_loginTimer);
}

void RelayLink::startReconnectTimer()
{
    if (!m_reconnectTimer)
        m_reconnectTimer = OwnedTimers::startRepeating(this, reconnectTimerMs, &RelayLink::reconnectServer);
}

void RelayLink::stopReconnectTimer()
{
    OwnedTimers::stopAndClear(m_reconnectTimer);
}

void RelayLink::startHeartbeat()
{
    if (!m_heartbeatTimer)
        m_heartbeatTimer = OwnedTimers::startRepeating(this, heartbeatTimerMs, &RelayLink::onSendHeartbeatTimer);
}

void RelayLink::stopHeartbeat()
{
    OwnedTimers::stopAndClear(m_heartbeatTimer);
}

void RelayLink::onSendHeartbeatTimer()
{
    if (m_heartbeatFrame)
        writeData(m_heartbeatFrame(), m_heartbeatTimeoutMs, heartbeatTag);
}

void RelayLink::onTimeoutTimer()
{
    if (LinkIdleCheck::shouldReconnect(m_lastActiveDate, m_isReconnecting))
        reconnectServer();
}

void RelayLink::onLoginTimer()
{
    if (!m_hasLoggedIn)
        connectServer();
}

// Link events. Only the current connection reports: a dropped one is detached first.

void RelayLink::didConnectToHost(TcpLink *link, const QString &, quint16)
{
    link->readData(-1, readTag);
}

void RelayLink::didWriteDataWithTag(TcpLink *link, long)
{
    if (m_kind == Kind::Fleet && link == m_socket)
        link->readData(-1, readTag);
}

double RelayLink::shouldTimeoutWriteWithTag(TcpLink *, long tag, double, qint64)
{
    if (m_events)
        m_events->linkWriteTimedOut(tag);
    // No extra time: the write fails and the link closes with an error.
    return 0;
}

void RelayLink::willDisconnectWithError(TcpLink *link, const QString &error)
{
    if (link != m_socket)
        return;
    qCDebug(lcRelayLink) << "link closing:" << error;
    m_awaitingLoginAnswer = false;
    if (m_loginAnswerTimer)
        m_loginAnswerTimer->stop();
    if (m_kind == Kind::Vehicle)
        m_hasLoggedIn = false;
    if (m_events)
        m_events->linkWillDisconnect(error);
    // Finds the closing link and only asks it for a read; the timers make the
    // next connection.
    connectServer();
}

void RelayLink::socketDidDisconnect(TcpLink *link)
{
    if (link == m_socket)
        TcpLink::drop(m_socket);
}

// The receive loop.

void RelayLink::didReadData(TcpLink *link, const QByteArray &data, long)
{
    if (link != m_socket)
        return;
    stopReconnectTimer();
    const quint64 connection = m_connection;
    if (m_events)
        m_events->linkDidRead();
    if (connection != m_connection)
        return;
    receive(data);
    // A handler that rebuilt the link ended this read; the new connection asks for its own.
    if (connection != m_connection || link != m_socket)
        return;
    // Exactly one read stays asked for, also when this one completed no frame.
    link->readData(-1, readTag);
}

void RelayLink::receive(QByteArrayView read)
{
    const quint64 connection = m_connection;
    bool anyFrame = false;
    const bool nested = std::exchange(m_receiving, true);
    // Asked once per read: the frames of a read are many, the setting one.
    const bool logIds = lcRelayLink().isDebugEnabled();
    ByteUtility::splitFrames(read, m_reassembly, [&](QByteArrayView escaped) {
        if (connection != m_connection)
            return;
        // Also a frame too short to read counts as activity.
        anyFrame = true;
        const std::optional<TerminalFrame> frame = TerminalFrame::borrow(ByteUtility::unescaped(escaped, m_scratch));
        if (!frame)
            return;
        if (logIds)
            qCDebug(lcRelayLink, "%04x", frame->messageId());
        dispatch(*frame);
        if (m_kind == Kind::Fleet && connection == m_connection)
            startHeartbeat();
    });
    m_receiving = nested;
    if (connection != m_connection) {
        // The new connection starts with an empty buffer, not with this read's tail.
        m_reassembly.clear();
        return;
    }
    // Every frame of a read arrives at the same moment. Only a vehicle link
    // checks for idleness; a fleet link reads thousands of times a second,
    // and the wall clock's time is dear (it looks the time zone up).
    if (anyFrame && m_kind == Kind::Vehicle)
        m_lastActiveDate = Clock::instance().now();
}

void RelayLink::dispatch(const TerminalFrame &frame)
{
    switch (frame.messageId()) {
    case MessageId::TerminalGeneralResponse:
        m_events->generalResponseReceived({ frame, frame.generalResponse() });
        break;
    case MessageId::TerminalParameterAnswer:
        m_events->reportingIntervalReceived(
            { frame, frame.replyFlowNumber(), frame.reportInterval(), frame.firstParameterValue() });
        break;
    case MessageId::PositionReport:
        // Read in its own layout, in place: nothing is widened or copied
        // unless a handler keeps the frame.
        m_events->positionReceived({ frame, true, PositionRecord::fromReport(frame.body()) });
        break;
    case MessageId::PositionAnswer:
        m_events->positionReceived({ frame, false, frame.positionRecord() });
        break;
    case MessageId::QuestionAnswer:
        m_events->questionAnswered({ frame, frame.replyFlowNumber(), frame.answerId() });
        break;
    case MessageId::VehicleControlAnswer:
    case MessageId::OilCircuitControlAnswer:
        m_events->commandReplied({ frame, frame.replyFlowNumber() });
        break;
    case MessageId::MultimediaData:
        m_events->picturePackageReceived({ frame });
        break;
    case MessageId::PictureFailed:
        m_events->pictureFailed({ frame });
        break;
    case MessageId::FirmwareVersionAnswer:
        m_events->firmwareVersionReceived({ frame });
        break;
    case MessageId::SingleVehicleLogin:
        // The fleet login is answered by its own ID; on a fleet link this one
        // answers nothing, as no other relay-session ID does.
        if (m_kind == Kind::Fleet)
            break;
        [[fallthrough]];
    case MessageId::FleetLogin:
        m_awaitingLoginAnswer = false;
        if (m_loginAnswerTimer)
            m_loginAnswerTimer->stop();
        if (m_kind == Kind::Vehicle) {
            m_hasLoggedIn = true;
            beginTimer();
        }
        m_events->loginAnswered({ frame });
        break;
    case MessageId::AlarmPushBinding:
        m_events->bindAnswered({ frame, frame.bindResult() });
        break;
    case MessageId::OnlineState:
        m_events->onlineStateReceived({ frame, frame.isOnline() });
        break;
    default:
        break;
    }
}
