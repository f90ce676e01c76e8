/*
 * Runs the single-vehicle main screen's TCP link to the relay and dispatches the terminal frames
 * it receives to the status, real-time and remote-control tabs. viewDidLoad stores the vehicle and
 * starts the login timer and observers. Appearing connects or reconnects, and each new link sends
 * a login query. The login answer sets m_hasLoggedIn and starts the heartbeat and idle timers.
 * Incoming bytes are split into frames through the shared reassembly buffer, unescaped and
 * switched on message ID. m_socket is the one current link: every callback ignores other links,
 * and dropLink detaches a link before deleting it.
 */
#include "session/VEMSingleUserMain.h"

#include "common/CommUtility.h"
#include "core/entities/Alarm.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/service/NetworkState.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/FlowNumManage.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"
#include "platform/PushService.h"
#include "platform/Timer.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "session/RealtimeTab.h"
#include "session/RemoteControlTab.h"
#include "session/StatusTab.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSingleLink, "quonda.session.link")

namespace {
// A frame of the online-state answer: header, one state byte, check code and flags.
constexpr qsizetype OnlineStateFrameSize = 16;

// Truncates toward zero: 1.2345 s becomes 1234 ms.
int milliseconds(double seconds)
{
    return int(seconds * 1000);
}
} // namespace

VEMSingleUserMain::VEMSingleUserMain(QWidget *parent)
    : Screen(parent)
    , m_loginStatusImageView(CommUtility::createStatusImage())
{
    // Hidden at first; the link callbacks pass it to CommUtility on login and logout.
    m_loginStatusImageView->setParent(this);
    m_loginStatusImageView->hide();
}

VEMSingleUserMain::~VEMSingleUserMain()
{
    // Detaches the link, so it cannot call back into a screen being destroyed.
    dropLink();
}

void VEMSingleUserMain::setInfo(const QVariantMap &info)
{
    m_carMsg = CarMsgEntity::initWithDictionary(info);
}

void VEMSingleUserMain::viewDidLoad()
{
    Screen::viewDidLoad();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setCarMsg(m_carMsg);
    // Alarm pushes for this phone reach it under the device-token hash.
    const QString deviceToken = memory.deviceTokenString();
    // An empty token leaves the push alias unchanged.
    if (!deviceToken.isEmpty())
        PushService::sharedInstance().setTagsAndAlias({}, deviceToken);
    TerminalIDManager::sharedInstance().setTerminalID(m_carMsg.TerminalID);

    // While this is false, the login timer keeps calling connectServer.
    m_hasLoggedIn = false;
    // Counts as activity, so the idle check does not fire at once.
    m_lastActiveDate = Clock::instance().now();
    m_loginTimer = startRepeating(loginTimerMs, &VEMSingleUserMain::onLoginTimer);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_disconnectObserver = center.addObserver(this, QLatin1String(NotificationNames::DisConnectServer),
                                              [this](const Notification &) { disconnectServer(); });
    m_positionQueryObserver = center.addObserver(this, QLatin1String(NotificationNames::sendPositionInformationQuery),
                                                 [this](const Notification &) { sendPositionInformationQuery(); });
    // The notification reruns the appearing path, reconnect included, without animation.
    m_appearObserver = center.addObserver(this, QLatin1String(NotificationNames::viewWillAppear),
                                          [this](const Notification &) { viewWillAppear(false); });
}

void VEMSingleUserMain::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    if (!NetworkState::isNetworkEnabled2())
        return;
    renewPictureStore();
    // Skipped while a reconnect is already running, since another would drop the link being built.
    if (!m_isReconnecting)
        reconnectServer();
}

void VEMSingleUserMain::viewDidAppear(bool animated)
{
    Screen::viewDidAppear(animated);
    connectServer();
    if (m_socket)
        m_socket->setDelegate(this);
    // Created once and removed on the first data read, so it retries only until the relay answers.
    if (!m_sumvSocketConTimer)
        m_sumvSocketConTimer = startRepeating(reconnectTimerMs, &VEMSingleUserMain::reconnectServer);
}

