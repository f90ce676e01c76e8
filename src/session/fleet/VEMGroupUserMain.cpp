/*
 * Runs the fleet screen: a header with the vehicle and online counts, a search bar, and the fleet
 * list. These are fed by a RelayLink that logs in with the fleet's UserID and queries each
 * vehicle. Received frames pass through processState, which updates the FleetStateTable, schedules
 * repaints of affected rows in view and re-sorts by state once every vehicle has answered; a timer
 * re-sorts by speed. Sorting waits while a button is held on the list or vehicles are being
 * chosen, and applyWaitingOrders runs the held orders afterwards. A tap opens a vehicle's screen,
 * a long press starts choosing vehicles for the fleet map, and a refresh clears the states and
 * starts an application-wide lock timer.
 */
#include "session/fleet/VEMGroupUserMain.h"

#include "common/AlertExtension.h"
#include "common/BackButton.h"
#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "common/ImageExtension.h"
#include "common/NavigaTitleView.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/service/NetworkState.h"
#include "core/service/SynchronousOperation.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "platform/Background.h"
#include "platform/Timer.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/MapLongPressRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"
#include "session/fleet/FleetListModel.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

Q_LOGGING_CATEGORY(lcFleet, "quonda.session.fleet")

namespace {
constexpr int headerHeight = 31;
// The search bar sits directly under the 31-pixel header; the list starts at its bottom plus one,
// that is y 75.
constexpr QRect searchFrame(0, 31, 320, 44);
constexpr int rowHeight = 44;
constexpr int choiceButtonHeight = 45;
// Both choice-bar values are multiplied by m_choiceBarShown, which runs from 0 to 1, in
// layoutViews.
constexpr int choiceListShrink = 50;
constexpr qreal choiceButtonRise = 47.5;
constexpr int choiceAnimationMs = 200;
constexpr int noticeMs = 2000;
constexpr int loginWriteTimeoutMs = 30000;
constexpr int queryWriteTimeoutMs = 5000;
constexpr int heartbeatWriteTimeoutMs = 10000;
constexpr long readTag = 0;
constexpr int doneTag = 111;
constexpr int cancelTag = 222;
constexpr int badgeTag = 333;

const QColor choiceColor = QColor::fromRgbF(0.106f, 0.51f, 0.82f);

// Function-local statics, so every fleet screen shares the route set by setVehicleRoute. An empty
// route falls back to openVehicle.
VEMGroupUserMain::VehicleRoute &vehicleRoute()
{
    static VEMGroupUserMain::VehicleRoute route;
    return route;
}

VEMGroupUserMain::FleetMapRoute &fleetMapRoute()
{
    static VEMGroupUserMain::FleetMapRoute route;
    return route;
}

// The refresh lock is one for the whole application: a tick counter and a
// 1 s timer, owned by the screen that started it.
struct SharedRefreshLock
{
    int ticks = 0;
    QPointer<Timer> timer;
};

SharedRefreshLock &refreshLock()
{
    static SharedRefreshLock lock;
    return lock;
}

// Draws a row as the phone's list cell with a detail on the right: the texts
// inset from the edges, in their own colours also while the row is selected,
// over a hairline that starts where the text starts.
class RowDelegate : public QStyledItemDelegate
{
public:
    static constexpr int inset = 15;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width is the text's advance plus the inset and 4 pixels, so a view sizing by content
        // leaves room for the inset text; the height is the base class's.
        const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
        const int text = metrics.horizontalAdvance(index.data().toString());
        return QSize(text + inset + 4, QStyledItemDelegate::sizeHint(option, index).height());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        // The selection fill goes down before the text, so the text keeps its model colour on top
        // of it.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, QColor(0xD9, 0xD9, 0xD9));
        const bool left = index.column() == 0;
        // Column 0 is inset on the left and column 1 on the right, matching the left plate and the
        // right detail.
        const QRect textRect = option.rect.adjusted(left ? inset : 0, 0, left ? 0 : -inset, 0);
        painter->setFont(index.data(Qt::FontRole).value<QFont>());
        painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        // Elided to the text rectangle, so a long text ends in an ellipsis instead of running into
        // the other column.
        const QString text
            = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
        painter->drawText(textRect, int(index.data(Qt::TextAlignmentRole).toInt()) | Qt::TextSingleLine, text);
        painter->setPen(QColor(0xE0, 0xE0, 0xE0));
        const int y = option.rect.bottom();
        // The hairline starts at the inset in column 0 and at the left edge in column 1, so across
        // the row it seems to start under the plate.
        painter->drawLine(left ? option.rect.left() + inset : option.rect.left(), y, option.rect.right(), y);
        painter->restore();
    }
};

// A stand-in for the fleet map until the application gives its route.
Screen *fleetMapPlaceholder()
{
    auto *screen = new Screen;
    screen->setObjectName(QStringLiteral("FleetMapPlaceholder"));
    screen->navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    return screen;
}

Screen *openVehicle(const CarMsgEntity &car, bool isOnLine)
{
    // The fallback used when no vehicle route was set.
    auto *vehicle = new VEMSingleUserMain;
    vehicle->initView();
    vehicle->setCarMsg(car);
    vehicle->setIsOnLine(isOnLine);
    return vehicle;
}

} // namespace

void VEMGroupUserMain::setVehicleRoute(VehicleRoute route)
{
    vehicleRoute() = std::move(route);
}

void VEMGroupUserMain::setFleetMapRoute(FleetMapRoute route)
{
    fleetMapRoute() = std::move(route);
}

void VEMGroupUserMain::resetSharedRefreshLockForTest()
{
    SharedRefreshLock &lock = refreshLock();
    if (lock.timer)
        delete lock.timer.data();
    lock = SharedRefreshLock();
}

