#include "session/vehicle/VEMSingleUserMain.h"

#include "common/BackButton.h"
#include "common/CommUtility.h"
#include "common/NavigaTitleView.h"
#include "core/entities/Alarm.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/manager/VersionManager.h"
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
#include "platform/IdleInhibitor.h"
#include "platform/PhotoAlbum.h"
#include "platform/PushService.h"
#include "platform/SystemOpener.h"
#include "platform/Timer.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "session/vehicle/PictureTransfer.h"
#include "session/vehicle/PlaybackTab.h"
#include "session/vehicle/RealtimeTab.h"
#include "session/vehicle/RemoteControlTab.h"
#include "session/vehicle/StatisticsTab.h"
#include "session/vehicle/StatusTab.h"
#include "session/vehicle/TabScreenFactory.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSingleLink, "quonda.session.link")

namespace {
// A frame of the online-state answer: header, one state byte, check code and flags.
constexpr qsizetype OnlineStateFrameSize = 16;

// The real-time tab's height on the tall and the short screen.
constexpr int realtimeTallHeight = 472;
constexpr int realtimeShortHeight = 384;

int milliseconds(double seconds)
{
    return int(seconds * 1000);
}

bool isTabTag(int tag)
{
    return tag >= TabScreenFactory::firstTag && tag <= TabScreenFactory::lastTag;
}

// The update offer; "以后再说" keeps it from coming back during this run.
void offerUpdate()
{
    AlertPresenter::shared().show(QObject::tr("更新提示:"), QObject::tr("发现新版本！"),
                                  { QObject::tr("以后再说"), QObject::tr("马上更新") }, [](int button) {
                                      if (button == 0) {
                                          VersionManager::sharedInstance().setNowIsUpload(true);
                                      } else if (button == 1) {
                                          // Only an http or https address is handed to the system.
                                          const QString address = VersionManager::sharedInstance().versionUrl();
                                          if (!address.isEmpty())
                                              SystemOpener::open(address);
                                      }
                                  });
}

// The file suffix of a decoded picture's format.
QString pictureSuffix(const QByteArray &format)
{
    if (format == "jpeg" || format == "jpg" || format.isEmpty())
        return QStringLiteral("jpg");
    return QString::fromLatin1(format);
}
} // namespace

VEMSingleUserMain::VEMSingleUserMain(QWidget *parent)
    : UniformViewController(parent)
    , m_loginStatusImageView(CommUtility::createStatusImage())
    , m_tabBar(new TabBar(TabBar::vehicleItems(), this))
    , m_viewMainContent(new QWidget(this))
{
    setObjectName(QStringLiteral("VEMSingleUserMain"));
    m_loginStatusImageView->setParent(this);
    m_loginStatusImageView->hide();
    m_viewMainContent->setObjectName(QStringLiteral("viewMainContent"));
    connect(m_tabBar, &TabBar::tabTapped, this, &VEMSingleUserMain::tabAction);
}

VEMSingleUserMain::~VEMSingleUserMain()
{
    dropLink();
}

void VEMSingleUserMain::setInfo(const QVariantMap &info)
{
    m_carMsg = CarMsgEntity::initWithDictionary(info);
}

