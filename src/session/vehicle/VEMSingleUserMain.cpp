/*
 * Runs the session for one vehicle. A RelayLink logs in to the relay named by the vehicle record,
 * then keeps a heartbeat going and reconnects when needed. The screen's appearance events are
 * passed to whichever tab is shown, through a small state machine so that each tab hears will and
 * did appear and disappear once and in that order. Decoded frames come back as typed events and
 * are routed to the tab screens that exist, to shared memory and to notifications. Picture
 * packages are collected by PictureTransfer, with a re-request timer and a timeout, until the
 * joined bytes decode. setInfo must come before the view loads.
 */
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
#include "core/util/PositionTime.h"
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
#include "session/link/OwnedTimers.h"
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

Q_LOGGING_CATEGORY(lcSingleLink, "quonda.session.vehicle")

namespace {
// A frame of the online-state answer: header, one state byte, check code and flags.
constexpr qsizetype OnlineStateFrameSize = 16;

// The real-time tab's height on the tall and the short screen.
constexpr int realtimeTallHeight = 472;
constexpr int realtimeShortHeight = 384;

// The result is truncated toward zero: 2.5 gives 2500 and 0.0009 gives 0.
int milliseconds(double seconds)
{
    return int(seconds * 1000);
}

bool isTabTag(int tag)
{
    // Both ends of the factory's tag range count as tabs.
    return tag >= TabScreenFactory::firstTag && tag <= TabScreenFactory::lastTag;
}

// The update offer; "以后再说" keeps it from coming back during this run.
void offerUpdate()
{
    // Button 0 is "later" and button 1 is "update now"; any other index does nothing.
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
    // Picture formats are mapped to file suffixes: "jpeg" and an unknown (empty) format both give
    // "jpg", and "png" stays "png".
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
    m_link = new RelayLink(RelayLink::Kind::Vehicle, this, this);
    // The relay address is read from m_carMsg each time the link asks for it, so a vehicle set
    // after construction is still used. For example, a port text of "70000" gives 70000 - 65536 =
    // 4464.
    m_link->setRelay([this] {
        // The relay's port arrives as text; only its low 16 bits address a port.
        return std::pair(m_carMsg.PHHost, quint16(LooseValue::intValue(m_carMsg.PHPort)));
    });
    // The login frame is built when the link needs it, from the vehicle's terminal ID; the timeout
    // is converted from seconds.
    m_link->setLoginFrame([this] { return DataBuilder::buildSingleUserLoginWithTerminalID(m_carMsg.TerminalID); },
                          milliseconds(loginTimeout));
    m_link->setHeartbeatFrame(
        []() -> std::optional<QByteArray> {
            const QString terminalId = TerminalIDManager::sharedInstance().terminalID();
            // With no terminal ID registered, for example after back() has cleared it, the link
            // gets no heartbeat frame.
            if (terminalId.isEmpty())
                return std::nullopt;
            return DataBuilder::buildHeartbeatDataWithTerminalID(terminalId);
        },
        milliseconds(heartbeatTimeout));
    setObjectName(QStringLiteral("VEMSingleUserMain"));
    // The status icon stays hidden until viewDidLoad puts it in the navigation bar.
    m_loginStatusImageView->setParent(this);
    m_loginStatusImageView->hide();
    m_viewMainContent->setObjectName(QStringLiteral("viewMainContent"));
    connect(m_tabBar, &TabBar::tabTapped, this, &VEMSingleUserMain::tabAction);
}

VEMSingleUserMain::~VEMSingleUserMain()
{
    // The link is ended in the destructor, before the members that its callbacks use are
    // destroyed.
    m_link->dropLink();
}

void VEMSingleUserMain::setInfo(const QVariantMap &info)
{
    // The record feeds the relay address, the login frame and the shared state set in viewDidLoad,
    // so this call must come before the view loads.
    m_carMsg = CarMsgEntity::initWithDictionary(info);
}

void VEMSingleUserMain::viewDidLoad()
{
    UniformViewController::viewDidLoad();
    m_tabBar->setContentWidth(tabStripWidth);
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false);
    // The real-time tab is marked as selected before any tab exists.
    setButtonStatus(1);
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    m_loginStatusImageView->show();
    navigationItem()->setRightBarButton(m_loginStatusImageView);

    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // The vehicle is published to the shared state and the terminal registry below; back() clears
    // both again.
    memory.setCarMsg(m_carMsg);
    // Alarm pushes for this phone reach it under the device-token hash.
    const QString deviceToken = memory.deviceTokenString();
    if (!deviceToken.isEmpty())
        PushService::sharedInstance().setTagsAndAlias({}, deviceToken);
    TerminalIDManager::sharedInstance().setTerminalID(m_carMsg.TerminalID);

