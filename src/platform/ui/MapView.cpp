/*
 * A map widget: a camera of centre map point and zoom, a grid-indexed set of annotations shown as
 * widgets or as pixmaps the map paints itself, overlays drawn by delegate renderers, and tiles
 * from a MapTileLoader. Every programmatic move goes through setCamera, which clamps the camera
 * and opens a change, then presents it either at once or frame by frame from a timer. Drags,
 * wheels and pinches present directly, and any change ends with regionDidChange. The target camera
 * answers queries, while the presented camera drives painting and layout. Full layouts
 * (layoutAnnotations) and cheaper frames in motion (layoutFrame) decide which entries are shown
 * and in which form. Delegate callbacks made during a layout may change the annotations, so
 * removals then are deferred and extra passes are requested through flags.
 */
#include "platform/ui/MapView.h"

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/ui/MapAnnotationView.h"
#include "platform/ui/MapCalloutBubble.h"
#include "platform/ui/MapPinAnnotationView.h"
#include "platform/ui/MapTileLoader.h"
#include "platform/ui/MapViewDelegate.h"
#include "platform/ui/MapViewLogging.h"
#include "platform/ui/ScreenMetrics.h"

#include <QApplication>
#include <QGestureEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// A marker's look as a finished pixmap, shared through the stamp cache by every entry whose view
// has the same image, turn, size and pixel ratio.
struct MapViewStamp
{
    // The view's look, painted as the view paints itself.
    QPixmap pixmap;
    // The view's size in widget points; the pixmap is this size times the device pixel ratio.
    QSize size;
};

// The map's record of one annotation: its last read coordinate and map point, its grid cell, its
// place in the adding order, and, while shown, either a widget view or a stamp.
struct MapViewEntry
{
    // Keeps the annotation alive as long as the entry; the entry tables are keyed by its raw
    // pointer.
    MapAnnotationPtr annotation;
    // The coordinate last read from the annotation; refreshPoint compares against it to notice a
    // move.
    MapCoordinate coordinate;
    // The map point of coordinate, used for grid placement, layout areas, drawing and hit tests.
    MapPoint point;
    // Its cell in the grid; none while the point is not a finite one.
    qint64 cell = noCell;
    // Taken from m_nextOrder when added, and again when a kept entry is put back in a new place;
    // higher values are stacked and drawn above lower ones.
    quint64 order = 0;
    // Weak, because the widget belongs to the annotation layer; null while the entry is drawn as a
    // stamp or not shown at all.
    QPointer<MapAnnotationView> view;
    // The look the map draws when there is no view.
    std::shared_ptr<const MapViewStamp> stamp;
    // The view's centre offset at stamping time, added to the widget point when the stamp is drawn
    // and hit-tested.
    QPointF stampOffset;
    // Whether the view was enabled when stamped; a tap on a disabled stamp selects nothing.
    bool stampEnabled = true;
    // Set exactly while the entry is in m_shown.
    bool shown = false;
    // Set once the entry leaves the map; code that still holds the pointer during a layout checks
    // it before using the entry.
    bool removed = false;
    // Equal to the map's generation of its drawing order while listed there.
    quint64 stampListGeneration = 0;

    // Never a real cell key, since cellKey only yields non-negative values.
    static constexpr qint64 noCell = -1;
};