bool VEMGroupUserMain::isRefreshLockRunning()
{
    // True from the refresh that created the timer until clockTime's final tick or the owning
    // screen's destruction.
    return !refreshLock().timer.isNull();
}

VEMGroupUserMain::VEMGroupUserMain(QWidget *parent)
    : Screen(parent)
    , m_link(new RelayLink(RelayLink::Kind::Fleet, this, this))
{
    // The lambda reads m_groupMsg each time it is called, so a fleet replaced by setGroupMsg also
    // changes the relay used next.
    m_link->setRelay([this] {
        // The whole fleet uses the relay of the last vehicle.
        const QVariantList cars = m_groupMsg.CarMsgs.value_or(QVariantList());
        const QVariantMap last = cars.isEmpty() ? QVariantMap() : LooseValue::mapValue(cars.last());
        return std::pair(LooseValue::stringValue(last.value(QStringLiteral("PHHost"))),
                         quint16(LooseValue::intValue(last.value(QStringLiteral("PHPort")))));
    });
    m_link->setLoginFrame([this] { return DataBuilder::buildGroupUserLoginWithUserID(m_groupMsg.UserID); },
                          loginWriteTimeoutMs);
    m_link->setHeartbeatFrame(
        [this]() -> std::optional<QByteArray> {
            // No heartbeat frame is produced while no fleet UserID is known.
            if (m_groupMsg.UserID.isEmpty())
                return std::nullopt;
            return DataBuilder::buildHeartbeatDataWithTerminalID(m_groupMsg.UserID);
        },
        heartbeatWriteTimeoutMs);
}

VEMGroupUserMain::~VEMGroupUserMain()
{
    m_link->dropLink();
}

void VEMGroupUserMain::setGroupMsg(const GroupMsgEntity &groupMsg)
{
    // The table is rebuilt for the new fleet, and m_carmsgs goes back to the login order.
    m_groupMsg = groupMsg;
    m_carmsgs = groupMsg.CarMsgs.value_or(QVariantList());
    m_states.setFleet(m_carmsgs);
    // This value differs from any revision the table reaches in practice, so the next
    // applyStateOrder sorts again.
    m_stateOrderedRevision = ~quint64(0);
    // m_carmsgs was replaced, so the cached map from IDs to rows in view no longer matches the
    // rows.
    m_idsInViewStale = true;
}

// ---------------------------------------------------------------- life cycle

void VEMGroupUserMain::viewDidLoad()
{
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());

    m_bkImage = new ImageView(QStringLiteral("group_bg.png"), this);
    m_bkImage->lower();
    m_isMutiAction = false;
    m_mutiNum.clear();
    m_carmsgs = m_groupMsg.CarMsgs.value_or(QVariantList());

    m_lable = new QLabel(this);
    m_lable->setTextFormat(Qt::PlainText);
    m_lable->setFont(SystemFont::ofSize(15));
    m_lable->setIndent(10);
    QPalette labelPalette = m_lable->palette();
    labelPalette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(0xCC0000));
    m_lable->setPalette(labelPalette);

    m_table = new FleetTableView(this);
    // The model reads shownCars() and m_refershOk through callbacks each time it draws, so it
    // never holds a copy that could go stale. It is parented to the table.
    m_listModel = new FleetListModel([this]() -> const QVariantList & { return shownCars(); }, &m_states,
                                     [this] { return m_refershOk; }, m_table);
    m_table->setModel(m_listModel);
    // Selection follows the taps as this screen decides, never the view's own rules.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setItemDelegate(new RowDelegate(m_table));
    m_table->setStyleSheet(QStringLiteral("QTableView { background: rgba(255, 255, 255, 200); }"));
    // The filter sees each press before clicked() fires, and records the pressed vehicle there.
    m_table->viewport()->installEventFilter(this);
    // A touch acts on the vehicle that was under the pointer when it began,
    // whatever has changed in the list since.
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // A long press has already acted, and an empty pressed ID means the press was on no row.
        if (m_pressWasLong || index.row() < 0 || m_pressedTerminalId.isEmpty())
            return;
        const QString terminalId = m_pressedTerminalId;
        // While choosing, a tap on a chosen vehicle unchooses it and a tap on any other vehicle
        // chooses it.
        if (m_isMutiAction && m_mutiNum.contains(terminalId))
            didDeselectVehicle(terminalId);
        else
            didSelectVehicle(terminalId);
    });
    // released comes after clicked, so held orders are applied only once the tap has acted on its
    // vehicle.
    connect(m_table, &FleetTableView::released, this, &VEMGroupUserMain::applyWaitingOrders);
    connect(m_table, &FleetTableView::rowsInViewChanged, this, [this] { m_idsInViewStale = true; });
    m_longPress = new MapLongPressRecognizer(m_table->viewport());
    connect(m_longPress, &MapLongPressRecognizer::pressed, this, [this](MapLongPressRecognizer *recognizer) {
        // Only the start of the long press acts; m_pressWasLong then makes the clicked() that
        // follows the release do nothing.
        if (recognizer->state() != MapLongPressRecognizer::Began)
            return;
        m_pressWasLong = true;
        if (!m_pressedTerminalId.isEmpty())
            mutiActionOnVehicle(m_pressedTerminalId);
    });

    m_search = new SearchBar(this);
    m_search->setGeometry(searchFrame);
    connect(m_search, &SearchBar::textDidChange, this, &VEMGroupUserMain::searchTextDidChange);
    connect(m_search, &SearchBar::textDidBeginEditing, this, &VEMGroupUserMain::searchBarTextDidBeginEditing);
    connect(m_search, &SearchBar::cancelButtonClicked, this, &VEMGroupUserMain::searchBarCancelButtonClicked);

    TerminalIDManager::sharedInstance().setUserID(m_groupMsg.UserID);

    m_refreshBtn = new ImageButton(QString());
    const QSize refreshSize = Images::pixmap(QStringLiteral("refresh_prohibit.png")).deviceIndependentSize().toSize();
    m_refreshBtn->setFixedSize(refreshSize.width(), refreshSize.height() - 4);
    m_refreshBtn->setBackgroundImage(QStringLiteral("refresh_prohibit.png"));
    m_refreshBtn->setTitleColor(Qt::white);
    m_refreshBtn->setFont(SystemFont::ofSize(16));
    // The button runs the full refresh, including a fresh fleet login.
    connect(m_refreshBtn, &ImageButton::clicked, this, [this] { updateState(true); });
    navigationItem()->setRightBarButton(m_refreshBtn);

    m_backBtn = BackButton::make([this] { onGroupBack(); });
    navigationItem()->setLeftBarButton(m_backBtn);

    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The observer handles are kept so that viewDidDisappear can remove both by resetting them.
    m_viewWillAppearObserver = center.addObserver(this, QString::fromLatin1(NotificationNames::viewWillAppear),
                                                  [this](const Notification &) { viewWillAppear(false); });
    m_disconnectObserver = center.addObserver(this, QString::fromLatin1(NotificationNames::DisConnectServer),
                                              [this](const Notification &) { disconnectServer(); });
    layoutViews();
    // The first load runs a refresh without the server login: clear states, start the lock, then
    // query or connect.
    updateState(false);
}