void VEMSingleUserMain::back()
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsDownload(false);
    SettingManager::sharedInstance().setShouldAutoLogin(false);
    memory.setIsSavePass(true);
    memory.setLastAdress(QString());
    memory.setLastDic({});
    memory.setLastSpeed(QString());
    memory.setLastTime(QString());
    memory.setLastAnnotation({});
    memory.setLoginUser(QString());
    memory.setLastLatitude(0);
    memory.setLastLongitude(0);
    PictureImageManage::sharedInstance().setPictureImage(QImage());
    memory.setIsOnLine(false);

    // The timers stop before the link drops, so neither of them starts a new connection.
    stopAndClear(m_sumvSocketConTimer);
    stopAndClear(m_loginTimer);
    PushService::sharedInstance().setTagsAndAlias({}, QString());
    TerminalIDManager::sharedInstance().setTerminalID(QString());
    cancelTimer();
    disconnectServer();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::stopPictures));
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// The link.

bool VEMSingleUserMain::connectServer()
{
    // With a link already present, connecting only asks it for another read.
    if (m_socket) {
        m_socket->readData(-1, 0);
        return true;
    }
    // Half a frame left by an earlier connection would swallow this one's first frame.
    ByteUtility::clearReassemblyBuffer();
    auto *link = new TcpLink(this, this);
    // The relay's port arrives as text; only its low 16 bits address a port.
    const auto port = quint16(LooseValue::intValue(m_carMsg.PHPort));
    if (!link->connectToHost(m_carMsg.PHHost, port)) {
        // Keeping a link that never connects would hold every later
        // connectServer to asking it for reads; without one the timers try again.
        qCInfo(lcSingleLink) << "connect to the relay refused";
        link->setDelegate(nullptr);
        link->deleteLater();
        return false;
    }
    m_socket = link;
    // login sends the query only while not logged in.
    login();
    return true;
}

void VEMSingleUserMain::login()
{
    if (!m_hasLoggedIn)
        sendLoginQuery();
}

void VEMSingleUserMain::sendLoginQuery()
{
    writeData(DataBuilder::buildSingleUserLoginWithTerminalID(m_carMsg.TerminalID), loginTimeout, loginTag);
}

void VEMSingleUserMain::reconnectServer()
{
    // The flag covers the drop and the connect, so onTimeoutTimer and viewWillAppear start no
    // second reconnect from callbacks meanwhile.
    m_isReconnecting = true;
    dropLink();
    connectServer();
    m_isReconnecting = false;
}

void VEMSingleUserMain::disconnectServer()
{
    dropLink();
    m_isReconnecting = false;
    // Setting this true stops onLoginTimer from connecting and keeps login() from sending a query
    // on a later link. A disconnect error or viewDidLoad clears it again.
    m_hasLoggedIn = true;
    stopAndClear(m_timeoutTimer);
}

void VEMSingleUserMain::beginTimer()
{
    // Cancelling first keeps a repeated login answer from doubling the timers.
    cancelTimer();
    m_sendHeartbeatTimer = startRepeating(heartbeatTimerMs, &VEMSingleUserMain::onSendHeartbeatTimer);
    // The idle timer only checks; onTimeoutTimer reconnects once idleLimitMs has passed without a
    // dispatched frame.
    m_timeoutTimer = startRepeating(idleTimerMs, &VEMSingleUserMain::onTimeoutTimer);
}

void VEMSingleUserMain::cancelTimer()
{
    stopAndClear(m_sendHeartbeatTimer);
    stopAndClear(m_timeoutTimer);
}

void VEMSingleUserMain::onSendHeartbeatTimer()
{
    const QString terminalId = TerminalIDManager::sharedInstance().terminalID();
    // Without a terminal ID no heartbeat is sent.
    if (terminalId.isEmpty())
        return;
    writeData(DataBuilder::buildHeartbeatDataWithTerminalID(terminalId), heartbeatTimeout, heartbeatTag);
}

