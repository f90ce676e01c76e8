/*
 * Shows one vehicle's live position on a map tab. On appearance it fetches the last position from
 * the web service; after that, frames handed over through setData and refreshWithAddress are
 * parsed into a trace line, with one marker per distinct place, and each frame redraws the
 * markers, the line and any open bubble. A shared AppMemoryData instance holds the last
 * coordinate, time, speed, direction, address and marker, which later appearances and the tracking
 * mode read back. In tracking mode the map shows the phone's position and the vehicle's together,
 * with three centring buttons to choose between them. Background work carries m_displayGeneration,
 * so answers that arrive after the tab has been left are dropped, and looked-up addresses are
 * cached by position key in m_address.
 */
#include "map/realtime/VEMRealTimePositionView.h"

#include "common/ColorExtension.h"
#include "common/CommUtility.h"
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/service/GetAddress.h"
#include "core/service/NetworkState.h"
#include "core/service/SynchronousOperation.h"
#include "core/terminal/DataBuilder.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "core/util/PositionTime.h"
#include "map/ArrowAnnotationView.h"
#include "map/CalloutAnnotationView.h"
#include "map/CharWrapLabel.h"
#include "map/LocationInfoCell.h"
#include "map/MapLogging.h"
#include "map/MapTypeLongPress.h"
#include "map/PositionAnnotation.h"
#include "map/PositionInfoCell.h"
#include "map/TracePolyline.h"
#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/PhoneLocationSource.h"
#include "platform/Timer.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"
#include "session/vehicle/VehicleTabHost.h"

#include <QJsonObject>
#include <QLabel>

#include <cmath>
#include <utility>

namespace {
// Pool of the arrow views drawn for plain PositionAnnotation steps; bubbles never come from it.
const QString pointReuseIdentifier = QStringLiteral("pointReuseIdentifier");
// Pool shared by detail bubbles and step bubbles alike, so a bubble taken from it may carry either
// info view; viewForAnnotation hides the one it does not need.
const QString calloutReuseIdentifier = QStringLiteral("calloutReuseIdentifier");
// The phone's bubble is smaller than the others, and a bubble keeps the size
// it was made with: it has a pool of its own.
const QString startCalloutReuseIdentifier = QStringLiteral("ANNOTATION_IMAGE_NAME_START");

// The last trace point shows one of the two car images, chosen by whether its speed is zero; every
// earlier point shows the trace marker. The start and end images mark the phone and the vehicle in
// tracking mode, and fillCallout also uses them to pick a bubble's layout.
const QString movingCarImage = QStringLiteral("map_car_2.png");
const QString standingCarImage = QStringLiteral("map_car_3.png");
const QString traceMarkerImage = QStringLiteral("location_marker.png");
const QString startImage = QStringLiteral("start.png");
const QString endImage = QStringLiteral("end.png");

// Hex RGB values passed to ColorExtension::colorWithRGBHex, for the panel's background and for its
// labels' text.
constexpr quint32 panelColor = 0x99DDF7;
constexpr quint32 panelTextColor = 0xCC0000;
// Left x of the all, start and destination buttons, in that order, matching the arrays in
// addControlButton and resizeEvent; each button sits 50 above the bottom edge.
constexpr int centringButtonLeft[] = { 20, 70, 120 };

// An absent map and an empty map both count as no answer, so an empty reply from the service is
// treated like a failed one.
bool hasEntries(const std::optional<QVariantMap> &dic)
{
    return dic && !dic->isEmpty();
}

// Both raw values go into each call; flag 1 yields the value stored as latitude and flag 0 the one
// stored as longitude. Callers treat a zero in the result as an unusable position.
MapCoordinate corrected(double latitude, double longitude)
{
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0) };
}

// Exact comparison. A bubble made in selectDetail copies its marker's coordinate, so the two
// always compare equal, while two reports a hair apart count as different places.
bool samePlace(const MapCoordinate &a, const MapCoordinate &b)
{
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

// Reparenting hands ownership to the panel, so each label created with new is deleted along with
// it. Plain text keeps an address from being read as rich text. The label comes back so the caller
// can store it in one statement.
QLabel *panelLabel(QWidget *panel, QLabel *label, const QRect &frame)
{
    label->setParent(panel);
    label->setGeometry(frame);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorExtension::colorWithRGBHex(panelTextColor));
    label->setPalette(palette);
    label->setFont(SystemFont::ofSize(13));
    return label;
}
} // namespace

// The trace line exists from construction on, so appendTracePoint and drawTrace never meet a null
// line; clearTrace swaps in a fresh one.
VEMRealTimePositionView::VEMRealTimePositionView(QWidget *parent)
    : BaseMapViewController(parent)
    , m_traceLine(std::make_shared<TracePolyline>())
{
    setObjectName(QStringLiteral("VEMRealTimePositionView"));
    // Until the first frame: a position answer of nowhere, which draws nothing.
    if (const std::optional<QByteArray> placeholder
        = DataBuilder::buildDefaultPositionInformationResponseWithTerminalID(QStringLiteral("000000000000")))
        m_data = TerminalFrame::fromBytes(*placeholder);
    // From the start, not from the load: the vehicle screen's link may learn
    // the state before this tab is first shown, and the tab must know it then.
    m_onlineObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::online_state_change), [this](const Notification &notification) {
            // The state comes in under the isOnLine key of userInfo. updateRealtimeOnLineState
            // also relabels the panel, which does nothing until viewDidLoad has built it.
            updateRealtimeOnLineState(
                LooseValue::boolValue(notification.userInfo.value(QLatin1String(NotificationKeys::isOnLine))));
        });
}

VEMRealTimePositionView::~VEMRealTimePositionView()
{
    // Stopping here deletes the phone location source and cuts its connections before the view is
    // torn down.
    stopLocation();
}

QString VEMRealTimePositionView::positionKey(const MapCoordinate &coordinate)
{
    // Key for the address cache, the detail markers and the trace slots: the two formatted numbers
    // joined by '#'. Two coordinates share a key exactly when formatF renders both values of each
    // alike.
    return LooseValue::formatF(coordinate.latitude) + QLatin1Char('#') + LooseValue::formatF(coordinate.longitude);
}

QString VEMRealTimePositionView::lookUpAddress(const MapCoordinate &coordinate)
{
    // GetAddress takes longitude first. The method touches no member, which is why addressOf can
    // run it in a work lambda that captures only the coordinate.
    return GetAddress::addressOf(LooseValue::formatF(coordinate.longitude), LooseValue::formatF(coordinate.latitude));
}

// Loading.

void VEMRealTimePositionView::viewDidLoad()
{
    BaseMapViewController::viewDidLoad();
    // With m_isLeaveView set, the first viewWillAppear takes its afresh branch; with m_isBackGroup
    // set, that branch asks for the last position again. The later request bumps m_lastDicRequest,
    // so the answer to the one made below is dropped.
    m_isLeaveView = true;
    m_isBackGroup = true;
    m_isFirstIn = true;
    m_address.clear();
    m_address.reserve(10);
    // An empty map rather than none; hasEntries treats both as nothing known.
    m_realTimeDic = QVariantMap();

    m_mapTypeLongPress = new MapTypeLongPress(this, mapView(), MapTypeLongPress::Scope::Shared);
    setLongPress(m_mapTypeLongPress->recognizer());
    initPopInfoView();
    addControlButton();
    // Called after the panel exists, because lastPositionThread writes its labels once the answer
    // comes.
    getLastDic();

    // The observer is registered at load; allButtonAction2 acts only in tracking mode once the
    // phone's position has been drawn.
    m_allButtonObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::allButtonAction), [this](const Notification &) { allButtonAction2(); });

    // A frame handed over before the tab had loaded is shown now.
    if (m_dataPending && m_pendingAddress) {
        // The pending address is taken out before the call, so refreshWithAddress, with the view
        // now loaded and the frame still pending, parses and draws the frame instead of storing
        // the address again.
        const QString address = *std::exchange(m_pendingAddress, std::nullopt);
        refreshWithAddress(address);
    }
}