namespace {
// Interval of the animation timer, about sixty frames a second.
constexpr int frameMs = 16;
// A wheel or pinch gesture ends when no further event comes for this long.
constexpr int gestureEndMs = 250;
// Views are kept for annotations this far (in screen points) outside the view.
constexpr double viewMargin = 256;
// Released views kept per reuse identifier; any beyond this are deleted instead of pooled.
constexpr int maxPooledPerIdentifier = 64;
// showAnnotations leaves this much room (screen points) around the points and
// never zooms in further than the screens' usual detail level.
constexpr double fitPadding = 40;
constexpr double maxFitZoom = 18;
// Zoom levels per wheel notch of 120 angle units.
constexpr double wheelStep = 0.5;
constexpr qint64 maxTapMs = 500;
// Edge in pixels that the source rectangle of an enlarged ancestor tile is measured in.
constexpr int tileSize = 256;
// Highest tile level requested; closer camera zooms enlarge tiles of this level.
constexpr int maxTileZoom = 19;

// Eases t in 0..1 with zero slope at both ends; e.g. 0.25 gives 0.15625 and 0.5 gives 0.5.
double smoothStep(double t)
{
    return t * t * (3 - 2 * t);
}

// Converts a point between two widgets' coordinates through global coordinates; a null target or
// the same widget leaves it unchanged.
QPointF mapBetween(const QWidget *from, const QWidget *to, const QPointF &point)
{
    if (!to || from == to)
        return point;
    return to->mapFromGlobal(from->mapToGlobal(point));
}

bool isFinite(const MapPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// A region needs a valid centre and finite, non-negative spans; a zero span passes and fits as
// closely as the zoom limit allows.
bool regionIsUsable(const MapCoordinateRegion &region)
{
    return MapGeometry::isValid(region.center) && std::isfinite(region.span.latitudeDelta)
        && std::isfinite(region.span.longitudeDelta) && region.span.latitudeDelta >= 0
        && region.span.longitudeDelta >= 0;
}
} // namespace

MapView::MapView(QWidget *parent)
    : QWidget(parent)
    , m_annotationLayer(new QWidget(this))
    , m_tileLoader(MapTileLoader::shared())
{
    setMouseTracking(false);
    setFocusPolicy(Qt::WheelFocus);
    // Touch events and pinch gestures reach event(), which turns pinches into zoom steps.
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    // The layer covers the whole map and sits under the other children; resizeEvent keeps it the
    // map's size.
    m_annotationLayer->setGeometry(rect());
    m_annotationLayer->lower();
    // Starts over latitude and longitude zero at the lowest zoom, clamped so the vertical centre
    // fits the view.
    m_target = clamped({ MapGeometry::mapPointForCoordinate({ 0, 0 }), minZoomLevel });
    // Nothing is animating yet, so the presented camera equals the target.
    m_presented = m_target;
    // Any loaded tile repaints the map, whether or not this map asked for it.
    if (m_tileLoader)
        connect(m_tileLoader, &MapTileLoader::tileLoaded, this, qOverload<>(&QWidget::update));
}

MapView::~MapView()
{
    // Nothing of the screen that owns this map may be called while it goes,
    // and no annotation view is laid out (or made) for a map half taken down:
    // a change still animating just stops.
    m_delegate = nullptr;
    if (isAnimating())
        m_animationTimer->stop();
    // The views are widgets of the map and go with it.
    for (Entry *entry : std::as_const(m_entries))
        delete entry;
    // Parked and deferred entries belong to the map as well and go with it.
    for (Entry *entry : std::as_const(m_parkedEntries))
        delete entry;
    for (Entry *entry : std::as_const(m_deadEntries))
        delete entry;
}

// Repaints and signals only on a real change; tiles of the new type are requested by the next
// paint.
void MapView::setMapType(int type)
{
    if (m_mapType == type)
        return;
    m_mapType = type;
    update();
    Q_EMIT mapTypeChanged(type);
}

// Drops every connection from the old loader to this map before connecting the new one; with a
// null loader the map paints no tiles.
void MapView::setTileLoader(MapTileLoader *loader)
{
    if (m_tileLoader)
        disconnect(m_tileLoader, nullptr, this, nullptr);
    m_tileLoader = loader;
    if (m_tileLoader)
        connect(m_tileLoader, &MapTileLoader::tileLoaded, this, qOverload<>(&QWidget::update));
    update();
}

void MapView::setShowsScale(bool on)
{
    m_showsScale = on;
    update();
}

void MapView::setShowsCompass(bool on)
{
    m_showsCompass = on;
    update();
}

// ---- camera

QSizeF MapView::effectiveSize() const
{
    // Before the screen lays it out the map has no size; the phone screen
    // stands in, so that regions set early still make sense.
    const QSize s = size();
    if (s.width() > 0 && s.height() > 0)
        return s;
    return ScreenMetrics::screenSize();
}

// Makes any camera showable: zoom within limits, centre finite and inside the plane. An infinite
// positive zoom becomes the top limit, while a negative infinity or NaN keeps the current target's
// zoom; a non-finite centre keeps the target's centre.
MapView::Camera MapView::clamped(Camera camera) const
{
    if (!std::isfinite(camera.zoom))
        camera.zoom = camera.zoom > 0 ? maxZoomLevel : m_target.zoom;
    camera.zoom = std::clamp(camera.zoom, minZoomLevel, maxZoomLevel);
    if (!isFinite(camera.center))
        camera.center = m_target.center;
    const double world = MapGeometry::worldSize;
    // Horizontally only the plane's bounds apply, so near the edges the view can show beyond them.
    camera.center.x = std::clamp(camera.center.x, 0.0, world);
    // Nothing north of the north edge or south of the south edge is shown
    // while the world is taller than the view.
    const double halfHeight = effectiveSize().height() / 2 / MapGeometry::pointsPerMapPoint(camera.zoom);
    // E.g. a view 800 points tall at 2 points per map point gives halfHeight 200, so the centre's
    // y stays between 200 and worldSize minus 200.
    if (2 * halfHeight < world)
        camera.center.y = std::clamp(camera.center.y, halfHeight, world - halfHeight);
    else
        camera.center.y = world / 2;
    return camera;
}

// Finds the camera showing rect inside the widget less the padding, at the zoom given by the
// larger of the two size-to-room ratios and capped by maxZoom. Negative or non-finite paddings
// count as zero and the room is at least one point each way. The result is not clamped; callers
// clamp it directly or through setCamera.
MapView::Camera MapView::cameraFitting(const MapRect &rect, const QMarginsF &padding, double maxZoom) const
{
    const QSizeF s = effectiveSize();
    const auto usable = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    const double left = usable(padding.left()), right = usable(padding.right());
    const double top = usable(padding.top()), bottom = usable(padding.bottom());
    const double w = std::max(1.0, s.width() - left - right);
    const double h = std::max(1.0, s.height() - top - bottom);
    // E.g. a rect 1000 by 500 map points in room of 500 by 500 points needs 2 map points per
    // point, so the scale becomes 0.5.
    const double needed = std::max(rect.size.width / w, rect.size.height / h);
    Camera camera { { rect.midX(), rect.midY() }, maxZoomLevel };
    // An empty rect gives needed zero and keeps the top zoom before the cap, as does a non-finite
    // ratio.
    if (needed > 0 && std::isfinite(needed))
        camera.zoom = MapGeometry::zoomLevelForPointsPerMapPoint(1 / needed);
    camera.zoom = std::min(camera.zoom, maxZoom);
    // The middle of the rectangle goes to the middle of the room left
    // between the paddings, which is off the widget's middle when they differ.
    const double scale = MapGeometry::pointsPerMapPoint(camera.zoom);
    // E.g. left padding 100, right 0 at scale 2 moves the centre 25 map points left, so the rect's
    // middle lands 50 points right of the widget's middle, the middle of the room.
    camera.center.x -= (left - right) / 2 / scale;
    camera.center.y -= (top - bottom) / 2 / scale;
    return camera;
}

MapViewport MapView::viewportOf(const Camera &camera) const
{
    return { camera.center, MapGeometry::pointsPerMapPoint(camera.zoom), effectiveSize() };
}

// The target camera's viewport: during an animation queries report where the map is going, while
// painting and layout use m_presented.
MapViewport MapView::viewport() const
{
    return viewportOf(m_target);
}

bool MapView::isAnimating() const
{
    // The timer exists only after the first animated move.
    return m_animationTimer && m_animationTimer->isActive();
}

void MapView::setZoomLevel(double zoomLevel, bool animated)
{
    setCamera({ m_target.center, zoomLevel }, animated);
}

MapCoordinate MapView::centerCoordinate() const
{
    return MapGeometry::coordinateForMapPoint(m_target.center);
}

void MapView::setCenterCoordinate(const MapCoordinate &center, bool animated)
{
    // Invalid coordinates are ignored and nothing signals.
    if (!MapGeometry::isValid(center))
        return;
    setCamera({ MapGeometry::mapPointForCoordinate(center), m_target.zoom }, animated);
}

void MapView::setCenterCoordinate(const MapCoordinate &center, double zoomLevel, bool animated)
{
    if (!MapGeometry::isValid(center))
        return;
    setCamera({ MapGeometry::mapPointForCoordinate(center), zoomLevel }, animated);
}

void MapView::setCenterMapPoint(const MapPoint &center, bool animated)
{
    setCamera({ center, m_target.zoom }, animated);
}

// Spans come from the visible rect's corners: latitude is top minus bottom because map y grows
// southward, longitude runs from left to right.
MapCoordinateRegion MapView::region() const
{
    const MapRect r = visibleMapRect();
    const MapCoordinate topLeft = MapGeometry::coordinateForMapPoint(r.origin);
    const MapCoordinate bottomRight = MapGeometry::coordinateForMapPoint({ r.maxX(), r.maxY() });
    return { centerCoordinate(),
             { topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude } };
}

MapCoordinateRegion MapView::regionThatFits(const MapCoordinateRegion &region) const
{
    // An unusable region answers with the region now shown.
    if (!regionIsUsable(region))
        return this->region();
    const MapPoint center = MapGeometry::mapPointForCoordinate(region.center);
    const MapRect rect = MapGeometry::mapRectForRegion(region);
    // Mercator stretches the half nearer the pole, so the rectangle is made
    // symmetric about the centre before it is fitted.
    const double halfW = std::max(center.x - rect.minX(), rect.maxX() - center.x);
    const double halfH = std::max(center.y - rect.minY(), rect.maxY() - center.y);
    // Clamped as setCamera would clamp it, so the answer is the region the map would really show
    // after setRegion.
    const Camera camera = clamped(cameraFitting({ { center.x - halfW, center.y - halfH }, { 2 * halfW, 2 * halfH } }));
    const MapRect fitted = viewportOf(camera).mapRect();
    const MapCoordinate topLeft = MapGeometry::coordinateForMapPoint(fitted.origin);
    const MapCoordinate bottomRight = MapGeometry::coordinateForMapPoint({ fitted.maxX(), fitted.maxY() });
    return { MapGeometry::coordinateForMapPoint(camera.center),
             { topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude } };
}

// Fits the same symmetric rectangle as regionThatFits; an unusable region is ignored and nothing
// signals.
void MapView::setRegion(const MapCoordinateRegion &region, bool animated)
{
    if (!regionIsUsable(region))
        return;
    const MapPoint center = MapGeometry::mapPointForCoordinate(region.center);
    const MapRect rect = MapGeometry::mapRectForRegion(region);
    const double halfW = std::max(center.x - rect.minX(), rect.maxX() - center.x);
    const double halfH = std::max(center.y - rect.minY(), rect.maxY() - center.y);
    setCamera(cameraFitting({ { center.x - halfW, center.y - halfH }, { 2 * halfW, 2 * halfH } }), animated);
}

MapRect MapView::visibleMapRect() const
{
    return viewport().mapRect();
}

MapRect MapView::mapRectThatFits(const MapRect &rect) const
{
    return viewportOf(clamped(cameraFitting(rect))).mapRect();
}

void MapView::setVisibleMapRect(const MapRect &rect, bool animated)
{
    // A non-finite or negative rectangle is ignored.
    if (!isFinite(rect.origin) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height)
        || rect.size.width < 0 || rect.size.height < 0)
        return;
    setCamera(cameraFitting(rect), animated);
}

// Every programmatic move ends here. A clamped camera equal to the target with no animation
// running signals nothing. A running animation is first finished at its own target, closing its
// change, before the new change opens.
void MapView::setCamera(Camera camera, bool animated)
{
    camera = clamped(camera);
    if (camera == m_target && !isAnimating())
        return;
    stopAnimation();
    beginChange(Change::Programmatic, animated);
    m_target = camera;
    // Not animated, or already presented there: the camera jumps, a full layout runs and the
    // change ends at once.
    if (!animated || m_presented == camera) {
        setPresented(camera);
        endChange();
        return;
    }
    // stopAnimation has already put the presented camera on the previous target, so the new
    // animation starts from there.
    m_animationFrom = m_presented;
    m_animationStart = Clock::instance().elapsedMs();
    // Made on first use and kept; each timeout drives animationTick.
    if (!m_animationTimer) {
        m_animationTimer = new Timer(frameMs, false, this);
        connect(m_animationTimer, &Timer::timeout, this, &MapView::animationTick);
    }
    m_animationTimer->start();
}

// Interpolates centre and zoom linearly with eased time over animationMs; e.g. a quarter of the
// way in time the camera is 15.6 percent of the way.
void MapView::animationTick()
{
    const double t = std::clamp(double(Clock::instance().elapsedMs() - m_animationStart) / animationMs, 0.0, 1.0);
    // At or past the end the exact target is presented with a full layout and the change closes.
    if (t >= 1) {
        m_animationTimer->stop();
        setPresented(m_target);
        endChange();
        return;
    }
    const double e = smoothStep(t);
    Camera frame;
    frame.center.x = m_animationFrom.center.x + (m_target.center.x - m_animationFrom.center.x) * e;
    frame.center.y = m_animationFrom.center.y + (m_target.center.y - m_animationFrom.center.y) * e;
    frame.zoom = m_animationFrom.zoom + (m_target.zoom - m_animationFrom.zoom) * e;
    // Intermediate frames use the cheaper in-motion layout only.
    setPresented(frame, true);
}

void MapView::stopAnimation()
{
    if (!isAnimating())
        return;
    m_animationTimer->stop();
    // The change that was animating ends where it was going.
    setPresented(m_target);
    endChange();
}

// In motion only layoutFrame runs, adding what enters the area and moving views; the full layout
// also hides what has left and switches between widgets and stamps.
void MapView::setPresented(const Camera &camera, bool inMotion)
{
    m_presented = camera;
    if (inMotion)
        layoutFrame();
    else
        layoutAnnotations();
    update();
}

// Closes any change still open first, so each regionWillChange is followed by one regionDidChange;
// the signal goes before the delegate call.
void MapView::beginChange(Change kind, bool animated)
{
    endChange();
    m_change = kind;
    m_changeAnimated = animated;
    Q_EMIT regionWillChange(animated);
    if (m_delegate)
        m_delegate->regionWillChangeAnimated(this, animated);
}

