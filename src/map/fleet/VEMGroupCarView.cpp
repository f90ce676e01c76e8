/*
 * Shows a group's vehicles on a map, merged into cluster markers through a coordinate quadtree.
 * viewDidLoad adds two buttons and calls showCars, which builds the markers and the tree in a
 * background task and then installs the tree and clusters the visible rectangle. Panning or
 * zooming reclusters in the background, and generation counters and the tree pointer drop any
 * result overtaken by a newer one. Tapping a vehicle adds a detail copy as its callout, which
 * holds back reclustering while it is on the map; tapping a cluster replaces the markers with its
 * members. Fleet reports rebuild only when this group's frames change.
 */
#include "map/fleet/VEMGroupCarView.h"

#include "common/BackButton.h"
#include "common/ImageExtension.h"
#include "common/NavigaTitleView.h"
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/service/GetAddress.h"
#include "core/service/SynchronousOperation.h"
#include "core/terminal/PositionRecord.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "map/ArrowAnnotationView.h"
#include "map/CalloutAnnotationView.h"
#include "map/ClusterAnnotation.h"
#include "map/ClusterAnnotationView.h"
#include "map/DetailAnnotation.h"
#include "map/LocationInfoCell.h"
#include "map/MapLogging.h"
#include "map/MapTypeLongPress.h"
#include "platform/Background.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"
#include "session/fleet/VEMGroupUserMain.h"

#include <QJsonObject>
#include <QLabel>
#include <QSet>

#include <cmath>

namespace {
// Cluster views are dequeued and reused under this identifier in viewForAnnotation.
const QString clusterReuseIdentifier = QStringLiteral("AnnotatioViewReuseID");
constexpr int buttonWidth = 75;
constexpr int buttonHeight = 30;
// Buttons sit this far above the bottom edge, measured to their top; resizeEvent keeps them there.
constexpr int buttonBottomGap = 80;
// Shared by plateGeometry and viewForAnnotation, so the measured plate size matches the drawn
// label.
constexpr int plateFontSize = 15;
const QColor buttonColor = QColor::fromRgbF(0.106f, 0.51f, 0.82f);
const QColor buttonSelectedColor = QColor::fromRgbF(0.627f, 0.067f, 0.843f);

// A corrected position, or none when the correction says there is no usable one.
std::optional<MapCoordinate> corrected(double latitude, double longitude)
{
    // NaN or infinite input is refused before the correction sees it.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    // As assigned here, the call with 1 gives the latitude and the call with 0 gives the
    // longitude.
    const double lat = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1);
    const double lon = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0);
    // A zero in either corrected value counts as no usable position, just as a non-finite one
    // does.
    if (lat == 0 || lon == 0 || !std::isfinite(lat) || !std::isfinite(lon))
        return std::nullopt;
    return MapCoordinate { lat, lon };
}

QString lookUpAddress(const MapCoordinate &c)
{
    // Longitude goes first, then latitude, each formatted by LooseValue::formatF. selectVehicle
    // calls this only from a background task.
    return GetAddress::addressOf(LooseValue::formatF(c.longitude), LooseValue::formatF(c.latitude));
}

// The screen height below which a marker counts as shown.
int visibleHeight()
{
    return ScreenMetrics::isIPhone5() ? 473 : 386;
}

// The plate label of a marker markerWidth points wide, relative to the
// marker's top-left corner: centred under the marker, a little below its point.
QRect plateGeometry(int markerWidth, const QString &plate)
{
    // Measured with the label's own font so the rectangle fits the text as drawn.
    const QSize text = QFontMetrics(SystemFont::ofSize(plateFontSize)).size(Qt::TextSingleLine, plate);
    const int x = qRound(markerWidth / 2.0 - text.width() / 2.0);
    // Example: a marker 40 wide and a plate text 60×18 give x = round(20 − 30) = −10 and y =
    // round(50.4 − 9) = 41, so the label extends 10 left of the marker.
    const int y = qRound(2.8 * text.height() - text.height() / 2.0);
    return QRect(x, y, text.width(), text.height());
}

