/*
 * Builds the base map screen and acts as the delegate of the map and the place search. The map and
 * its zoom buttons are created in viewDidLoad, and the search object is created there as well.
 * Most of the code works out which part of the map no other widget covers. mapCovers gathers the
 * candidate widgets, coveredMapRects turns the visible ones into rectangles in map points,
 * coveredMapMargins reduces each rectangle to a band along one edge, and uncoveredMapRect removes
 * those bands. markerReach and calloutReach measure how far a marker or bubble extends from its
 * point, and bringIntoUncoveredPart pans the camera until that extent fits; keepCalloutClear
 * applies this to an open bubble. The map pointer stays null until initMapView runs, so the
 * geometry methods return early without it.
 */
#include "map/BaseMapViewController.h"

#include "core/util/Deployment.h"
#include "map/ArrowAnnotationView.h"
#include "map/CalloutAnnotationView.h"
#include "map/DetailAnnotation.h"
#include "map/LocationInfoCell.h"
#include "map/customAnoView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/MapTileLoader.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Toast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Each identifier names a pool of views the map keeps for reuse; viewForAnnotation dequeues each
// kind of view from its own pool.
const QString pointReuseIdentifier = QStringLiteral("pointReuseIdentifier");
// Not a typing error of ours: this is a pool of its own beside the one above.
const QString customReuseIdentifier = QStringLiteral("pointReuseIndetifier");
const QString calloutReuseIdentifier = QStringLiteral("calloutReuseIdentifier");

// Buttons are 40 by 40 and parented to the widget given, here the map, so they are drawn over it.
ImageButton *zoomButton(QWidget *parent, const QString &normal, const QString &highlighted)
{
    auto *button = new ImageButton(parent);
    button->resize(40, 40);
    button->setImage(normal, ImageButton::State::Normal);
    button->setImage(highlighted, ImageButton::State::Highlighted);
    return button;
}
} // namespace

BaseMapViewController::BaseMapViewController(QWidget *parent)
    : Screen(parent)
{
    installTileSource();
}

void BaseMapViewController::installTileSource()
{
    // The provider reads the deployment values each time it is called, not once when it is
    // installed.
    MapTileLoader::setSourceProvider([] {
        return MapTileLoader::Source { Deployment::value(Deployment::TileStandard),
                                       Deployment::value(Deployment::TileSatellite),
                                       Deployment::value(Deployment::MapKey) };
    });
}

BaseMapViewController::~BaseMapViewController()
{
    // The map outlives this part of the screen by a moment; it must not call in.
    if (m_mapView)
        m_mapView->setDelegate(nullptr);
}

void BaseMapViewController::viewDidLoad()
{
    Screen::viewDidLoad();
    initMapView();
    initSearch();
}

void BaseMapViewController::initMapView()
{
    // The margins are cleared so that resizeEvent keeps the map filling the whole screen.
    m_mapView = new MapView(this);
    m_mapView->setGeometry(rect());
    m_mapView->setGeometry(rect());
    m_mapMargins = QMargins();
    m_mapView->setDelegate(this);
    m_mapView->setZoomLevel(initialZoomLevel);
    m_mapView->setEnabled(true);
    m_mapView->setZoomEnabled(true);
    m_mapView->setScrollEnabled(true);
    m_mapView->setShowsScale(false);
    m_mapView->setShowsUserLocation(false);
    m_mapView->setShowsCompass(false);
    m_mapView->setCenterCoordinate(defaultCenter);
    m_mapView->show();

    // Pinned to the top-left: they keep their place when the map resizes.
    const int right = m_mapView->geometry().x() + m_mapView->width();
    const int bottom = m_mapView->geometry().y() + m_mapView->height();
    // For example, on a 320 by 568 map (taller than 480), zoom-in sits at (270, 468) and zoom-out
    // at (270, 508). On a shorter screen both sit 100 points higher.
    const bool tall = ScreenMetrics::screenSize().height() > 480;
    m_zoomInButton = zoomButton(m_mapView, QStringLiteral("default_main_zoombar_zoomin_normal.png"),
                                QStringLiteral("default_main_zoombar_zoomin_highlighted.png"));
    m_zoomInButton->move(right - 50, bottom - (tall ? 100 : 200));
    connect(m_zoomInButton, &ImageButton::clicked, this, &BaseMapViewController::zoomInAction);
    m_zoomOutButton = zoomButton(m_mapView, QStringLiteral("default_main_zoombar_zoomout_normal.png"),
                                 QStringLiteral("default_main_zoombar_zoomout_highlighted.png"));
    m_zoomOutButton->move(right - 50, bottom - (tall ? 60 : 160));
    connect(m_zoomOutButton, &ImageButton::clicked, this, &BaseMapViewController::zoomOutAction);
    m_zoomInButton->show();
    m_zoomOutButton->show();
}