void VEMSingleUserMain::onTimeoutTimer()
{
    // m_lastActiveDate moves on each dispatched frame, so only a silent link reaches the limit.
    if (m_lastActiveDate.msecsTo(Clock::instance().now()) >= idleLimitMs && !m_isReconnecting)
        reconnectServer();
}

void VEMSingleUserMain::onLoginTimer()
{
    if (!m_hasLoggedIn)
        connectServer();
}

void VEMSingleUserMain::writeData(const std::optional<QByteArray> &data, double timeout, long tag)
{
    // A builder that gave no bytes, or the lack of a link, drops the write without notice.
    if (!data || !m_socket)
        return;
    m_socket->writeData(*data, milliseconds(timeout), tag);
}

void VEMSingleUserMain::sendPositionInformationQuery()
{
    writeData(DataBuilder::buildPositionInformationQueryWithTerminalID(m_carMsg.TerminalID), queryTimeout,
              AppMemoryData::sharedInstance().socketTag());
    // Every position query is followed by an online-state query.
    sendOnLineStateQuery();
}

void VEMSingleUserMain::sendOnLineStateQuery()
{
    writeData(DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(m_carMsg.TerminalID), queryTimeout,
              AppMemoryData::sharedInstance().socketTag());
}

void VEMSingleUserMain::dropLink()
{
    // m_socket is cleared before the link is touched, so callbacks during the disconnect see
    // another link and return.
    TcpLink *link = std::exchange(m_socket, nullptr);
    if (!link)
        return;
    link->setDelegate(nullptr);
    link->disconnect();
    link->deleteLater();
}

void VEMSingleUserMain::stopAndClear(Timer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    // Later: the timer may be the one whose tick is running.
    timer->deleteLater();
    // Clearing the reference lets checks such as !m_sumvSocketConTimer see that the timer is gone.
    timer = nullptr;
}

Timer *VEMSingleUserMain::startRepeating(int intervalMs, void (VEMSingleUserMain::*tick)())
{
    auto *timer = new Timer(intervalMs, false, this);
    connect(timer, &Timer::timeout, this, tick);
    timer->start();
    return timer;
}

// Link events. Only the current link reports: a dropped one is detached first.

bool VEMSingleUserMain::socketWillConnect(TcpLink *)
{
    // Every connection attempt is allowed.
    return true;
}

void VEMSingleUserMain::didConnectToHost(TcpLink *link, const QString &, quint16)
{
    // Asks for the first read as soon as the link connects.
    link->readData(-1, 0);
}

void VEMSingleUserMain::didWriteDataWithTag(TcpLink *, long) { }

double VEMSingleUserMain::shouldTimeoutWriteWithTag(TcpLink *, long tag, double, qint64)
{
    // Only a command write's timeout reaches the remote-control tab, which is told that nothing
    // was received.
    if (tag == commandTag && m_remoteControlTab)
        m_remoteControlTab->whetherReceived(false, std::nullopt);
    // No extra time: the write fails and the link closes with an error.
    return 0;
}

void VEMSingleUserMain::willDisconnectWithError(TcpLink *link, const QString &)
{
    if (link != m_socket)
        return;
    // Cleared so that the login timer connects and logs in again.
    m_hasLoggedIn = false;
    CommUtility::didLogout(m_loginStatusImageView);
    // Finds the closing link and only asks it for a read; the login timer
    // makes the next connection.
    connectServer();
}

void VEMSingleUserMain::socketDidDisconnect(TcpLink *link)
{
    if (link != m_socket)
        return;
    // Cleared before deletion, so no later call reaches the closed link.
    m_socket = nullptr;
    link->setDelegate(nullptr);
    link->deleteLater();
}

// Receive dispatch.