// Returns at once when no change is open, so repeated calls announce the end only once.
void MapView::endChange()
{
    if (m_change == Change::None)
        return;
    m_change = Change::None;
    const bool animated = m_changeAnimated;
    Q_EMIT regionDidChange(animated);
    if (m_delegate)
        m_delegate->regionDidChangeAnimated(this, animated);
}

// Wheel and pinch steps share one change: the first step ends any animation and opens a Gesture
// change, each step restarts a single-shot timer, and when gestureEndMs pass with no step a full
// layout runs and the change closes.
void MapView::setGestureCamera(Camera camera)
{
    camera = clamped(camera);
    if (m_change != Change::Gesture) {
        stopAnimation();
        beginChange(Change::Gesture, false);
    }
    if (!m_gestureEndTimer) {
        m_gestureEndTimer = new Timer(gestureEndMs, true, this);
        connect(m_gestureEndTimer, &Timer::timeout, this, [this] {
            if (m_change == Change::Gesture) {
                layoutAnnotations();
                endChange();
            }
        });
    }
    m_gestureEndTimer->start();
    // Gesture steps bypass setCamera, so target and presented stay equal and no animation starts.
    m_target = camera;
    setPresented(camera, true);
}

// Keeps the map point under widgetPoint fixed: it is read from the presented camera, then the
// centre is solved for at the new scale. E.g. a point 100 points right of the middle at new scale
// 4 puts the centre 25 map points left of that point.
void MapView::zoomAround(double newZoom, const QPointF &widgetPoint)
{
    stopAnimation();
    const MapViewport before = viewportOf(m_presented);
    const MapPoint anchor = before.toMapPoint(widgetPoint);
    const double scale = MapGeometry::pointsPerMapPoint(std::clamp(newZoom, minZoomLevel, maxZoomLevel));
    const QSizeF s = effectiveSize();
    const MapPoint center { anchor.x - (widgetPoint.x() - s.width() / 2) / scale,
                            anchor.y - (widgetPoint.y() - s.height() / 2) / scale };
    setGestureCamera({ center, newZoom });
}

// ---- conversions

QPointF MapView::convertCoordinate(const MapCoordinate &coordinate, const QWidget *toView) const
{
    return convertMapPoint(MapGeometry::mapPointForCoordinate(coordinate), toView);
}

MapCoordinate MapView::convertPoint(const QPointF &point, const QWidget *fromView) const
{
    return MapGeometry::coordinateForMapPoint(mapPointForPoint(point, fromView));
}

QPointF MapView::convertMapPoint(const MapPoint &mapPoint, const QWidget *toView) const
{
    // Uses the target camera, so during an animation the answer is where the point will end up.
    return mapBetween(this, toView, viewport().toWidget(mapPoint));
}

MapPoint MapView::mapPointForPoint(const QPointF &point, const QWidget *fromView) const
{
    // A null fromView means point is already in this widget's coordinates.
    const QPointF local = fromView ? mapBetween(fromView, this, point) : point;
    return viewport().toMapPoint(local);
}

// ---- annotations

namespace {
// A cell of the annotation grid is 2^12 map points wide: at the screens'
// usual zoom levels a view and its margin cover a handful of cells.
constexpr int cellShift = 12;
// Row count per column plus one: column times this plus row gives distinct keys for every row
// cellIndex can return, since it clamps to one less.
constexpr qint64 cellsPerRow = (qint64(1) << (28 - cellShift)) + 1;
// While more annotations than this are in and near the view, those whose
// views allow it are drawn by the map; below the lower figure they get their
// widgets back.
constexpr int drawnByMapAbove = 32;
constexpr int viewsBelow = 24;
// When the shared cache reaches this many looks it is emptied whole; looks still held by entries
// stay alive through their shared pointers.
constexpr int maxStamps = 1024;

// E.g. a coordinate of 10000 falls in cell 2, since 10000 / 4096 is about 2.44; negative
// coordinates fall in cell 0.
int cellIndex(double coordinate)
{
    return int(std::clamp(std::floor(coordinate / double(1 << cellShift)), 0.0, double(cellsPerRow - 1)));
}

// Unique for every row within 0..cellsPerRow-1; entriesIn decodes it with division and remainder.
qint64 cellKey(int cx, int cy)
{
    return qint64(cx) * cellsPerRow + cy;
}

// Identifies a look: entries whose views agree on the image's cache key, the rotation, the size
// and the pixel ratio share one pixmap.
struct StampKey
{
    qint64 image;
    double rotation;
    int width;
    int height;
    qreal ratio;
    friend bool operator==(const StampKey &, const StampKey &) = default;
};

// Where a view of size centred on point stands, in whole widget points: a
// marker the map draws stands exactly where its view would.
QRect centredOn(const QPointF &point, const QSize &size)
{
    // E.g. a point at x 10.5 with width 7 gives a left edge of lround(7.0), which is 7.
    return QRect(
        QPoint(int(std::lround(point.x() - size.width() / 2.0)), int(std::lround(point.y() - size.height() / 2.0))),
        size);
}

// Lets QHash use StampKey as a key, found by argument-dependent lookup.
size_t qHash(const StampKey &key, size_t start = 0)
{
    return qHashMulti(start, key.image, key.rotation, key.width, key.height, key.ratio);
}

// Shared by every map (main thread only): a trace's markers come in a few
// images and turns.
QHash<StampKey, std::shared_ptr<const MapViewStamp>> &stampCache()
{
    static QHash<StampKey, std::shared_ptr<const MapViewStamp>> cache;
    return cache;
}
} // namespace

// A null annotation has no entry.
MapView::Entry *MapView::entryOf(const MapAnnotation *annotation) const
{
    return annotation ? m_entries.value(annotation) : nullptr;
}

bool MapView::containsAnnotation(const MapAnnotationPtr &annotation) const
{
    return entryOf(annotation.get()) != nullptr;
}

// Registers the entry in the table and the grid without showing it; a layout or addEntries shows
// it later. The caller has made sure the annotation is not already present.
MapView::Entry *MapView::makeEntry(const MapAnnotationPtr &annotation)
{
    auto *entry = new Entry;
    entry->annotation = annotation;
    entry->order = m_nextOrder++;
    entry->coordinate = annotation->coordinate();
    entry->point = MapGeometry::mapPointForCoordinate(entry->coordinate);
    m_entries.insert(annotation.get(), entry);
    gridInsert(entry);
    return entry;
}

// An entry with a non-finite point or invalid coordinate stays out of the grid, so entriesIn never
// finds it.
void MapView::gridInsert(Entry *entry)
{
    entry->cell = Entry::noCell;
    if (!isFinite(entry->point) || !MapGeometry::isValid(entry->coordinate))
        return;
    entry->cell = cellKey(cellIndex(entry->point.x), cellIndex(entry->point.y));
    m_grid[entry->cell].append(entry);
}

// Emptied cells are erased, so the grid's size counts only occupied cells, which entriesIn
// compares against to choose its scan.
void MapView::gridRemove(Entry *entry)
{
    if (entry->cell == Entry::noCell)
        return;
    auto it = m_grid.find(entry->cell);
    if (it != m_grid.end()) {
        it->removeOne(entry);
        if (it->isEmpty())
            m_grid.erase(it);
    }
    entry->cell = Entry::noCell;
}

// Re-reads the coordinate and regrids only when it changed; layoutAnnotations calls it for the
// shown entries.
void MapView::refreshPoint(Entry *entry)
{
    const MapCoordinate now = entry->annotation->coordinate();
    if (now == entry->coordinate)
        return;
    gridRemove(entry);
    entry->coordinate = now;
    entry->point = MapGeometry::mapPointForCoordinate(now);
    gridInsert(entry);
}

// The presented view widened by viewMargin screen points on each side, in map points at the
// presented scale; e.g. at scale 2 the margin is 128 map points.
MapRect MapView::layoutArea() const
{
    const MapViewport vp = viewportOf(m_presented);
    const double margin = viewMargin / vp.scale;
    MapRect area = vp.mapRect();
    area.origin.x -= margin;
    area.origin.y -= margin;
    area.size.width += 2 * margin;
    area.size.height += 2 * margin;
    return area;
}

// Collects the entries whose points lie inside area. It visits the cells the area spans, or, when
// those outnumber the occupied cells, walks the occupied cells and keeps those in range. The
// result follows grid order, not adding order.
QList<MapView::Entry *> MapView::entriesIn(const MapRect &area) const
{
    QList<Entry *> found;
    const int x0 = cellIndex(area.minX()), x1 = cellIndex(area.maxX());
    const int y0 = cellIndex(area.minY()), y1 = cellIndex(area.maxY());
    auto take = [&](const QList<Entry *> &cell) {
        for (Entry *entry : cell) {
            if (area.contains(entry->point))
                found.append(entry);
        }
    };
    // Zoomed far out the area spans more cells than hold anything.
    if (qint64(x1 - x0 + 1) * (y1 - y0 + 1) > m_grid.size()) {
        for (auto it = m_grid.cbegin(); it != m_grid.cend(); ++it) {
            // Decodes the key built by cellKey.
            const int cx = int(it.key() / cellsPerRow), cy = int(it.key() % cellsPerRow);
            if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1)
                take(it.value());
        }
    } else {
        for (int cx = x0; cx <= x1; ++cx) {
            for (int cy = y0; cy <= y1; ++cy) {
                const auto it = m_grid.constFind(cellKey(cx, cy));
                if (it != m_grid.cend())
                    take(it.value());
            }
        }
    }
    return found;
}

