#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/entities/GroupMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/FleetTableView.h"
#include "session/link/RelayLink.h"
#include "session/link/RelayLinkEvents.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class ImageButton;
class ImageView;
class MapLongPressRecognizer;
class QLabel;
class FleetListModel;
class SearchBar;
class TerminalFrame;
class Timer;

// The fleet user's main screen. It holds one relay link for the whole fleet
// (a RelayLink of the fleet kind, to the relay of the last vehicle of the
// fleet list, logged in with the fleet user's ID), asks the online state and position of every vehicle whose
// state it does not know yet, and shows the fleet as a list: online vehicles
// first, later by speed, filtered by plate. A tap opens one vehicle (the fleet
// link is dropped first); a long press chooses two to five vehicles for the
// fleet map, which receives their position frames through "updateMuticarInfo"
// and sends its position queries through this screen.
//
// Rows, taps and the chosen vehicles are tied to terminal IDs, never to row
// positions: the list may be re-sorted between a reload and a tap.
class VEMGroupUserMain : public Screen, public RelayLinkEvents
{
    Q_OBJECT
public:
    static constexpr int heartbeatIntervalMs = 5000;
    static constexpr int speedRefreshIntervalMs = 10000;
    static constexpr int refreshLockTickMs = 1000;
    static constexpr int refreshLockTicks = 30;
    static constexpr int maxChosenVehicles = 5;
    static constexpr int minChosenVehicles = 2;

    // Where a vehicle and the fleet map open. A route returns the screen to
    // push (null: nothing opens). Without a route a vehicle opens in
    // VEMSingleUserMain; the fleet map's route is the application's to set
    // (the map screens build on this one), a placeholder until then.
    using VehicleRoute = std::function<Screen *(const CarMsgEntity &car, bool isOnLine)>;
    using FleetMapRoute
        = std::function<Screen *(const QList<CarMsgEntity> &cars, const QVariantMap &data, VEMGroupUserMain *parent)>;
    static void setVehicleRoute(VehicleRoute route);
    static void setFleetMapRoute(FleetMapRoute route);
    // Tests: the refresh lock shared by every fleet screen back to its start.
    static void resetSharedRefreshLockForTest();

    explicit VEMGroupUserMain(QWidget *parent = nullptr);
    ~VEMGroupUserMain() override;