ImageButton *makeButton(const QString &title, QWidget *parent)
{
    auto *button = new ImageButton(title, parent);
    button->resize(buttonWidth, buttonHeight);
    button->setBackgroundColor(buttonColor);
    button->setFont(SystemFont::ofSize(15));
    const QSize size(buttonWidth, buttonHeight);
    button->setBackgroundImage(QPixmap::fromImage(ImageExtension::buttonImageFromColor(buttonColor, size)));
    // The selected state gets its own colour image, and the title turns yellow in that state.
    button->setBackgroundImage(QPixmap::fromImage(ImageExtension::buttonImageFromColor(buttonSelectedColor, size)),
                               ImageButton::State::Selected);
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::yellow, ImageButton::State::Selected);
    button->show();
    return button;
}
} // namespace

// Only the frames of this group's vehicles are kept (ownFrames), not the whole fleet's.
VEMGroupCarView::VEMGroupCarView(const QList<CarMsgEntity> &carMsgs, const QVariantMap &data, QWidget *parent)
    : BaseMapViewController(parent)
    , m_carMsgs(carMsgs)
    , m_datas(ownFrames(data))
{
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    // A palette, not a style sheet: a sheet would whiten the map's own layers too.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Without auto-fill, the palette's Window colour would not be painted behind the view.
    setAutoFillBackground(true);
    // From the start, not from the load: the fleet's reports that come before
    // the map has loaded are kept for it (updateMuticarInfo).
    m_updateObserver = NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NotificationNames::updateMuticarInfo),
        [this](const Notification &n) { updateMuticarInfo(LooseValue::mapValue(n.object)); });
}

// Starts with no vehicles and no frames but with an empty tree in place.
VEMGroupCarView::VEMGroupCarView(QWidget *parent)
    : VEMGroupCarView({}, {}, parent)
{
    m_tree = std::make_shared<CoordinateQuadTree>();
}

VEMGroupCarView::~VEMGroupCarView()
{
    qCDebug(lcMap) << metaObject()->className() << "release";
}

void VEMGroupCarView::viewDidLoad()
{
    // The three-argument constructor leaves the tree unset, so it is made here.
    if (!m_tree)
        m_tree = std::make_shared<CoordinateQuadTree>();
    // The address cache starts empty on every load, so addresses are looked up again.
    m_address.clear();
    BaseMapViewController::viewDidLoad();

    // Back goes through onGroupCarBack, which clears the map before popping.
    navigationItem()->setLeftBarButton(BackButton::make([this] { onGroupCarBack(); }));
    if (NavigationController *navigation = navigationController())
        navigation->setNavigationBarHidden(false);

    makeButtons();
    showCars();
    // This shared flag is reset on load, set by sendLocationMsg and reset again by every fleet
    // report.
    AppMemoryData::sharedInstance().setIsForMutiCar(false);
}

void VEMGroupCarView::initMapView()
{
    BaseMapViewController::initMapView();
    MapView *map = mapView();
    map->setZoomLevel(initialZoomLevel);
    map->setVisibleMapRect(initialVisibleMapRect);
    map->setCenterCoordinate(defaultCenter);
    // The long-press recogniser it creates is handed to the base class via setLongPress.
    m_mapTypeLongPress = new MapTypeLongPress(this, map, MapTypeLongPress::Scope::Shared);
    setLongPress(m_mapTypeLongPress->recognizer());
}

void VEMGroupCarView::makeButtons()
{
    m_showCarsButton = makeButton(tr("显示车辆"), this);
    m_rollCallButton = makeButton(tr("车辆点名"), this);
    // The phone's buttons act as the finger goes down.
    connect(m_showCarsButton, &ImageButton::pressed, this, &VEMGroupCarView::showCarInZoom);
    connect(m_rollCallButton, &ImageButton::pressed, this, &VEMGroupCarView::sendLocationMsg);
    // The two buttons are 75 wide, at x 5 and 85, leaving a 5-point gap. For example, a 568-high
    // view puts both at y 488.
    m_showCarsButton->move(5, height() - buttonBottomGap);
    m_rollCallButton->move(85, height() - buttonBottomGap);
    m_showCarsButton->raise();
    m_rollCallButton->raise();
    // Each button is also handed to addMapCover after being raised.
    addMapCover(m_showCarsButton);
    addMapCover(m_rollCallButton);
}