    // Each load starts a fresh login: the link is marked as not logged in, its activity clock is
    // reset and the login timer is started.
    m_link->setHasLoggedIn(false);
    m_link->setLastActiveDate(Clock::instance().now());
    m_link->startLoginTimer();

    m_backBtn = BackButton::make([this] { onBack(); });
    m_backBtn->hide();
    navigationItem()->setLeftBarButton(m_backBtn);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The observer handles are kept as members; each one calls back into this screen when its
    // notification is posted.
    m_disconnectObserver = center.addObserver(this, QLatin1String(NotificationNames::DisConnectServer),
                                              [this](const Notification &) { disconnectServer(); });
    m_positionQueryObserver = center.addObserver(this, QLatin1String(NotificationNames::sendPositionInformationQuery),
                                                 [this](const Notification &) { sendPositionInformationQuery(); });
    // Coming back to the foreground: the link and the banner, not the tabs,
    // which have not left the display.
    m_appearObserver = center.addObserver(this, QLatin1String(NotificationNames::viewWillAppear),
                                          [this](const Notification &) { linkWillAppear(false); });
    m_remoteTableObserver = center.addObserver(this, QLatin1String(NotificationNames::remoteControlTableView),
                                               [this](const Notification &) { releaseRemoteControlTableView(); });
    m_statisticTableObserver = center.addObserver(this, QLatin1String(NotificationNames::releaseStatisticTableView),
                                                  [this](const Notification &) { releaseStatisticTableView(); });
}

void VEMSingleUserMain::viewWillAppear(bool animated)
{
    // The link step runs on every call; the appearance state only keeps the tab's step from
    // running twice when the call is repeated.
    linkWillAppear(animated);
    if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Shown)
        return;
    m_appearance = Appearance::Appearing;
    // Before any tab has been placed, m_shownTag is 0, tabScreen returns null and the tab step
    // does nothing.
    tabWillAppear(tabScreen(m_shownTag), animated);
}

void VEMSingleUserMain::linkWillAppear(bool animated)
{
    UniformViewController::viewWillAppear(animated);
    // Without a network connection, the idle timer, the picture store and the link are all left as
    // they are.
    if (!NetworkState::isNetworkEnabled2())
        return;
    IdleInhibitor::setIdleTimerDisabled(true);
    renewPictureStore();
    // A reconnect already in progress is not started again.
    if (!m_link->isReconnecting())
        reconnectServer();
}

void VEMSingleUserMain::viewDidAppear(bool animated)
{
    UniformViewController::viewDidAppear(animated);
    // Every appearance connects the link and starts its reconnect timer, including a return from a
    // pushed screen.
    connectServer();
    m_link->startReconnectTimer();

    // The tabs must exist before the first appearance selects one.
    finishInitView();
    // If no viewWillAppear came first, the shown tab still gets its will-appear step before its
    // did-appear step.
    if (m_appearance != Appearance::Appearing && m_appearance != Appearance::Shown)
        tabWillAppear(tabScreen(m_shownTag), animated);
    m_appearance = Appearance::Shown;
    // Every appearance after the first also refreshes the More tab (its
    // header and the binding), after a pushed screen whichever tab is shown;
    // when it is the tab shown, its own steps have done so.
    if (!m_isBackGroupView) {
        // Tag 6 is the More tab.
        if (Screen *more = tabScreen(6); more && more != m_tabOnDisplay)
            more->viewWillAppear(false);
    }
    m_isBackGroupView = false;
    // On the first appearance with tabs, the real-time tab is selected through its own button, as
    // a tap would do. The non-null sender also makes tabAction send a position query.
    if (m_firstIn && m_tabsMade) {
        onRealtimePosition(m_tabBar->button(1));
        m_firstIn = false;
    } else {
        tabDidAppear(tabScreen(m_shownTag), animated);
    }
    // A pending alarm from a push notification is opened once the screen is on display.
    goAlarmDetailView();
}

