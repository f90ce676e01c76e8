#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "session/link/RelayLink.h"
#include "session/link/RelayLinkEvents.h"
#include "session/vehicle/UniformViewController.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

class PlaybackTab;
class RealtimeTab;
class RemoteControlTab;
class StatisticsTab;
class StatusTab;
class TabBar;
class TerminalFrame;
class Timer;

// The screen of one open vehicle. It holds the vehicle's live link to the
// relay named in the vehicle record (a RelayLink of the vehicle kind, which
// keeps the state table, the timers and the receive loop): it logs in as the
// vehicle's terminal, writes the tab screens' frames, and hands every typed
// event the link hears to the tab that shows its result. The link's
// operations are forwarded here under their usual names.
//
// Under the navigation bar the screen shows one of six tab screens over a
// bar of six tab buttons (tags 1 to 6). initView queues the making of the tab
// screens (TabScreenFactory), which runs once the caller has set the vehicle
// and pushed the screen, and at the latest on the first appearance, which
// selects the real-time tab. The dispatch reaches the tabs through the
// interfaces RealtimeTab, StatusTab and RemoteControlTab (and the tab logic
// through PlaybackTab and StatisticsTab), found on the screens the factory
// made or set by hand; a tab without one is skipped.
//
// It also collects the picture a terminal sends (PictureTransfer): the first
// package taken in, whatever its index, starts a 60 s re-request of the
// missing packages and a 480 s give-up; a picture refused by the transfer's
// checks ends at once; the finished picture is shown, kept in
// PictureImageManage and saved to the photo album. Main thread only.
class VEMSingleUserMain : public UniformViewController, public RelayLinkEvents, public VehicleTabHost
{
    Q_OBJECT
public:
    // Write time-outs (seconds) and tags of the link.
    static constexpr double loginTimeout = 20;
    static constexpr double heartbeatTimeout = 10;
    static constexpr double bindTimeout = 5;
    // Timers (milliseconds); the link's own are RelayLink's.
    static constexpr int fillPackageTimerMs = 60000;
    static constexpr int pictureTimeOutMs = 480000;
    // Missing picture packages asked for again on one re-request tick.
    static constexpr int maximumReRequests = 64;
    // The width of the tab strip's content (it scrolls sideways).
    static constexpr int tabStripWidth = 464;

    explicit VEMSingleUserMain(QWidget *parent = nullptr);
    ~VEMSingleUserMain() override;

    // The open vehicle; set before the screen loads.
    const CarMsgEntity &carMsg() const override { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }
    // Replaces the vehicle by one made from a vehicle dictionary.
    void setInfo(const QVariantMap &info);
    // The online state handed over by the fleet screen (false after a single-vehicle login).
    bool isOnLine() const override { return m_isOnLine; }
    void setIsOnLine(bool isOnLine) { m_isOnLine = isOnLine; }

    // Queues the making of the six tab screens, the back item of the screens
    // pushed above and the store version check; runs once.
    void initView();
    // The tab screen of a tag (1 to 6), null before they are made.
    Screen *tabScreen(int tag) const;
    TabBar *tabBar() const { return m_tabBar; }
    // The area above the tab bar that holds most tab screens.
    QWidget *viewMainContent() const { return m_viewMainContent; }
    // The back button of the navigation bar; hidden at first, the tab
    // screens show and hide it.
    ImageButton *backBtn() const override { return m_backBtn; }
    ImageButton *lastSelectedBtn() const { return m_lastSelectedBtn; }
    bool firstIn() const { return m_firstIn; }
    // True until the first appearance; afterwards each appearance refreshes the More tab.
    bool isBackGroupView() const { return m_isBackGroupView; }

    // Tab actions, each with the tapped button (null: not from a button).
    // Tabs 2, 4, 5 and 6 do nothing when their button is already selected;
    // 1 and 3 always run and send a position query.
    void onRealtimePosition(ImageButton *sender);
    void onCoursePlayback(ImageButton *sender);
    void onVehicleStatus(ImageButton *sender);
    void onRemoteControl(ImageButton *sender);
    void onStatisticsManag(ImageButton *sender);
    void onMore(ImageButton *sender);
    void tabAction(int tag, ImageButton *sender);
    // Selects the button of the tag, deselecting the others.
    void setButtonStatus(int tag);
    // Takes every tab screen off; leaving a playing playback stops it; a
    // newly chosen button hides the alarm banner and becomes lastSelectedBtn.
    void removeAllSubviewsWithSender(ImageButton *sender);

    // The back button: asks first while a picture is being taken.
    void onBack();
    // Opens the pushed alarm that started the application, if any.
    void goAlarmDetailView();
    // The store version check off the main thread, and the update offer.
    void checkVeision();
    void releaseRemoteControlTableView();
    void releaseStatisticTableView();