void VEMGroupCarView::resizeEvent(QResizeEvent *event)
{
    BaseMapViewController::resizeEvent(event);
    // A resize can arrive before viewDidLoad has made the buttons.
    if (m_showCarsButton)
        m_showCarsButton->move(5, height() - buttonBottomGap);
    if (m_rollCallButton)
        m_rollCallButton->move(85, height() - buttonBottomGap);
}

// ---------------------------------------------------------------- markers

std::shared_ptr<DetailAnnotation> VEMGroupCarView::markerFromFrame(const QByteArray &frame, const QString &plate)
{
    // A frame cut before the end of its declared body gives no position, as
    // on the real-time screen: its last fields would belong to another frame.
    const std::optional<TerminalFrame> wrapped = TerminalFrame::borrow(frame);
    if (!wrapped || !wrapped->isBodyComplete())
        return nullptr;
    // A frame whose record cannot be read gives no marker.
    const std::optional<PositionRecord> record = PositionRecord::fromFrame(*wrapped);
    if (!record)
        return nullptr;
    const std::optional<MapCoordinate> position = corrected(record->latitude(), record->longitude());
    if (!position)
        return nullptr;
    auto marker = std::make_shared<DetailAnnotation>();
    marker->setCoordinate(*position);
    const QString digits = record->timeDigits();
    // The time is kept only for a 12-character digit string that is not all zeros. "000000000000",
    // or any text toLongLong cannot read, gives an empty time.
    marker->setGPSTime(digits.size() == 12 && digits.toLongLong() != 0 ? record->timeText() : QString());
    // Tenths are floored to whole units. For example, 125 gives 12 and 19 gives 1.
    const float speed = std::floor(record->speedTenths() / 10.0f);
    marker->setSpeed(speed);
    marker->setDirection(qint32(record->direction()));
    // Uses one image above 1 and the other at 1 or below, so tenths up to 19 get map_car_3.
    marker->setImageName(speed > 1 ? QStringLiteral("map_car_2.png") : QStringLiteral("map_car_3.png"));
    marker->setVehicleNO(plate);
    return marker;
}

// Runs inside the showCars background task, so the service call below blocks that task, not this
// thread.
std::shared_ptr<DetailAnnotation> VEMGroupCarView::showCarWith(const CarMsgEntity &car, const QVariantMap &datas)
{
    const auto frame = datas.constFind(car.TerminalID);
    // A frame that is present but unusable yields null here; the service is not asked instead.
    if (frame != datas.cend())
        return markerFromFrame(frame->toByteArray(), car.VehicleNO);
    ServiceError error;
    // The error details are dropped, and a failed call just leaves the vehicle off the map.
    const std::optional<QJsonObject> answer
        = SynchronousOperation::sharedInstance().getLastGpsWithTerminalID(car.TerminalID, car.DBHost, &error);
    if (!answer)
        return nullptr;
    // Both values are divided by 1,000,000 before correction, and corrected() still refuses zero
    // or non-finite results.
    const std::optional<MapCoordinate> position
        = corrected(LooseValue::doubleValue(answer->value(QStringLiteral("Latitude")).toVariant()) / 1000000,
                    LooseValue::doubleValue(answer->value(QStringLiteral("Longitude")).toVariant()) / 1000000);
    if (!position)
        return nullptr;
    auto marker = std::make_shared<DetailAnnotation>();
    marker->setCoordinate(*position);
    const QJsonValue time = answer->value(QStringLiteral("GPSTime"));
    // Missing or null GPSTime leaves the time unset. Speed and direction keep their defaults, and
    // the image is always map_car_3.
    if (!time.isUndefined() && !time.isNull())
        marker->setGPSTime(LooseValue::stringValue(time.toVariant()));
    marker->setImageName(QStringLiteral("map_car_3.png"));
    marker->setVehicleNO(car.VehicleNO);
    return marker;
}

// Copies the marker into a tree record, with location and coordinate both set to the same
// corrected position.
std::shared_ptr<VEMPio> VEMGroupCarView::pioOfMarker(const DetailAnnotation &marker)
{
    auto pio = std::make_shared<VEMPio>();
    pio->setLocation(marker.coordinate());
    pio->setCoordinate(marker.coordinate());
    pio->setGPSTime(marker.GPSTime());
    pio->setSpeed(marker.speed());
    pio->setFdirection(marker.direction());
    pio->setImageName(marker.imageName().value_or(QString()));
    pio->setVehicleNO(marker.vehicleNO().value_or(QString()));
    return pio;
}