void VEMSingleUserMain::didReadData(TcpLink *link, const QByteArray &data, long)
{
    if (link != m_socket)
        return;
    // The first data from the relay ends the reconnect timer's retries.
    stopAndClear(m_sumvSocketConTimer);
    CommUtility::didLogin(m_loginStatusImageView);

    // The buffer lives in AppMemoryData, so a partial frame carries over to the next read. scratch
    // is reused to unescape each frame.
    QByteArray &reassembly = AppMemoryData::sharedInstance().subfferData();
    QByteArray scratch;
    ByteUtility::splitFrames(data, reassembly, [&](QByteArrayView escaped) {
        // A handler that rebuilt the link ends this read: its remaining
        // frames belong to the connection that is gone.
        if (link != m_socket)
            return;
        // A frame completed from the reassembly buffer is read in place; a
        // share of the buffer keeps it alive should a handler's observer open
        // a new connection, which empties the buffer.
        const QByteArray pinned = reassembly;
        dispatchFrame(ByteUtility::unescaped(escaped, scratch));
        m_lastActiveDate = Clock::instance().now();
    });
    if (link != m_socket) {
        // The new connection starts with an empty buffer, not with this read's tail.
        ByteUtility::clearReassemblyBuffer();
        return;
    }
    // Exactly one read stays asked for, also when this one completed no frame.
    link->readData(-1, 0);
}

void VEMSingleUserMain::dispatchFrame(QByteArrayView bytes)
{
    // A frame that does not parse is ignored.
    const std::optional<TerminalFrame> frame = TerminalFrame::borrow(bytes);
    if (!frame)
        return;
    const quint16 id = frame->messageId();
    qCDebug(lcSingleLink, "%04x", id);
    switch (id) {
    case MessageId::TerminalGeneralResponse:
        processGeneralPesponse(*frame);
        break;
    case MessageId::TerminalParameterAnswer:
        // The parser depends on the configured server address text. For the standard group, the
        // frame must first echo the current flow number.
        if (SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText()) {
            if (processMsgFlow(*frame))
                processTerminalIntervalAsk(*frame);
        } else {
            processNonBubiaoTerminalIntervalAsk(*frame);
        }
        break;
    case MessageId::PositionReport: {
        // A 0x0200 report is copied and widened to the answer layout, so processPosition handles
        // both alike. A report that cannot be widened is dropped.
        QByteArray widened = bytes.toByteArray();
        if (ByteUtility::widenPositionReport(widened)) {
            if (const auto position = TerminalFrame::fromBytes(std::move(widened)))
                processPosition(*position);
        }
        break;
    }
    case MessageId::PositionAnswer:
        processPosition(*frame);
        break;
    case MessageId::QuestionAnswer:
        if (processMsgFlow(*frame))
            _onProcessAskTextResponse(*frame);
        break;
    case MessageId::VehicleControlAnswer:
    case MessageId::OilCircuitControlAnswer:
        if (processMsgFlow(*frame))
            didGetRemoteControlResponse(*frame);
        break;
    case MessageId::MultimediaData:
        // Multimedia data counts only after a general response has confirmed a take-picture
        // command.
        if (m_beginPicture) {
            qCDebug(lcSingleLink) << "data0x0801:" << frame->bytes().size() << "bytes";
            m_isReceiveImageData = true;
            getPicturesData(*frame);
        }
        break;
    case MessageId::PictureFailed:
        if (m_beginPicture) {
            qCDebug(lcSingleLink) << "data0x0f03";
            m_beginPicture = false;
            m_isReceiveImageData = false;
            NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFailed));
        }
        break;
    case MessageId::FirmwareVersionAnswer:
        if (m_remoteControlTab && !frame->body().isEmpty())
            m_remoteControlTab->_onProcessFirmVersionResponse(frame->bytes().toByteArray());
        break;
    case MessageId::FleetLogin:
    case MessageId::SingleVehicleLogin:
        // The login answer marks the session as logged in, starts the heartbeat and idle timers,
        // and asks at once for position and online state.
        m_hasLoggedIn = true;
        beginTimer();
        sendPositionInformationQuery();
        break;
    case MessageId::AlarmPushBinding:
        didGetBindResponse(*frame);
        break;
    case MessageId::OnlineState:
        processOnlineState(*frame);
        break;
    default:
        break;
    }
}

void VEMSingleUserMain::processPosition(const TerminalFrame &frame)
{
    processAlarmWithData(frame);
    didGetPositionInformation(frame);
    didUpdatePosition(frame);
}