void MapView::addAnnotation(const MapAnnotationPtr &annotation)
{
    addAnnotations({ annotation });
}

// Adds in list order, skipping nulls and annotations already present. Right after
// removeAllAnnotations the parked set is still there: the common prefix gets its entries back
// untouched, later parked annotations that appear again are kept and reordered, and the other
// parked ones are removed. New entries near the view are then shown.
void MapView::addAnnotations(const QList<MapAnnotationPtr> &annotations)
{
    QList<Entry *> added;
    QSet<const MapAnnotation *> pending;
    qsizetype from = 0;
    // Only between removeAllAnnotations and its queued flush: the map is empty and something is
    // parked.
    if (!m_parkedEntries.isEmpty() && m_annotations.isEmpty()) {
        // Everything was just removed: what comes back in the same order
        // takes its entries (views, map points) back as they were.
        const qsizetype parked = m_parkedAnnotations.size();
        qsizetype same = 0;
        // E.g. parked [a, b, c] and a new list [a, b, d, c] give same equal to 2.
        while (same < parked && same < annotations.size()
               && annotations.at(same).get() == m_parkedAnnotations.at(same).get())
            ++same;
        // The map held nothing: what it trades for the parked set is empty.
        swapWithParked();
        Q_ASSERT(m_parkedEntries.isEmpty() && m_parkedShown.isEmpty() && m_parkedStampOrder.isEmpty());
        m_parkedStampOrderDirty = false;
        // parkAll hid these views; they come back visible with their labels placed again.
        for (Entry *entry : std::as_const(m_shown)) {
            if (entry->view) {
                entry->view->show();
                if (entry->view->m_label)
                    positionAnnotationView(entry->view);
            }
        }
        if (same < parked) {
            // The rest comes back in another order, or not at all.
            for (qsizetype i = same; i < annotations.size(); ++i) {
                if (annotations.at(i))
                    pending.insert(annotations.at(i).get());
            }
            // m_annotations now holds the parked list; it is cut back to the prefix, and tail
            // annotations that do not come again lose their entries.
            const QList<MapAnnotationPtr> tail = m_annotations.mid(same);
            m_annotations.resize(same);
            for (const MapAnnotationPtr &annotation : tail) {
                if (!pending.contains(annotation.get()))
                    removeEntry(m_entries.value(annotation.get()));
            }
            // Of the set, only the kept entries wait to be put back in order.
            QSet<const MapAnnotation *> kept;
            for (const MapAnnotationPtr &annotation : tail) {
                if (pending.contains(annotation.get()))
                    kept.insert(annotation.get());
            }
            pending = kept;
        }
        from = same;
        update();
    } else {
        // Not the restore case: anything still parked is let go before the new annotations are
        // added.
        flushParked();
    }
    for (qsizetype i = from; i < annotations.size(); ++i) {
        const MapAnnotationPtr &annotation = annotations.at(i);
        if (!annotation)
            continue;
        if (pending.remove(annotation.get())) {
            // A kept entry, put back at its new place.
            m_entries.value(annotation.get())->order = m_nextOrder++;
            m_annotations.append(annotation);
            markStampOrderDirty();
            m_restack = true;
            continue;
        }
        // Also skips an annotation named twice in the list.
        if (m_entries.contains(annotation.get()))
            continue;
        m_annotations.append(annotation);
        added.append(makeEntry(annotation));
    }
    // With nothing new, addEntries still restacks for reordered kept entries.
    addEntries(added);
}

void MapView::removeAnnotation(const MapAnnotationPtr &annotation)
{
    removeAnnotations({ annotation });
}

// Deselects, then parks the whole set instead of tearing it down, so an addAnnotations with the
// same list before the queued flush gets back its views and points.
void MapView::removeAllAnnotations()
{
    // An older parked set goes first, so parkAll finds the parked side empty.
    flushParked();
    if (m_selected)
        deselectAnnotation(m_selected, false);
    // The deselection's handler may have changed the map.
    flushParked();
    parkAll();
}

// A list naming every present annotation once counts as removing all and parks them; otherwise
// each named entry is removed at once and m_annotations trimmed.
void MapView::removeAnnotations(const QList<MapAnnotationPtr> &annotations)
{
    // A copy, because the argument may be m_annotations itself, which the steps below change.
    const QList<MapAnnotationPtr> leaving = annotations;
    if (!leaving.isEmpty() && leaving.size() == m_annotations.size()
        && (leaving.constData() == m_annotations.constData()
            || std::all_of(leaving.cbegin(), leaving.cend(),
                           [this](const MapAnnotationPtr &a) { return containsAnnotation(a); }))) {
        QSet<const MapAnnotation *> distinct;
        for (const MapAnnotationPtr &a : leaving)
            distinct.insert(a.get());
        // Duplicates can match the size without naming every annotation; e.g. [a, a] on a map
        // holding [a, b] has one distinct member, not two.
        if (distinct.size() == m_annotations.size()) {
            removeAllAnnotations();
            return;
        }
    }
    flushParked();
    if (m_selected && leaving.contains(m_selected))
        deselectAnnotation(m_selected, false);
    QSet<const MapAnnotation *> gone;
    for (const MapAnnotationPtr &annotation : leaving) {
        Entry *entry = annotation ? m_entries.value(annotation.get()) : nullptr;
        if (!entry)
            continue;
        gone.insert(annotation.get());
        removeEntry(entry);
    }
    if (gone.isEmpty())
        return;
    if (gone.size() <= 8) {
        // A few (a bubble going): found from the end, where the latest are.
        for (const MapAnnotation *annotation : std::as_const(gone)) {
            for (qsizetype i = m_annotations.size() - 1; i >= 0; --i) {
                if (m_annotations.at(i).get() == annotation) {
                    m_annotations.remove(i);
                    break;
                }
            }
        }
    } else {
        // Larger sets are removed in one pass.
        m_annotations.removeIf([&gone](const MapAnnotationPtr &a) { return gone.contains(a.get()); });
    }
}

// Does nothing for an entry already removed. It leaves the table, grid, shown set and stamp order,
// then is retired; a shown stamp needs a repaint since no widget disappears with it.
void MapView::removeEntry(Entry *entry)
{
    if (!entry || entry->removed)
        return;
    entry->removed = true;
    m_entries.remove(entry->annotation.get());
    gridRemove(entry);
    if (entry->shown) {
        m_shown.remove(entry);
        entry->shown = false;
        if (entry->stamp)
            update();
    }
    dropFromStampOrder(entry);
    retireEntry(entry);
}

void MapView::retireEntry(Entry *entry)
{
    dropView(entry);
    // A layout in progress may still hold the entry.
    if (m_layingOut)
        m_deadEntries.append(entry);
    else
        deleteEntry(entry);
}

// An attached view loses its back pointer first, so checks of m_entry treat it as detached.
void MapView::deleteEntry(Entry *entry)
{
    if (entry->view)
        entry->view->m_entry = nullptr;
    delete entry;
}

// The list is taken out first, so deleting cannot change the list being walked.
void MapView::deleteDeadEntries()
{
    const QList<Entry *> dead = std::exchange(m_deadEntries, {});
    for (Entry *entry : dead)
        deleteEntry(entry);
}

// Restacks when views were added or a reorder is pending, then tells the delegate of the views
// that still belong to entries.
void MapView::announceAddedViews(QList<MapAnnotationView *> added)
{
    if (!added.isEmpty())
        m_restack = true;
    if (m_restack)
        restackViews();
    // A view made for an annotation that left meanwhile shows nothing.
    added.removeIf([](MapAnnotationView *view) { return !view->m_entry; });
    if (!added.isEmpty() && m_delegate)
        m_delegate->didAddAnnotationViews(this, added);
}

// Trades the live annotation state for the parked one, including the stamp list's dirty flag and
// generation.
void MapView::swapWithParked()
{
    m_annotations.swap(m_parkedAnnotations);
    m_entries.swap(m_parkedEntries);
    m_shown.swap(m_parkedShown);
    m_stampOrder.swap(m_parkedStampOrder);
    std::swap(m_stampOrderDirty, m_parkedStampOrderDirty);
    std::swap(m_stampGeneration, m_parkedStampGeneration);
}

// Moves the whole set aside: the live side is left empty, shown views are hidden but not released,
// and a queued flush lets the parked set go unless addAnnotations reclaims it first.
void MapView::parkAll()
{
    if (m_annotations.isEmpty())
        return;
    // Nothing is parked (the caller flushed it): the map is left empty.
    swapWithParked();
    Q_ASSERT(m_entries.isEmpty() && m_shown.isEmpty() && m_stampOrder.isEmpty());
    m_stampOrderDirty = false;
    // A fresh generation for the empty live list, so no entry's stampListGeneration matches it.
    m_stampGeneration = ++m_generationCounter;
    for (Entry *entry : std::as_const(m_parkedShown)) {
        if (entry->view) {
            entry->view->hide();
            if (entry->view->m_label)
                entry->view->m_label->hide();
        }
    }
    update();
    scheduleFlush();
}