// ---------------------------------------------------------------- building and clustering

void VEMGroupCarView::showCars()
{
    // Each call gets a new generation; only the newest call's result is applied.
    const quint64 generation = ++m_buildGeneration;
    ++m_pendingWork;
    struct Built
    {
        QList<VEMPioPtr> records;
        std::shared_ptr<const CoordinateQuadTree> tree;
    };
    runInBackground(
        this,
        [cars = m_carMsgs, datas = m_datas]() {
            Built built;
            for (const CarMsgEntity &car : cars) {
                // A vehicle without a usable position stays off the map: a
                // made-up point near 0/0 would put it off the coast of Africa.
                if (const auto marker = showCarWith(car, datas))
                    built.records.append(pioOfMarker(*marker));
                else
                    qCInfo(lcMap) << "no usable position for a vehicle of the fleet map";
            }
            // Built off this thread and then held as const, so later background clustering can
            // read it while this thread keeps using it.
            auto tree = std::make_shared<CoordinateQuadTree>();
            tree->buildTreeWithPOIs(built.records);
            built.tree = std::move(tree);
            return built;
        },
        [this, generation](Built built) {
            // Decremented before the staleness check, so an overtaken build still counts as
            // finished.
            --m_pendingWork;
            // Example: a report arrives during build 1 and starts build 2; build 1's result
            // carries 1 ≠ 2 and is dropped.
            if (generation != m_buildGeneration)
                return;
            // Replacing the tree also voids any clustering still running on the old one (the tree
            // != m_tree check in regionDidChangeAnimated).
            m_tree = std::move(built.tree);
            qCDebug(lcMap) << "First time calculate annotations.";
            // Recentring happens before clustering, and the clustering reads the visible rectangle
            // right after.
            centreOnVehiclesOffScreen(built.records);
            addAnnotationsToMapView();
            // 0 means not yet recorded, so only the first completed build sets the zoom that
            // showCarInZoom returns to.
            if (m_fistZoomLevel == 0 && mapView())
                m_fistZoomLevel = mapView()->zoomLevel();
        });
}

// Issues one animated centring call per off-screen vehicle, in record order.
void VEMGroupCarView::centreOnVehiclesOffScreen(const QList<VEMPioPtr> &records)
{
    MapView *map = mapView();
    if (!map)
        return;
    const int h = visibleHeight();
    for (const VEMPioPtr &record : records) {
        const QPointF p = map->convertCoordinate(record->coordinate(), this);
        // A point exactly on an edge, such as x = 0, counts as off-screen.
        if (p.x() <= 0 || p.y() <= 0 || p.x() >= 320 || p.y() >= h)
            map->setCenterCoordinate(record->coordinate(), true);
    }
}

// Clusters synchronously on this thread. Bumping the generation voids any background clustering
// still under way.
void VEMGroupCarView::addAnnotationsToMapView()
{
    qCDebug(lcMap) << "calculate annotations.";
    MapView *map = mapView();
    if (!map || !m_tree || !m_tree->root()) {
        qCDebug(lcMap) << "tree is not ready.";
        return;
    }
    const MapRect rect = map->visibleMapRect();
    // Points per map unit. For example, a 320-wide view showing 1280 map units gives 0.25.
    const double scale = map->width() / rect.size.width;
    ++m_clusterGeneration;
    updateMapViewAnnotationsWithAnnotations(m_tree->clusteredAnnotationsWithinMapRect(rect, scale, map->zoomLevel()));
}