void VEMRealTimePositionView::initPopInfoView()
{
    m_subbackgroundView = new QWidget(this);
    m_subbackgroundView->setObjectName(QStringLiteral("subbackgroundView"));
    m_subbackgroundView->setGeometry(panelShownFrame);
    m_subbackgroundView->setAutoFillBackground(true);
    QPalette palette = m_subbackgroundView->palette();
    palette.setColor(QPalette::Window, ColorExtension::colorWithRGBHex(panelColor));
    m_subbackgroundView->setPalette(palette);

    // The vehicle line runs across the top, speed and time share the row at y 33, and the address
    // sits under them in a box 36 high.
    m_currentVehicleLabel = panelLabel(m_subbackgroundView, new QLabel, { 8, 4, 306, 26 });
    m_currentVelocityLabel = panelLabel(m_subbackgroundView, new QLabel, { 8, 33, 150, 21 });
    m_dateLbl = panelLabel(m_subbackgroundView, new QLabel, { 160, 33, 180, 21 });
    m_dateLbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_dateLbl->setAutoFillBackground(false);
    // An address has no blanks to break at; it wraps anywhere and shrinks to fit.
    m_currentLocationLabel = panelLabel(m_subbackgroundView, new CharWrapLabel, { 8, 54, 306, 36 });
    m_currentLocationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_currentLocationLabel->setText(tr("地址:"));
    m_currentVelocityLabel->setText(tr("速度:"));
    // m_isOnLine may already have been set by the constructor's observer before the load.
    setVehicleLabel(m_isOnLine);
    m_subbackgroundView->raise();

    // The button toggles the panel through showTextInfoRealTime. Registered as covers, it and the
    // panel are areas that later map moves keep markers and bubbles clear of.
    m_hidenInfoTextButton = new ImageButton(this);
    m_hidenInfoTextButton->setObjectName(QStringLiteral("hidenInfoTextButton"));
    m_hidenInfoTextButton->setGeometry(hideButtonFrame);
    m_hidenInfoTextButton->setImage(QStringLiteral("new_up.png"));
    connect(m_hidenInfoTextButton, &ImageButton::clicked, this, &VEMRealTimePositionView::showTextInfoRealTime);
    m_hidenInfoTextButton->raise();
    addMapCover(m_subbackgroundView);
    addMapCover(m_hidenInfoTextButton);
}

void VEMRealTimePositionView::addControlButton()
{
    // Member slots and actions stand in the same order as centringButtonLeft. Each button starts
    // hidden until showButton, which runs after showLocation has drawn the phone and the vehicle.
    ImageButton **buttons[] = { &m_allButton, &m_startButton, &m_destinationButton };
    void (VEMRealTimePositionView::*actions[])()
        = { &VEMRealTimePositionView::allButtonAction, &VEMRealTimePositionView::startButtonAction,
            &VEMRealTimePositionView::destinationButtonAction };
    for (int i = 0; i < 3; ++i) {
        auto *button = new ImageButton(this);
        button->setGeometry(centringButtonLeft[i], height() - 50, centringButtonSize, centringButtonSize);
        button->setCornerRadius(8);
        connect(button, &ImageButton::clicked, this, actions[i]);
        button->hide();
        addMapCover(button);
        *buttons[i] = button;
    }
    updateChooseButton();
}

void VEMRealTimePositionView::resizeEvent(QResizeEvent *event)
{
    // A resize can arrive before viewDidLoad has made the buttons, hence the null checks.
    BaseMapViewController::resizeEvent(event);
    // The centring buttons keep their place at the bottom left.
    ImageButton *const buttons[] = { m_allButton, m_startButton, m_destinationButton };
    for (int i = 0; i < 3; ++i) {
        if (buttons[i])
            buttons[i]->move(centringButtonLeft[i], height() - 50);
    }
}

void VEMRealTimePositionView::setLabelFonts()
{
    // No labels before load. The bold fonts replace the 13-point font panelLabel set; this runs on
    // each appearance that redraws the map.
    if (!m_currentVehicleLabel)
        return;
    m_currentVehicleLabel->setFont(SystemFont::boldOfSize(17));
    m_currentVelocityLabel->setFont(SystemFont::boldOfSize(13));
    m_currentLocationLabel->setFont(SystemFont::boldOfSize(13));
    m_dateLbl->setFont(SystemFont::boldOfSize(13));
}

void VEMRealTimePositionView::setVehicleLabel(bool online)
{
    // The plate number is upper-cased, followed by the online or offline wording.
    if (m_currentVehicleLabel)
        m_currentVehicleLabel->setText(
            tr("当前车辆:%1 (%2)").arg(m_carMsg.VehicleNO.toUpper(), online ? tr("在线") : tr("不在线")));
}

void VEMRealTimePositionView::setAddressLabel(const QString &address)
{
    if (m_currentLocationLabel)
        m_currentLocationLabel->setText(tr("地址:%1").arg(address));
}

QString VEMRealTimePositionView::calloutVehicleNO(const DetailAnnotation &) const
{
    // Every bubble on this tab names the same vehicle, whatever annotation it belongs to.
    return m_carMsg.VehicleNO;
}

QList<QWidget *> VEMRealTimePositionView::passingCovers() const
{
    // The parent's alarm banner when there is one, else an empty list.
    if (QWidget *banner = m_realTimeParentView ? m_realTimeParentView->alarmBanner() : nullptr)
        return { banner };
    return {};
}

// Appearance: the vehicle screen runs these steps as it shows and leaves the tab.

void VEMRealTimePositionView::viewWillAppear(bool animated)
{
    BaseMapViewController::viewWillAppear(animated);
    // Each appearance empties the address cache; the generation bump in viewDidDisappear keeps
    // answers from an earlier display out of it.
    m_address.clear();
    // Without network nothing below runs: no redraw and no refresh timer, and the panel stays as
    // it was.
    if (!NetworkState::isNetworkEnabled2())
        return;
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    m_isShowPosition = int(LooseValue::intValue(SettingManager::sharedInstance().getPositionShow()));
    // Stays false until showLocation has drawn the phone and the vehicle; allButtonAction needs
    // it.
    m_isPosition = false;
    showSubView();

    // True on the first appearance after load and after each viewDidDisappear.
    const bool afresh = m_isLeaveView;
    if (afresh) {
        clearTrace();
        m_uploadTrack = true;
        m_realTimeDic.reset();
        // In tracking mode an offline vehicle's stored answer is not reused; the service is asked
        // afresh.
        if (isTrackingMode() && !m_isOnLine)
            m_isBackGroup = true;
        // m_isBackGroup is set at load, by the case above, or by a getLastDic answer that came
        // after the tab was left.
        if (m_isBackGroup) {
            getLastDic();
            m_isBackGroup = false;
        } else {
            // Reuses what the last display stored. In tracking mode no marker is drawn here,
            // because the phone view draws the vehicle itself.
            m_realTimeDic = memory.lastDic();
            if (!isTrackingMode())
                addAnnotation(memory.lastLatitude(), memory.lastLongitude(), memory.lastTime(), memory.lastSpeed());
        }
        m_isLeaveView = false;
        mapView()->setMapType(MapView::Standard);
        placePanel(panelShownFrame);
        hiddenButton();
        m_isChooseButton = ChooseBoth;
        updateChooseButton();
        // Tracking mode with the vehicle online leaves the zoom to showAnnotations in
        // showLocation.
        if (!(isTrackingMode() && m_isOnLine))
            mapView()->setZoomLevel(initialZoomLevel);
    }
    // A second appearance with no disappearance between, in tracking mode, leaves the map as the
    // phone view drew it.
    if (!afresh && isTrackingMode())
        return;

    setLabelFonts();
    mapView()->removeAllOverlays();
    mapView()->removeAllAnnotations();
    // lastLine hands every slot to drawTrace, so every marker's image is checked after the map was
    // emptied.
    lastLine();
    // The timer is made once per display and deleted in viewDidDisappear. Its timeout only sets
    // m_uploadTrack, which lets the next phone location through takeLocations.
    if (!m_timeTimer) {
        m_timeTimer = new Timer(uploadTrackIntervalMs, false, this);
        connect(m_timeTimer, &Timer::timeout, this, &VEMRealTimePositionView::uploadTrackState);
        m_timeTimer->start();
    }
}