void BaseMapViewController::initSearch()
{
    // The key that start-up gives the map kit: a deployment value, never built in.
    m_search = std::make_unique<PlaceSearch>(Deployment::value(Deployment::MapKey));
    m_search->setDelegate(this);
}

void BaseMapViewController::zoomInAction()
{
    // Stepping from 24.5 gives 25, which is not below 25, so the level stays at 24.5; zoom-out
    // likewise stops at 5.5.
    const double zoom = m_mapView->zoomLevel() + zoomStep;
    if (zoom < maxZoomLevel)
        m_mapView->setZoomLevel(zoom);
}

void BaseMapViewController::zoomOutAction()
{
    const double zoom = m_mapView->zoomLevel() - zoomStep;
    if (zoom > minZoomLevel)
        m_mapView->setZoomLevel(zoom);
}

void BaseMapViewController::clearMapView()
{
    if (!m_mapView)
        return;
    m_mapView->setShowsUserLocation(false);
    m_mapView->removeAllAnnotations();
    m_mapView->removeAllOverlays();
    // Without a delegate the map no longer calls into this screen.
    m_mapView->setDelegate(nullptr);
}

void BaseMapViewController::clearSearch()
{
    if (m_search)
        m_search->setDelegate(nullptr);
}

void BaseMapViewController::addMapCover(QWidget *cover)
{
    // Null and repeated widgets are ignored. QPointer entries become null when their widget is
    // destroyed and are then skipped.
    if (cover && !m_mapCovers.contains(cover))
        m_mapCovers.append(cover);
}

QList<QWidget *> BaseMapViewController::mapCovers() const
{
    QList<QWidget *> covers;
    for (QWidget *button : { static_cast<QWidget *>(m_zoomInButton), static_cast<QWidget *>(m_zoomOutButton) }) {
        if (button)
            covers.append(button);
    }
    for (const QPointer<QWidget> &cover : m_mapCovers) {
        if (cover)
            covers.append(cover);
    }
    if (NavigationController *navigation = navigationController()) {
        if (!navigation->isNavigationBarHidden())
            covers.append(navigation->navigationBar());
    }
    // A notice lies over the map while it shows, as do the banners of the
    // screen that holds this one.
    if (Toast *toast = Toast::find(const_cast<BaseMapViewController *>(this)))
        covers.append(toast);
    for (QWidget *banner : passingCovers()) {
        if (banner)
            covers.append(banner);
    }
    return covers;
}

QList<QRect> BaseMapViewController::coveredMapRects() const
{
    QList<QRect> rects;
    if (!m_mapView)
        return rects;
    const QRect map = m_mapView->rect();
    for (QWidget *cover : mapCovers()) {
        // isVisibleTo(window()) also drops a cover whose ancestor is hidden.
        if (!cover->isVisibleTo(window()))
            continue;
        // Through global points: a cover need not share a parent with the map.
        const QRect over
            = QRect(m_mapView->mapFromGlobal(cover->mapToGlobal(QPoint(0, 0))), cover->size()).intersected(map);
        if (!over.isEmpty())
            rects.append(over);
    }
    return rects;
}

QMarginsF BaseMapViewController::coveredMapMargins() const
{
    QMarginsF margins;
    if (!m_mapView)
        return margins;
    const QRect map = m_mapView->rect();
    for (const QRect &over : coveredMapRects()) {
        // Each value is the thickness of a band from one map edge to the far side of the cover.
        // The band's lost area is that thickness times the map's other dimension. For example, on
        // a 320 by 480 map a full-width row from y 430 to 479 gives bottom 50 (16000 lost) against
        // top 480, so the bottom band wins.
        const double left = over.right() + 1 - map.left();
        const double right = map.right() + 1 - over.left();
        const double top = over.bottom() + 1 - map.top();
        const double bottom = map.bottom() + 1 - over.top();
        const double w = map.width(), h = map.height();
        const double lost = std::min({ left * h, right * h, top * w, bottom * w });
        // On a tie the bottom is preferred, then the top, then the right. Each edge keeps the
        // widest band, so overlapping covers on one edge do not add up.
        if (lost == bottom * w)
            margins.setBottom(std::max(margins.bottom(), bottom));
        else if (lost == top * w)
            margins.setTop(std::max(margins.top(), top));
        else if (lost == right * h)
            margins.setRight(std::max(margins.right(), right));
        else
            margins.setLeft(std::max(margins.left(), left));
    }
    return margins;
}