// While a callout copy is on the map, nothing reclusters, because the diff would remove the copy
// as an annotation absent from the new list.
void VEMGroupCarView::regionDidChangeAnimated(MapView *map, bool)
{
    forgetCalloutIfGone();
    if (m_calloutAnnotation)
        return;
    qCDebug(lcMap) << "calculate annotations.";
    if (!m_tree || !m_tree->root()) {
        qCDebug(lcMap) << "tree is not ready.";
        return;
    }
    const MapRect rect = map->visibleMapRect();
    const double scale = map->width() / rect.size.width;
    const double zoom = map->zoomLevel();
    const quint64 generation = ++m_clusterGeneration;
    ++m_pendingWork;
    // The task holds its own reference, so the tree it reads stays alive even if m_tree is
    // replaced meanwhile.
    std::shared_ptr<const CoordinateQuadTree> tree = m_tree;
    runInBackground(
        this, [tree, rect, scale, zoom] { return tree->clusteredAnnotationsWithinMapRect(rect, scale, zoom); },
        [this, generation, tree](QList<MapAnnotationPtr> annotations) {
            --m_pendingWork;
            // A newer clustering, a newer tree or an open callout overtook this one.
            forgetCalloutIfGone();
            if (generation != m_clusterGeneration || tree != m_tree || m_calloutAnnotation)
                return;
            updateMapViewAnnotationsWithAnnotations(annotations);
        });
}

// Diffs the map's annotations against a new set. Clusters match by key and anything else by
// object, so an unchanged cluster keeps its existing view. Example: before {cluster A, vehicle X},
// after {new cluster A, cluster B}: B is added, X is removed, and the old A stays.
void VEMGroupCarView::updateMapViewAnnotationsWithAnnotations(const QList<MapAnnotationPtr> &annotations)
{
    MapView *map = mapView();
    if (!map)
        return;
    const QList<MapAnnotationPtr> before = map->annotations();
    // Clusters are the same marker when their keys are; anything else only
    // when it is the same object.
    QSet<QString> beforeKeys, afterKeys;
    QSet<const MapAnnotation *> beforeObjects, afterObjects;
    for (const MapAnnotationPtr &a : before) {
        if (const auto *cluster = dynamic_cast<const ClusterAnnotation *>(a.get()))
            beforeKeys.insert(cluster->key());
        beforeObjects.insert(a.get());
    }
    for (const MapAnnotationPtr &a : annotations) {
        if (const auto *cluster = dynamic_cast<const ClusterAnnotation *>(a.get()))
            afterKeys.insert(cluster->key());
        afterObjects.insert(a.get());
    }
    const auto in
        = [](const MapAnnotationPtr &a, const QSet<QString> &keys, const QSet<const MapAnnotation *> &objects) {
              if (const auto *cluster = dynamic_cast<const ClusterAnnotation *>(a.get()))
                  return keys.contains(cluster->key());
              return objects.contains(a.get());
          };
    QList<MapAnnotationPtr> add, remove;
    for (const MapAnnotationPtr &a : annotations) {
        if (!in(a, beforeKeys, beforeObjects))
            add.append(a);
    }
    for (const MapAnnotationPtr &a : before) {
        if (!in(a, afterKeys, afterObjects))
            remove.append(a);
    }
    map->addAnnotations(add);
    map->removeAnnotations(remove);
}

// ---------------------------------------------------------------- marker views

QString VEMGroupCarView::calloutVehicleNO(const DetailAnnotation &annotation) const
{
    // The plate shown in the bubble is upper-cased; a marker with no plate gives an empty string.
    return annotation.vehicleNO().value_or(QString()).toUpper();
}

MapAnnotationView *VEMGroupCarView::viewForAnnotation(MapView *map, const MapAnnotationPtr &annotation)
{
    if (const auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(annotation)) {
        // A dequeued view of another class casts to null and a new one is made.
        auto *view = qobject_cast<ClusterAnnotationView *>(map->dequeueReusableAnnotationView(clusterReuseIdentifier));
        if (!view)
            view = new ClusterAnnotationView(annotation, clusterReuseIdentifier);
        view->setAnnotation(annotation);
        // A negative count is shown as 0 instead of wrapping in the unsigned cast.
        view->setCount(quint64(std::max<qint64>(cluster->count(), 0)));
        // Clusters show no callout; a tap on one goes to selectCluster.
        view->setCanShowCallout(false);
        return view;
    }
    MapAnnotationView *view = BaseMapViewController::viewForAnnotation(map, annotation);
    const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(annotation);
    auto *arrow = qobject_cast<ArrowAnnotationView *>(view);
    // Only vehicle markers get the plate label, not callout copies; those flagged isForDetail are
    // skipped.
    if (detail && arrow && !detail->isForDetail()) {
        const QString plate = detail->vehicleNO().value_or(QString());
        QLabel *label = arrow->label();
        label->setFont(SystemFont::ofSize(plateFontSize));
        // Plain text, so a plate is never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(plate);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: red; color: black;"));
        // The same plateGeometry that markerAndPlateReach uses when fitting a cluster's members.
        arrow->setLabelGeometry(plateGeometry(arrow->width(), plate));
    }
    return view;
}