void VEMGroupUserMain::viewWillAppear(bool)
{
    // The next applyStateOrder after all vehicles have answered reloads the whole list.
    m_isRefreshTableView = true;
    // A link is opened only when there is no socket. The button stays disabled until linkDidRead
    // or the first state answer enables it.
    if (!m_link->socket()) {
        connectToServer();
        setRefreshButtonUsable(false);
    }
    // The speed timer is armed only if none runs; viewDidDisappear drops it.
    if (!m_speedRefreshTimer)
        armTimer(m_speedRefreshTimer, speedRefreshIntervalMs, &VEMGroupUserMain::sortingSpeed);
    m_link->startReconnectTimer();
    // Each appearance starts without a search; this also reloads the list.
    searchBarCancelButtonClicked();
}

void VEMGroupUserMain::viewDidAppear(bool)
{
    updateHeader();
    tableviewReload();
}

void VEMGroupUserMain::viewDidDisappear(bool)
{
    // Going to the background and coming back reach this screen only until it
    // first leaves the top; a later appearance does not observe them again.
    m_viewWillAppearObserver.reset();
    m_disconnectObserver.reset();
    dropTimer(m_speedRefreshTimer);
    m_link->stopReconnectTimer();
    m_link->stopHeartbeat();
}

void VEMGroupUserMain::onGroupBack()
{
    // The link is dropped before the pop, so this screen stops writing. The stored login is then
    // reset to single-user with no login user.
    dropLink();
    SettingManager::sharedInstance().setShouldAutoLogin(false);
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsSavePass(true);
    memory.setIsSingleUser(true);
    memory.setLoginUser(QString());
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(false);
}

// ---------------------------------------------------------------- the link

bool VEMGroupUserMain::connectToServer()
{
    return m_link->connectServer();
}

void VEMGroupUserMain::disconnectServer()
{
    m_link->disconnectServer();
}

void VEMGroupUserMain::scokeReconnection()
{
    m_link->reconnectServer();
}

void VEMGroupUserMain::dropLink()
{
    m_link->dropLink();
}

void VEMGroupUserMain::writeFrame(const std::optional<QByteArray> &frame, int timeoutMs, long tag)
{
    m_link->writeData(frame, timeoutMs, tag);
}

void VEMGroupUserMain::postStateQuery(bool first)
{
    // Vehicles that already have a state are skipped, so after a refresh's clearStates all of them
    // are queried again. With first set, only the first vehicle without a state is queried.
    const QVariantList cars = m_groupMsg.CarMsgs.value_or(QVariantList());
    for (const QVariant &car : cars) {
        if (m_states.onlineState(FleetStateTable::terminalIdOf(car)))
            continue;
        // The query carries the ID as the dictionary has it, not upper-cased; the answer is mapped
        // back through its header number.
        const QString terminalId
            = LooseValue::stringValue(LooseValue::mapValue(car).value(QStringLiteral("TerminalID")));
        postStateQueryForTerminalID(terminalId);
        sendPositionInformationQueryForTerminalID(terminalId);
        if (first)
            break;
    }
}

void VEMGroupUserMain::postStateQueryForTerminalID(const QString &terminalId)
{
    writeFrame(DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(terminalId), queryWriteTimeoutMs, readTag);
}

void VEMGroupUserMain::sendPositionInformationQueryForTerminalID(const QString &terminalId)
{
    writeFrame(DataBuilder::buildPositionInformationQueryWithTerminalID(terminalId), queryWriteTimeoutMs, readTag);
}

void VEMGroupUserMain::sendHeartTimer()
{
    m_link->startHeartbeat();
}

void VEMGroupUserMain::onSendHeartbeatTimer()
{
    m_link->onSendHeartbeatTimer();
}

void VEMGroupUserMain::armTimer(QPointer<Timer> &timer, int intervalMs, void (VEMGroupUserMain::*slot)())
{
    // Any timer already held in the same QPointer is dropped first, so arming again never leaves
    // two timers calling the slot.
    dropTimer(timer);
    timer = new Timer(intervalMs, false, this);
    connect(timer, &Timer::timeout, this, slot);
    timer->start();
}