void MapView::scheduleFlush()
{
    // At most one flush is queued; it runs once control is back in the event loop.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushScheduled = false;
            flushParked();
        },
        Qt::QueuedConnection);
}

// Lets the parked set go for good: each entry is marked removed and not shown, leaves the grid,
// and is retired, its view going to the reuse pool and the entry deleted or deferred during a
// layout.
void MapView::flushParked()
{
    if (m_parkedEntries.isEmpty())
        return;
    // Taken out first, so a nested call finds nothing parked.
    const QHash<const MapAnnotation *, Entry *> parked = std::exchange(m_parkedEntries, {});
    m_parkedAnnotations.clear();
    m_parkedShown.clear();
    m_parkedStampOrder.clear();
    m_parkedStampOrderDirty = false;
    for (Entry *entry : parked) {
        entry->removed = true;
        entry->shown = false;
        gridRemove(entry);
        retireEntry(entry);
    }
}

// Shows newly added entries inside the layout area without a full layout. During a layout it only
// asks for another pass, which finds them through the grid.
void MapView::addEntries(const QList<Entry *> &entries)
{
    if (entries.isEmpty()) {
        // Annotations put back in another order are stacked anew.
        if (m_restack && !m_layingOut)
            restackViews();
        return;
    }
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    const MapRect area = layoutArea();
    QList<Entry *> near;
    for (Entry *entry : entries) {
        if (area.contains(entry->point))
            near.append(entry);
    }
    showAlso(near, nullptr);
}

// Shows extra entries beside those already shown. If that would pass drawnByMapAbove while the map
// uses widgets, a full layout runs instead so it can switch to stamps. Returns false whenever a
// full layout ran in its place.
bool MapView::showAlso(const QList<Entry *> &entries, Entry *selected)
{
    int fresh = 0;
    for (const Entry *entry : entries)
        fresh += entry->shown ? 0 : 1;
    if (!m_drawStamps && m_shown.size() + fresh > drawnByMapAbove) {
        // Enough to draw them all without widgets: a whole layout switches.
        layoutAnnotations();
        return false;
    }
    // Held while views are made, since the delegate may add or remove annotations then; such
    // changes ask for another pass or defer deletion.
    m_layingOut = true;
    QList<MapAnnotationView *> added;
    for (Entry *entry : entries) {
        if (!entry->removed && !entry->shown)
            showEntry(entry, added);
    }
    // The selected entry is shown even when it is not in the list.
    if (selected && !selected->removed && !selected->shown)
        showEntry(selected, added);
    m_layingOut = false;
    deleteDeadEntries();
    if (m_layoutAgain) {
        layoutAnnotations();
        return false;
    }
    announceAddedViews(added);
    return true;
}

MapAnnotationView *MapView::viewForAnnotation(const MapAnnotationPtr &annotation) const
{
    const Entry *entry = entryOf(annotation.get());
    return entry ? entry->view.data() : nullptr;
}

// Counts shown entries the map draws as stamps.
int MapView::drawnWithoutViewCount() const
{
    int count = 0;
    for (const Entry *entry : std::as_const(m_shown))
        count += entry->stamp && !entry->view ? 1 : 0;
    return count;
}

// Forgets the cached look and, when the entry is shown, makes a new view or stamp in its place.
// The layout flag is raised while the delegate makes the view, so removals meanwhile are deferred,
// and its previous value is restored so a call inside a layout leaves that layout's state alone.
void MapView::reloadAnnotationView(const MapAnnotationPtr &annotation)
{
    Entry *entry = entryOf(annotation.get());
    if (!entry)
        return;
    entry->stamp.reset();
    if (!entry->shown)
        return;
    // The entry keeps its place among those shown; only its look is new.
    const bool selected = annotation == m_selected;
    dropView(entry);
    const bool wasLayingOut = std::exchange(m_layingOut, true);
    // The selected annotation always gets a widget.
    MapAnnotationView *view = viewOrStamp(entry, m_drawStamps && !selected);
    m_layingOut = wasLayingOut;
    if (!view) {
        // Drawn by the map: listed for painting unless the delegate removed it meanwhile.
        if (!entry->removed) {
            listStamp(entry);
            update();
        }
    } else {
        view->show();
        positionAnnotationView(view);
        if (selected) {
            view->setSelected(true);
            updateCallout();
        }
        m_restack = true;
        restackViews();
        if (m_delegate)
            m_delegate->didAddAnnotationViews(this, { view });
    }
    if (!wasLayingOut)
        deleteDeadEntries();
}

// Pops the most recently pooled view with this identifier, skipping views deleted since;
// prepareForReuse runs before it is handed out.
MapAnnotationView *MapView::dequeueReusableAnnotationView(const QString &identifier)
{
    auto it = m_reusePool.find(identifier);
    if (it == m_reusePool.end())
        return nullptr;
    while (!it->isEmpty()) {
        QPointer<MapAnnotationView> view = it->takeLast();
        if (view) {
            view->prepareForReuse();
            return view;
        }
    }
    return nullptr;
}

// Asks the delegate for a view and falls back to a pin view with an empty reuse identifier, which
// releaseView deletes rather than pools. The view and its label are moved into the annotation
// layer, bound to this map and entry, and set unselected.
MapAnnotationView *MapView::makeView(Entry *entry)
{
    const MapAnnotationPtr annotation = entry->annotation;
    MapAnnotationView *view = m_delegate ? m_delegate->viewForAnnotation(this, annotation) : nullptr;
    // A view already bound to another entry is refused, so one widget never serves two
    // annotations.
    if (view && view->m_entry && view->m_entry != entry) {
        qCWarning(lcMapView) << "a view was given for two annotations; the second gets the default";
        view = nullptr;
    }
    if (!view)
        view = new MapPinAnnotationView(annotation, QString());
    if (view->parentWidget() != m_annotationLayer)
        view->setParent(m_annotationLayer);
    view->m_mapView = this;
    view->m_entry = entry;
    if (view->m_label && view->m_label->parentWidget() != m_annotationLayer)
        view->m_label->setParent(m_annotationLayer);
    if (view->annotation() != annotation)
        view->setAnnotation(annotation);
    view->setSelected(false);
    return view;
}

// Detaches, hides and deselects the view, then pools it under its reuse identifier after pruning
// pointers to deleted views; an empty identifier or a full pool deletes it later instead.
void MapView::releaseView(MapAnnotationView *view)
{
    view->m_entry = nullptr;
    if (view->m_label)
        view->m_label->hide();
    view->hide();
    view->setSelected(false);
    const QString id = view->reuseIdentifier();
    auto &pool = m_reusePool[id];
    pool.removeAll(nullptr);
    if (id.isEmpty() || pool.size() >= maxPooledPerIdentifier) {
        view->m_mapView = nullptr;
        view->deleteLater();
        return;
    }
    pool.append(view);
}

// Makes a view, then keeps it only when the entry keeps a widget; if the delegate removed the
// entry meanwhile, or the map draws this entry and the view allows it, the view serves only to
// make the stamp and is released, and null is returned.
MapAnnotationView *MapView::viewOrStamp(Entry *entry, bool drawnByMap)
{
    MapAnnotationView *view = makeView(entry);
    if (entry->removed) {
        releaseView(view);
        return nullptr;
    }
    if (drawnByMap && view->canBeDrawnByMap()) {
        stampEntry(entry, view);
        releaseView(view);
        return nullptr;
    }
    entry->view = view;
    return view;
}

void MapView::dropView(Entry *entry)
{
    MapAnnotationView *view = entry->view;
    if (!view)
        return;
    entry->view = nullptr;
    releaseView(view);
}

// Finds or paints the shared pixmap for this view's look at the widget's device pixel ratio; e.g.
// a 20 by 30 view at ratio 2 gets a 40 by 60 pixmap. The entry also copies the offset and enabled
// state it needs once the view is gone.
void MapView::stampEntry(Entry *entry, MapAnnotationView *view)
{
    const QSize size = view->size();
    const qreal ratio = devicePixelRatioF();
    const StampKey key { view->image().cacheKey(), view->rotation(), size.width(), size.height(), ratio };
    auto &cache = stampCache();
    std::shared_ptr<const MapViewStamp> stamp = cache.value(key);
    if (!stamp) {
        auto made = std::make_shared<MapViewStamp>();
        made->size = size;
        made->pixmap = QPixmap(size * ratio);
        made->pixmap.setDevicePixelRatio(ratio);
        made->pixmap.fill(Qt::transparent);
        // An empty size leaves a blank pixmap unpainted; paintStamps and hit tests skip such
        // looks.
        if (!size.isEmpty()) {
            QPainter painter(&made->pixmap);
            view->paintImage(painter);
        }
        if (cache.size() >= maxStamps)
            cache.clear();
        cache.insert(key, made);
        stamp = made;
    }
    entry->stamp = stamp;
    entry->stampOffset = view->centerOffset();
    entry->stampEnabled = view->isEnabled();
}

// A new generation makes every entry's list mark stale at once, so nothing needs walking; it is
// const because stampOrder rebuilds from const paths.
void MapView::markStampOrderDirty() const
{
    // Whatever the list held is no longer listed.
    m_stampOrderDirty = true;
    m_stampGeneration = ++m_generationCounter;
}