bool VEMSingleUserMain::processMsgFlow(const TerminalFrame &frame) const
{
    const std::optional<quint16> replyFlow = frame.replyFlowNumber();
    // Only answers to the most recently sent message pass. A frame without a reply flow number is
    // rejected too.
    if (!replyFlow || *replyFlow != FlowNumManage::sharedInstance().messgesFlowNum())
        return false;
    qCDebug(lcSingleLink, "msgFlow----%d", *replyFlow);
    return true;
}

void VEMSingleUserMain::processGeneralPesponse(const TerminalFrame &frame)
{
    const auto response = frame.generalResponse();
    // Only a successful answer (result 0) to the current take-picture command arms picture
    // reception.
    if (!response || response->replyFlowNumber != FlowNumManage::sharedInstance().messgesFlowNum()
        || response->answeredId != MessageId::TakePicturesNow || response->result != 0)
        return;
    qCDebug(lcSingleLink, "---8801---msgFlowYES:%04x", response->replyFlowNumber);
    m_beginPicture = true;
}

void VEMSingleUserMain::processTerminalIntervalAsk(const TerminalFrame &frame)
{
    constexpr quint32 reportIntervalParameter = 0x0029;
    const QList<TerminalFrame::ParameterItem> items = frame.parameterItems();
    // Each matching item sets the label, so the last one wins.
    for (const TerminalFrame::ParameterItem &item : items) {
        if (item.id == reportIntervalParameter && m_remoteControlTab)
            m_remoteControlTab->setLableValue(QString::number(item.numberValue()));
    }
}

void VEMSingleUserMain::processNonBubiaoTerminalIntervalAsk(const TerminalFrame &frame)
{
    // A body too short to hold the first item's value sets nothing.
    const std::optional<qint32> value = frame.firstParameterValue();
    if (value && m_remoteControlTab)
        m_remoteControlTab->setLableValue(QString::number(*value));
}

void VEMSingleUserMain::processAlarmWithData(const TerminalFrame &frame)
{
    static const char *const alarmTexts[]
        = { QT_TR_NOOP("紧急报警"), QT_TR_NOOP("超速报警"),     QT_TR_NOOP("终端主电源掉电"), QT_TR_NOOP("震动报警"),
            QT_TR_NOOP("刹车报警"), QT_TR_NOOP("车辆非法点火"), QT_TR_NOOP("非法开门") };
    // The static_assert keeps the text table and the evaluated alarm list the same length, so
    // index i names the same alarm in both.
    static_assert(std::size(alarmTexts) == PositionRecord::EvaluatedAlarms.size());

    const std::optional<PositionRecord> record = frame.positionRecord();
    if (!record)
        return;
    QString content;
    // Each set alarm adds its text and a tab: with alarms 0 and 2 set, content is text 0, tab,
    // text 2, tab.
    for (size_t i = 0; i < PositionRecord::EvaluatedAlarms.size(); ++i) {
        if (record->hasAlarm(PositionRecord::EvaluatedAlarms[i]))
            content += tr(alarmTexts[i]) + QLatin1Char('\t');
    }
    // With no alarm bit set, or a terminal that is not bound, nothing is posted.
    if (content.isEmpty() || !TerminalIDManager::sharedInstance().isBind())
        return;

    Haptics::vibrate();
    auto alarm = std::make_shared<Alarm>();
    alarm->content = content;
    // Speed arrives in tenths and coordinates in millionths of a degree: 655 gives 65.5, and
    // 31230000 gives 31.23.
    alarm->speed = float(record->speedTenths()) / 10.0f;
    alarm->latitude = float(record->latitudeMillionths()) / 1000000.0f;
    alarm->longitude = float(record->longitudeMillionths()) / 1000000.0f;
    alarm->vehicle = m_carMsg.VehicleNO.toUpper();
    // A zero time leaves the date unset.
    if (!record->timeIsZero())
        alarm->date = QDateTime::fromString(record->timeText(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    alarm->state = 0;
    if (!CommUtility::isAlarm(alarm.get()))
        return;
    // Clearing the push flag lets the check in UniformViewController::showAlarmView pass.
    AppMemoryData::sharedInstance().setIsPushAlarm(false);
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), {},
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(AlarmPtr(alarm)) } });
}