void VEMGroupUserMain::dropTimer(QPointer<Timer> &timer)
{
    if (!timer)
        return;
    timer->stop();
    // deleteLater rather than delete, since this may run inside that timer's own timeout. The
    // QPointer is cleared so the next check sees no timer.
    timer->deleteLater();
    timer = nullptr;
}

bool VEMGroupUserMain::isHeartbeatRunning() const
{
    return m_link->heartbeatTimer() && m_link->heartbeatTimer()->isActive();
}

bool VEMGroupUserMain::isReconnectionRunning() const
{
    return m_link->reconnectTimer() && m_link->reconnectTimer()->isActive();
}

bool VEMGroupUserMain::isSpeedRefreshRunning() const
{
    return m_speedRefreshTimer && m_speedRefreshTimer->isActive();
}

void VEMGroupUserMain::didReadData(TcpLink *link, const QByteArray &data, long tag)
{
    m_link->didReadData(link, data, tag);
}

void VEMGroupUserMain::linkDidRead()
{
    // Only after the refresh's first state answer does each read keep the button usable.
    if (m_refershOk)
        setRefreshButtonUsable(true);
}

void VEMGroupUserMain::linkWillDisconnect(const QString &error)
{
    // A dropped link is opened again by a refresh, an appearance or the reconnection timer.
    qCDebug(lcFleet) << "fleet link closing:" << error;
}

void VEMGroupUserMain::onlineStateReceived(const RelayEvent::OnlineState &state)
{
    processState(state.frame);
    // updateState sets m_refreshCount to 0, so only the first state answer after a refresh enables
    // the button and the list again.
    if (m_refreshCount == 0) {
        m_refershOk = true;
        m_refreshCount = 1;
        setRefreshButtonUsable(true);
        updateRefreshBtn();
        // Rows still without a state say so differently now.
        if (m_table)
            m_table->repaintRowsInViewSoon();
    }
}

void VEMGroupUserMain::loginAnswered(const RelayEvent::LoginAnswer &)
{
    // Once logged in, every vehicle still without a state is queried at once.
    postStateQuery(false);
}

void VEMGroupUserMain::positionReceived(const RelayEvent::Position &position)
{
    // A position that is not a report is stored as the map's frame as it stands, then checked for
    // a speed.
    if (!position.isReport) {
        setDataForMutiCar(position.frame);
        processState(position.frame);
        return;
    }
    // The fleet map keeps the answer's layout: the report is widened into
    // the one copy that is kept.
    QByteArray widened = position.frame.bytes().toByteArray();
    // A report that cannot be widened is dropped: no frame, no speed.
    if (!ByteUtility::widenPositionReport(widened))
        return;
    const std::optional<TerminalFrame> report = TerminalFrame::fromBytes(std::move(widened));
    didRealDataForMutiCar(*report);
    processState(*report);
}

QString VEMGroupUserMain::fleetIdOf(const TerminalFrame &frame) const
{
    return m_states.fleetIdOfHeaderNumber(frame.terminalNumberBcd());
}

// ---------------------------------------------------------------- received frames

void VEMGroupUserMain::processState(const TerminalFrame &frame)
{
    // Frames shorter than 16 bytes are ignored before the message ID is read.
    if (frame.bytes().size() < 16)
        return;
    switch (frame.messageId()) {
    case MessageId::OnlineState: {
        // An incomplete body or an unreadable online flag drops the frame before any state
        // changes.
        if (!frame.isBodyComplete())
            return;
        const std::optional<bool> online = frame.isOnline();
        if (!online)
            return;
        const QString terminalId = fleetIdOf(frame);
        // The row is repainted only when setOnlineState says it now looks different; IDs outside
        // the fleet return false.
        if (m_states.setOnlineState(terminalId, *online))
            repaintVehicleSoon(terminalId);
        break;
    }
    case MessageId::PositionReport:
        processSpeed(frame);
        break;
    default:
        break;
    }
    // This runs after every frame, reports included, but applyStateOrder sorts only when the state
    // revision moved.
    applyStateOrder();
    // The header is redrawn only when the revision differs from the one it last showed.
    if (m_headerRevision != m_states.stateRevision())
        updateHeader();
}

void VEMGroupUserMain::applyStateOrder()
{
    // Nothing is sorted or reloaded until every fleet vehicle has answered, nor while a button is
    // held on the list.
    if (!m_states.everyVehicleAnswered() || isButtonHeld())
        return;
    // A report moves no vehicle in the state order: the list is sorted
    // again only when a state changed or another order came between. While
    // vehicles are being chosen the order waits for the choosing to end.
    if (!isChoosing() && m_stateOrderedRevision != m_states.stateRevision()) {
        m_carmsgs = m_states.stateOrder(m_carmsgs);
        m_stateOrderedRevision = m_states.stateRevision();
        shownOrderChanged();
    }
    // A reload asked for by a refresh or an appearance waits until all answers are in, then
    // happens once.
    if (m_isRefreshTableView) {
        tableviewReload();
        m_isRefreshTableView = false;
    }
}

bool VEMGroupUserMain::isButtonHeld()
{
    // A release that never reached the list (a window that went away under
    // the pointer) must not hold the orders back for good.
    if (m_buttonHeld && QGuiApplication::mouseButtons() == Qt::NoButton)
        m_buttonHeld = false;
    return m_buttonHeld;
}

bool VEMGroupUserMain::isChoosing() const
{
    // The bar stays up with nothing chosen and a click still chooses, so the
    // rows must not move under it until 确定 or 取消.
    return m_isMutiAction;
}

bool VEMGroupUserMain::isOrderHeld()
{
    return isButtonHeld() || isChoosing();
}