void VEMSingleUserMain::viewDidLoad()
{
    UniformViewController::viewDidLoad();
    m_tabBar->setContentWidth(tabStripWidth);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false);
    setButtonStatus(1);
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    m_loginStatusImageView->show();
    navigationItem()->setRightBarButton(m_loginStatusImageView);

    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setCarMsg(m_carMsg);
    // Alarm pushes for this phone reach it under the device-token hash.
    const QString deviceToken = memory.deviceTokenString();
    if (!deviceToken.isEmpty())
        PushService::sharedInstance().setTagsAndAlias({}, deviceToken);
    TerminalIDManager::sharedInstance().setTerminalID(m_carMsg.TerminalID);

    m_hasLoggedIn = false;
    m_lastActiveDate = Clock::instance().now();
    m_loginTimer = startRepeating(loginTimerMs, &VEMSingleUserMain::onLoginTimer);

    m_backBtn = BackButton::make([this] { onBack(); });
    m_backBtn->hide();
    navigationItem()->setLeftBarButton(m_backBtn);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_disconnectObserver = center.addObserver(this, QLatin1String(NotificationNames::DisConnectServer),
                                              [this](const Notification &) { disconnectServer(); });
    m_positionQueryObserver = center.addObserver(this, QLatin1String(NotificationNames::sendPositionInformationQuery),
                                                 [this](const Notification &) { sendPositionInformationQuery(); });
    m_appearObserver = center.addObserver(this, QLatin1String(NotificationNames::viewWillAppear),
                                          [this](const Notification &) { viewWillAppear(false); });
    m_remoteTableObserver = center.addObserver(this, QLatin1String(NotificationNames::remoteControlTableView),
                                               [this](const Notification &) { releaseRemoteControlTableView(); });
    m_statisticTableObserver = center.addObserver(this, QLatin1String(NotificationNames::releaseStatisticTableView),
                                                  [this](const Notification &) { releaseStatisticTableView(); });
}

void VEMSingleUserMain::viewWillAppear(bool animated)
{
    UniformViewController::viewWillAppear(animated);
    if (!NetworkState::isNetworkEnabled2())
        return;
    IdleInhibitor::setIdleTimerDisabled(true);
    renewPictureStore();
    if (!m_isReconnecting)
        reconnectServer();
}

void VEMSingleUserMain::viewDidAppear(bool animated)
{
    UniformViewController::viewDidAppear(animated);
    connectServer();
    if (m_socket)
        m_socket->setDelegate(this);
    if (!m_sumvSocketConTimer)
        m_sumvSocketConTimer = startRepeating(reconnectTimerMs, &VEMSingleUserMain::reconnectServer);

    // The tabs must exist before the first appearance selects one.
    finishInitView();
    if (!m_isBackGroupView) {
        if (Screen *more = tabScreen(6))
            more->viewWillAppear(false);
    }
    m_isBackGroupView = false;
    if (m_firstIn && m_tabsMade) {
        onRealtimePosition(m_tabBar->button(1));
        m_firstIn = false;
    }
    goAlarmDetailView();
}

void VEMSingleUserMain::resizeEvent(QResizeEvent *event)
{
    UniformViewController::resizeEvent(event);
    m_viewMainContent->setGeometry(0, 0, width(), qMax(0, height() - TabBar::barHeight));
    m_tabBar->setGeometry(0, height() - TabBar::barHeight, width(), TabBar::barHeight);
    layoutTab(m_shownTag);
}

// Tabs.

void VEMSingleUserMain::initView()
{
    if (m_initPending || m_tabsMade)
        return;
    m_initPending = true;
    // Queued behind the caller's work: it sets the vehicle and pushes the screen first.
    QMetaObject::invokeMethod(this, &VEMSingleUserMain::finishInitView, Qt::QueuedConnection);
}

void VEMSingleUserMain::finishInitView()
{
    if (!m_initPending)
        return;
    m_initPending = false;
    createTabs();
    navigationItem()->setBackButtonTitle(tr("返回"));
    if (!VersionManager::sharedInstance().nowIsUpload())
        checkVeision();
}

void VEMSingleUserMain::createTabs()
{
    for (int tag = TabScreenFactory::firstTag; tag <= TabScreenFactory::lastTag; ++tag) {
        Screen *tab = TabScreenFactory::make(tag, *this);
        tab->setParent(this);
        tab->hide();
        m_tabs[size_t(tag - TabScreenFactory::firstTag)] = tab;
        // A screen that serves the dispatch takes the place of a hook set by hand.
        if (auto *realtime = dynamic_cast<RealtimeTab *>(tab))
            m_realtimeTab = realtime;
        if (auto *playback = dynamic_cast<PlaybackTab *>(tab))
            m_playbackTab = playback;
        if (auto *status = dynamic_cast<StatusTab *>(tab))
            m_statusTab = status;
        if (auto *remote = dynamic_cast<RemoteControlTab *>(tab))
            m_remoteControlTab = remote;
        if (auto *statistics = dynamic_cast<StatisticsTab *>(tab))
            m_statisticsTab = statistics;
    }
    m_tabsMade = true;
}