void VEMSingleUserMain::viewWillDisappear(bool animated)
{
    UniformViewController::viewWillDisappear(animated);
    // A repeated call, or one made after the screen has gone, is ignored.
    if (m_appearance == Appearance::Gone || m_appearance == Appearance::Leaving)
        return;
    m_appearance = Appearance::Leaving;
    tabWillDisappear(m_tabOnDisplay, animated);
}

void VEMSingleUserMain::viewDidDisappear(bool animated)
{
    UniformViewController::viewDidDisappear(animated);
    if (m_appearance == Appearance::Gone)
        return;
    // If viewWillDisappear was skipped, its tab step runs here, so the tab still gets will before
    // did.
    if (m_appearance != Appearance::Leaving)
        tabWillDisappear(m_tabOnDisplay, animated);
    m_appearance = Appearance::Gone;
    // m_tabLeaving, set by tabWillDisappear, pairs this did-disappear step with the tab that was
    // told it would go.
    tabDidDisappear(m_tabLeaving, animated);
}

// A tab's appearance steps, each once per display and in their order.

void VEMSingleUserMain::tabWillAppear(Screen *tab, bool animated)
{
    // A tab that is already on display is not told again that it will appear.
    if (!tab || tab == m_tabOnDisplay)
        return;
    m_tabOnDisplay = tab;
    m_tabAppeared = false;
    tab->viewWillAppear(animated);
}

void VEMSingleUserMain::tabDidAppear(Screen *tab, bool animated)
{
    // Only the tab on display gets did-appear, and only once for each will-appear.
    if (!tab || tab != m_tabOnDisplay || m_tabAppeared)
        return;
    m_tabAppeared = true;
    tab->viewDidAppear(animated);
}

void VEMSingleUserMain::tabWillDisappear(Screen *tab, bool animated)
{
    if (!tab || tab != m_tabOnDisplay)
        return;
    // The tab stops counting as on display at once, so a later did-appear step cannot reach it.
    m_tabOnDisplay = nullptr;
    m_tabAppeared = false;
    m_tabLeaving = tab;
    tab->viewWillDisappear(animated);
}

void VEMSingleUserMain::tabDidDisappear(Screen *tab, bool animated)
{
    // Only the tab that was told it would disappear hears that it did, and only once.
    if (!tab || tab != m_tabLeaving)
        return;
    m_tabLeaving = nullptr;
    tab->viewDidDisappear(animated);
}

void VEMSingleUserMain::resizeEvent(QResizeEvent *event)
{
    UniformViewController::resizeEvent(event);
    // The content area is the screen minus the tab bar at the bottom, and its height never goes
    // below zero.
    m_viewMainContent->setGeometry(0, 0, width(), qMax(0, height() - TabBar::barHeight));
    m_tabBar->setGeometry(0, height() - TabBar::barHeight, width(), TabBar::barHeight);
    // The shown tab is laid out again; when m_shownTag is 0, nothing happens.
    layoutTab(m_shownTag);
}

// Tabs.

void VEMSingleUserMain::initView()
{
    // A second call, or a call made after the tabs exist, does nothing.
    if (m_initPending || m_tabsMade)
        return;
    m_initPending = true;
    // Queued behind the caller's work: it sets the vehicle and pushes the screen first.
    QMetaObject::invokeMethod(this, &VEMSingleUserMain::finishInitView, Qt::QueuedConnection);
}