// ---------------------------------------------------------------- selection

void VEMGroupCarView::didSelectAnnotationView(MapView *, MapAnnotationView *view)
{
    if (!view)
        return;
    if (const auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(view->annotation())) {
        selectCluster(cluster);
        return;
    }
    if (const auto marker = std::dynamic_pointer_cast<DetailAnnotation>(view->annotation())) {
        // Tapping the callout copy itself does nothing, so a copy is never copied.
        if (!marker->isForDetail())
            selectVehicle(marker);
    }
}

void VEMGroupCarView::selectVehicle(const std::shared_ptr<DetailAnnotation> &marker)
{
    MapView *map = mapView();
    const MapCoordinate c = marker->coordinate();
    // Six decimals each. For example, (39.9, 116.4) becomes "39.900000#116.400000", and positions
    // equal to six decimals share one cached address.
    const QString key = positionKey(c);
    const auto cached = m_address.constFind(key);
    if (cached != m_address.cend()) {
        marker->setAddress(*cached);
    } else {
        // The lookup starts even if this vehicle's callout is already open; applyAddress only
        // updates a callout at the same key.
        runInBackground(
            this, [c] { return lookUpAddress(c); },
            [this, key](const QString &address) { applyAddress(key, address); });
    }
    forgetCalloutIfGone();
    // Exact coordinate equality: the same vehicle tapped again keeps its existing callout.
    if (m_calloutAnnotation && m_calloutAnnotation->coordinate().latitude == c.latitude
        && m_calloutAnnotation->coordinate().longitude == c.longitude)
        return;
    // At most one callout copy is on the map at a time.
    if (m_calloutAnnotation)
        map->removeAnnotation(m_calloutAnnotation);
    auto copy = std::make_shared<DetailAnnotation>();
    copy->setGPSTime(marker->GPSTime().value_or(QString()));
    copy->setCoordinate(c);
    copy->setSpeed(marker->speed());
    copy->setDirection(marker->direction());
    // The address may still be empty here while the lookup runs; applyAddress fills it in later.
    copy->setAddress(marker->address());
    // The flag makes viewForAnnotation skip the plate label and didSelectAnnotationView ignore
    // taps on it.
    copy->setIsForDetail(true);
    copy->setVehicleNO(marker->vehicleNO());
    copy->setImageName(marker->imageName());
    m_calloutAnnotation = copy;
    map->addAnnotation(copy);
    map->setCenterCoordinate(c, true);
}

void VEMGroupCarView::applyAddress(const QString &key, const QString &address)
{
    // Cached even when the callout has since moved or closed, so the next tap on that position
    // needs no lookup.
    m_address.insert(key, address);
    if (!m_calloutAnnotation || positionKey(m_calloutAnnotation->coordinate()) != key)
        return;
    m_calloutAnnotation->setAddress(address);
    if (MapView *map = mapView()) {
        // Null when the map has no view for the callout yet or the view is of another class; the
        // address then shows when the bubble is filled later.
        if (auto *bubble = qobject_cast<CalloutAnnotationView *>(map->viewForAnnotation(m_calloutAnnotation))) {
            if (bubble->busInfoView())
                bubble->busInfoView()->fillWithAnnotation(*m_calloutAnnotation, calloutVehicleNO(*m_calloutAnnotation));
        }
    }
}

void VEMGroupCarView::selectCluster(const std::shared_ptr<ClusterAnnotation> &cluster)
{
    QList<MapAnnotationPtr> markers;
    // The members become fresh markers built from their records, with no address and not flagged
    // as details.
    for (const VEMPioPtr &pio : cluster->pois()) {
        auto marker = std::make_shared<DetailAnnotation>();
        marker->setCoordinate(pio->coordinate());
        marker->setGPSTime(pio->GPSTime());
        marker->setSpeed(pio->speed());
        marker->setDirection(pio->fdirection());
        marker->setImageName(pio->imageName());
        marker->setVehicleNO(pio->vehicleNO());
        markers.append(marker);
    }
    // Queued: the map is still inside the tap that selected the cluster.
    QMetaObject::invokeMethod(
        this,
        [this, markers] {
            MapView *map = mapView();
            if (!map)
                return;
            // This also forgets the callout, so clustering is not held back afterwards.
            removeAllMapAnnotations();
            map->addAnnotations(markers);
            // Fits the members without animation, using padding that keeps every whole marker
            // clear of the covers.
            map->showAnnotations(markers, clusterFitPadding(markers), false);
        },
        Qt::QueuedConnection);
}