void VEMRealTimePositionView::viewDidAppear(bool animated)
{
    BaseMapViewController::viewDidAppear(animated);
    m_isFirstIn = false;
    if (m_realTimeParentView && m_realTimeParentView->backBtn())
        m_realTimeParentView->backBtn()->show();
    // In tracking mode this starts the phone's location once the tab is on display, since
    // getCurPosition refuses while m_isLeaveView is set.
    goPosition();
}

void VEMRealTimePositionView::viewDidDisappear(bool animated)
{
    BaseMapViewController::viewDidDisappear(animated);
    m_isLeaveView = true;
    // Bumping the generation turns every pending getLastDic or addressOf answer stale.
    ++m_displayGeneration;
    if (m_timeTimer) {
        m_timeTimer->stop();
        delete m_timeTimer;
        m_timeTimer = nullptr;
    }
    stopLocation();
}

// The last position the web service knows.

void VEMRealTimePositionView::getLastDic()
{
    // The counter keeps only the newest request's answer: with requests 1 and 2 out, the answer to
    // 1 is dropped. The work lambda captures copies of the id and host, never this.
    const quint64 request = ++m_lastDicRequest;
    const quint64 generation = m_displayGeneration;
    const QString terminalId = m_carMsg.TerminalID;
    const QString serverHost = m_carMsg.DBHost;
    runInBackground(
        this,
        [terminalId, serverHost] {
            return SynchronousOperation::sharedInstance().getLastGpsWithTerminalID(terminalId, serverHost);
        },
        [this, request, generation](std::optional<QJsonObject> answer) {
            // A newer request is on its way; its answer counts.
            if (request != m_lastDicRequest)
                return;
            if (generation != m_displayGeneration) {
                // The tab was left meanwhile: the next appearance asks again.
                m_isBackGroup = true;
                return;
            }
            // A failed request leaves no map at all, which lastPositionThread treats like an empty
            // one.
            m_realTimeDic = answer ? std::optional<QVariantMap>(answer->toVariantMap()) : std::nullopt;
            lastPositionThread();
            goPosition();
            Q_EMIT lastPositionTaken();
        });
}

// Picks the position to show: the trace's last point while a trace exists, else the service's
// coordinates, else the default centre.
void VEMRealTimePositionView::lastPositionThread()
{
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    MapCoordinate position = defaultCenter;
    if (hasEntries(m_realTimeDic)) {
        memory.setLastDic(*m_realTimeDic);
        if (!m_traceLocationDatas.isEmpty()) {
            const LocationData::Coordinate last = m_traceLocationDatas.last().coordinate;
            position = { last.latitude, last.longitude };
        } else {
            // Service coordinates are divided by 1000000 before correction: 31230000 becomes
            // 31.23.
            const double latitude = LooseValue::doubleValue(m_realTimeDic->value(QStringLiteral("Latitude"))) / 1000000;
            const double longitude
                = LooseValue::doubleValue(m_realTimeDic->value(QStringLiteral("Longitude"))) / 1000000;
            position = corrected(latitude, longitude);
            // A zero latitude after correction makes the whole answer count as unknown.
            if (position.latitude == 0) {
                m_realTimeDic.reset();
                position = defaultCenter;
            }
        }
    }
    // Zero in the stored latitude and longitude means no position; showLocation and
    // showVehicleAlone check for it.
    if (hasEntries(m_realTimeDic)) {
        memory.setLastLatitude(position.latitude);
        memory.setLastLongitude(position.longitude);
    } else {
        // No usable answer: the map shows the default centre, but that is no
        // position of the vehicle's, so none is kept.
        memory.setLastLatitude(0);
        memory.setLastLongitude(0);
        position = defaultCenter;
    }

    m_location = position;
    // Markers are removed here but overlays are not; a single marker for the chosen position is
    // added at the end.
    mapView()->setCenterCoordinate(position, false);
    mapView()->removeAllAnnotations();
    setVehicleLabel(memory.isOnLine());

    const QVariantMap dic = m_realTimeDic.value_or(QVariantMap());
    const QVariant gpsTime = dic.value(QStringLiteral("GPSTime"));
    // A GPSTime that fails conversion leaves an empty time, which is still stored.
    const QString time = gpsTime.isValid()
        ? CommUtility::gpsTime2newTime(LooseValue::stringValue(gpsTime)).value_or(QString())
        : QString();
    m_dateLbl->setText(time);
    memory.setLastTime(time);

    QString speed;
    const QVariant speedValue = dic.value(QStringLiteral("Speed"));
    // Only an answer with a Speed gets an address lookup; without one the address is cleared in
    // the label and in memory.
    if (speedValue.isValid()) {
        speed = tr("%1公里/小时").arg(LooseValue::stringValue(speedValue));
        const quint64 generation = m_displayGeneration;
        const QString key = positionKey(position);
        // The answer is shown only if the tab has not been left meanwhile and m_location still has
        // this key; a live frame may have moved it on.
        addressOf(
            position,
            [this, generation, key] { return generation == m_displayGeneration && positionKey(m_location) == key; },
            [this](const QString &address) {
                setAddressLabel(address);
                AppMemoryData::sharedInstance().setLastAdress(address);
            });
    } else {
        setAddressLabel(QString());
        memory.setLastAdress(QString());
    }
    m_currentVelocityLabel->setText(tr("速度:%1").arg(speed));
    memory.setLastSpeed(speed);
    addAnnotation(position.latitude, position.longitude, time, speed);
}

void VEMRealTimePositionView::addAnnotation(double latitude, double longitude, const QString &time,
                                            const QString &speed)
{
    // Direction comes from the service's answer, or 0 without one.
    const qint32 direction
        = m_realTimeDic ? qint32(LooseValue::intValue(m_realTimeDic->value(QStringLiteral("Direction")))) : 0;
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // Kept also when no marker is made: the vehicle's bubble beside the
    // phone's position shows it.
    memory.setLastDirection(QString::number(direction));
    // Tracking mode with the vehicle online draws no marker here, since showLocation draws the
    // vehicle with the phone.
    if (isTrackingMode() && m_isOnLine)
        return;
    auto marker = std::make_shared<DetailAnnotation>();
    // A zero in either coordinate puts the marker at the default centre.
    marker->setCoordinate(latitude == 0 || longitude == 0 ? defaultCenter : MapCoordinate { latitude, longitude });
    marker->setGPSTime(time);
    // The whole-number speed picks the image: 0 gives the standing car, any other value the moving
    // one.
    const qint64 wholeSpeed = LooseValue::intValue(speed);
    marker->setSpeed(float(wholeSpeed));
    marker->setImageName(wholeSpeed == 0 ? standingCarImage : movingCarImage);
    marker->setDirection(direction);
    if (mapView())
        mapView()->addAnnotation(marker);
    // drawTrace re-adds this marker while no trace exists, and drawnCarMarker returns it then.
    memory.setLastAnnotation(marker);
}

// Live positions.

void VEMRealTimePositionView::setData(const TerminalFrame &frame)
{
    // Pending until refreshWithAddress consumes it. Any address kept for an earlier frame is
    // dropped so it cannot attach to this one.
    m_data = frame.owned();
    m_dataPending = true;
    m_pendingAddress.reset();
}