// The shown stamped entries sorted by adding order, rebuilt lazily when dirty; each listed entry
// is marked with the current generation.
const QList<MapView::Entry *> &MapView::stampOrder() const
{
    if (m_stampOrderDirty) {
        m_stampOrderDirty = false;
        m_stampOrder.clear();
        for (Entry *entry : std::as_const(m_shown)) {
            if (entry->stamp) {
                entry->stampListGeneration = m_stampGeneration;
                m_stampOrder.append(entry);
            }
        }
        std::sort(m_stampOrder.begin(), m_stampOrder.end(),
                  [](const Entry *a, const Entry *b) { return a->order < b->order; });
    }
    return m_stampOrder;
}

// Appends when the entry comes after the current last one, e.g. order 9 after [3, 7]; an order of
// 5 marks the list for a rebuild instead. Nothing happens when the list is dirty or the entry is
// already listed.
void MapView::listStamp(Entry *entry)
{
    if (m_stampOrderDirty || entry->stampListGeneration == m_stampGeneration)
        return;
    if (m_stampOrder.isEmpty() || m_stampOrder.last()->order < entry->order) {
        entry->stampListGeneration = m_stampGeneration;
        m_stampOrder.append(entry);
    } else {
        markStampOrderDirty();
    }
}

// Only an entry marked with the current generation is in the list; the last one is popped, any
// other forces a rebuild.
void MapView::dropFromStampOrder(Entry *entry)
{
    if (m_stampOrderDirty || entry->stampListGeneration != m_stampGeneration)
        return;
    entry->stampListGeneration = 0;
    if (!m_stampOrder.isEmpty() && m_stampOrder.last() == entry)
        m_stampOrder.removeLast();
    else
        markStampOrderDirty();
}

// Places a view of this map at its entry's presented widget point plus the centre offset, rounded
// as centredOn does so it matches where the stamp would be. The label follows at labelGeometry
// relative to the view and is visible only with the view and some text.
void MapView::positionAnnotationView(MapAnnotationView *view)
{
    if (!view || view->m_mapView != this || !view->m_entry || !view->annotation())
        return;
    const QPoint topLeft
        = centredOn(viewportOf(m_presented).toWidget(view->m_entry->point) + view->centerOffset(), view->size())
              .topLeft();
    view->move(topLeft);
    if (view->m_label) {
        view->m_label->setGeometry(view->labelGeometry().translated(topLeft));
        view->m_label->setVisible(view->isVisible() && !view->m_label->text().isEmpty());
    }
    // The bubble follows the selected view.
    if (m_callout && m_selected && view->annotation() == m_selected)
        updateCallout();
}

// Gives the entry the form the current mode wants. An entry the map draws and that already has a
// stamp gets nothing new. One without a view gets a view or a stamp, so when the mode goes back to
// widgets a stamped entry gets its widget here. A widget the map may draw is turned into a stamp
// and released.
void MapView::showEntry(Entry *entry, QList<MapAnnotationView *> &added)
{
    const bool drawnByMap = m_drawStamps && !(m_selected && entry->annotation == m_selected);
    if (!entry->view && !(drawnByMap && entry->stamp)) {
        MapAnnotationView *view = viewOrStamp(entry, drawnByMap);
        // The delegate removed it while its view was made.
        if (entry->removed)
            return;
        if (view)
            added.append(view);
    } else if (drawnByMap && entry->view && entry->view->canBeDrawnByMap()) {
        stampEntry(entry, entry->view);
        dropView(entry);
    }
    if (!entry->shown) {
        entry->shown = true;
        m_shown.insert(entry);
    }
    // An entry with a widget keeps any old stamp unlisted; only viewless stamps are painted.
    if (entry->stamp && !entry->view)
        listStamp(entry);
    if (entry->view) {
        entry->view->show();
        positionAnnotationView(entry->view);
    } else {
        update();
    }
}

// Releases the view but keeps the stamp on the entry for a later showing.
void MapView::hideEntry(Entry *entry)
{
    if (!entry->shown)
        return;
    entry->shown = false;
    m_shown.remove(entry);
    dropFromStampOrder(entry);
    dropView(entry);
}

// The full layout: regrids moved shown entries, takes the entries in the area plus the selected
// one, and switches modes with hysteresis. It then hides shown entries outside the area except the
// selected one and shows what is wanted, repeating while delegate calls asked for another pass.
void MapView::layoutAnnotations()
{
    if (m_layingOut) {
        // A delegate changed the annotations while views were being made.
        m_layoutAgain = true;
        return;
    }
    // Parked entries are let go before the layout.
    flushParked();
    m_layingOut = true;
    QList<MapAnnotationView *> added;
    do {
        m_layoutAgain = false;
        const MapRect area = layoutArea();
        // Annotations that moved since they were placed are placed anew.
        for (Entry *entry : QList<Entry *>(m_shown.cbegin(), m_shown.cend()))
            refreshPoint(entry);
        QList<Entry *> wanted = entriesIn(area);
        Entry *selected = m_selected ? entryOf(m_selected.get()) : nullptr;
        // The selected annotation keeps its view even outside the area, so the selection survives
        // a pan.
        if (selected && !area.contains(selected->point))
            wanted.append(selected);
        // E.g. 40 wanted entries switch widgets to stamps, while 28 leave either mode as it is.
        if (!m_drawStamps && wanted.size() > drawnByMapAbove)
            m_drawStamps = true;
        else if (m_drawStamps && wanted.size() < viewsBelow)
            m_drawStamps = false;
        for (Entry *entry : QList<Entry *>(m_shown.cbegin(), m_shown.cend())) {
            if (entry != selected && !area.contains(entry->point))
                hideEntry(entry);
        }
        for (Entry *entry : std::as_const(wanted)) {
            if (!entry->removed)
                showEntry(entry, added);
        }
        // Remembered so frames in motion can tell whether the area has moved past it.
        m_coveredArea = area;
    } while (m_layoutAgain);
    m_layingOut = false;
    deleteDeadEntries();
    announceAddedViews(added);
}

void MapView::layoutFrame()
{
    // A frame of a change in motion: what comes into the area is shown, the
    // views are moved, and nothing else is visited; what has left is let go
    // when the change ends.
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    flushParked();
    const MapRect area = layoutArea();
    Entry *selected = m_selected ? entryOf(m_selected.get()) : nullptr;
    // The area is covered when it lies wholly inside the last area shown.
    const bool covered = m_coveredArea.minX() <= area.minX() && m_coveredArea.maxX() >= area.maxX()
        && m_coveredArea.minY() <= area.minY() && m_coveredArea.maxY() >= area.maxY();
    if (!covered || (selected && !selected->shown)) {
        // False means a full layout ran in its place and already placed everything.
        if (!showAlso(entriesIn(area), selected))
            return;
        m_coveredArea = area;
    }
    // Walks the layer's children rather than m_shown, moving every visible bound view.
    for (QObject *child : m_annotationLayer->children()) {
        auto *view = qobject_cast<MapAnnotationView *>(child);
        if (view && view->m_entry && !view->isHidden())
            positionAnnotationView(view);
    }
}

void MapView::restackViews()
{
    // Later annotations over earlier ones, labels over their views, the
    // selected view and the bubble over everything.
    m_restack = false;
    QList<Entry *> withViews;
    for (Entry *entry : std::as_const(m_shown)) {
        if (entry->view)
            withViews.append(entry);
    }
    // Ascending order raises later annotations last, so they end up on top.
    std::sort(withViews.begin(), withViews.end(), [](const Entry *a, const Entry *b) { return a->order < b->order; });
    for (Entry *entry : std::as_const(withViews)) {
        entry->view->raise();
        if (entry->view->m_label)
            entry->view->m_label->raise();
    }
    if (MapAnnotationView *selected = viewForAnnotation(m_selected)) {
        selected->raise();
        if (selected->m_label)
            selected->m_label->raise();
    }
    if (m_callout)
        m_callout->raise();
}

// Draws in adding order so later annotations cover earlier ones, skipping entries with views,
// empty looks and looks wholly off the widget.
void MapView::paintStamps(QPainter &painter, const MapViewport &vp)
{
    const QList<Entry *> &order = stampOrder();
    if (order.isEmpty())
        return;
    const QRect bounds = rect();
    for (const Entry *entry : order) {
        if (entry->view || !entry->stamp || entry->stamp->size.isEmpty())
            continue;
        const QRect area = centredOn(vp.toWidget(entry->point) + entry->stampOffset, entry->stamp->size);
        if (area.intersects(bounds))
            painter.drawPixmap(area.topLeft(), entry->stamp->pixmap);
    }
}

// Tests stamps from the topmost down, so the one drawn last wins; a disabled topmost stamp blocks
// those under it and yields null.
MapAnnotationPtr MapView::stampedAnnotationAt(const QPointF &point) const
{
    const QList<Entry *> &order = stampOrder();
    const MapViewport vp = viewportOf(m_presented);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const Entry *entry = *it;
        if (entry->view || !entry->stamp || entry->stamp->size.isEmpty())
            continue;
        if (centredOn(vp.toWidget(entry->point) + entry->stampOffset, entry->stamp->size).contains(point.toPoint()))
            return entry->stampEnabled ? entry->annotation : nullptr;
    }
    return nullptr;
}