    // The tab screens the dispatch reaches (not owned; null: none).
    RealtimeTab *realtimeTab() const override { return m_realtimeTab; }
    QWidget *alarmBanner() const override { return alarmView(); }
    void setRealtimeTab(RealtimeTab *tab) { m_realtimeTab = tab; }
    StatusTab *statusTab() const { return m_statusTab; }
    void setStatusTab(StatusTab *tab) { m_statusTab = tab; }
    RemoteControlTab *remoteControlTab() const { return m_remoteControlTab; }
    void setRemoteControlTab(RemoteControlTab *tab) { m_remoteControlTab = tab; }
    PlaybackTab *playbackTab() const { return m_playbackTab; }
    void setPlaybackTab(PlaybackTab *tab) { m_playbackTab = tab; }
    StatisticsTab *statisticsTab() const { return m_statisticsTab; }
    void setStatisticsTab(StatisticsTab *tab) { m_statisticsTab = tab; }

    // The link-state icon (offline, cycling while the link is lost, online
    // when data arrives), for the navigation bar's title view.
    ImageView *loginStatusImageView() const { return m_loginStatusImageView; }

    // The address of the last position, stored by the status tab and handed
    // to the real-time tab.
    QString locationString() const override { return m_locationString; }
    void setLocationString(const QString &address) override { m_locationString = address; }

    // Picture transfer: the link accepts picture packages while beginPicture
    // is set (a matching general response to 0x8801 sets it); isReceiveImageData
    // tells that a package has arrived since the last picture command.
    bool beginPicture() const override { return m_beginPicture; }
    void setBeginPicture(bool begin) override { m_beginPicture = begin; }
    bool isReceiveImageData() const override { return m_isReceiveImageData; }
    void setIsReceiveImageData(bool received) override { m_isReceiveImageData = received; }
    // Re-request of the missing packages (60 s, repeating) and give-up (480 s,
    // once), both from package 1; null while not running.
    Timer *fillPackageTimer() const { return m_fillPackageTimer; }
    Timer *timeOutTimer() const { return m_timeOutTimer; }
    // Stops and clears both (the remote-control tab abandons a transfer).
    void stopPictureTimers() override;
    // Writes one re-request per missing package, at most maximumReRequests.
    void fillPackage();
    // No picture 480 s after the first package: the transfer ends with "接收超时".
    void picImageTimeOut();

    // The link.
    // With a link object: asks it for a read. Otherwise makes one, connects
    // it to the relay and, when the connect call is accepted, logs in; false
    // when it is refused.
    bool connectServer();
    // Writes the login frame unless the session is marked logged in.
    void login();
    void sendLoginQuery();
    // Drops the link and connects anew.
    void reconnectServer();
    // Drops the link and marks the session logged in, so that the next
    // connection sends no login frame; stops the idle check (the heartbeat
    // keeps ticking and writes nothing without a link).
    void disconnectServer() override;
    // Starts the heartbeat and the idle check afresh.
    void beginTimer();
    void cancelTimer() override;
    void onSendHeartbeatTimer();
    void onTimeoutTimer();
    void onLoginTimer();
    // Writes bytes on the link with a time-out (seconds) and tag; no bytes, or
    // no link, write nothing. The tab screens send through it.
    void writeData(const std::optional<QByteArray> &data, double timeout, long tag);
    void writeData(const QByteArray &data, double timeoutSeconds, long tag) override;
    NavigationController *navigationController() const override { return Screen::navigationController(); }
    QWidget *hostView() override { return this; }
    // Position query, then online-state query.
    void sendPositionInformationQuery() override;
    void sendOnLineStateQuery();
    // Leaves the vehicle: the session's vehicle state is cleared, the link
    // and its timers stopped, and the screen popped.
    void back();

    RelayLink *link() const { return m_link; }
    TcpLink *socket() const { return m_link->socket(); }
    bool hasLoggedIn() const { return m_link->hasLoggedIn(); }
    bool isReconnecting() const { return m_link->isReconnecting(); }
    QDateTime lastActiveDate() const { return m_link->lastActiveDate(); }
    Timer *loginTimer() const { return m_link->loginTimer(); }
    Timer *sumvSocketConTimer() const { return m_link->reconnectTimer(); }
    Timer *sendHeartbeatTimer() const { return m_link->heartbeatTimer(); }
    Timer *timeoutTimer() const { return m_link->idleTimer(); }

    // Screen. Besides the link handling, the appearance steps run the shown
    // tab's own, as a tab bar does: a tab hears that it appears when it is
    // chosen while this screen is on display and when this screen appears, and
    // that it disappears when another tab is chosen and when this screen is
    // covered or left. Each appearance after the first also tells the More
    // tab that it is about to appear, unless it is the tab shown.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The link handling and the banner of the about-to-appear step, alone;
    // also run on "viewWillAppear" when the application comes back.
    void linkWillAppear(bool animated);