void VEMRealTimePositionView::refreshWithAddress(const QString &address)
{
    // Before load the address is kept for the pending frame: a call with "" and then "X" keeps
    // "X", and "X" and then "" still keeps "X".
    if (!isViewLoaded()) {
        // No panel and no map yet: the frame waits for the load, with the
        // address handed over for it (a late one replaces an empty one).
        if (m_dataPending && (!m_pendingAddress || !address.isEmpty()))
            m_pendingAddress = address;
        return;
    }
    // With no frame pending, the address belongs to the frame drawn last; it is used only if that
    // frame was usable and the vehicle is online.
    if (!m_dataPending) {
        // The status tab's lookup for the frame drawn last has ended: the
        // address of the current position, and only that.
        if (m_isOnLine && m_lastFrameUsable && !address.isEmpty()) {
            setAddressLabel(address);
            AppMemoryData::sharedInstance().setLastAdress(address);
            // Cached under m_location, the position of the frame drawn last.
            m_address.insert(positionKey(m_location), address);
            // The car's bubble shows where the car is now.
            if (m_bubbleOnCar && m_calloutAnnotation && samePlace(m_calloutAnnotation->coordinate(), m_location)) {
                if (const std::shared_ptr<DetailAnnotation> car = drawnCarMarker())
                    car->setAddress(address);
                m_calloutAnnotation->setAddress(address);
                if (auto *bubble
                    = qobject_cast<CalloutAnnotationView *>(mapView()->viewForAnnotation(m_calloutAnnotation)))
                    fillCallout(bubble, *m_calloutAnnotation);
            }
        }
        return;
    }
    // Cleared before parsing, so a later call carrying only the address takes the branch above.
    m_dataPending = false;
    parseSockData(address);
    if (m_lastFrameUsable)
        drawLivePosition();
}

void VEMRealTimePositionView::parseSockData(const QString &address)
{
    // Cleared first, so every early return leaves the frame undrawn.
    m_lastFrameUsable = false;
    if (!m_data || !m_data->isBodyComplete())
        return;
    const std::optional<PositionRecord> record = m_data->positionRecord();
    if (!record)
        return;
    const MapCoordinate position = corrected(record->latitude(), record->longitude());
    // A zero coordinate after correction counts as no fix.
    if (position.latitude == 0 || position.longitude == 0)
        return;
    m_lastFrameUsable = true;

    // Memory gets the position, speed and direction even while the vehicle is offline.
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    m_location = position;
    memory.setLastLatitude(position.latitude);
    memory.setLastLongitude(position.longitude);
    memory.setLastSpeed(LooseValue::formatF(record->speed()));
    memory.setLastDirection(QString::number(record->direction()));

    const QString key = positionKey(position);
    const LocationData point { { position.latitude, position.longitude } };
    // Only a repeat of the immediately previous point is skipped. A return to an earlier place
    // adds a point to the line but reuses that place's slot.
    if (m_traceLocationDatas.isEmpty() || !(m_traceLocationDatas.last() == point))
        appendTracePoint(position, key);

    // Offline, the trace grows without a marker, which later gives setTraceMarker its out-of-order
    // case.
    if (!m_isOnLine)
        return;
    // Integer division drops the fraction: 157 tenths shows as 15. Memory keeps the unrounded
    // speed() value.
    const int speed = record->speedTenths() / 10;
    m_currentVelocityLabel->setText(tr("速度:%1公里/小时").arg(speed));
    // The address handed over may still be missing (the status tab looks it
    // up after the frame): nothing is cached for it then, so that a callout
    // looks it up itself.
    if (!address.isEmpty()) {
        setAddressLabel(address);
        memory.setLastAdress(address);
        m_address.insert(key, address);
    }
    const QString time = record->timeIsZero() ? QString() : record->timeText();
    // A time that is not showable leaves the previous time in the label and in memory.
    if (PositionTime::isShowable(time)) {
        m_dateLbl->setText(time);
        memory.setLastTime(time);
    }
    // A new marker for each frame replaces the place's earlier one in m_detailAnnotations and in
    // its slot.
    auto marker = std::make_shared<DetailAnnotation>();
    marker->setCoordinate(position);
    marker->setGPSTime(time);
    marker->setSpeed(float(speed));
    marker->setDirection(record->direction());
    m_detailAnnotations.insert(key, marker);
    setTraceMarker(key, marker);
    memory.setLastAnnotation(marker);
}

void VEMRealTimePositionView::drawLivePosition()
{
    // Offline frames were parsed but draw nothing.
    if (!m_isOnLine || !mapView())
        return;
    if (isTrackingMode()) {
        // In tracking mode each frame restarts the phone's location, and only while the tab is on
        // display.
        if (!m_isLeaveView)
            getCurPosition();
        return;
    }
    // A bubble someone opened is still being read: it does not close at
    // every report.
    const MapAnnotationPtr selected = mapView()->selectedAnnotations().value(0);
    const std::shared_ptr<DetailAnnotation> callout = m_calloutAnnotation;
    const bool bubbleOnCar = m_bubbleOnCar;
    mapView()->removeAllAnnotations();
    mapView()->removeAllOverlays();
    // Only the markers touched by this frame and the one that showed the car
    // can change image; the others keep theirs.
    QList<std::shared_ptr<TraceSlot>> changed = std::exchange(m_touchedSlots, {});
    if (m_carSlot)
        changed.append(m_carSlot);
    drawTrace(changed);
    // A bubble is reopened only if one was open, a marker rather than the bubble itself was
    // selected, and the removal closed it.
    if (callout && selected && selected != callout && !m_calloutAnnotation)
        reopenBubble(selected, callout, bubbleOnCar);
    keepCarInSight();
}

std::shared_ptr<DetailAnnotation> VEMRealTimePositionView::drawnCarMarker() const
{
    // The car slot may hold no marker if the last place was reached while offline. Without a
    // trace, memory's marker is used; every setLastAnnotation call in this file passes a
    // DetailAnnotation.
    if (!m_traceLocationDatas.isEmpty())
        return m_carSlot ? m_carSlot->marker : nullptr;
    return std::static_pointer_cast<DetailAnnotation>(AppMemoryData::sharedInstance().lastAnnotation());
}

void VEMRealTimePositionView::reopenBubble(const MapAnnotationPtr &selected,
                                           const std::shared_ptr<DetailAnnotation> &callout, bool onCar)
{
    MapAnnotationPtr marker;
    bool markerStays = false;
    // On the car, the bubble follows the drawn car marker. A marker still on the map keeps its
    // bubble. Otherwise the new marker at the same place takes the bubble over.
    if (onCar) {
        // Opened on the car, it goes with the car: a bubble left behind on
        // the place the car was would soon lie under a panel or over the car.
        marker = drawnCarMarker();
    } else if (mapView()->containsAnnotation(selected)) {
        // drawTrace re-added the same marker object, so it is still on the map.
        marker = selected;
        markerStays = true;
    } else if (const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(selected)) {
        // A place's marker is made anew when the car reports from it again:
        // the bubble goes over to the new one, with its texts.
        marker = m_detailAnnotations.value(positionKey(detail->coordinate()));
    }
    if (!marker || !mapView()->containsAnnotation(marker))
        return;
    // Restoring m_calloutAnnotation at the same place makes selectDetail return early, so the old
    // bubble stays instead of a new copy being made.
    if (markerStays) {
        // The bubble is where it was: the selection finds it.
        m_calloutAnnotation = callout;
        mapView()->addAnnotation(callout);
    }
    // Holds the map still during the selection; keepCarInSight moves it afterwards.
    m_keepCentre = true;
    mapView()->selectAnnotation(marker, false);
    m_keepCentre = false;
}

