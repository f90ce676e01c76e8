#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "platform/TcpLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class RealtimeTab;
class RemoteControlTab;
class StatusTab;
class TerminalFrame;
class Timer;

// The screen of one open vehicle. It owns the vehicle's live link to the
// relay named in the vehicle record: it logs in as the vehicle's terminal,
// keeps the connection alive with heartbeats, rebuilds it when it goes quiet
// or is lost, writes the tab screens' frames, and dispatches every frame it
// receives to the tab that shows its result.
//
// The link's state is the presence of a link object and hasLoggedIn:
//   A  no link, not logged in   before the first connection; after the peer or an error closed it
//   B  link, not logged in      every new connection made in this state carries the login frame
//   C  link, logged in          heartbeat every 5 s, idle check every 20 s
//   D  no link, logged in       after disconnectServer (background, leaving the vehicle)
// Reconnections made by the application leave hasLoggedIn as it is; only a
// connection closed by the peer or an error clears it, and then the 30 s login
// timer connects and logs in again.
//
// The tab screens are reached through the interfaces RealtimeTab, StatusTab
// and RemoteControlTab; a tab that is not set is skipped. Main thread only.
class VEMSingleUserMain : public Screen, public TcpLinkDelegate
{
    Q_OBJECT
public:
    // Write time-outs (seconds) and tags of the link.
    static constexpr double loginTimeout = 20;
    static constexpr double heartbeatTimeout = 10;
    static constexpr double queryTimeout = 5;
    static constexpr double commandTimeout = 10;
    static constexpr double bindTimeout = 5;
    static constexpr long loginTag = 0;
    static constexpr long heartbeatTag = 520;
    // A remote command: its write time-out reaches the remote-control tab.
    static constexpr long commandTag = 11;
    // Timers (milliseconds).
    static constexpr int loginTimerMs = 30000;
    static constexpr int reconnectTimerMs = 3000;
    static constexpr int heartbeatTimerMs = 5000;
    static constexpr int idleTimerMs = 20000;
    static constexpr qint64 idleLimitMs = 60000;

    explicit VEMSingleUserMain(QWidget *parent = nullptr);
    ~VEMSingleUserMain() override;

    // The open vehicle; set before the screen loads.
    const CarMsgEntity &carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }
    // Replaces the vehicle by one made from a vehicle dictionary.
    void setInfo(const QVariantMap &info);
    // The online state handed over by the fleet screen (false after a single-vehicle login).
    bool isOnLine() const { return m_isOnLine; }
    void setIsOnLine(bool isOnLine) { m_isOnLine = isOnLine; }

    // The tab screens the dispatch reaches (not owned; null: none).
    RealtimeTab *realtimeTab() const { return m_realtimeTab; }
    void setRealtimeTab(RealtimeTab *tab) { m_realtimeTab = tab; }
    StatusTab *statusTab() const { return m_statusTab; }
    void setStatusTab(StatusTab *tab) { m_statusTab = tab; }
    RemoteControlTab *remoteControlTab() const { return m_remoteControlTab; }
    void setRemoteControlTab(RemoteControlTab *tab) { m_remoteControlTab = tab; }

    // The link-state icon (offline, cycling while the link is lost, online
    // when data arrives), for the navigation bar's title view.
    ImageView *loginStatusImageView() const { return m_loginStatusImageView; }

    // The address of the last position, stored by the status tab and handed
    // to the real-time tab.
    QString locationString() const { return m_locationString; }
    void setLocationString(const QString &address) { m_locationString = address; }

    // Picture transfer: the link accepts picture packages while beginPicture
    // is set (a matching general response to 0x8801 sets it); isReceiveImageData
    // tells that a package has arrived since the last picture command.
    bool beginPicture() const { return m_beginPicture; }
    void setBeginPicture(bool begin) { m_beginPicture = begin; }
    bool isReceiveImageData() const { return m_isReceiveImageData; }
    void setIsReceiveImageData(bool received) { m_isReceiveImageData = received; }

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
    void disconnectServer();
    // Starts the heartbeat and the idle check afresh.
    void beginTimer();
    void cancelTimer();
    void onSendHeartbeatTimer();
    void onTimeoutTimer();
    void onLoginTimer();
    // Writes bytes on the link with a time-out (seconds) and tag; no bytes, or
    // no link, write nothing. The tab screens send through it.
    void writeData(const std::optional<QByteArray> &data, double timeout, long tag);
    // Position query, then online-state query.
    void sendPositionInformationQuery();
    void sendOnLineStateQuery();
    // Leaves the vehicle: the session's vehicle state is cleared, the link
    // and its timers stopped, and the screen popped.
    void back();

    TcpLink *socket() const { return m_socket; }
    bool hasLoggedIn() const { return m_hasLoggedIn; }
    bool isReconnecting() const { return m_isReconnecting; }
    QDateTime lastActiveDate() const { return m_lastActiveDate; }
    Timer *loginTimer() const { return m_loginTimer; }
    Timer *sumvSocketConTimer() const { return m_sumvSocketConTimer; }
    Timer *sendHeartbeatTimer() const { return m_sendHeartbeatTimer; }
    Timer *timeoutTimer() const { return m_timeoutTimer; }

    // Screen.
    void viewDidLoad() override;
    // Also run on "viewWillAppear" when the application comes back.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Link events.
    bool socketWillConnect(TcpLink *link) override;
    void didConnectToHost(TcpLink *link, const QString &host, quint16 port) override;
    void didReadData(TcpLink *link, const QByteArray &data, long tag) override;
    void didWriteDataWithTag(TcpLink *link, long tag) override;
    double shouldTimeoutWriteWithTag(TcpLink *link, long tag, double elapsed, qint64 bytesDone) override;
    void willDisconnectWithError(TcpLink *link, const QString &error) override;
    void socketDidDisconnect(TcpLink *link) override;