    void setGroupMsg(const GroupMsgEntity &groupMsg);
    GroupMsgEntity groupMsg() const { return m_groupMsg; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The link.
    bool connectToServer();
    void disconnectServer();
    void scokeReconnection();
    void postStateQuery(bool first);
    void postStateQueryForTerminalID(const QString &terminalId);
    // The fleet map's position query.
    void sendPositionInformationQueryForTerminalID(const QString &terminalId);
    void sendHeartTimer();
    void onSendHeartbeatTimer();

    // Received frames (unescaped, whole).
    void processState(const TerminalFrame &frame);
    void processSpeed(const TerminalFrame &frame);
    void setDataForMutiCar(const TerminalFrame &frame);
    void didRealDataForMutiCar(const TerminalFrame &frame);

    // Refresh and its lock. fromRefreshButton: the button was pressed (a
    // second login runs); false when the screen loads.
    void updateState(bool fromRefreshButton);
    void clockTime();
    void setInfo(const QVariantMap &info);
    void updateRefreshBtn();
    void onGroupBack();

    // The list.
    void tableviewReload();
    // The timed order; while a mouse button is held on the list it waits for
    // the release, and while vehicles are being chosen for the map it waits
    // for the choosing to end, so no row moves between a look and a click.
    void sortingSpeed();
    // A tap, the end of a selection and a long press on the vehicle a row
    // shows now; the list's own touches act on the vehicle that was under the
    // pointer when the press began (the ...Vehicle forms).
    void didSelectRow(int row);
    void didDeselectRow(int row);
    void mutiAction(int row);
    void didSelectVehicle(const QString &terminalId);
    void didDeselectVehicle(const QString &terminalId);
    void mutiActionOnVehicle(const QString &terminalId);
    void mutiAcionDone();
    void mutiActionCancel();
    void searchTextDidChange(const QString &text);
    void searchBarTextDidBeginEditing();
    void searchBarCancelButtonClicked();

    // State, for the fleet map and tests.
    const FleetStateTable &states() const { return m_states; }
    QVariantMap dataOfTerminalID() const { return m_states.frames(); }
    QVariantList carmsgs() const { return m_carmsgs; }
    QVariantList searchResultArray() const { return m_searchResultArray; }
    bool isShowingSearch() const { return m_showSearch; }
    bool refershOk() const { return m_refershOk; }
    bool isMutiAction() const { return m_isMutiAction; }
    // Terminal IDs of the chosen vehicles, in the order chosen.
    QStringList mutiNum() const { return m_mutiNum; }
    bool listTakesTouches() const;
    RelayLink *link() const { return m_link; }
    TcpLink *socket() const { return m_link->socket(); }
    bool isHeartbeatRunning() const;
    bool isReconnectionRunning() const;
    bool isSpeedRefreshRunning() const;
    static bool isRefreshLockRunning();

    // Views.
    FleetTableView *table() const { return m_table; }
    FleetListModel *listModel() const { return m_listModel; }
    QLabel *lable() const { return m_lable; }
    SearchBar *search() const { return m_search; }
    ImageButton *refreshBtn() const { return m_refreshBtn; }
    ImageButton *backBtn() const { return m_backBtn; }
    // The choice buttons "确定" and "取消" and the count badge (null outside a multi-selection).
    ImageButton *doneButton() const;
    ImageButton *cancelButton() const;
    QLabel *countBadge() const;
    // The vehicle shown in a row (its terminal ID as the row was drawn).
    QString terminalIdOfRow(int row) const;

    // A read of the link, as the connection hands it over (the link's receive loop).
    void didReadData(TcpLink *link, const QByteArray &data, long tag);

    // The link's events.
    void linkDidRead() override;
    void linkWillDisconnect(const QString &error) override;
    void loginAnswered(const RelayEvent::LoginAnswer &answer) override;
    void onlineStateReceived(const RelayEvent::OnlineState &state) override;
    void positionReceived(const RelayEvent::Position &position) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The fleet's own ID of the terminal that sent a frame.
    QString fleetIdOf(const TerminalFrame &frame) const;
    void writeFrame(const std::optional<QByteArray> &frame, int timeoutMs, long tag);
    // Detaches the link's callbacks, closes it and forgets it.
    void dropLink();
    void dropTimer(QPointer<Timer> &timer);
    void armTimer(QPointer<Timer> &timer, int intervalMs, void (VEMGroupUserMain::*slot)());
    void setRefreshButtonUsable(bool usable);
    void setListTakesTouches(bool takes);
    void postMuticarInfo();

    // The rows on show: the search matches or the whole fleet.
    const QVariantList &shownCars() const { return m_showSearch ? m_searchResultArray : m_carmsgs; }
    std::optional<QVariantMap> fleetVehicle(const QString &terminalId) const;
    int rowOfTerminalId(const QString &terminalId) const;
    // The rows in view are asked again (after an order or a state change).
    void refreshShownRows();
    // A vehicle's row is painted anew with the next frame, when it is in view.
    void repaintVehicleSoon(const QString &terminalId);
    // The rows on show were put in another order.
    void shownOrderChanged();
    // The state order once every vehicle has answered, unless it stands; a
    // reload follows while one is due after a refresh or an appearance.
    void applyStateOrder();
    // A mouse button went down on the list and is still down.
    bool isButtonHeld();
    // Vehicles are being chosen for the map: the choice bar is up, from the
    // long press that starts the choosing until "确定" or "取消", whatever is
    // chosen at the moment.
    bool isChoosing() const;
    // The orders wait: a button held on the list, or a choosing under way.
    bool isOrderHeld();
    // The orders that waited, once nothing holds them any more.
    void applyWaitingOrders();
    // The chosen vehicles marked again wherever the order put them.
    void reselectChosen();
    void updateHeader();
    void updateBadge();
    void showNotice(const QString &text);
    void layoutViews();
    void animateChoiceBar(bool in);

    GroupMsgEntity m_groupMsg;
    QVariantList m_carmsgs;
    FleetStateTable m_states;
    int m_refreshCount = 0;
    bool m_refershOk = false;
    bool m_isRefreshTableView = false;

    RelayLink *m_link = nullptr;
    QPointer<Timer> m_speedRefreshTimer;
    NotificationObserver m_viewWillAppearObserver;
    NotificationObserver m_disconnectObserver;

    bool m_showSearch = false;
    QVariantList m_searchResult;
    QVariantList m_searchResultArray;
    bool m_isMutiAction = false;
    QStringList m_mutiNum;
    // How far the choice buttons have come up (0 hidden, 1 shown).
    qreal m_choiceBarShown = 0;
    // A long press ended the touch: its release is not a tap.
    bool m_pressWasLong = false;
    // The vehicle under the pointer when the last press on the list began
    // (empty: no row there), and whether that button is still down.
    QString m_pressedTerminalId;
    bool m_buttonHeld = false;
    // A timed order came while the button was held or vehicles were being chosen.
    bool m_speedOrderWaiting = false;

    ImageView *m_bkImage = nullptr;
    QLabel *m_lable = nullptr;
    SearchBar *m_search = nullptr;
    FleetTableView *m_table = nullptr;
    FleetListModel *m_listModel = nullptr;
    // The state revision the list was last put in state order at; an order
    // by speed or a new fleet makes it stale.
    quint64 m_stateOrderedRevision = ~quint64(0);
    quint64 m_headerRevision = ~quint64(0);
    // The vehicles in the rows in view, by terminal ID: a report looks its
    // row up here (a handful of rows) instead of in the whole fleet.
    QHash<QString, int> m_idsInView;
    bool m_idsInViewStale = true;
    MapLongPressRecognizer *m_longPress = nullptr;
    ImageButton *m_refreshBtn = nullptr;
    ImageButton *m_backBtn = nullptr;
    QPointer<ImageButton> m_doneButton;
    QPointer<ImageButton> m_cancelButton;
    QPointer<QLabel> m_countBadge;
};