void VEMSingleUserMain::finishInitView()
{
    // finishInitView runs only after initView has queued it. viewDidAppear also calls it directly;
    // whichever call comes first clears the flag, and the other returns at once.
    if (!m_initPending)
        return;
    m_initPending = false;
    createTabs();
    navigationItem()->setBackButtonTitle(tr("返回"));
    // The version check is skipped when the user has already chosen "later" during this run.
    if (!VersionManager::sharedInstance().nowIsUpload())
        checkVeision();
}

void VEMSingleUserMain::createTabs()
{
    for (int tag = TabScreenFactory::firstTag; tag <= TabScreenFactory::lastTag; ++tag) {
        // Each tab starts hidden, in the slot given by its tag minus the first tag. The typed
        // members let the receive handlers reach the tabs that exist.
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
    // From here on, initView does nothing.
    m_tabsMade = true;
}

Screen *VEMSingleUserMain::tabScreen(int tag) const
{
    // A tag outside the range gives null, and so does a tab screen that has been deleted, through
    // the QPointer.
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
    // The selected tag is marked before any lifecycle step runs.
    setButtonStatus(tag);
    // When the tapped tab is already on display, nothing is told to disappear, and tabWillAppear
    // in placeTab ignores it too.
    Screen *leaving = m_tabOnDisplay != tabScreen(tag) ? m_tabOnDisplay.data() : nullptr;
    tabWillDisappear(leaving, false);
    // The disappear steps are split around the swap: will-disappear before every tab is hidden,
    // did-disappear after the new tab is placed.
    removeAllSubviewsWithSender(sender);
    placeTab(tag);
    tabDidDisappear(leaving, false);
    // While the screen is only appearing, the tab's did-appear step is left to viewDidAppear.
    if (m_appearance == Appearance::Shown)
        tabDidAppear(tabScreen(tag), false);
    switch (tag) {
    case 1:
        if (m_realtimeTab)
            m_realtimeTab->focus();
        // A call without a sender, made in code rather than by a tap, selects the real-time tab
        // without asking for the position.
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
    // Every tab is hidden, and no tag counts as shown until placeTab sets one again.
    for (const QPointer<Screen> &tab : m_tabs) {
        if (tab)
            tab->hide();
    }
    m_shownTag = 0;
    // Moving from the playback button to another button stops a playback that is running.
    const bool leavingPlayback = m_lastSelectedBtn && m_lastSelectedBtn == m_tabBar->button(2);
    if (leavingPlayback && sender != m_lastSelectedBtn && m_playbackTab && m_playbackTab->isPlaying())
        m_playbackTab->stopButtonAction();
    // The alarm view is hidden, and the button is recorded, only when the button changes.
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
    // The tab is moved only when its parent differs, so showing the same tab again keeps its
    // parent.
    if (tab->parentWidget() != parent)
        tab->setParent(parent);
    m_shownTag = tag;
    layoutTab(tag);
    tab->loadViewIfNeeded();
    // As a tab bar does: the tab hears that it is about to appear before it
    // shows, when the vehicle screen itself is on display or on its way.
    if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Shown)
        tabWillAppear(tab, false);
    tab->show();
    tab->raise();
    // The banner is put back above the tab that was just raised.
    keepBannerOnTop();
}

void VEMSingleUserMain::layoutTab(int tag)
{
    Screen *tab = tabScreen(tag);
    if (!tab)
        return;
    // The real-time tab is fixed at 320 wide, with a taller height on the taller screen.
    if (tag == 1)
        tab->setGeometry(0, 0, 320, ScreenMetrics::isIPhone5() ? realtimeTallHeight : realtimeShortHeight);
    else if (tag == 2)
        tab->setGeometry(m_viewMainContent->geometry());
    else
        tab->setGeometry(m_viewMainContent->rect());
}

void VEMSingleUserMain::onBack()
{
    // While a picture is being taken, leaving asks for confirmation first; button 1 confirms.
    if (!AppMemoryData::sharedInstance().isPictureProgress()) {
        back();
        return;
    }
    // The guard lets the alert's answer arrive safely after this screen has been deleted: the
    // picture flag is still cleared, but back() is not called.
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
    // The pending alarm is cleared before the detail screen is pushed, so it opens only once.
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
    // The shared login and position state is reset, and auto-login is turned off, before the link
    // is stopped.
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

    // The timers are stopped before the disconnect, so that neither one can start a new login or
    // reconnect.
    m_link->stopReconnectTimer();
    m_link->stopLoginTimer();
    PictureTransfer::shared().resetCounter();
    PushService::sharedInstance().setTagsAndAlias({}, QString());
    TerminalIDManager::sharedInstance().setTerminalID(QString());
    cancelTimer();
    disconnectServer();
    // Picture screens are told to stop, and then this screen is popped.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::stopPictures));
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// The link.

bool VEMSingleUserMain::connectServer()
{
    return m_link->connectServer();
}

void VEMSingleUserMain::login()
{
    m_link->login();
}

void VEMSingleUserMain::sendLoginQuery()
{
    m_link->sendLoginQuery();
}

void VEMSingleUserMain::reconnectServer()
{
    m_link->reconnectServer();
}

void VEMSingleUserMain::disconnectServer()
{
    m_link->disconnectServer();
}

void VEMSingleUserMain::beginTimer()
{
    m_link->beginTimer();
}

void VEMSingleUserMain::cancelTimer()
{
    m_link->cancelTimer();
}

void VEMSingleUserMain::onSendHeartbeatTimer()
{
    m_link->onSendHeartbeatTimer();
}

void VEMSingleUserMain::onTimeoutTimer()
{
    m_link->onTimeoutTimer();
}

void VEMSingleUserMain::onLoginTimer()
{
    m_link->onLoginTimer();
}

void VEMSingleUserMain::writeData(const std::optional<QByteArray> &data, double timeout, long tag)
{
    // Timeouts are given in seconds here and passed to the link in milliseconds; for example, 3.0
    // becomes 3000.
    m_link->writeData(data, milliseconds(timeout), tag);
}

void VEMSingleUserMain::writeData(const QByteArray &data, double timeoutSeconds, long tag)
{
    writeData(std::optional<QByteArray>(data), timeoutSeconds, tag);
}

void VEMSingleUserMain::sendPositionInformationQuery()
{
    // A position query is always followed by an online-state query, and both carry the shared
    // socket tag.
    writeData(DataBuilder::buildPositionInformationQueryWithTerminalID(m_carMsg.TerminalID), queryTimeout,
              AppMemoryData::sharedInstance().socketTag());
    sendOnLineStateQuery();
}

void VEMSingleUserMain::sendOnLineStateQuery()
{
    writeData(DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(m_carMsg.TerminalID), queryTimeout,
              AppMemoryData::sharedInstance().socketTag());
}

void VEMSingleUserMain::didReadData(TcpLink *link, const QByteArray &data, long tag)
{
    m_link->didReadData(link, data, tag);
}

void VEMSingleUserMain::linkDidRead()
{
    // Any data read from the link shows the logged-in icon.
    CommUtility::didLogin(m_loginStatusImageView);
}

void VEMSingleUserMain::linkWillDisconnect(const QString &)
{
    CommUtility::didLogout(m_loginStatusImageView);
}

void VEMSingleUserMain::linkWriteTimedOut(long tag)
{
    // Only a timed-out write with the command tag counts, and it tells the remote-control tab that
    // no reply came.
    if (tag == commandTag && m_remoteControlTab)
        m_remoteControlTab->whetherReceived(false, nullptr);
}

// Receive dispatch: the link's typed events.

void VEMSingleUserMain::generalResponseReceived(const RelayEvent::GeneralResponse &response)
{
    processGeneralPesponse(response.frame);
}

void VEMSingleUserMain::reportingIntervalReceived(const RelayEvent::ReportingInterval &interval)
{
    // With the standard group selected, the answer must reply to the current message flow number
    // before it is parsed. Otherwise it is parsed as it comes, with no flow check.
    if (SettingManager::sharedInstance().getUpdateServerAddressText() == SettingManager::standardGroupText()) {
        if (processMsgFlow(interval.frame))
            processTerminalIntervalAsk(interval.frame);
    } else {
        processNonBubiaoTerminalIntervalAsk(interval.frame);
    }
}

void VEMSingleUserMain::positionReceived(const RelayEvent::Position &position)
{
    processPosition(position);
}

void VEMSingleUserMain::questionAnswered(const RelayEvent::QuestionAnswer &answer)
{
    // Answers that do not reply to the latest sent flow number are dropped.
    if (processMsgFlow(answer.frame))
        _onProcessAskTextResponse(answer.frame);
}

void VEMSingleUserMain::commandReplied(const RelayEvent::CommandReply &reply)
{
    if (processMsgFlow(reply.frame))
        didGetRemoteControlResponse(reply.frame);
}

void VEMSingleUserMain::picturePackageReceived(const RelayEvent::PicturePackage &package)
{
    // Packages are ignored unless a general response has accepted the take-picture command.
    if (!m_beginPicture)
        return;
    qCDebug(lcSingleLink) << "data0x0801:" << package.frame.bytes().size() << "bytes";
    m_isReceiveImageData = true;
    getPicturesData(package.frame);
}

void VEMSingleUserMain::pictureFailed(const RelayEvent::PicturePackage &)
{
    if (!m_beginPicture)
        return;
    qCDebug(lcSingleLink) << "data0x0f03";
    m_beginPicture = false;
    m_isReceiveImageData = false;
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFailed));
}