protected:
    // One multimedia package 0x0801, while beginPicture is set (the picture
    // transfer collects it). The frame is valid during the call only.
    virtual void getPicturesData(const TerminalFrame &frame);
    // Renews the picture-package store; each time the screen is about to
    // appear with the network up.
    virtual void renewPictureStore();

private:
    // Detaches the link object first, so that nothing of its closing reaches
    // the screen, then closes it.
    void dropLink();
    static void stopAndClear(Timer *&timer);
    Timer *startRepeating(int intervalMs, void (VEMSingleUserMain::*tick)());

    // Receive dispatch, one unescaped frame each.
    void dispatchFrame(QByteArrayView bytes);
    void processPosition(const TerminalFrame &frame);
    void processGeneralPesponse(const TerminalFrame &frame);
    bool processMsgFlow(const TerminalFrame &frame) const;
    void processTerminalIntervalAsk(const TerminalFrame &frame);
    void processNonBubiaoTerminalIntervalAsk(const TerminalFrame &frame);
    void processAlarmWithData(const TerminalFrame &frame);
    void didGetPositionInformation(const TerminalFrame &frame);
    void didUpdatePosition(const TerminalFrame &frame);
    void _onProcessAskTextResponse(const TerminalFrame &frame);
    void didGetRemoteControlResponse(const TerminalFrame &frame);
    void didGetBindResponse(const TerminalFrame &frame);
    void processOnlineState(const TerminalFrame &frame);
    void takeOnlineState(QByteArrayView frame);

    CarMsgEntity m_carMsg;
    bool m_isOnLine = false;

    TcpLink *m_socket = nullptr;
    bool m_hasLoggedIn = false;
    bool m_isReconnecting = false;
    QDateTime m_lastActiveDate;
    Timer *m_loginTimer = nullptr;
    Timer *m_sumvSocketConTimer = nullptr;
    Timer *m_sendHeartbeatTimer = nullptr;
    Timer *m_timeoutTimer = nullptr;
    QPointer<ImageView> m_loginStatusImageView;

    bool m_beginPicture = false;
    bool m_isReceiveImageData = false;
    QString m_locationString;

    RealtimeTab *m_realtimeTab = nullptr;
    StatusTab *m_statusTab = nullptr;
    RemoteControlTab *m_remoteControlTab = nullptr;

    NotificationObserver m_disconnectObserver;
    NotificationObserver m_positionQueryObserver;
    NotificationObserver m_appearObserver;
};