// Returns how far the marker and its plate label reach from the point on each side. Example: an
// image reaching 20 each way and a 60×18 plate give a plate rectangle (−30, 21, 60, 18), so the
// margins are 30, 20, 30 and 39.
QMarginsF VEMGroupCarView::markerAndPlateReach(const DetailAnnotation &marker)
{
    // The marker view is its image turned by the heading, centred on the
    // point, with the plate label below (as viewForAnnotation lays them out).
    const QMarginsF image = markerReach(marker);
    const QPointF topLeft(-image.left(), -image.top());
    QRectF reach(topLeft, QSizeF(image.left() + image.right(), image.top() + image.bottom()));
    const QString plate = marker.vehicleNO().value_or(QString());
    if (!plate.isEmpty())
        reach |= QRectF(plateGeometry(int(reach.width()), plate)).translated(topLeft);
    // Clamped at zero, so a part lying wholly on one side of the point never gives a negative
    // margin.
    return QMarginsF(std::max(0.0, -reach.left()), std::max(0.0, -reach.top()), std::max(0.0, reach.right()),
                     std::max(0.0, reach.bottom()));
}

QMarginsF VEMGroupCarView::clusterFitPadding(const QList<MapAnnotationPtr> &markers) const
{
    // Every member's whole marker, not only its point, clear of the edges
    // and of the buttons and the navigation bar over the map.
    QMarginsF reach;
    for (const MapAnnotationPtr &annotation : markers) {
        if (const auto *marker = dynamic_cast<const DetailAnnotation *>(annotation.get())) {
            const QMarginsF r = markerAndPlateReach(*marker);
            // Each side takes the largest reach of any member, independently of the other sides.
            reach = QMarginsF(std::max(reach.left(), r.left()), std::max(reach.top(), r.top()),
                              std::max(reach.right(), r.right()), std::max(reach.bottom(), r.bottom()));
        }
    }
    // Adds the space the map's covers take, plus coverGap on every side.
    return coveredMapMargins() + reach + QMarginsF(coverGap, coverGap, coverGap, coverGap);
}

void VEMGroupCarView::didDeselectAnnotationView(MapView *map, MapAnnotationView *view)
{
    // Deselecting a cluster leaves any callout alone.
    if (!view || !std::dynamic_pointer_cast<DetailAnnotation>(view->annotation()))
        return;
    if (m_calloutAnnotation) {
        map->removeAnnotation(m_calloutAnnotation);
        m_calloutAnnotation.reset();
    }
}

void VEMGroupCarView::forgetCalloutIfGone()
{
    // A callout copy that left the map with everything else (a cluster tap, a
    // live update) must not keep the map from clustering for good.
    if (m_calloutAnnotation && (!mapView() || !mapView()->containsAnnotation(m_calloutAnnotation)))
        m_calloutAnnotation.reset();
}

// The map and the callout pointer are cleared together, so the reclustering checks never wait on a
// copy that has gone.
void VEMGroupCarView::removeAllMapAnnotations()
{
    if (MapView *map = mapView())
        map->removeAllAnnotations();
    m_calloutAnnotation.reset();
}

// ---------------------------------------------------------------- buttons and updates

void VEMGroupCarView::showCarInZoom()
{
    // Returns to the zoom recorded after the first build (0 if none yet), then reclusters at once.
    if (MapView *map = mapView())
        map->setZoomLevel(m_fistZoomLevel, true);
    addAnnotationsToMapView();
}