void VEMSingleUserMain::firmwareVersionReceived(const RelayEvent::FirmwareVersion &version)
{
    if (m_remoteControlTab && !version.frame.body().isEmpty())
        m_remoteControlTab->_onProcessFirmVersionResponse(version.frame);
}

void VEMSingleUserMain::loginAnswered(const RelayEvent::LoginAnswer &)
{
    // Once logged in, the position is asked for straight away.
    sendPositionInformationQuery();
}

void VEMSingleUserMain::bindAnswered(const RelayEvent::BindAnswer &answer)
{
    didGetBindResponse(answer.frame);
}

void VEMSingleUserMain::onlineStateReceived(const RelayEvent::OnlineState &state)
{
    processOnlineState(state.frame);
}

void VEMSingleUserMain::processPosition(const RelayEvent::Position &position)
{
    // Alarms are checked both for reports and for answers to queries.
    processAlarmWithData(position.record);
    // An answer to a query already has the layout the tabs read, so it is passed on unchanged.
    if (!position.isReport) {
        didGetPositionInformation(position.frame);
        didUpdatePosition(position.frame);
        return;
    }
    // The tabs read the answer's layout: they get the report widened, the one
    // copy made of it, and only when a tab is there to take it.
    if (!m_statusTab && !m_realtimeTab) {
        sendOnLineStateQuery();
        return;
    }
    QByteArray widened = position.frame.bytes().toByteArray();
    // A report that cannot be widened is dropped.
    if (!ByteUtility::widenPositionReport(widened))
        return;
    if (const auto frame = TerminalFrame::fromBytes(std::move(widened))) {
        didGetPositionInformation(*frame);
        didUpdatePosition(*frame);
    }
}