void VEMRealTimePositionView::keepCarInSight()
{
    // Three cases: a bubble on the car, a bubble left on an earlier place, or no bubble.
    const std::shared_ptr<DetailAnnotation> car = drawnCarMarker();
    if (!car)
        return;
    const QMarginsF carReach = markerReach(*car);
    const MapAnnotationPtr selected = mapView()->selectedAnnotations().value(0);
    // The reach adds the bubble above the car, so both come clear of the covers together.
    if (m_calloutAnnotation && m_bubbleOnCar) {
        // The car and its bubble above it, the car first in the middle of
        // what the covers leave.
        const QMarginsF reach = calloutReach(m_calloutAnnotation, car.get());
        if (!liesInUncoveredPart(m_location, reach))
            bringIntoUncoveredPart(m_location, reach, true, true);
        return;
    }
    if (m_calloutAnnotation && selected) {
        // A bubble on a place the car has left stays there while the map can
        // show it and the car, the car not under it, clear of the covers;
        // once it cannot, it closes as when the user closes it.
        const QPointF carAt = mapView()->convertCoordinate(m_location);
        const QPointF placeAt = mapView()->convertCoordinate(m_calloutAnnotation->coordinate());
        const auto placeMarker = std::dynamic_pointer_cast<DetailAnnotation>(selected);
        const QRectF carArea = QRectF(carAt, carAt).marginsAdded(carReach);
        const QRectF bubble
            = QRectF(placeAt, placeAt).marginsAdded(calloutReach(m_calloutAnnotation, placeMarker.get()));
        // Example: car at (200,300) and both spanning (150,180)-(260,320) give a reach of 50 left,
        // 120 up, 60 right and 20 down.
        const QRectF both = carArea.united(bubble);
        // The free area is the uncovered part shrunk by coverGap on every side.
        const QRectF free = uncoveredMapRect().marginsRemoved(QMarginsF(coverGap, coverGap, coverGap, coverGap));
        const QRectF bubbleFrame = CalloutAnnotationView::frameAroundPoint(m_calloutAnnotation).translated(placeAt);
        // The bubble stays while its frame leaves the car uncovered and car and bubble together
        // fit in the free area.
        if (!bubbleFrame.intersects(carArea) && both.width() <= free.width() && both.height() <= free.height()) {
            const QMarginsF reach(carAt.x() - both.left(), carAt.y() - both.top(), both.right() - carAt.x(),
                                  both.bottom() - carAt.y());
            bringIntoUncoveredPart(m_location, reach, false, true);
            return;
        }
        // Closing it this way runs didDeselectAnnotationView, which removes the bubble as a user's
        // close would.
        mapView()->deselectAnnotation(selected, false);
    }
    // With no bubble, only the car's own reach has to lie uncovered.
    if (!liesInUncoveredPart(m_location, carReach))
        bringIntoUncoveredPart(m_location, carReach, true, true);
}

void VEMRealTimePositionView::lastLine()
{
    // Every slot is restyled below, so the touched list is already accounted for.
    m_touchedSlots.clear();
    drawTrace(m_slotOrder);
}

void VEMRealTimePositionView::drawTrace(const QList<std::shared_ptr<TraceSlot>> &slotsToImage)
{
    // Callers empty the map's annotations first; this removes only the overlays before adding
    // everything again.
    if (!mapView())
        return;
    mapView()->removeAllOverlays();
    // Rebuilding first keeps each slot's markerIndex in step with m_traceMarkers.
    if (m_traceMarkersStale)
        rebuildTraceMarkers();
    // Every marker shows the trace image, the last point's the car.
    QList<std::shared_ptr<DetailAnnotation>> restyled;
    // Only markers that were drawn before and changed image are reloaded; a new marker is drawn
    // with its image from the start.
    for (const std::shared_ptr<TraceSlot> &slot : slotsToImage) {
        if (slot->marker && setMarkerImage(slot->marker, slot == m_lastPointSlot))
            restyled.append(slot->marker);
    }
    // Remembered so that the next frame restyles this slot's marker when the car moves on.
    m_carSlot = m_lastPointSlot;
    if (!m_traceLocationDatas.isEmpty()) {
        // The line is drawn only when the course play method setting is 0; other values show the
        // markers alone.
        if (LooseValue::intValue(SettingManager::sharedInstance().getCoursePlayMethod()) == 0)
            mapView()->addOverlay(m_traceLine);
        mapView()->addAnnotations(m_traceMarkers);
        for (const std::shared_ptr<DetailAnnotation> &marker : std::as_const(restyled))
            mapView()->reloadAnnotationView(marker);
    } else if (const std::shared_ptr<void> last = AppMemoryData::sharedInstance().lastAnnotation()) {
        mapView()->addAnnotation(std::static_pointer_cast<DetailAnnotation>(last));
    }
}

// Returns true only for a changed image on a marker that already had one. A fresh marker set to
// the car image returns false; the previous car marker turning into a trace marker returns true,
// so drawTrace reloads it.
bool VEMRealTimePositionView::setMarkerImage(const std::shared_ptr<DetailAnnotation> &marker, bool last)
{
    const QString &image = !last ? traceMarkerImage : marker->speed() == 0 ? standingCarImage : movingCarImage;
    const std::optional<QString> before = marker->imageName();
    if (before == image)
        return false;
    marker->setImageName(image);
    // A marker without an image has not been drawn yet.
    return before.has_value();
}

void VEMRealTimePositionView::clearTrace()
{
    // All slot, marker and index state is reset together, since each indexes the others.
    m_traceLocationDatas.clear();
    m_detailAnnotations.clear();
    m_lastPointSlot.reset();
    m_slotsByKey.clear();
    m_slotOrder.clear();
    m_traceMarkers.clear();
    m_traceMarkersStale = false;
    m_touchedSlots.clear();
    m_carSlot.reset();
    // A new line object rather than emptying the old one; a renderer made for the old line still
    // refers to that one.
    m_traceLine = std::make_shared<TracePolyline>();
}

// Example: places A, B, A give three line points, two slots in order A then B, and A as the last
// point's slot.
void VEMRealTimePositionView::appendTracePoint(const MapCoordinate &position, const QString &key)
{
    m_traceLocationDatas.append(LocationData { { position.latitude, position.longitude } });
    std::shared_ptr<TraceSlot> &slot = m_slotsByKey[key];
    if (!slot) {
        slot = std::make_shared<TraceSlot>();
        m_slotOrder.append(slot);
    }
    m_lastPointSlot = slot;
    m_traceLine->append(position);
}

// m_traceMarkers lists the slots that have markers, in slot order. A slot with a marker keeps its
// index, the newest slot appends, and any other slot marks the list for a rebuild.
void VEMRealTimePositionView::setTraceMarker(const QString &key, const std::shared_ptr<DetailAnnotation> &marker)
{
    const std::shared_ptr<TraceSlot> slot = m_slotsByKey.value(key);
    if (!slot)
        return;
    // Once stale, indices are left alone until rebuildTraceMarkers renumbers them all.
    if (!m_traceMarkersStale) {
        if (slot->markerIndex >= 0) {
            m_traceMarkers[slot->markerIndex] = marker;
        } else if (slot == m_slotOrder.last()) {
            slot->markerIndex = m_traceMarkers.size();
            m_traceMarkers.append(marker);
        } else {
            // A place passed before without a marker (the vehicle was
            // offline) has one now, amid the others.
            m_traceMarkersStale = true;
        }
    }
    slot->marker = marker;
    // Touched slots get their image checked by the next drawLivePosition.
    m_touchedSlots.append(slot);
}

// Example: A was passed offline with no marker and B got index 0; a marker for A makes the list
// stale, and the rebuild gives A index 0 and B index 1.
void VEMRealTimePositionView::rebuildTraceMarkers()
{
    m_traceMarkers.clear();
    for (const std::shared_ptr<TraceSlot> &slot : std::as_const(m_slotOrder)) {
        slot->markerIndex = -1;
        if (slot->marker) {
            slot->markerIndex = m_traceMarkers.size();
            m_traceMarkers.append(slot->marker);
        }
    }
    m_traceMarkersStale = false;
}

void VEMRealTimePositionView::focus()
{
    // In tracking mode with the vehicle online, the phone view owns the centre.
    if (!mapView() || (isTrackingMode() && m_isOnLine))
        return;
    mapView()->setCenterCoordinate(m_location, false);
}

void VEMRealTimePositionView::sendPositionInfo()
{
    // The query goes out only while online.
    if (m_isOnLine)
        NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::sendPositionInformationQuery));
}

void VEMRealTimePositionView::resetTrace()
{
    clearTrace();
}

void VEMRealTimePositionView::updateRealtimeOnLineState(bool isOnLine)
{
    // A repaint is scheduled only when the vehicle comes online.
    const bool cameOnline = !m_isOnLine && isOnLine;
    m_isOnLine = isOnLine;
    if (cameOnline)
        update();
    setVehicleLabel(m_isOnLine);
}