Screen *VEMSingleUserMain::tabScreen(int tag) const
{
    return isTabTag(tag) ? m_tabs[size_t(tag - TabScreenFactory::firstTag)].data() : nullptr;
}

void VEMSingleUserMain::onRealtimePosition(ImageButton *sender)
{
    tabAction(1, sender);
}

void VEMSingleUserMain::onCoursePlayback(ImageButton *sender)
{
    tabAction(2, sender);
}

void VEMSingleUserMain::onVehicleStatus(ImageButton *sender)
{
    tabAction(3, sender);
}

void VEMSingleUserMain::onRemoteControl(ImageButton *sender)
{
    tabAction(4, sender);
}

void VEMSingleUserMain::onStatisticsManag(ImageButton *sender)
{
    tabAction(5, sender);
}

void VEMSingleUserMain::onMore(ImageButton *sender)
{
    tabAction(6, sender);
}

void VEMSingleUserMain::tabAction(int tag, ImageButton *sender)
{
    if (!isTabTag(tag))
        return;
    // The real-time and status tabs act on every tap: each asks for the position anew.
    if (tag != 1 && tag != 3 && sender && sender == m_lastSelectedBtn)
        return;
    setButtonStatus(tag);
    removeAllSubviewsWithSender(sender);
    placeTab(tag);
    switch (tag) {
    case 1:
        if (m_realtimeTab)
            m_realtimeTab->focus();
        if (sender)
            sendPositionInformationQuery();
        NetworkState::isNetworkEnabled();
        break;
    case 2:
        NetworkState::isNetworkEnabled();
        break;
    case 3:
        sendPositionInformationQuery();
        break;
    default:
        break;
    }
}

void VEMSingleUserMain::setButtonStatus(int tag)
{
    m_tabBar->setSelectedTag(tag);
}

void VEMSingleUserMain::removeAllSubviewsWithSender(ImageButton *sender)
{
    for (const QPointer<Screen> &tab : m_tabs) {
        if (tab)
            tab->hide();
    }
    m_shownTag = 0;
    const bool leavingPlayback = m_lastSelectedBtn && m_lastSelectedBtn == m_tabBar->button(2);
    if (leavingPlayback && sender != m_lastSelectedBtn && m_playbackTab && m_playbackTab->isPlaying())
        m_playbackTab->stopButtonAction();
    if (sender != m_lastSelectedBtn) {
        hiddenAlarmView();
        m_lastSelectedBtn = sender;
    }
}

void VEMSingleUserMain::placeTab(int tag)
{
    Screen *tab = tabScreen(tag);
    if (!tab)
        return;
    // The real-time and playback tabs lie on the screen's own view, the
    // others in the content area.
    QWidget *parent = tag <= 2 ? static_cast<QWidget *>(this) : m_viewMainContent;
    if (tab->parentWidget() != parent)
        tab->setParent(parent);
    m_shownTag = tag;
    layoutTab(tag);
    tab->loadViewIfNeeded();
    tab->show();
    tab->raise();
    keepBannerOnTop();
}

void VEMSingleUserMain::layoutTab(int tag)
{
    Screen *tab = tabScreen(tag);
    if (!tab)
        return;
    if (tag == 1)
        tab->setGeometry(0, 0, 320, ScreenMetrics::isIPhone5() ? realtimeTallHeight : realtimeShortHeight);
    else if (tag == 2)
        tab->setGeometry(m_viewMainContent->geometry());
    else
        tab->setGeometry(m_viewMainContent->rect());
}

void VEMSingleUserMain::onBack()
{
    if (!AppMemoryData::sharedInstance().isPictureProgress()) {
        back();
        return;
    }
    QPointer<VEMSingleUserMain> guard(this);
    AlertPresenter::shared().show(tr("温馨提示"), tr("返回将取消拍照，您确定返回吗"), { tr("取消"), tr("确定") },
                                  [guard](int button) {
                                      if (button != 1)
                                          return;
                                      AppMemoryData::sharedInstance().setIsPictureProgress(false);
                                      if (guard)
                                          guard->back();
                                  });
}