void VEMSingleUserMain::didGetPositionInformation(const TerminalFrame &frame)
{
    if (frame.body().isEmpty())
        return;
    if (m_statusTab) {
        m_statusTab->setData(frame.bytes().toByteArray());
        m_statusTab->refreshUpdateTime();
        m_statusTab->refreshPosition();
    }
    // Each position answer also triggers an online-state query.
    sendOnLineStateQuery();
}

void VEMSingleUserMain::didUpdatePosition(const TerminalFrame &frame)
{
    if (frame.body().isEmpty() || !m_realtimeTab)
        return;
    m_realtimeTab->setData(frame.bytes().toByteArray());
    m_realtimeTab->refreshWithAddress(m_locationString);
}

void VEMSingleUserMain::_onProcessAskTextResponse(const TerminalFrame &frame)
{
    const QStringList askRequestContent = FlowNumManage::sharedInstance().AskRequestContent();
    const std::optional<quint8> answerId = frame.answerId();
    if (askRequestContent.isEmpty() || !answerId)
        return;
    qCDebug(lcSingleLink) << "AskRequestContent-----" << askRequestContent.size() - 1 << "answers";
    // Answers are numbered from 1. An ID that names none is shown as the
    // terminal sent it, so that the user still learns that it answered.
    const QString answer = *answerId >= 1 && *answerId < askRequestContent.size() ? askRequestContent.at(*answerId)
                                                                                  : QString::number(*answerId);
    AlertPresenter::shared().show(
        tr("提问应答"), tr("发送的问题：") + askRequestContent.first() + tr("\n收到终端应答: ") + answer, { tr("好") });
}

void VEMSingleUserMain::didGetRemoteControlResponse(const TerminalFrame &frame)
{
    if (m_remoteControlTab)
        m_remoteControlTab->whetherReceived(true, frame.bytes().toByteArray());
}

void VEMSingleUserMain::didGetBindResponse(const TerminalFrame &frame)
{
    if (m_remoteControlTab && !frame.body().isEmpty())
        m_remoteControlTab->didGetBindResponse(frame.bytes().toByteArray());
}

void VEMSingleUserMain::processOnlineState(const TerminalFrame &frame)
{
    const QByteArrayView bytes = frame.bytes();
    // A frame shorter than one state frame is ignored; one of exactly that size is read directly.
    if (bytes.size() < OnlineStateFrameSize)
        return;
    if (bytes.size() == OnlineStateFrameSize) {
        takeOnlineState(bytes);
        return;
    }
    // A longer frame may hold whole online-state frames: runs from a flag to
    // the next flag of exactly that size.
    qsizetype start = -1;
    // Flag bytes pair up: the first opens a run and the next one closes it. Only runs of exactly
    // 16 bytes, both flags included, are read. A closing flag never opens the next run.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != char(0x7E))
            continue;
        if (start < 0) {
            start = i;
            continue;
        }
        if (i - start + 1 == OnlineStateFrameSize)
            takeOnlineState(bytes.sliced(start, OnlineStateFrameSize));
        start = -1;
    }
}

void VEMSingleUserMain::takeOnlineState(QByteArrayView bytes)
{
    const std::optional<TerminalFrame> frame = TerminalFrame::borrow(bytes);
    // A frame that does not parse, or carries no state, changes nothing.
    const std::optional<bool> online = frame ? frame->isOnline() : std::nullopt;
    if (!online)
        return;
    AppMemoryData::sharedInstance().setIsOnLine(*online);
    const QVariantMap state { { QLatin1String(NotificationKeys::isOnLine), *online } };
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), state, state);
    if (m_statusTab)
        m_statusTab->setIsOnLine(*online);
}

void VEMSingleUserMain::getPicturesData(const TerminalFrame &) { }

void VEMSingleUserMain::renewPictureStore() { }