// The information panel.

void VEMRealTimePositionView::placePanel(const QRect &panelFrame)
{
    if (!m_subbackgroundView)
        return;
    // A slide still running is cancelled so it cannot overwrite the frame set here.
    if (m_panelAnimation)
        m_panelAnimation->cancel();
    m_subbackgroundView->setGeometry(panelFrame);
    QRect button = m_hidenInfoTextButton->geometry();
    // With the shown frame, the button goes back to the top of hideButtonFrame; with any other
    // frame it hangs just below the panel.
    button.moveTop(panelFrame == panelShownFrame ? hideButtonFrame.top() : panelFrame.y() + panelFrame.height());
    m_hidenInfoTextButton->setGeometry(button);
}

void VEMRealTimePositionView::showTextInfoRealTime()
{
    if (!m_subbackgroundView)
        return;
    if (m_panelAnimation)
        m_panelAnimation->cancel();
    const QRect panelFrom = m_subbackgroundView->geometry();
    // Only the exact shown frame slides out; any other place, such as one left by a cancelled
    // slide, slides back in.
    const QRect panelTo = panelFrom == panelShownFrame ? panelHiddenFrame : panelShownFrame;
    const QRect buttonFrom = m_hidenInfoTextButton->geometry();
    QRect buttonTo = buttonFrom;
    buttonTo.moveTop(panelTo.y() + panelTo.height());
    // QPointer guards let the animation skip widgets deleted before it ends.
    QPointer<QWidget> panel = m_subbackgroundView;
    QPointer<ImageButton> button = m_hidenInfoTextButton;
    m_panelAnimation = TimedAnimation::run(
        this, panelAnimationMs,
        [panel, button, panelFrom, panelTo, buttonFrom, buttonTo](qreal progress) {
            // Example: from y 10 to 100 at progress 0.25 gives 10 + lround(22.5) = 33.
            auto mix = [progress](int a, int b) { return a + int(std::lround((b - a) * progress)); };
            if (panel)
                panel->move(panelFrom.x(), mix(panelFrom.y(), panelTo.y()));
            if (button)
                button->move(buttonFrom.x(), mix(buttonFrom.y(), buttonTo.y()));
        },
        // A panel let down over an open bubble moves the map for it.
        [this] {
            // The detail bubble comes first, else the step bubble, which may be null.
            keepCalloutClear(m_calloutAnnotation ? MapAnnotationPtr(m_calloutAnnotation)
                                                 : MapAnnotationPtr(m_positionAnnotation));
        });
}

void VEMRealTimePositionView::hiddenSubView()
{
    if (!m_subbackgroundView)
        return;
    if (m_panelAnimation)
        m_panelAnimation->cancel();
    // Hides at once, without a slide, cancelling any slide in progress.
    m_subbackgroundView->setGeometry(panelHiddenFrame);
    m_hidenInfoTextButton->move(m_hidenInfoTextButton->x(), panelHiddenFrame.y() + panelHiddenFrame.height());
}

void VEMRealTimePositionView::showSubView()
{
    if (!m_subbackgroundView)
        return;
    if (m_panelAnimation)
        m_panelAnimation->cancel();
    // Shows at once, without a slide, cancelling any slide in progress.
    m_subbackgroundView->setGeometry(panelShownFrame);
    m_hidenInfoTextButton->move(m_hidenInfoTextButton->x(), panelShownFrame.y() + panelShownFrame.height());
}

// Address lookups.

void VEMRealTimePositionView::addressOf(const MapCoordinate &coordinate, std::function<bool()> isCurrent,
                                        std::function<void(const QString &)> done)
{
    // A cached address calls done at once, without asking isCurrent.
    const QString key = positionKey(coordinate);
    const auto cached = m_address.constFind(key);
    if (cached != m_address.constEnd()) {
        done(*cached);
        return;
    }
    // A stale answer is neither cached nor shown, but addressTaken is still emitted for its key.
    const quint64 generation = m_displayGeneration;
    runInBackground(
        this, [coordinate] { return lookUpAddress(coordinate); },
        [this, key, generation, isCurrent = std::move(isCurrent), done = std::move(done)](QString address) {
            // The cache is emptied at each appearance; an answer from before stays out.
            if (generation == m_displayGeneration) {
                m_address.insert(key, address);
                if (isCurrent())
                    done(address);
            }
            Q_EMIT addressTaken(key);
        });
}

// Marker views.

MapAnnotationView *VEMRealTimePositionView::viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation)
{
    // Three kinds: detail bubbles with the location cell, step bubbles with the position cell, and
    // arrows for plain steps; everything else goes to the base class.
    if (const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(annotation); detail && detail->isForDetail()) {
        // The phone's bubble has its own pool and a 58-high cell; the others are 108 high.
        const bool start = detail->imageName() == startImage;
        const QString identifier = start ? startCalloutReuseIdentifier : calloutReuseIdentifier;
        auto *bubble = qobject_cast<CalloutAnnotationView *>(mapView->dequeueReusableAnnotationView(identifier));
        if (bubble)
            bubble->setAnnotation(annotation);
        else
            bubble = new CalloutAnnotationView(annotation, identifier);
        // A reused bubble keeps its one information view.
        if (!bubble->busInfoView())
            bubble->setBusInfoView(new LocationInfoCell(bubble->contentView()));
        // The bubble may have served a step before, so its position view is hidden.
        if (bubble->positionInfoView())
            bubble->positionInfoView()->hide();
        bubble->busInfoView()->setGeometry(0, 0, LocationInfoCell::cellWidth, start ? 58 : 108);
        bubble->busInfoView()->show();
        fillCallout(bubble, *detail);
        return bubble;
    }
    if (const auto step = std::dynamic_pointer_cast<PositionAnnotation>(annotation)) {
        if (step->isForDetails()) {
            auto *bubble
                = qobject_cast<CalloutAnnotationView *>(mapView->dequeueReusableAnnotationView(calloutReuseIdentifier));
            if (bubble)
                bubble->setAnnotation(annotation);
            else
                bubble = new CalloutAnnotationView(annotation, calloutReuseIdentifier);
            if (!bubble->positionInfoView())
                bubble->setPositionInfoView(new PositionInfoCell(bubble->contentView()));
            // The bubble may have served a detail before, so its location cell is hidden.
            if (bubble->busInfoView())
                bubble->busInfoView()->hide();
            bubble->positionInfoView()->show();
            bubble->positionInfoView()->fillWithAnnotation(*step);
            return bubble;
        }
        auto *arrow = qobject_cast<ArrowAnnotationView *>(mapView->dequeueReusableAnnotationView(pointReuseIdentifier));
        if (!arrow) {
            arrow = new ArrowAnnotationView(annotation, pointReuseIdentifier);
            // The map view is set only on a new arrow; a pooled one keeps the one it had.
            arrow->setMapView(mapView);
        }
        arrow->setAnnotation(annotation);
        return arrow;
    }
    return BaseMapViewController::viewForAnnotation(mapView, annotation);
}

void VEMRealTimePositionView::fillCallout(CalloutAnnotationView *bubble, const DetailAnnotation &annotation)
{
    LocationInfoCell *cell = bubble->busInfoView();
    // Only bubbles holding a location cell are filled.
    if (!cell)
        return;
    cell->fillWithAnnotation(annotation, calloutVehicleNO(annotation));
    const QString image = annotation.imageName().value_or(QString());
    // The vehicle's marker in tracking mode carries no direction, so the stored last direction is
    // shown instead.
    if (image == endImage)
        cell->direction()->setText(tr("方向:%1").arg(AppMemoryData::sharedInstance().lastDirection()));
    const bool start = image == startImage;
    // The phone's bubble shows only its converted time and the address, moved up; the other labels
    // are hidden.
    if (start) {
        const QString time = CommUtility::gpsTime2newTime(annotation.GPSTime().value_or(QString())).value_or(QString());
        cell->GPSTimeLabel()->setText(tr("定位时间:%1").arg(time));
        cell->GPSTimeLabel()->setGeometry(LocationInfoCell::labelLeft, 0, LocationInfoCell::labelWidth, 19);
        cell->addressLabel()->setGeometry(LocationInfoCell::labelLeft, 17, LocationInfoCell::labelWidth, 36);
    } else {
        cell->GPSTimeLabel()->setGeometry(LocationInfoCell::labelLeft, 21, LocationInfoCell::labelWidth, 19);
        cell->addressLabel()->setGeometry(LocationInfoCell::labelLeft, 37, LocationInfoCell::labelWidth, 36);
    }
    cell->speedLabel()->setVisible(!start);
    cell->direction()->setVisible(!start);
    cell->currentVehicle()->setVisible(!start);
}