void VEMSingleUserMain::goAlarmDetailView()
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    const AlarmPtr alarm = memory.pushAlarm();
    if (!alarm)
        return;
    Screen *detail = makeAlarmDetailView(alarm);
    memory.setPushAlarm({});
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(detail, true);
    else
        delete detail;
}

void VEMSingleUserMain::checkVeision()
{
    CommUtility::CheckNewVersion(this, [](bool newer) {
        if (newer)
            offerUpdate();
    });
}

void VEMSingleUserMain::releaseRemoteControlTableView()
{
    if (m_remoteControlTab)
        m_remoteControlTab->releaseTableView();
}

void VEMSingleUserMain::releaseStatisticTableView()
{
    if (m_statisticsTab)
        m_statisticsTab->releaseTableView();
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

    stopAndClear(m_sumvSocketConTimer);
    stopAndClear(m_loginTimer);
    PictureTransfer::shared().resetCounter();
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
        TcpLink::drop(link);
        return false;
    }
    m_socket = link;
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
    m_isReconnecting = true;
    dropLink();
    connectServer();
    m_isReconnecting = false;
}

void VEMSingleUserMain::disconnectServer()
{
    dropLink();
    m_isReconnecting = false;
    m_hasLoggedIn = true;
    stopAndClear(m_timeoutTimer);
}

void VEMSingleUserMain::beginTimer()
{
    cancelTimer();
    m_sendHeartbeatTimer = startRepeating(heartbeatTimerMs, &VEMSingleUserMain::onSendHeartbeatTimer);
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
    if (terminalId.isEmpty())
        return;
    writeData(DataBuilder::buildHeartbeatDataWithTerminalID(terminalId), heartbeatTimeout, heartbeatTag);
}

void VEMSingleUserMain::onTimeoutTimer()
{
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
    if (!data || !m_socket)
        return;
    m_socket->writeData(*data, milliseconds(timeout), tag);
}

void VEMSingleUserMain::writeData(const QByteArray &data, double timeoutSeconds, long tag)
{
    writeData(std::optional<QByteArray>(data), timeoutSeconds, tag);
}

void VEMSingleUserMain::sendPositionInformationQuery()
{
    writeData(DataBuilder::buildPositionInformationQueryWithTerminalID(m_carMsg.TerminalID), queryTimeout,
              AppMemoryData::sharedInstance().socketTag());
    sendOnLineStateQuery();
}

void VEMSingleUserMain::sendOnLineStateQuery()
{
    writeData(DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(m_carMsg.TerminalID), queryTimeout,
              AppMemoryData::sharedInstance().socketTag());
}

void VEMSingleUserMain::dropLink()
{
    TcpLink::drop(m_socket);
}

void VEMSingleUserMain::stopAndClear(Timer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    // Later: the timer may be the one whose tick is running.
    timer->deleteLater();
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
    return true;
}

void VEMSingleUserMain::didConnectToHost(TcpLink *link, const QString &, quint16)
{
    link->readData(-1, 0);
}

void VEMSingleUserMain::didWriteDataWithTag(TcpLink *, long) { }

double VEMSingleUserMain::shouldTimeoutWriteWithTag(TcpLink *, long tag, double, qint64)
{
    if (tag == commandTag && m_remoteControlTab)
        m_remoteControlTab->whetherReceived(false, nullptr);
    // No extra time: the write fails and the link closes with an error.
    return 0;
}

void VEMSingleUserMain::willDisconnectWithError(TcpLink *link, const QString &)
{
    if (link != m_socket)
        return;
    m_hasLoggedIn = false;
    CommUtility::didLogout(m_loginStatusImageView);
    // Finds the closing link and only asks it for a read; the login timer
    // makes the next connection.
    connectServer();
}

void VEMSingleUserMain::socketDidDisconnect(TcpLink *link)
{
    if (link == m_socket)
        TcpLink::drop(m_socket);
}

// Receive dispatch.