void VEMGroupUserMain::applyWaitingOrders()
{
    // The speed flag is taken only after the hold check, so a held call leaves it set for the next
    // one. The speed order runs last, so the list ends up in speed order.
    if (isOrderHeld())
        return;
    const bool speedOrder = std::exchange(m_speedOrderWaiting, false);
    applyStateOrder();
    if (speedOrder)
        sortingSpeed();
}

void VEMGroupUserMain::processSpeed(const TerminalFrame &frame)
{
    // The value is read as tenths and divided as whole numbers: 657 gives 65 km/h. A body too
    // short for it gives no speed.
    const std::optional<quint16> tenths = frame.bodyU16(20);
    if (!tenths)
        return;
    const QString terminalId = fleetIdOf(frame);
    // Only an online vehicle's row shows its speed.
    if (m_states.setSpeed(terminalId, *tenths / 10) && m_states.onlineState(terminalId).value_or(false))
        repaintVehicleSoon(terminalId);
}

void VEMGroupUserMain::repaintVehicleSoon(const QString &terminalId)
{
    if (!m_table || !m_table->isVisible())
        return;
    // The cache maps each ID in view to its row and is rebuilt only when marked stale, by
    // scrolling, a reorder, a search or a new fleet. With rows 2 to 6 in view it holds five
    // entries.
    if (m_idsInViewStale) {
        m_idsInView.clear();
        const auto [first, last] = m_table->rowsInView();
        const QVariantList &cars = shownCars();
        // rowsInView gives -1 and -1 when nothing shows, and the loop then runs zero times.
        for (int row = std::max(first, 0); row <= last && row < cars.size(); ++row)
            m_idsInView.insert(FleetStateTable::terminalIdOf(cars.at(row)), row);
        m_idsInViewStale = false;
    }
    const auto row = m_idsInView.constFind(terminalId);
    if (row != m_idsInView.cend())
        m_table->repaintRowSoon(*row);
}

void VEMGroupUserMain::shownOrderChanged()
{
    // Rows in view now hold other vehicles, so the ID cache goes and all of them repaint.
    m_idsInViewStale = true;
    if (m_table)
        m_table->repaintRowsInViewSoon();
}

void VEMGroupUserMain::setDataForMutiCar(const TerminalFrame &frame)
{
    if (frame.bytes().size() < 16)
        return;
    m_states.setFrame(fleetIdOf(frame), frame.bytes().toByteArray());
    // Answers to position queries reach the fleet map only while AppMemoryData's isForMutiCar is
    // set; reports in didRealDataForMutiCar always post.
    if (AppMemoryData::sharedInstance().isForMutiCar())
        postMuticarInfo();
}

void VEMGroupUserMain::didRealDataForMutiCar(const TerminalFrame &frame)
{
    if (frame.bytes().size() < 16)
        return;
    m_states.setFrame(fleetIdOf(frame), frame.bytes().toByteArray());
    postMuticarInfo();
}

void VEMGroupUserMain::postMuticarInfo()
{
    // Every post carries the whole map of frames, not only the one that changed.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationNames::updateMuticarInfo),
                                             QVariant(m_states.frames()));
}

// ---------------------------------------------------------------- refresh

void VEMGroupUserMain::updateState(bool fromRefreshButton)
{
    // The button's refresh also logs in again on a background thread with the stored credentials.
    // The result replaces the fleet on the screen's side, and a failed login leaves the fleet as
    // it was.
    if (fromRefreshButton) {
        const AppMemoryData &memory = AppMemoryData::sharedInstance();
        runInBackground(
            this,
            [userName = memory.userName(), password = memory.password()]() -> std::optional<QVariantMap> {
                const std::optional<QJsonObject> answer
                    = SynchronousOperation::sharedInstance().groupLoginWithGroupName(userName, password);
                if (!answer)
                    return std::nullopt;
                return answer->toVariantMap();
            },
            [this](std::optional<QVariantMap> info) {
                if (!info)
                    return;
                setInfo(*info);
                tableviewReload();
            });
    }
    // The search is cleared, and the list and the button stay unusable until the first state
    // answer or the end of the lock.
    searchBarCancelButtonClicked();
    setListTakesTouches(false);
    setRefreshButtonUsable(false);
    // Without network, both are given back at once and nothing is queried.
    if (!NetworkState::isNetworkEnabled()) {
        setListTakesTouches(true);
        setRefreshButtonUsable(true);
        return;
    }
    m_isRefreshTableView = true;
    SharedRefreshLock &lock = refreshLock();
    // The ticks restart even when another screen's lock timer is already running, so the full lock
    // time counts from this refresh.
    lock.ticks = 0;
    m_refreshCount = 0;
    // Only one lock timer exists across the application; its ticks call the clockTime of the
    // screen that created it.
    if (!lock.timer) {
        lock.timer = new Timer(refreshLockTickMs, false, this);
        connect(lock.timer, &Timer::timeout, this, &VEMGroupUserMain::clockTime);
        lock.timer->start();
    }
    // States are cleared before querying, because postStateQuery skips vehicles that already have
    // one.
    m_states.clearStates();
    // With a socket the queries go out now; otherwise the login answer after connecting sends
    // them.
    if (m_link->socket())
        postStateQuery(false);
    else
        connectToServer();
    tableviewReload();
    // The model's callback reads this, so rows show the waiting look until onlineStateReceived
    // sets it again.
    m_refershOk = false;
}

void VEMGroupUserMain::clockTime()
{
    SharedRefreshLock &lock = refreshLock();
    // Ticks before refreshLockTicks only count; from that tick on, the button and the list are
    // given back.
    if (++lock.ticks < refreshLockTicks)
        return;
    setRefreshButtonUsable(true);
    // A refresh that never got an answer must not leave the list dead.
    updateRefreshBtn();
    // deleteLater, since this runs inside the timer's own timeout.
    if (lock.timer) {
        lock.timer->stop();
        lock.timer->deleteLater();
        lock.timer = nullptr;
    }
}