QList<MapAnnotationPtr> MapView::selectedAnnotations() const
{
    if (m_selected)
        return { m_selected };
    return {};
}

void MapView::selectAnnotation(const MapAnnotationPtr &annotationRef, bool animated)
{
    // A copy: the caller's reference may be a member that the steps below change.
    const MapAnnotationPtr annotation = annotationRef;
    if (!containsAnnotation(annotation) || m_selected == annotation)
        return;
    if (m_selected)
        deselectAnnotation(m_selected, animated);
    // The deselection's handler may have taken this annotation away.
    if (!containsAnnotation(annotation) || m_selected)
        return;
    m_selected = annotation;
    m_restack = true;
    // A full layout gives the selected entry a widget even while the map draws the others.
    layoutAnnotations();
    MapAnnotationView *view = viewForAnnotation(annotation);
    // The layout's delegate calls may have changed the selection or left it without a view.
    if (!view || m_selected != annotation)
        return;
    view->setSelected(true, animated);
    updateCallout();
    if (m_delegate)
        m_delegate->didSelectAnnotationView(this, view);
}

void MapView::deselectAnnotation(const MapAnnotationPtr &annotationRef, bool animated)
{
    const MapAnnotationPtr annotation = annotationRef;
    if (!annotation || m_selected != annotation)
        return;
    m_selected.reset();
    updateCallout();
    MapAnnotationView *view = viewForAnnotation(annotation);
    if (!view)
        return;
    view->setSelected(false, animated);
    if (m_delegate)
        m_delegate->didDeselectAnnotationView(this, view);
    // Laid out again so the entry can go back to a stamp, or leave if it is outside the area.
    m_restack = true;
    layoutAnnotations();
}

// Shows the bubble only for a selected annotation whose view allows callouts and whose title
// exists and is not empty, creating it on first need; its bottom centre sits at the view's top
// centre plus calloutOffset.
void MapView::updateCallout()
{
    MapAnnotationView *view = viewForAnnotation(m_selected);
    const bool show = view && view->canShowCallout() && m_selected->title() && !m_selected->title()->isEmpty();
    if (!show) {
        if (m_callout)
            m_callout->hide();
        return;
    }
    if (!m_callout)
        m_callout = new MapCalloutBubble(m_annotationLayer);
    m_callout->setTexts(*m_selected->title(), m_selected->subtitle().value_or(QString()));
    const QPointF anchor = QPointF(view->geometry().center().x() + 0.5, view->geometry().top()) + view->calloutOffset();
    m_callout->move(int(std::lround(anchor.x() - m_callout->width() / 2.0)),
                    int(std::lround(anchor.y())) - m_callout->height());
    m_callout->show();
    m_callout->raise();
}

void MapView::showAnnotations(const QList<MapAnnotationPtr> &annotations, bool animated)
{
    showAnnotations(annotations, QMarginsF(fitPadding, fitPadding, fitPadding, fitPadding), animated);
}

// Annotations without a valid coordinate are left out, and with none left the camera stays. A
// single annotation gives an empty rectangle, so the zoom becomes the lower of maxZoomLevel and
// maxFitZoom.
void MapView::showAnnotations(const QList<MapAnnotationPtr> &annotations, const QMarginsF &edgePadding, bool animated)
{
    QList<MapPoint> points;
    for (const MapAnnotationPtr &annotation : annotations) {
        if (annotation && MapGeometry::isValid(annotation->coordinate()))
            points.append(MapGeometry::mapPointForCoordinate(annotation->coordinate()));
    }
    if (points.isEmpty())
        return;
    setCamera(cameraFitting(MapGeometry::boundingMapRect(points), edgePadding, maxFitZoom), animated);
}

// Climbs from the widget under the point to its annotation view within the layer, so a tap on a
// child of the view counts; a disabled view takes the hit and yields null.
MapAnnotationView *MapView::annotationViewAt(const QPointF &point) const
{
    QWidget *hit = m_annotationLayer->childAt(m_annotationLayer->mapFrom(this, point.toPoint()));
    while (hit && hit != m_annotationLayer) {
        if (auto *view = qobject_cast<MapAnnotationView *>(hit))
            return view->isEnabled() ? view : nullptr;
        hit = hit->parentWidget();
    }
    return nullptr;
}

// A tap on the visible bubble does nothing. A view of a present annotation selects it, and stamps
// are tried only when no view is hit. Anything else, including a view whose annotation has left,
// deselects.
void MapView::handleTap(const QPointF &point)
{
    if (m_callout && m_callout->isVisible() && m_callout->geometry().contains(point.toPoint()))
        return;
    if (MapAnnotationView *view = annotationViewAt(point)) {
        if (view->annotation() && containsAnnotation(view->annotation())) {
            selectAnnotation(view->annotation(), true);
            return;
        }
    } else if (const MapAnnotationPtr drawn = stampedAnnotationAt(point)) {
        selectAnnotation(drawn, true);
        return;
    }
    if (m_selected)
        deselectAnnotation(m_selected, true);
}

// ---- overlays

void MapView::addOverlay(const MapOverlayPtr &overlay)
{
    addOverlays({ overlay });
}

void MapView::addOverlays(const QList<MapOverlayPtr> &overlays)
{
    for (const MapOverlayPtr &overlay : overlays) {
        if (!overlay || m_overlays.contains(overlay))
            continue;
        m_overlays.append(overlay);
        MapOverlayRendererPtr renderer = m_delegate ? m_delegate->rendererForOverlay(this, overlay) : nullptr;
        // The delegate may have removed it again.
        if (m_overlays.contains(overlay) && renderer)
            m_renderers.insert(overlay.get(), renderer);
    }
    update();
}

void MapView::removeOverlay(const MapOverlayPtr &overlay)
{
    removeOverlays({ overlay });
}

void MapView::removeOverlays(const QList<MapOverlayPtr> &overlays)
{
    const QList<MapOverlayPtr> leaving = overlays;
    for (const MapOverlayPtr &overlay : leaving) {
        if (overlay && m_overlays.removeOne(overlay))
            m_renderers.remove(overlay.get());
    }
    update();
}

MapOverlayRendererPtr MapView::rendererForOverlay(const MapOverlayPtr &overlay) const
{
    return overlay ? m_renderers.value(overlay.get()) : nullptr;
}

// ---- events

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_annotationLayer->setGeometry(rect());
    // A visible map that really changed size announces a change; the first sizing or a hidden map
    // only clamps quietly.
    if (isVisible() && event->oldSize().isValid() && event->oldSize() != event->size()) {
        // A shown map that changes its size shows another region.
        stopAnimation();
        beginChange(Change::Programmatic, false);
        m_target = clamped(m_target);
        setPresented(m_target);
        endChange();
        return;
    }
    m_target = clamped(m_target);
    // A running animation keeps its own presented frame.
    if (!isAnimating())
        m_presented = m_target;
    layoutAnnotations();
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press becomes a drag only after the pointer passes the start-drag distance.
    m_pressed = true;
    m_pressTime = Clock::instance().elapsedMs();
    m_dragging = false;
    m_pressPos = event->position();
    m_lastDragPos = m_pressPos;
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF pos = event->position();
    if (!m_dragging) {
        // With scrolling off a press never becomes a drag, so its release can still count as a
        // tap.
        if (!m_scrollEnabled || (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        stopAnimation();
        beginChange(Change::Drag, false);
    }
    // Pans by the pointer delta over the scale, so the spot under the pointer follows it until
    // clamping stops it; e.g. a 30-point move at scale 2 moves the centre 15 map points the other
    // way.
    const QPointF delta = pos - m_lastDragPos;
    m_lastDragPos = pos;
    const double scale = MapGeometry::pointsPerMapPoint(m_target.zoom);
    Camera camera = m_target;
    camera.center.x -= delta.x() / scale;
    camera.center.y -= delta.y() / scale;
    m_target = clamped(camera);
    setPresented(m_target, true);
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // Only in-motion frames ran while dragging; the full layout hides what has left the area.
        layoutAnnotations();
        if (m_change == Change::Drag)
            endChange();
        return;
    }
    // A press held this long is someone's long press, not a tap.
    if (Clock::instance().elapsedMs() - m_pressTime < maxTapMs)
        handleTap(event->position());
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_zoomEnabled)
        return;
    // Zooms one level in around the clicked point with the same anchor solving as zoomAround, but
    // animated through setCamera.
    const MapPoint anchor = viewportOf(m_target).toMapPoint(event->position());
    const double zoom = std::min(m_target.zoom + 1, maxZoomLevel);
    const double scale = MapGeometry::pointsPerMapPoint(zoom);
    const QSizeF s = effectiveSize();
    setCamera({ { anchor.x - (event->position().x() - s.width() / 2) / scale,
                  anchor.y - (event->position().y() - s.height() / 2) / scale },
                zoom },
              true);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (!m_zoomEnabled) {
        event->ignore();
        return;
    }
    // One notch of 120 units is half a level; e.g. a delta of 240 zooms in one level, and a purely
    // horizontal wheel does nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    zoomAround(m_target.zoom + steps * wheelStep, event->position());
    event->accept();
}