bool VEMSingleUserMain::processMsgFlow(const TerminalFrame &frame) const
{
    const std::optional<quint16> replyFlow = frame.replyFlowNumber();
    // A frame with no reply flow number, or one for an older request, is rejected.
    if (!replyFlow || *replyFlow != FlowNumManage::sharedInstance().messgesFlowNum())
        return false;
    qCDebug(lcSingleLink, "msgFlow----%d", *replyFlow);
    return true;
}

void VEMSingleUserMain::processGeneralPesponse(const TerminalFrame &frame)
{
    const auto response = frame.generalResponse();
    // A transfer starts only when the response answers the current flow, is for TakePicturesNow,
    // and reports result 0.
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
        // Each matching item sets the label, so when there are several, the last one shown wins.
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

void VEMSingleUserMain::processAlarmWithData(const std::optional<PositionRecord> &record)
{
    if (!record)
        return;
    // When the alarm word names no alarm, the text is empty and nothing follows. Nothing follows
    // either when no terminal is bound.
    const QString content = Alarm::alarmWordText(record->alarmWord(), QLatin1Char('\t'));
    if (content.isEmpty() || !TerminalIDManager::sharedInstance().isBind())
        return;

    Haptics::vibrate();
    auto alarm = std::make_shared<Alarm>();
    alarm->content = content;
    // The values are scaled from fixed point. A speed of 653 tenths gives 65.3, and a latitude of
    // 31230416 millionths gives about 31.230416, since a float keeps only about seven digits.
    alarm->speed = float(record->speedTenths()) / 10.0f;
    alarm->latitude = float(record->latitudeMillionths()) / 1000000.0f;
    alarm->longitude = float(record->longitudeMillionths()) / 1000000.0f;
    alarm->vehicle = m_carMsg.VehicleNO.toUpper();
    // A zero time, or one that fails to parse, leaves the date invalid.
    if (!record->timeIsZero())
        alarm->date = PositionTime::parse(record->timeText()).value_or(QDateTime());
    alarm->state = 0;
    // CommUtility::isAlarm has the last word; rejected alarms are neither stored nor posted.
    if (!CommUtility::isAlarm(alarm.get()))
        return;
    AppMemoryData::sharedInstance().setIsPushAlarm(false);
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), {},
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(AlarmPtr(alarm)) } });
}