void VEMGroupCarView::sendLocationMsg()
{
    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    // An existing overlay is reused; a new one removes itself from its parent when hidden.
    ProgressOverlay *notice = ProgressOverlay::find(this);
    if (!notice) {
        notice = ProgressOverlay::showOn(this, tr("监控车辆定位信息已发出"), ProgressOverlay::Mode::Text);
        notice->setRemoveFromParentOnHide(true);
    } else {
        notice->setMode(ProgressOverlay::Mode::Text);
        notice->setLabelText(tr("监控车辆定位信息已发出"));
        notice->showOverlay();
    }
    notice->hideOverlay(noticeMs);
    for (const CarMsgEntity &car : std::as_const(m_carMsgs)) {
        // The injected query function takes precedence over the parent group view; with neither
        // set, nothing is sent.
        if (m_positionQuery)
            m_positionQuery(car.TerminalID);
        else if (m_parentGroupView)
            m_parentGroupView->sendPositionInformationQueryForTerminalID(car.TerminalID);
    }
}

// Keeps only entries whose key is the terminal ID of one of this group's cars.
QVariantMap VEMGroupCarView::ownFrames(const QVariantMap &datas) const
{
    // Only this map's vehicles: holding on to the whole fleet's frames would
    // make the fleet screen copy all of them at its next report.
    QVariantMap own;
    for (const CarMsgEntity &car : m_carMsgs) {
        const auto frame = datas.constFind(car.TerminalID);
        if (frame != datas.cend())
            own.insert(car.TerminalID, *frame);
    }
    return own;
}

void VEMGroupCarView::updateMuticarInfo(const QVariantMap &datas)
{
    const QVariantMap own = ownFrames(datas);
    AppMemoryData::sharedInstance().setIsForMutiCar(false);
    // Not loaded yet: the frames are kept, and the load draws them.
    if (!isViewLoaded()) {
        m_datas = own;
        return;
    }
    // Every report of the fleet comes here; one about other vehicles would
    // only draw the same map again (and ask the web service again for
    // vehicles without a frame).
    if (own == m_datas && m_tree && m_tree->root())
        return;
    // The map stays empty from here until the new background build completes.
    m_datas = own;
    removeAllMapAnnotations();
    showCars();
}

void VEMGroupCarView::onGroupCarBack()
{
    if (MapView *map = mapView()) {
        map->removeAllAnnotations();
        map->removeAllOverlays();
        // Detaching the delegate stops the map from calling back into this view after the pop.
        map->setDelegate(nullptr);
    }
    m_calloutAnnotation.reset();
    // The handle registered in the constructor is replaced with an empty one before leaving.
    m_updateObserver = NotificationObserver();
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VEMGroupCarView::addBounceAnnimationToView(QWidget *view)
{
    if (!view)
        return;
    const QRect home = view->geometry();
    // The animation steps check the guard, so they stop touching the view once it is deleted.
    QPointer<QWidget> target(view);
    // Key frames of the scale, each stretch eased in and out on its own.
    static constexpr double values[] = { 0.05, 1.1, 0.9, 1.0 };
    const auto apply = [target, home](double scale) {
        if (!target)
            return;
        // Scales around the view's original centre, so it grows and shrinks in place.
        const QSizeF size = QSizeF(home.size()) * scale;
        const QPointF centre = QRectF(home).center();
        target->setGeometry(
            QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height())
                .toRect());
        target->setProperty("bounceScale", scale);
    };
    apply(values[0]);
    TimedAnimation::run(
        view, bounceMs,
        [apply](qreal progress) {
            // The progress covers three stretches: 0.05→1.1, 1.1→0.9 and 0.9→1.0. Progress 1 maps
            // to t = 3, which is capped to segment 2 with local 1.
            const double t = std::clamp(double(progress), 0.0, 1.0) * 3;
            const int segment = std::min(int(t), 2);
            const double local = t - segment;
            // Smoothstep easing. Example: progress 0.5 gives t 1.5, segment 1, local 0.5 and eased
            // 0.5, so the scale is 1.1 + (0.9 − 1.1) × 0.5 = 1.0.
            const double eased = local * local * (3 - 2 * local);
            apply(values[segment] + (values[segment + 1] - values[segment]) * eased);
        },
        [apply] { apply(values[3]); });
    view->setProperty("bounce", true);
}

QString VEMGroupCarView::positionKey(const MapCoordinate &coordinate)
{
    // The same text keys both the address cache and the callout match in applyAddress.
    return QString::asprintf("%f#%f", coordinate.latitude, coordinate.longitude);
}