bool MapView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && m_zoomEnabled) {
            // The value is a relative magnification; log2(1 + value) turns it into levels, e.g.
            // 1.0 zooms in one level.
            zoomAround(m_target.zoom + std::log2(1 + gesture->value()), gesture->position());
            return true;
        }
        break;
    }
    case QEvent::Gesture: {
        auto *gestureEvent = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(gestureEvent->gesture(Qt::PinchGesture))) {
            // The scale factor is relative to the last update; log2 gives the level change, e.g. 2
            // adds one level. A non-positive factor zooms nothing, but the gesture is still
            // accepted.
            if (m_zoomEnabled && pinch->scaleFactor() > 0)
                zoomAround(m_target.zoom + std::log2(pinch->scaleFactor()), mapFromGlobal(pinch->centerPoint()));
            gestureEvent->accept(pinch);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

// ---- painting

void MapView::paintEvent(QPaintEvent *)
{
    // Paints from the bottom up: background and graticule, tiles, overlays in adding order,
    // stamps, then scale and compass; widget views are children of the layer and appear above all
    // of it.
    QPainter painter(this);
    const MapViewport vp = viewportOf(m_presented);
    paintBackground(painter, vp);
    paintTiles(painter, vp);
    for (const MapOverlayPtr &overlay : std::as_const(m_overlays)) {
        if (const MapOverlayRendererPtr renderer = m_renderers.value(overlay.get()))
            renderer->draw(painter, vp);
    }
    paintStamps(painter, vp);
    if (m_showsScale)
        paintScale(painter, vp);
    if (m_showsCompass)
        paintCompass(painter);
}

void MapView::paintBackground(QPainter &painter, const MapViewport &vp)
{
    const bool satellite = m_mapType != Standard;
    painter.fillRect(rect(), satellite ? QColor(0x1d, 0x26, 0x1d) : QColor(0xee, 0xea, 0xe2));
    // Outside the plane (beyond the date line at low zoom).
    const QPointF tl = vp.toWidget({ 0, 0 });
    const QPointF br = vp.toWidget({ MapGeometry::worldSize, MapGeometry::worldSize });
    const QRectF world(tl, br);
    const QColor outside = satellite ? QColor(0x10, 0x14, 0x10) : QColor(0xd6, 0xd2, 0xca);
    const QRectF all = rect();
    if (world.left() > all.left())
        painter.fillRect(QRectF(all.left(), all.top(), world.left() - all.left(), all.height()), outside);
    if (world.right() < all.right())
        painter.fillRect(QRectF(world.right(), all.top(), all.right() - world.right(), all.height()), outside);

    // Graticule: the finest step whose lines stay at least 64 points apart.
    static const double steps[] = { 30,    10,    5,    2,    1,    0.5,  0.2,  0.1,  0.05, 0.02, 0.01, 0.005,
                                    0.002, 0.001, 5e-4, 2e-4, 1e-4, 5e-5, 2e-5, 1e-5, 5e-6, 2e-6, 1e-6 };
    // Widget points per degree of longitude at the viewport's scale.
    const double pointsPerDegree = MapGeometry::worldSize / 360.0 * vp.scale;
    // E.g. at 3 points per degree, 30 gives 90 points and stays, 10 gives 30 and stops the search,
    // so the step is 30.
    double step = steps[0];
    for (double candidate : steps) {
        if (candidate * pointsPerDegree < 64)
            break;
        step = candidate;
    }
    const MapRect r = vp.mapRect();
    const MapCoordinate topLeft = MapGeometry::coordinateForMapPoint(r.origin);
    const MapCoordinate bottomRight = MapGeometry::coordinateForMapPoint({ r.maxX(), r.maxY() });
    painter.save();
    painter.setPen(QPen(satellite ? QColor(0x3a, 0x4a, 0x3a) : QColor(0xd2, 0xcc, 0xbf), 1));
    // The first meridian on a multiple of the step at or after the left edge, kept within
    // -180..180.
    const double lonStart = std::ceil(std::max(-180.0, topLeft.longitude) / step) * step;
    for (double lon = lonStart; lon <= std::min(180.0, bottomRight.longitude); lon += step) {
        const double x = vp.toWidget(MapGeometry::mapPointForCoordinate({ 0, lon })).x();
        painter.drawLine(QPointF(x, world.top()), QPointF(x, world.bottom()));
    }
    const double latLimit = MapGeometry::maxLatitude;
    // Parallels run from the south edge up, on multiples of the step, within the projection's
    // latitude limit.
    const double latStart = std::ceil(std::max(-latLimit, bottomRight.latitude) / step) * step;
    for (double lat = latStart; lat <= std::min(latLimit, topLeft.latitude); lat += step) {
        const double y = vp.toWidget(MapGeometry::mapPointForCoordinate({ lat, 0 })).y();
        painter.drawLine(QPointF(world.left(), y), QPointF(world.right(), y));
    }
    painter.restore();
}

// Draws tiles at the presented zoom rounded to a whole level and capped at maxTileZoom, over the
// presented map rect. Each missing tile is requested, and meanwhile the nearest ancestor in memory
// up to four levels up is enlarged in its place.
void MapView::paintTiles(QPainter &painter, const MapViewport &vp)
{
    if (!m_tileLoader || !MapTileLoader::hasSource(m_mapType))
        return;
    const int z = std::clamp(int(std::lround(m_presented.zoom)), 0, maxTileZoom);
    const int count = 1 << z;
    // E.g. at level 3 there are 8 tiles a side, each worldSize / 8 map points wide.
    const double span = MapGeometry::worldSize / count;
    const MapRect r = vp.mapRect();
    const int x0 = std::clamp(int(std::floor(r.minX() / span)), 0, count - 1);
    const int x1 = std::clamp(int(std::floor(r.maxX() / span)), 0, count - 1);
    const int y0 = std::clamp(int(std::floor(r.minY() / span)), 0, count - 1);
    const int y1 = std::clamp(int(std::floor(r.maxY() / span)), 0, count - 1);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Whole points at the edges, so that neighbouring tiles leave no seams.
    auto tileRect = [&](int tx, int ty, double tileSpan) {
        const QPointF a = vp.toWidget({ tx * tileSpan, ty * tileSpan });
        const QPointF b = vp.toWidget({ (tx + 1) * tileSpan, (ty + 1) * tileSpan });
        // Floored edges make each tile end where its neighbour starts.
        return QRectF(QPointF(std::floor(a.x()), std::floor(a.y())), QPointF(std::floor(b.x()), std::floor(b.y())));
    };
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const MapTileKey key { m_mapType, z, tx, ty };
            if (const auto image = m_tileLoader->tile(key)) {
                painter.drawImage(tileRect(tx, ty, span), *image);
                continue;
            }
            m_tileLoader->requestTile(key);
            // Meanwhile a coarser tile from memory, enlarged, if there is one.
            MapTileKey ancestor = key;
            for (int up = 1; up <= 4 && ancestor.z > 0; ++up) {
                ancestor = ancestor.parent();
                const auto image = m_tileLoader->tile(ancestor);
                if (!image)
                    continue;
                // E.g. one level up with ancestor x 2 and tx 5, the source is a 128-pixel square
                // starting at x (5 - 4) * 128 = 128.
                const int part = tileSize >> up;
                const QRectF source((tx - (ancestor.x << up)) * part, (ty - (ancestor.y << up)) * part, part, part);
                // Scales the 256-pixel source to the image's actual size, for sources whose tiles
                // are another size.
                const QSizeF imageScale(image->width() / double(tileSize), image->height() / double(tileSize));
                painter.drawImage(tileRect(tx, ty, span), *image,
                                  QRectF(source.x() * imageScale.width(), source.y() * imageScale.height(),
                                         source.width() * imageScale.width(), source.height() * imageScale.height()));
                break;
            }
        }
    }
    painter.restore();
}

void MapView::paintScale(QPainter &painter, const MapViewport &vp)
{
    const double latitude = MapGeometry::coordinateForMapPoint(vp.center).latitude;
    const double metersPerPoint = MapGeometry::metersPerMapPointAtLatitude(latitude) / vp.scale;
    const double wanted = 80 * metersPerPoint;
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    double nice = magnitude;
    for (double f : { 2.0, 5.0, 10.0 }) {
        if (f * magnitude <= wanted)
            nice = f * magnitude;
    }
    const double length = nice / metersPerPoint;
    // A kilometre or more is written in kilometres.
    const QString text = nice >= 1000 ? QStringLiteral("%1 km").arg(nice / 1000) : QStringLiteral("%1 m").arg(nice);
    const QPointF origin(10, height() - 14);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(origin, origin + QPointF(length, 0));
    painter.drawLine(origin, origin + QPointF(0, -5));
    painter.drawLine(origin + QPointF(length, 0), origin + QPointF(length, -5));
    painter.drawText(origin + QPointF(4, -5), text);
    painter.restore();
}

void MapView::paintCompass(QPainter &painter)
{
    // The map is never rotated, so north is always up.
    const QPointF c(width() - 24, 24);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(c, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x2b, 0x2b));
    // The red half points north.
    painter.drawPolygon(QPolygonF { c + QPointF(0, -12), c + QPointF(-5, 0), c + QPointF(5, 0) });
    painter.setBrush(QColor(0x80, 0x80, 0x80));
    painter.drawPolygon(QPolygonF { c + QPointF(0, 12), c + QPointF(-5, 0), c + QPointF(5, 0) });
    painter.restore();
}