QRectF BaseMapViewController::uncoveredMapRect() const
{
    if (!m_mapView)
        return {};
    const QRectF map = m_mapView->rect();
    const QRectF uncovered = map.marginsRemoved(coveredMapMargins());
    // Bands from opposite edges that overlap leave an invalid rectangle, and the whole map is used
    // instead.
    return uncovered.isValid() ? uncovered : map;
}

QMarginsF BaseMapViewController::markerReach(const DetailAnnotation &marker)
{
    return markerReach(marker.imageName().value_or(QString()), marker.direction());
}

QMarginsF BaseMapViewController::markerReach(const QString &imageName, double direction)
{
    const QSizeF size = ArrowAnnotationView::markerSize(imageName, float(direction));
    // The marker is centred on its point, so it reaches half its turned size each way.
    return QMarginsF(size.width() / 2, size.height() / 2, size.width() / 2, size.height() / 2);
}

QMarginsF BaseMapViewController::calloutReach(const MapAnnotationPtr &callout, const DetailAnnotation *marker)
{
    // The bubble frame is relative to the point, so its left and top are negated. For example, a
    // frame of (-100, -80, 200 by 70) over a 20 by 20 marker gives left 100, top 80, right 100,
    // and bottom max(-10, 10) = 10.
    const QRectF bubble = CalloutAnnotationView::frameAroundPoint(callout);
    const QMarginsF under = marker ? markerReach(*marker) : QMarginsF();
    return QMarginsF(std::max(-bubble.left(), under.left()), std::max(-bubble.top(), under.top()),
                     std::max(bubble.right(), under.right()), std::max(bubble.bottom(), under.bottom()));
}

namespace {
// How far to move a span [low, high] to bring it into [from, to]: not at all
// when it lies inside; one too long for it starts at from.
double shiftInto(double low, double high, double from, double to)
{
    // For example, [10, 50] into [20, 200] moves by 10 and [180, 220] moves by -20; the over-long
    // [0, 300] moves by 20 so that it starts at 20.
    if (high - low > to - from || low < from)
        return from - low;
    if (high > to)
        return to - high;
    return 0;
}

// The least move that takes area inside bounds and off every cover, if any:
// it ends against an edge of the bounds or of a cover on each axis, or stays.
std::optional<QPointF> leastMoveClear(const QRectF &area, const QRectF &bounds, const QList<QRectF> &covers)
{
    // Candidate moves on each axis are staying, aligning to either bound, or lying flush beside
    // either side of each cover. Every pair is tried and the shortest straight-line move wins;
    // nullopt means no pair fits.
    QList<double> xs { 0, bounds.left() - area.left(), bounds.right() - area.right() };
    QList<double> ys { 0, bounds.top() - area.top(), bounds.bottom() - area.bottom() };
    for (const QRectF &cover : covers) {
        xs << cover.right() - area.left() << cover.left() - area.right();
        ys << cover.bottom() - area.top() << cover.top() - area.bottom();
    }
    std::optional<QPointF> best;
    for (const double dx : std::as_const(xs)) {
        for (const double dy : std::as_const(ys)) {
            // Pairs no shorter than the best so far are skipped before the costlier containment
            // and overlap tests.
            if (best && std::hypot(dx, dy) >= std::hypot(best->x(), best->y()))
                continue;
            const QRectF moved = area.translated(dx, dy);
            if (!bounds.contains(moved))
                continue;
            if (std::none_of(covers.cbegin(), covers.cend(),
                             [&moved](const QRectF &cover) { return cover.intersects(moved); }))
                best = QPointF(dx, dy);
        }
    }
    return best;
}
} // namespace

bool BaseMapViewController::liesInUncoveredPart(const MapCoordinate &coordinate, const QMarginsF &reach) const
{
    if (!m_mapView)
        return false;
    const QPointF at = m_mapView->convertCoordinate(coordinate);
    // The point's extent must stay coverGap (4) points inside the uncovered rectangle.
    const QRectF free = uncoveredMapRect().marginsRemoved(QMarginsF(coverGap, coverGap, coverGap, coverGap));
    const QRectF area = QRectF(at, at).marginsAdded(reach);
    return area.left() >= free.left() && area.right() <= free.right() && area.top() >= free.top()
        && area.bottom() <= free.bottom();
}