void VEMSingleUserMain::didGetPositionInformation(const TerminalFrame &frame)
{
    // An empty body changes nothing and sends no online query.
    if (frame.body().isEmpty())
        return;
    if (m_statusTab) {
        m_statusTab->setData(frame);
        m_statusTab->refreshUpdateTime();
        m_statusTab->refreshPosition();
    }
    // Each position answer with a body leads to one more online-state query.
    sendOnLineStateQuery();
}

void VEMSingleUserMain::didUpdatePosition(const TerminalFrame &frame)
{
    if (frame.body().isEmpty() || !m_realtimeTab)
        return;
    m_realtimeTab->setData(frame);
    // The real-time tab is refreshed with the last address stored in m_locationString.
    m_realtimeTab->refreshWithAddress(m_locationString);
}

void VEMSingleUserMain::_onProcessAskTextResponse(const TerminalFrame &frame)
{
    // The list holds the question first and then the answer texts. With the list ["Q", "yes",
    // "no"], ID 2 shows "no", while ID 3 or ID 0 shows the number itself.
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
    // A frame shorter than one online-state frame is dropped; one of exactly that size is taken
    // whole.
    if (bytes.size() < OnlineStateFrameSize)
        return;
    if (bytes.size() == OnlineStateFrameSize) {
        takeOnlineState(bytes);
        return;
    }
    // A longer frame may hold whole online-state frames: runs from a flag to
    // the next flag of exactly that size.
    qsizetype start = -1;
    // Flags are paired from left to right, and a pair of the wrong span is dropped along with both
    // of its flags. With flags at 0, 5, 6 and 21, the run 0 to 5 is dropped and the run 6 to 21,
    // which spans 16 bytes, is taken.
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
    // A frame that does not parse, or that carries no state, changes nothing.
    if (!online)
        return;
    AppMemoryData::sharedInstance().setIsOnLine(*online);
    const QVariantMap state { { QLatin1String(NotificationKeys::isOnLine), *online } };
    // The same map is sent both as the notification's object and as its user info.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), state, state);
    if (m_statusTab)
        m_statusTab->setIsOnLine(*online);
}

// Picture transfer.