MapOverlayRendererPtr VEMRealTimePositionView::rendererForOverlay(MapView *, const MapOverlayPtr &overlay)
{
    const auto polyline = std::dynamic_pointer_cast<TracePolyline>(overlay);
    // Only trace lines get a renderer from this view: blue, two wide.
    if (!polyline)
        return nullptr;
    auto renderer = std::make_shared<TracePolylineRenderer>(polyline);
    renderer->setLineWidth(2);
    renderer->setStrokeColor(QColor::fromRgbF(0, 0, 1, 1));
    return renderer;
}

// Selection.

void VEMRealTimePositionView::didSelectAnnotationView(MapView *, MapAnnotationView *view)
{
    if (!view)
        return;
    // An offline vehicle with nothing known gets no bubble, unless a centring button made the
    // selection.
    if (!m_isPositionClick && !m_isOnLine && !hasEntries(m_realTimeDic)) {
        // Nothing is known of an offline vehicle: no bubble for it.
        view->setCanShowCallout(false);
        return;
    }
    m_isPositionClick = false;
    // In tracking mode a tap hides the panel; a selection made by showLocation does not.
    if (isTrackingMode() && !m_selectedByShowLocation)
        hiddenSubView();
    m_selectedByShowLocation = false;
    if (const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(view->annotation()))
        selectDetail(detail);
    else if (const auto step = std::dynamic_pointer_cast<PositionAnnotation>(view->annotation()))
        selectPosition(step);
}

// Marks whether the bubble belongs to the car, fills the marker's address from the cache, and
// opens a bubble copy unless one is already open at the same place.
void VEMRealTimePositionView::selectDetail(const std::shared_ptr<DetailAnnotation> &marker)
{
    // A bubble is selected when it is tapped: it is its own callout already.
    if (marker->isForDetail())
        return;
    // In tracking mode no bubble counts as the car's.
    m_bubbleOnCar = !isTrackingMode() && marker == drawnCarMarker();
    const MapCoordinate at = marker->coordinate();
    const auto cached = m_address.constFind(positionKey(at));
    if (cached != m_address.constEnd())
        marker->setAddress(*cached);
    // A bubble already at this place stays; this is also the path reopenBubble relies on.
    if (m_calloutAnnotation && samePlace(m_calloutAnnotation->coordinate(), at))
        return;
    if (m_calloutAnnotation)
        mapView()->removeAnnotation(m_calloutAnnotation);
    auto copy = std::make_shared<DetailAnnotation>();
    copy->setGPSTime(marker->GPSTime().value_or(QString()));
    copy->setCoordinate(at);
    copy->setSpeed(marker->speed());
    copy->setDirection(marker->direction());
    copy->setAddress(marker->address());
    copy->setImageName(marker->imageName());
    // The flag makes viewForAnnotation draw the copy as a bubble.
    copy->setIsForDetail(true);
    m_calloutAnnotation = copy;
    mapView()->addAnnotation(copy);
    // The map moves just enough for the whole bubble, and the marker under
    // it, to lie clear of the panel and the buttons.
    if (!m_keepCentre)
        bringIntoUncoveredPart(at, calloutReach(copy, marker.get()), false, true);
    // A cached address is already on the copy, so no lookup is made.
    if (cached != m_address.constEnd())
        return;
    // The bubble shows the address once the lookup ends, unless another
    // bubble has taken its place by then.
    addressOf(
        at, [this, copy] { return m_calloutAnnotation == copy; },
        [this, marker, copy](const QString &address) {
            marker->setAddress(address);
            copy->setAddress(address);
            if (auto *bubble = qobject_cast<CalloutAnnotationView *>(mapView()->viewForAnnotation(copy)))
                fillCallout(bubble, *copy);
        });
}

// Same scheme as selectDetail for steps, except that the map always moves for the bubble.
void VEMRealTimePositionView::selectPosition(const std::shared_ptr<PositionAnnotation> &marker)
{
    if (marker->isForDetails())
        return;
    const MapCoordinate at = marker->coordinate();
    if (m_positionAnnotation && samePlace(m_positionAnnotation->coordinate(), at))
        return;
    if (m_positionAnnotation)
        mapView()->removeAnnotation(m_positionAnnotation);
    auto copy = std::make_shared<PositionAnnotation>();
    copy->setCoordinate(at);
    copy->setInstruction(marker->instruction());
    copy->setOrientation(marker->orientation());
    copy->setRoad(marker->road());
    copy->setDistances(marker->distances());
    copy->setDuration(marker->duration());
    copy->setTolls(marker->tolls());
    copy->setTollRoad(marker->tollRoad());
    copy->setIsForDetails(true);
    m_positionAnnotation = copy;
    mapView()->addAnnotation(copy);
    bringIntoUncoveredPart(at, calloutReach(copy, nullptr), false, true);
}

void VEMRealTimePositionView::didDeselectAnnotationView(MapView *, MapAnnotationView *view)
{
    if (!view)
        return;
    // Deselecting any detail annotation, the bubble itself included, closes the detail bubble.
    if (std::dynamic_pointer_cast<DetailAnnotation>(view->annotation())) {
        m_bubbleOnCar = false;
        if (const std::shared_ptr<DetailAnnotation> callout = std::exchange(m_calloutAnnotation, {}))
            mapView()->removeAnnotation(callout);
    } else if (std::dynamic_pointer_cast<PositionAnnotation>(view->annotation())) {
        if (const std::shared_ptr<PositionAnnotation> callout = std::exchange(m_positionAnnotation, {}))
            mapView()->removeAnnotation(callout);
    }
}

// Tracking mode.

void VEMRealTimePositionView::goPosition()
{
    // Tracking needs the vehicle online or a known last position.
    if (isTrackingMode() && (m_isOnLine || hasEntries(m_realTimeDic)))
        getCurPosition();
}

// Makes the location source on first use, then refuses and falls back to the vehicle alone when
// services are off or access is denied or restricted.
void VEMRealTimePositionView::getCurPosition()
{
    // The phone's position is asked for only while the tab is on display.
    if (m_isLeaveView)
        return;
    if (!m_locationManager) {
        m_locationManager = PhoneLocationSource::create(this);
        connect(m_locationManager, &PhoneLocationSource::didUpdateLocations, this,
                &VEMRealTimePositionView::takeLocations);
        connect(m_locationManager, &PhoneLocationSource::didChangeAuthorizationStatus, this,
                [this](PhoneLocationSource::AuthorizationStatus status) { authorizationChanged(status); });
        connect(m_locationManager, &PhoneLocationSource::unavailable, this,
                &VEMRealTimePositionView::locationUnavailable);
        m_locationManager->requestAlwaysAuthorization();
        m_locationManager->requestWhenInUseAuthorization();
    }
    // create may return no source; nothing more is done then.
    if (!m_locationManager)
        return;
    if (!m_locationManager->locationServicesEnabled()) {
        locationUnavailable();
        return;
    }
    const PhoneLocationSource::AuthorizationStatus status = m_locationManager->authorizationStatus();
    if (status == PhoneLocationSource::Denied || status == PhoneLocationSource::Restricted) {
        locationUnavailable();
        return;
    }
    // Each call restarts updates with the best accuracy and no distance filter.
    m_locationManager->setDesiredAccuracy(PhoneLocationSource::accuracyBest);
    m_locationManager->setDistanceFilter(PhoneLocationSource::distanceFilterNone);
    m_locationManager->stopUpdatingLocation();
    m_locationManager->startUpdatingLocation();
}