void BaseMapViewController::bringIntoUncoveredPart(const MapCoordinate &coordinate, const QMarginsF &reach, bool centre,
                                                   bool animated)
{
    if (!m_mapView)
        return;
    const QRectF uncovered = uncoveredMapRect();
    const QRectF free = uncovered.marginsRemoved(QMarginsF(coverGap, coverGap, coverGap, coverGap));
    const QPointF at = m_mapView->convertCoordinate(coordinate);
    QPointF to = centre ? uncovered.center() : at;
    const QRectF area = QRectF(to, to).marginsAdded(reach);
    // The shifts stay within the gap-shrunk uncovered rectangle, which holds the area whenever
    // this size test passes.
    if (area.width() <= free.width() && area.height() <= free.height()) {
        to += QPointF(shiftInto(area.left(), area.right(), free.left(), free.right()),
                      shiftInto(area.top(), area.bottom(), free.top(), free.bottom()));
    } else {
        // Too large for the band the covers leave (a bubble between covers at
        // both sides): it goes where it clears each cover itself, or failing
        // that, keeps its top and left in that band.
        const QRectF map = QRectF(m_mapView->rect()).marginsRemoved(QMarginsF(coverGap, coverGap, coverGap, coverGap));
        QList<QRectF> covers;
        for (const QRect &cover : coveredMapRects())
            covers.append(QRectF(cover).marginsAdded(QMarginsF(coverGap, coverGap, coverGap, coverGap)));
        // The fallback repeats the shifts above; for a span too long for the band, shiftInto puts
        // its start at the band's start, which keeps the top and left inside.
        to += leastMoveClear(area, map, covers)
                  .value_or(QPointF(shiftInto(area.left(), area.right(), free.left(), free.right()),
                                    shiftInto(area.top(), area.bottom(), free.top(), free.bottom())));
    }
    if (to == at)
        return;
    // The camera moves the other way by as much as the point is to move.
    const MapPoint from = m_mapView->mapPointForPoint(to);
    const MapPoint onto = m_mapView->mapPointForPoint(at);
    const MapPoint centreNow = m_mapView->centerMapPoint();
    m_mapView->setCenterMapPoint({ centreNow.x + onto.x - from.x, centreNow.y + onto.y - from.y }, animated);
}

void BaseMapViewController::keepCalloutClear(const MapAnnotationPtr &callout)
{
    if (!m_mapView || !callout)
        return;
    // Only the first selected annotation counts. When it is not a vehicle position, marker is null
    // and the reach is the bubble's alone.
    const auto marker = std::dynamic_pointer_cast<DetailAnnotation>(m_mapView->selectedAnnotations().value(0));
    bringIntoUncoveredPart(callout->coordinate(), calloutReach(callout, marker.get()), false, true);
}

void BaseMapViewController::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The map resizes with the screen.
    if (m_mapView && m_mapView->parentWidget() == this)
        m_mapView->setGeometry(rect().marginsRemoved(m_mapMargins));
}

QList<QWidget *> BaseMapViewController::passingCovers() const
{
    return {};
}

QString BaseMapViewController::calloutVehicleNO(const DetailAnnotation &) const
{
    return {};
}

MapAnnotationView *BaseMapViewController::viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation)
{
    // The order matters: a vehicle position marked for detail gets a bubble, and the same class
    // without that mark falls through to an arrow.
    if (const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(annotation)) {
        if (detail->isForDetail()) {
            auto *bubble
                = qobject_cast<CalloutAnnotationView *>(mapView->dequeueReusableAnnotationView(calloutReuseIdentifier));
            if (!bubble) {
                bubble = new CalloutAnnotationView(annotation, calloutReuseIdentifier);
                auto *cell = new LocationInfoCell(bubble->contentView());
                bubble->setBusInfoView(cell);
            }
            // A reused bubble keeps the cell it was built with and is refilled each time for its
            // new point.
            if (bubble->busInfoView())
                bubble->busInfoView()->fillWithAnnotation(*detail, calloutVehicleNO(*detail));
            return bubble;
        }
    }
    if (const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(annotation)) {
        auto *arrow = qobject_cast<ArrowAnnotationView *>(mapView->dequeueReusableAnnotationView(pointReuseIdentifier));
        if (!arrow) {
            arrow = new ArrowAnnotationView(annotation, pointReuseIdentifier);
            arrow->setMapView(mapView);
        }
        // setAnnotation gives the view the image of the new point first. setDirection then turns
        // it and does nothing when the reused view already has that heading.
        arrow->setAnnotation(annotation);
        arrow->setDirection(float(detail->direction()));
        return arrow;
    }
    auto *marker = qobject_cast<customAnoView *>(mapView->dequeueReusableAnnotationView(customReuseIdentifier));
    // A reused fallback marker only takes the new annotation; the image and flags set when it was
    // made stay with it.
    if (marker) {
        marker->setAnnotation(annotation);
        return marker;
    }
    marker = new customAnoView(annotation, customReuseIdentifier);
    marker->setImage(Images::pixmap(QStringLiteral("map_car.png")));
    marker->setCanShowCallout(true);
    marker->setAnimatesDrop(true);
    marker->setDraggable(true);
    return marker;
}