void VEMGroupUserMain::setInfo(const QVariantMap &info)
{
    qCDebug(lcFleet) << "info: fleet" << info.value(QStringLiteral("UserID")).toString();
    setGroupMsg(GroupMsgEntity::initWithDictionary(info));
}

void VEMGroupUserMain::updateRefreshBtn()
{
    setListTakesTouches(true);
}

void VEMGroupUserMain::setRefreshButtonUsable(bool usable)
{
    if (!m_refreshBtn)
        return;
    // Every read asks for it: a button already so is left alone, not painted again.
    const QString image = usable ? QStringLiteral("refresh.png") : QStringLiteral("refresh_prohibit.png");
    if (m_refreshBtn->isEnabled() == usable && m_refreshBtn->backgroundImageName() == image)
        return;
    m_refreshBtn->setEnabled(usable);
    m_refreshBtn->setBackgroundImage(image);
}

void VEMGroupUserMain::setListTakesTouches(bool takes)
{
    // Making the list transparent to mouse events leaves its look unchanged, unlike disabling it.
    if (m_table)
        m_table->setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
}

bool VEMGroupUserMain::listTakesTouches() const
{
    return m_table && !m_table->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// ---------------------------------------------------------------- the list

void VEMGroupUserMain::tableviewReload()
{
    if (!m_table)
        return;
    // The selection is cleared before the reset; while choosing, the chosen vehicles are marked
    // again at their new rows.
    m_table->clearSelection();
    m_listModel->reload();
    updateHeader();
    if (m_isMutiAction)
        reselectChosen();
}

void VEMGroupUserMain::refreshShownRows()
{
    if (!m_listModel)
        return;
    // Same as tableviewReload but without a model reset, so the scroll position and the view stay
    // put.
    m_listModel->rowsChanged();
    updateHeader();
    if (m_isMutiAction)
        reselectChosen();
}

void VEMGroupUserMain::reselectChosen()
{
    // Reloading and reordering move rows; the chosen vehicles are marked
    // again wherever the new order put them.
    m_table->clearSelection();
    const QVariantList &cars = shownCars();
    // rowOfTerminalId is a linear search, so this costs chosen vehicles times rows; a vehicle not
    // shown, for example filtered out by a search, is skipped.
    for (const QString &terminalId : std::as_const(m_mutiNum)) {
        const int row = rowOfTerminalId(terminalId);
        if (row >= 0 && row < cars.size())
            m_table->selectionModel()->select(m_listModel->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

ImageButton *VEMGroupUserMain::doneButton() const
{
    return m_doneButton;
}

ImageButton *VEMGroupUserMain::cancelButton() const
{
    return m_cancelButton;
}

QLabel *VEMGroupUserMain::countBadge() const
{
    return m_countBadge;
}

QString VEMGroupUserMain::terminalIdOfRow(int row) const
{
    const QVariantList &cars = shownCars();
    // Bounding by both shownCars and the model's row count makes a row from a view not yet
    // reloaded map to an empty ID.
    if (!m_table || row < 0 || row >= cars.size() || row >= m_table->rowCount())
        return QString();
    return FleetStateTable::terminalIdOf(cars.at(row));
}

int VEMGroupUserMain::rowOfTerminalId(const QString &terminalId) const
{
    const QVariantList &cars = shownCars();
    // Returns the first matching row, or -1 when the vehicle is not among the shown rows.
    const int rows = m_table ? std::min(int(cars.size()), m_table->rowCount()) : 0;
    for (int row = 0; row < rows; ++row) {
        if (FleetStateTable::terminalIdOf(cars.at(row)) == terminalId)
            return row;
    }
    return -1;
}

std::optional<QVariantMap> VEMGroupUserMain::fleetVehicle(const QString &terminalId) const
{
    // Searches the whole fleet, not only the shown rows, so a vehicle filtered out since the press
    // is still found.
    for (const QVariant &car : m_carmsgs) {
        if (FleetStateTable::terminalIdOf(car) == terminalId)
            return LooseValue::mapValue(car);
    }
    return std::nullopt;
}

void VEMGroupUserMain::updateHeader()
{
    if (!m_lable)
        return;
    // Recording the revision lets processState skip redrawing the header until the states change.
    m_headerRevision = m_states.stateRevision();
    int online = m_states.onlineNum();
    // During a search the online count covers the matches only and is recounted each time; the
    // total stays the fleet's size.
    if (m_showSearch) {
        online = 0;
        for (const QVariant &car : std::as_const(m_searchResultArray))
            online += m_states.onlineState(FleetStateTable::terminalIdOf(car)).value_or(false) ? 1 : 0;
    }
    m_lable->setText(tr("车辆总数:%1    在线数量:%2").arg(m_carmsgs.size()).arg(online));
}

void VEMGroupUserMain::sortingSpeed()
{
    // Rows that moved between a look and a click would put the click on
    // another vehicle. The speeds still change in their rows meanwhile.
    if (isOrderHeld()) {
        m_speedOrderWaiting = true;
        return;
    }
    m_carmsgs = m_states.speedOrder(m_carmsgs);
    // After a speed order the next state change re-sorts by state, since this value forces
    // applyStateOrder to sort.
    m_stateOrderedRevision = ~quint64(0);
    m_idsInViewStale = true;
    // The rows in view show the new order (of the whole fleet) and the
    // current speeds (of search matches too).
    refreshShownRows();
}

void VEMGroupUserMain::didSelectRow(int row)
{
    didSelectVehicle(terminalIdOfRow(row));
}

void VEMGroupUserMain::didSelectVehicle(const QString &terminalId)
{
    if (!NetworkState::isNetworkEnabled() || !m_table)
        return;
    if (m_isMutiAction) {
        const int row = rowOfTerminalId(terminalId);
        // At the limit the tapped row is deselected, a notice shows, and nothing is added.
        if (m_mutiNum.size() >= maxChosenVehicles) {
            if (row >= 0)
                m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            showNotice(tr("所选车辆超过5台"));
            return;
        }
        if (row >= 0)
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // An empty or already chosen ID is not added again, though its row is still marked.
        if (!terminalId.isEmpty() && !m_mutiNum.contains(terminalId))
            m_mutiNum.append(terminalId);
        updateBadge();
        return;
    }
    m_table->clearSelection();
    const std::optional<QVariantMap> car = fleetVehicle(terminalId);
    if (!car)
        return;
    const QString plate = FleetStateTable::plateOf(*car);
    if (FleetStateTable::isDisabled(*car)) {
        CommUtility::alert(tr("温馨提示"), tr("%1已被禁用").arg(plate));
        return;
    }
    const std::optional<bool> online = m_states.onlineState(terminalId);
    // A vehicle without a state answer since the last refresh does not open.
    if (!online) {
        AlertExtension::alertPrompt(tr("手机号不正确，无法查看!"));
        return;
    }
    const CarMsgEntity entity = CarMsgEntity::initWithDictionary(*car);
    // A route that returns null keeps the user on this screen, and the link stays up.
    Screen *vehicle = vehicleRoute() ? vehicleRoute()(entity, *online) : openVehicle(entity, *online);
    if (!vehicle)
        return;
    // The vehicle's screen opens a link of its own; this one must be silent first.
    dropLink();
    m_link->stopHeartbeat();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setCurrentVehicle(plate);
    memory.setIsOnLine(*online);
    CommUtility::hiddenKeyBoard();
    if (NavigationController *navigation = navigationController())
        navigation->pushViewController(vehicle, true);
    else
        delete vehicle;
}

void VEMGroupUserMain::didDeselectRow(int row)
{
    didDeselectVehicle(terminalIdOfRow(row));
}

void VEMGroupUserMain::didDeselectVehicle(const QString &terminalId)
{
    if (!m_table)
        return;
    // removeAll drops every copy of the ID.
    const int row = rowOfTerminalId(terminalId);
    if (row >= 0)
        m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_mutiNum.removeAll(terminalId);
    updateBadge();
}

void VEMGroupUserMain::mutiAction(int row)
{
    mutiActionOnVehicle(terminalIdOfRow(row));
}

void VEMGroupUserMain::mutiActionOnVehicle(const QString &terminalId)
{
    if (!m_table)
        return;
    // A long press while choosing ends the choosing instead of starting it again.
    if (m_isMutiAction) {
        mutiActionCancel();
        return;
    }
    m_isMutiAction = true;
    const int width = this->width();
    const int buttonWidth = qRound(width * 0.45);
    // One background image serves both buttons, since they share a size and colour.
    const QImage background = ImageExtension::buttonImageFromColor(choiceColor, QSize(buttonWidth, choiceButtonHeight));

    auto makeButton = [&](const QString &title, int tag) {
        auto *button = new ImageButton(title, this);
        button->setProperty("tag", tag);
        button->resize(buttonWidth, choiceButtonHeight);
        button->setBackgroundColor(choiceColor);
        button->setBackgroundImage(QPixmap::fromImage(background));
        button->setTitleColor(Qt::white);
        button->setFont(SystemFont::ofSize(17));
        button->show();
        button->raise();
        return button;
    };
    m_doneButton = makeButton(tr("确定"), doneTag);
    connect(m_doneButton, &ImageButton::clicked, this, &VEMGroupUserMain::mutiAcionDone);
    m_cancelButton = makeButton(tr("取消"), cancelTag);
    // Cancel acts when pressed and done when clicked, that is, on release.
    connect(m_cancelButton, &ImageButton::pressed, this, &VEMGroupUserMain::mutiActionCancel);

    m_countBadge = new QLabel(QStringLiteral("0"), m_doneButton);
    m_countBadge->setProperty("tag", badgeTag);
    m_countBadge->setAlignment(Qt::AlignCenter);
    m_countBadge->setAttribute(Qt::WA_TranslucentBackground);
    m_countBadge->setFont(SystemFont::ofSize(15));
    // Inside a button a label would take the button's text role and draw black.
    m_countBadge->setForegroundRole(QPalette::WindowText);
    QPalette badgePalette = m_countBadge->palette();
    badgePalette.setColor(QPalette::WindowText, Qt::red);
    m_countBadge->setPalette(badgePalette);
    // A 20 by 20 badge centred vertically at three quarters of the done button's width.
    m_countBadge->setGeometry(qRound(buttonWidth * 0.75) - 10, choiceButtonHeight / 2 - 10, 20, 20);
    m_countBadge->show();

    // The bar starts hidden and animateChoiceBar brings it to fully shown.
    m_choiceBarShown = 0;
    layoutViews();
    animateChoiceBar(true);

    const int row = rowOfTerminalId(terminalId);
    if (row >= 0)
        m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The pressed vehicle becomes the first one chosen.
    if (!terminalId.isEmpty())
        m_mutiNum.append(terminalId);
    updateBadge();
}

void VEMGroupUserMain::mutiAcionDone()
{
    // With fewer than minChosenVehicles chosen, a notice shows and the choosing goes on.
    if (m_mutiNum.size() < minChosenVehicles) {
        showNotice(tr("至少选2台车辆"));
        return;
    }
    QList<CarMsgEntity> cars;
    for (const QString &terminalId : std::as_const(m_mutiNum)) {
        // IDs no longer in the fleet are left out of the map.
        if (const std::optional<QVariantMap> car = fleetVehicle(terminalId))
            cars.append(CarMsgEntity::initWithDictionary(*car));
    }
    Screen *map = fleetMapRoute() ? fleetMapRoute()(cars, m_states.frames(), this) : fleetMapPlaceholder();
    if (map) {
        if (NavigationController *navigation = navigationController())
            navigation->pushViewController(map, true);
        else
            delete map;
    }
    // The choosing ends whether or not a map was pushed.
    mutiActionCancel();
}

void VEMGroupUserMain::mutiActionCancel()
{
    m_isMutiAction = false;
    m_mutiNum.clear();
    if (m_table)
        m_table->clearSelection();
    animateChoiceBar(false);
    // A long press that ends the choosing still holds the button: the
    // orders then wait for its release.
    applyWaitingOrders();
}

void VEMGroupUserMain::animateChoiceBar(bool in)
{
    // The buttons are captured now, so a closing animation deletes the ones it hid, even if a new
    // choosing made new buttons meanwhile.
    QPointer<ImageButton> done = m_doneButton;
    QPointer<ImageButton> cancel = m_cancelButton;
    // Starting from the current fraction means a close begun mid-opening continues from where the
    // bar stands.
    const qreal from = m_choiceBarShown;
    const qreal to = in ? 1 : 0;
    QPointer<VEMGroupUserMain> self(this);
    TimedAnimation::run(
        this, choiceAnimationMs,
        [self, from, to](qreal progress) {
            if (!self)
                return;
            // From 0 to 1 at progress 0.5 gives 0.5: the list is 25 pixels shorter and the buttons
            // stand about 24 pixels above the bottom.
            self->m_choiceBarShown = from + (to - from) * progress;
            self->layoutViews();
        },
        [done, cancel, in] {
            if (in)
                return;
            if (done)
                done->deleteLater();
            if (cancel)
                cancel->deleteLater();
        });
}

void VEMGroupUserMain::updateBadge()
{
    if (m_countBadge)
        m_countBadge->setText(QString::number(m_mutiNum.size()));
}

void VEMGroupUserMain::showNotice(const QString &text)
{
    ProgressOverlay *notice = ProgressOverlay::showOn(this, text, ProgressOverlay::Mode::Text);
    notice->hideOverlay(noticeMs);
}

void VEMGroupUserMain::searchTextDidChange(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        m_showSearch = false;
        tableviewReload();
        return;
    }
    m_showSearch = true;
    QString pattern = text;
    // Whitespace is removed from the pattern, so "AB 12" finds a plate containing "AB12".
    pattern.removeIf([](QChar c) { return c.isSpace(); });
    m_searchResult.clear();
    // The search covers the login list rather than the current order; the matches are then put
    // online first.
    for (const QVariant &car : m_groupMsg.CarMsgs.value_or(QVariantList())) {
        if (FleetStateTable::plateOf(car).contains(pattern, Qt::CaseInsensitive))
            m_searchResult.append(car);
    }
    m_searchResultArray = m_states.searchOrder(m_searchResult);
    m_idsInViewStale = true;
    if (m_searchResultArray.isEmpty())
        CommUtility::ToastNotification(tr("没有找到符合条件的车辆"), this, false, false);
    tableviewReload();
}

void VEMGroupUserMain::searchBarTextDidBeginEditing()
{
    m_search->setShowsCancelButton(true);
    // Retitles the search bar's direct child buttons.
    for (QAbstractButton *button : m_search->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        button->setText(tr("取消"));
}

void VEMGroupUserMain::searchBarCancelButtonClicked()
{
    if (!m_search)
        return;
    m_search->setShowsCancelButton(false);
    m_search->resignFirstResponder();
    m_search->setText(QString());
    m_showSearch = false;
    tableviewReload();
}

// ---------------------------------------------------------------- layout

void VEMGroupUserMain::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layoutViews();
}

void VEMGroupUserMain::layoutViews()
{
    // Before viewDidLoad there are no views to place.
    if (!m_table)
        return;
    const int w = width();
    const int h = height();
    m_bkImage->setGeometry(0, 0, w, h);
    m_lable->setGeometry(0, 0, w, headerHeight);
    const int listTop = searchFrame.bottom() + 1;
    m_table->setGeometry(0, listTop, w, qMax(0, h - listTop - qRound(choiceListShrink * m_choiceBarShown)));
    // When hidden the buttons sit at the bottom edge, height h; fully shown they have risen 47.5
    // pixels.
    const int buttonTop = qRound(h - choiceButtonRise * m_choiceBarShown);
    if (m_doneButton)
        m_doneButton->move(qRound(w * 0.025), buttonTop);
    if (m_cancelButton)
        m_cancelButton->move(qRound(w * 0.525), buttonTop);
}

bool VEMGroupUserMain::eventFilter(QObject *watched, QEvent *event)
{
    // Each touch starts afresh: only the press that a long press ended is no
    // tap. What it acts on is fixed now, and the order stays until it ends.
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_pressWasLong = false;
        m_buttonHeld = true;
        // The row is read at the press position, so the tap acts on this vehicle even if the list
        // scrolls or reorders before the release.
        const int row = m_table->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
        m_pressedTerminalId = row >= 0 ? terminalIdOfRow(row) : QString();
    }
    // A release with no button still down ends the hold; isButtonHeld also clears it if this
    // release never arrives.
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
        m_buttonHeld = false;
    return Screen::eventFilter(watched, event);
}