// An undecided status asks again; denied or restricted falls back to showing the vehicle alone.
void VEMRealTimePositionView::authorizationChanged(int status)
{
    if (!m_locationManager)
        return;
    if (status == PhoneLocationSource::NotDetermined) {
        m_locationManager->requestAlwaysAuthorization();
        m_locationManager->requestWhenInUseAuthorization();
    } else if (status == PhoneLocationSource::Denied || status == PhoneLocationSource::Restricted) {
        // No position of the phone will come, as on a desktop without a
        // source: the user is told so and the vehicle is still worth showing.
        locationUnavailable();
    }
}

void VEMRealTimePositionView::locationUnavailable()
{
    // The notice is given once for the life of the view; the fallback runs every time.
    if (!m_toldNoLocation) {
        m_toldNoLocation = true;
        CommUtility::ToastNotification(tr("本机无法定位，只显示车辆的位置"), this, false, true);
    }
    showVehicleAlone();
}

void VEMRealTimePositionView::showVehicleAlone()
{
    // Needs a known vehicle position; a stored zero latitude means none.
    if (m_isLeaveView || !mapView())
        return;
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    if (memory.lastLatitude() == 0)
        return;
    m_destinationCoordinate = { memory.lastLatitude(), memory.lastLongitude() };
    m_destinationAnnotation2 = vehicleMarker();
    mapView()->removeAllAnnotations();
    mapView()->addAnnotation(m_destinationAnnotation2);
    mapView()->setCenterCoordinate(m_destinationCoordinate, false);
}

// Built from memory with the end image; no direction is set, and fillCallout supplies the stored
// one.
std::shared_ptr<DetailAnnotation> VEMRealTimePositionView::vehicleMarker() const
{
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    auto marker = std::make_shared<DetailAnnotation>();
    marker->setGPSTime(memory.lastTime());
    marker->setSpeed(float(LooseValue::intValue(memory.lastSpeed())));
    marker->setImageName(endImage);
    marker->setCoordinate(m_destinationCoordinate);
    return marker;
}

void VEMRealTimePositionView::stopLocation()
{
    // The connections are cut before deletion, so no late signal from the source reaches this
    // view.
    if (!m_locationManager)
        return;
    m_locationManager->stopUpdatingLocation();
    m_locationManager->disconnect(this);
    delete m_locationManager.data();
    m_locationManager = nullptr;
}

void VEMRealTimePositionView::takeLocations(const QList<QGeoCoordinate> &locations)
{
    // Only the newest location of a batch is used, and only when the refresh timer has allowed a
    // redraw.
    if (!m_uploadTrack || locations.isEmpty())
        return;
    showLocation(locations.last());
}

void VEMRealTimePositionView::showLocation(const QGeoCoordinate &phone)
{
    if (!mapView())
        return;
    const MapCoordinate start = corrected(phone.latitude(), phone.longitude());
    // A zero after correction counts as no fix.
    if (start.latitude == 0 || start.longitude == 0)
        return;
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    if (memory.lastLatitude() == 0)
        return;
    m_startCoordinate = start;
    m_destinationCoordinate = { memory.lastLatitude(), memory.lastLongitude() };

    auto phoneMarker = std::make_shared<DetailAnnotation>();
    phoneMarker->setGPSTime(Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    phoneMarker->setSpeed(0);
    phoneMarker->setImageName(startImage);
    phoneMarker->setCoordinate(m_startCoordinate);
    m_startAnnotation2 = phoneMarker;
    m_destinationAnnotation2 = vehicleMarker();
    m_positionAnnotations2 = { m_startAnnotation2, m_destinationAnnotation2 };
    mapView()->removeAllAnnotations();
    mapView()->addAnnotations(m_positionAnnotations2);

    // Both markers are fitted into view; otherwise the chosen marker is centred and its bubble
    // opened.
    if (m_isChooseButton == ChooseBoth) {
        mapView()->showAnnotations(m_positionAnnotations2, true);
    } else {
        const bool onPhone = m_isChooseButton == ChooseStart;
        mapView()->setZoomLevel(singleMarkerZoomLevel);
        mapView()->setCenterCoordinate(onPhone ? m_startCoordinate : m_destinationCoordinate);
        // Set around the selection so that didSelectAnnotationView leaves the panel shown.
        m_selectedByShowLocation = true;
        mapView()->selectAnnotation(onPhone ? m_startAnnotation2 : m_destinationAnnotation2, false);
        m_selectedByShowLocation = false;
    }
    m_isPosition = true;
    showButton();
    updateChooseButton();
    // One redraw per period of the refresh timer, which sets the flag again.
    m_uploadTrack = false;
}

void VEMRealTimePositionView::allButtonAction()
{
    // Acts only after showLocation has drawn both markers.
    if (!isTrackingMode() || !m_isPosition || !mapView())
        return;
    m_isChooseButton = ChooseBoth;
    updateChooseButton();
    mapView()->removeAllAnnotations();
    mapView()->addAnnotations(m_positionAnnotations2);
    mapView()->showAnnotations(m_positionAnnotations2, false);
}

void VEMRealTimePositionView::allButtonAction2()
{
    // From the notification it also brings the panel back.
    if (!isTrackingMode() || !m_isPosition)
        return;
    allButtonAction();
    showSubView();
}

void VEMRealTimePositionView::startButtonAction()
{
    if (!m_startAnnotation2 || !mapView())
        return;
    // Lets the bubble open even for an offline vehicle with nothing known.
    m_isPositionClick = true;
    hiddenSubView();
    m_isChooseButton = ChooseStart;
    updateChooseButton();
    mapView()->setZoomLevel(singleMarkerZoomLevel);
    mapView()->setCenterCoordinate(m_startCoordinate);
    mapView()->selectAnnotation(m_startAnnotation2, false);
}

void VEMRealTimePositionView::destinationButtonAction()
{
    if (!m_destinationAnnotation2 || !mapView())
        return;
    // Lets the bubble open even for an offline vehicle with nothing known.
    m_isPositionClick = true;
    hiddenSubView();
    m_isChooseButton = ChooseDestination;
    updateChooseButton();
    mapView()->setZoomLevel(singleMarkerZoomLevel);
    mapView()->setCenterCoordinate(m_destinationCoordinate);
    mapView()->selectAnnotation(m_destinationAnnotation2, false);
}

void VEMRealTimePositionView::hiddenButton()
{
    // Before load the buttons do not exist yet.
    for (ImageButton *button : { m_allButton, m_startButton, m_destinationButton }) {
        if (button)
            button->hide();
    }
}

void VEMRealTimePositionView::showButton()
{
    for (ImageButton *button : { m_allButton, m_startButton, m_destinationButton }) {
        if (button) {
            button->show();
            // Raised above the map, which is redrawn under them.
            button->raise();
        }
    }
}

void VEMRealTimePositionView::updateChooseButton()
{
    struct Look
    {
        ImageButton *button;
        const char *plain;
        const char *chosen;
        int choice;
    };
    const Look looks[] = {
        { m_allButton, "center_map_all.png", "center_map_all2.png", ChooseBoth },
        { m_startButton, "center_map_start.png", "center_map_start2.png", ChooseStart },
        { m_destinationButton, "center_map_end.png", "center_map_end2.png", ChooseDestination },
    };
    for (const Look &look : looks) {
        if (!look.button)
            continue;
        // The chosen button gets its second image and the header background; the others lose the
        // background.
        const bool chosen = m_isChooseButton == look.choice;
        look.button->setImage(QString::fromLatin1(chosen ? look.chosen : look.plain));
        look.button->setBackgroundImage(chosen ? QStringLiteral("new_header.png") : QString());
    }
}

void VEMRealTimePositionView::uploadTrackState()
{
    // Opens takeLocations for one redraw; showLocation closes it again.
    m_uploadTrack = true;
}