void VEMSingleUserMain::getPicturesData(const TerminalFrame &frame)
{
    const std::optional<TerminalFrame::MultimediaPackage> package = frame.multimediaPackage();
    const PictureTransfer::Step step = package ? PictureTransfer::shared().take(*package) : PictureTransfer::Step();
    switch (step.kind) {
    case PictureTransfer::Step::Kind::Ignored:
        // Only a package of the picture answers the picture tab's watchdog:
        // one that is not leaves it to give up, unless a transfer runs.
        if (!m_timeOutTimer)
            m_isReceiveImageData = false;
        return;
    case PictureTransfer::Step::Kind::Refused:
        pictureRefused();
        return;
    case PictureTransfer::Step::Kind::Missing:
        // When packages are missing, the timers are started so that the re-request timer can ask
        // for them.
        startPictureTimers();
        return;
    case PictureTransfer::Step::Kind::Progress:
    case PictureTransfer::Step::Kind::Complete:
        break;
    }
    // The first package keeps the device awake and records the picture's multimedia ID.
    if (step.first)
        IdleInhibitor::setIdleTimerDisabled(true);
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInProgress),
                                             QVariantList { step.received, step.total });
    if (step.first && step.multimediaId)
        PictureImageManage::sharedInstance().setMultimediaId(*step.multimediaId);
    if (step.kind == PictureTransfer::Step::Kind::Complete)
        completePicture();
    else
        startPictureTimers();
}

void VEMSingleUserMain::startPictureTimers()
{
    // From the first package of any index: every package carries the total,
    // so a lost package 1 is asked for again, and the transfer always ends.
    if (!m_fillPackageTimer)
        m_fillPackageTimer = OwnedTimers::startRepeating(this, fillPackageTimerMs, &VEMSingleUserMain::fillPackage);
    if (!m_timeOutTimer) {
        m_timeOutTimer = new Timer(pictureTimeOutMs, true, this);
        connect(m_timeOutTimer, &Timer::timeout, this, &VEMSingleUserMain::picImageTimeOut);
        m_timeOutTimer->start();
    }
}

void VEMSingleUserMain::completePicture()
{
    // The timers are stopped first, so no re-requests or timeout follow a finished transfer.
    stopPictureTimers();
    m_beginPicture = false;
    const QByteArray joined = PictureTransfer::shared().finish();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInDone));
    AppMemoryData::sharedInstance().setIsPictureProgress(false);

    QBuffer buffer;
    buffer.setData(joined);
    QImageReader reader(&buffer);
    // The format is read before the image, so that pictureSuffix can name the saved file.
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
    // With no terminal ID registered, nothing is asked for.
    if (terminalId.isEmpty())
        return;
    PictureTransfer &transfer = PictureTransfer::shared();
    // The total is cut to 16 bits for the request frame.
    const auto total = quint16(transfer.total());
    // The missing indexes come from the transfer, bounded by maximumReRequests, and each one is
    // requested in a frame of its own.
    for (quint16 index : transfer.missingPackages(maximumReRequests)) {
        writeData(DataBuilder::buildPictureSupplementWithTerminalID(terminalId, total, index), queryTimeout,
                  AppMemoryData::sharedInstance().socketTag());
    }
}

void VEMSingleUserMain::picImageTimeOut()
{
    endPictureInFailure(tr("接收超时"));
}

void VEMSingleUserMain::pictureRefused()
{
    endPictureInFailure(tr("拍照失败,请稍后重试"));
}

void VEMSingleUserMain::endPictureInFailure(const QString &message)
{
    // A failure ends the transfer: both flags are cleared, the timers are stopped, the listeners
    // and the shared progress flag are told, and the user sees the message.
    m_isReceiveImageData = false;
    m_beginPicture = false;
    stopPictureTimers();
    if (m_remoteControlTab)
        m_remoteControlTab->setCurrentImageCount(PictureTransfer::shared().total());
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::picturesInFail));
    AppMemoryData::sharedInstance().setIsPictureProgress(false);
    AlertPresenter::shared().show(tr("温馨提示"), message, { tr("确定") });
}

void VEMSingleUserMain::stopPictureTimers()
{
    // Both timers are stopped and their members cleared, so startPictureTimers creates new ones
    // next time.
    OwnedTimers::stopAndClear(m_fillPackageTimer);
    OwnedTimers::stopAndClear(m_timeOutTimer);
}

void VEMSingleUserMain::renewPictureStore()
{
    // Renewing it under a picture being received would lose its packages.
    if (!m_beginPicture)
        PictureTransfer::shared().renewStore();
}