void VEMSingleUserMain::didReadData(TcpLink *link, const QByteArray &data, long)
{
    if (link != m_socket)
        return;
    stopAndClear(m_sumvSocketConTimer);
    CommUtility::didLogin(m_loginStatusImageView);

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
        if (SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText()) {
            if (processMsgFlow(*frame))
                processTerminalIntervalAsk(*frame);
        } else {
            processNonBubiaoTerminalIntervalAsk(*frame);
        }
        break;
    case MessageId::PositionReport: {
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
            m_remoteControlTab->_onProcessFirmVersionResponse(*frame);
        break;
    case MessageId::FleetLogin:
    case MessageId::SingleVehicleLogin:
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
    if (!replyFlow || *replyFlow != FlowNumManage::sharedInstance().messgesFlowNum())
        return false;
    qCDebug(lcSingleLink, "msgFlow----%d", *replyFlow);
    return true;
}

void VEMSingleUserMain::processGeneralPesponse(const TerminalFrame &frame)
{
    const auto response = frame.generalResponse();
    if (!response || response->replyFlowNumber != FlowNumManage::sharedInstance().messgesFlowNum()
        || response->answeredId != MessageId::TakePicturesNow || response->result != 0)
        return;
    qCDebug(lcSingleLink, "---8801---msgFlowYES:%04x", response->replyFlowNumber);
    m_beginPicture = true;
    PictureTransfer::shared().begin();
}

void VEMSingleUserMain::processTerminalIntervalAsk(const TerminalFrame &frame)
{
    constexpr quint32 reportIntervalParameter = 0x0029;
    const QList<TerminalFrame::ParameterItem> items = frame.parameterItems();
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
    static_assert(std::size(alarmTexts) == PositionRecord::EvaluatedAlarms.size());

    const std::optional<PositionRecord> record = frame.positionRecord();
    if (!record)
        return;
    QString content;
    for (size_t i = 0; i < PositionRecord::EvaluatedAlarms.size(); ++i) {
        if (record->hasAlarm(PositionRecord::EvaluatedAlarms[i]))
            content += tr(alarmTexts[i]) + QLatin1Char('\t');
    }
    if (content.isEmpty() || !TerminalIDManager::sharedInstance().isBind())
        return;

    Haptics::vibrate();
    auto alarm = std::make_shared<Alarm>();
    alarm->content = content;
    alarm->speed = float(record->speedTenths()) / 10.0f;
    alarm->latitude = float(record->latitudeMillionths()) / 1000000.0f;
    alarm->longitude = float(record->longitudeMillionths()) / 1000000.0f;
    alarm->vehicle = m_carMsg.VehicleNO.toUpper();
    if (!record->timeIsZero())
        alarm->date = QDateTime::fromString(record->timeText(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    alarm->state = 0;
    if (!CommUtility::isAlarm(alarm.get()))
        return;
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
        m_statusTab->setData(frame);
        m_statusTab->refreshUpdateTime();
        m_statusTab->refreshPosition();
    }
    sendOnLineStateQuery();
}

void VEMSingleUserMain::didUpdatePosition(const TerminalFrame &frame)
{
    if (frame.body().isEmpty() || !m_realtimeTab)
        return;
    m_realtimeTab->setData(frame);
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
        m_remoteControlTab->whetherReceived(true, &frame);
}

void VEMSingleUserMain::didGetBindResponse(const TerminalFrame &frame)
{
    if (m_remoteControlTab && !frame.body().isEmpty())
        m_remoteControlTab->didGetBindResponse(frame);
}

void VEMSingleUserMain::processOnlineState(const TerminalFrame &frame)
{
    const QByteArrayView bytes = frame.bytes();
    if (bytes.size() < OnlineStateFrameSize)
        return;
    if (bytes.size() == OnlineStateFrameSize) {
        takeOnlineState(bytes);
        return;
    }
    // A longer frame may hold whole online-state frames: runs from a flag to
    // the next flag of exactly that size.
    qsizetype start = -1;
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
    const std::optional<bool> online = frame ? frame->isOnline() : std::nullopt;
    if (!online)
        return;
    AppMemoryData::sharedInstance().setIsOnLine(*online);
    const QVariantMap state { { QLatin1String(NotificationKeys::isOnLine), *online } };
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), state, state);
    if (m_statusTab)
        m_statusTab->setIsOnLine(*online);
}