    // A read of the link, as the connection hands it over (the link's receive loop).
    void didReadData(TcpLink *link, const QByteArray &data, long tag);

    // The link's events.
    void linkDidRead() override;
    void linkWillDisconnect(const QString &error) override;
    void linkWriteTimedOut(long tag) override;
    void loginAnswered(const RelayEvent::LoginAnswer &answer) override;
    void positionReceived(const RelayEvent::Position &position) override;
    void onlineStateReceived(const RelayEvent::OnlineState &state) override;
    void commandReplied(const RelayEvent::CommandReply &reply) override;
    void questionAnswered(const RelayEvent::QuestionAnswer &answer) override;
    void reportingIntervalReceived(const RelayEvent::ReportingInterval &interval) override;
    void firmwareVersionReceived(const RelayEvent::FirmwareVersion &version) override;
    void bindAnswered(const RelayEvent::BindAnswer &answer) override;
    void picturePackageReceived(const RelayEvent::PicturePackage &package) override;
    void pictureFailed(const RelayEvent::PicturePackage &package) override;
    void generalResponseReceived(const RelayEvent::GeneralResponse &response) override;

protected:
    // One multimedia package 0x0801, while beginPicture is set (the picture
    // transfer collects it). The frame is valid during the call only.
    virtual void getPicturesData(const TerminalFrame &frame);
    // Renews the picture-package store; each time the screen is about to
    // appear with the network up, unless a picture is being received.
    virtual void renewPictureStore();
    void resizeEvent(QResizeEvent *event) override;

private:
    void finishInitView();
    void createTabs();
    void tabWillAppear(Screen *tab, bool animated);
    void tabDidAppear(Screen *tab, bool animated);
    void tabWillDisappear(Screen *tab, bool animated);
    void tabDidDisappear(Screen *tab, bool animated);
    void placeTab(int tag);
    void layoutTab(int tag);
    void completePicture();
    // The re-request and give-up timers, unless they run.
    void startPictureTimers();
    // A picture our checks cannot take in ends at once, as a failed one.
    void pictureRefused();
    void endPictureInFailure(const QString &message);

    // Receive dispatch, one unescaped frame each.
    void processPosition(const RelayEvent::Position &position);
    void processGeneralPesponse(const TerminalFrame &frame);
    bool processMsgFlow(const TerminalFrame &frame) const;
    void processTerminalIntervalAsk(const TerminalFrame &frame);
    void processNonBubiaoTerminalIntervalAsk(const TerminalFrame &frame);
    void processAlarmWithData(const std::optional<PositionRecord> &record);
    void didGetPositionInformation(const TerminalFrame &frame);
    void didUpdatePosition(const TerminalFrame &frame);
    void _onProcessAskTextResponse(const TerminalFrame &frame);
    void didGetRemoteControlResponse(const TerminalFrame &frame);
    void didGetBindResponse(const TerminalFrame &frame);
    void processOnlineState(const TerminalFrame &frame);
    void takeOnlineState(QByteArrayView frame);

    CarMsgEntity m_carMsg;
    bool m_isOnLine = false;

    RelayLink *m_link = nullptr;
    QPointer<ImageView> m_loginStatusImageView;

    bool m_beginPicture = false;
    bool m_isReceiveImageData = false;
    QString m_locationString;

    RealtimeTab *m_realtimeTab = nullptr;
    StatusTab *m_statusTab = nullptr;
    RemoteControlTab *m_remoteControlTab = nullptr;
    PlaybackTab *m_playbackTab = nullptr;
    StatisticsTab *m_statisticsTab = nullptr;

    std::array<QPointer<Screen>, 6> m_tabs;
    TabBar *m_tabBar = nullptr;
    QWidget *m_viewMainContent = nullptr;
    ImageButton *m_backBtn = nullptr;
    QPointer<ImageButton> m_lastSelectedBtn;
    int m_shownTag = 0;
    bool m_firstIn = true;
    bool m_isBackGroupView = true;
    // This screen's own appearance, as its navigation runs it.
    enum class Appearance { Gone, Appearing, Shown, Leaving };
    Appearance m_appearance = Appearance::Gone;
    // The tab whose about-to-appear step has run (and whether its appeared
    // step has), and the one between its two disappearance steps.
    QPointer<Screen> m_tabOnDisplay;
    bool m_tabAppeared = false;
    QPointer<Screen> m_tabLeaving;
    bool m_initPending = false;
    bool m_tabsMade = false;

    Timer *m_fillPackageTimer = nullptr;
    Timer *m_timeOutTimer = nullptr;

    NotificationObserver m_disconnectObserver;
    NotificationObserver m_positionQueryObserver;
    NotificationObserver m_appearObserver;
    NotificationObserver m_remoteTableObserver;
    NotificationObserver m_statisticTableObserver;
};