// Picture transfer.

void VEMSingleUserMain::getPicturesData(const TerminalFrame &frame)
{
    const std::optional<TerminalFrame::MultimediaPackage> package = frame.multimediaPackage();
    if (!package)
        return;
    const PictureTransfer::Step step = PictureTransfer::shared().take(*package);
    if (step.kind == PictureTransfer::Step::Kind::Ignored)
        return;
    if (step.first)
        IdleInhibitor::setIdleTimerDisabled(true);
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInProgress),
                                             QVariantList { step.received, step.total });
    if (step.first) {
        if (step.multimediaId)
            PictureImageManage::sharedInstance().setMultimediaId(*step.multimediaId);
        if (!m_fillPackageTimer)
            m_fillPackageTimer = startRepeating(fillPackageTimerMs, &VEMSingleUserMain::fillPackage);
        if (!m_timeOutTimer) {
            m_timeOutTimer = new Timer(pictureTimeOutMs, true, this);
            connect(m_timeOutTimer, &Timer::timeout, this, &VEMSingleUserMain::picImageTimeOut);
            m_timeOutTimer->start();
        }
    }
    if (step.kind == PictureTransfer::Step::Kind::Complete)
        completePicture();
}

void VEMSingleUserMain::completePicture()
{
    stopPictureTimers();
    m_beginPicture = false;
    const QByteArray joined = PictureTransfer::shared().finish();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInDone));
    AppMemoryData::sharedInstance().setIsPictureProgress(false);

    QBuffer buffer;
    buffer.setData(joined);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    const QImage picture = reader.read();
    if (picture.isNull()) {
        // Nothing to show or keep: the user is not told that a picture was taken.
        qCWarning(lcSingleLink) << "the picture of" << joined.size()
                                << "bytes does not decode:" << reader.errorString();
        return;
    }
    PictureImageManage &pictures = PictureImageManage::sharedInstance();
    pictures.setPictureImage(picture);
    pictures.setImageData(joined);
    showPicture(picture);
    // The album keeps the bytes the terminal sent, not a re-encoded copy.
    if (PhotoAlbum::saveImageData(joined, pictureSuffix(format))) {
        AlertPresenter::shared().show(tr("存储照片成功"), tr("您已将照片存储于图片库中，打开图库即可查看。"),
                                      { tr("确定") });
    } else {
        AlertPresenter::shared().show(tr("温馨提示"), tr("照片存储失败"), { tr("确定") });
    }
}

void VEMSingleUserMain::fillPackage()
{
    const QString terminalId = TerminalIDManager::sharedInstance().terminalID();
    if (terminalId.isEmpty())
        return;
    PictureTransfer &transfer = PictureTransfer::shared();
    const auto total = quint16(transfer.total());
    for (quint16 index : transfer.missingPackages(maximumReRequests)) {
        writeData(DataBuilder::buildPictureSupplementWithTerminalID(terminalId, total, index), queryTimeout,
                  AppMemoryData::sharedInstance().socketTag());
    }
}

void VEMSingleUserMain::picImageTimeOut()
{
    m_isReceiveImageData = false;
    m_beginPicture = false;
    stopPictureTimers();
    if (m_remoteControlTab)
        m_remoteControlTab->setCurrentImageCount(PictureTransfer::shared().total());
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFail));
    AppMemoryData::sharedInstance().setIsPictureProgress(false);
    AlertPresenter::shared().show(tr("温馨提示"), tr("接收超时"), { tr("确定") });
}

void VEMSingleUserMain::stopPictureTimers()
{
    stopAndClear(m_fillPackageTimer);
    stopAndClear(m_timeOutTimer);
}

void VEMSingleUserMain::renewPictureStore()
{
    // Renewing it under a picture being received would lose its packages.
    if (!m_beginPicture)
        PictureTransfer::shared().renewStore();
}
