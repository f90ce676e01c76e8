#pragma once

#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapGeometry.h"
#include "platform/ui/MapOverlayRenderer.h"
#include "platform/ui/MapTileKey.h"
#include "platform/ui/MapTileLoader.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class MapAnnotationView;
class MapCalloutBubble;
struct MapViewEntry;
struct MapViewStamp;
class MapViewDelegate;
class Timer;

// A Web Mercator map widget. The camera is a centre (a map point) and a
// fractional zoom level: one screen point covers 2^(20 - zoom) map points.
//
// The getters and the conversions answer the camera that was last set; an
// animated change draws its way there over a short animation run on Timer (so
// tests drive it with the virtual clock). Every change of the visible region
// (programmatic, animated, drag, wheel or pinch) tells the delegate once that
// it starts and once that it has ended, never per animation frame.
//
// Tiles come through MapTileLoader; without a tile source, offline, or while
// a tile is missing, the map draws a plain background with a graticule.
class MapView : public QWidget
{
    Q_OBJECT
public:
    enum MapType {
        Standard = 0,
        Satellite = 1,
    };

    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    MapViewDelegate *delegate() const { return m_delegate; }
    // Not owned; a screen that goes away before its map clears it.
    void setDelegate(MapViewDelegate *delegate) { m_delegate = delegate; }

    int mapType() const { return m_mapType; }
    void setMapType(int type);

    static constexpr double minZoomLevel = 3.0;
    static constexpr double maxZoomLevel = 26.0;
    // Duration of an animated change.
    static constexpr int animationMs = 300;

    double zoomLevel() const { return m_target.zoom; }
    void setZoomLevel(double zoomLevel, bool animated = false);
    MapCoordinate centerCoordinate() const;
    void setCenterCoordinate(const MapCoordinate &center, bool animated = false);
    void setCenterCoordinate(const MapCoordinate &center, double zoomLevel, bool animated);
    MapPoint centerMapPoint() const { return m_target.center; }
    void setCenterMapPoint(const MapPoint &center, bool animated = false);

    MapCoordinateRegion region() const;
    void setRegion(const MapCoordinateRegion &region, bool animated = false);
    MapCoordinateRegion regionThatFits(const MapCoordinateRegion &region) const;
    MapRect visibleMapRect() const;
    // Shows the whole rectangle, centred, widened to the widget's proportions.
    void setVisibleMapRect(const MapRect &rect, bool animated = false);
    MapRect mapRectThatFits(const MapRect &rect) const;
    // The camera last set, as a conversion between map and widget points.
    MapViewport viewport() const;
    bool isAnimating() const;

    // Conversions between coordinates, map points and points of this widget or
    // of another widget (nullptr: this one); valid outside the widget too.
    QPointF convertCoordinate(const MapCoordinate &coordinate, const QWidget *toView = nullptr) const;
    MapCoordinate convertPoint(const QPointF &point, const QWidget *fromView = nullptr) const;
    QPointF convertMapPoint(const MapPoint &mapPoint, const QWidget *toView = nullptr) const;
    MapPoint mapPointForPoint(const QPointF &point, const QWidget *fromView = nullptr) const;

    bool isZoomEnabled() const { return m_zoomEnabled; }
    void setZoomEnabled(bool on) { m_zoomEnabled = on; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool on) { m_scrollEnabled = on; }
    bool showsScale() const { return m_showsScale; }
    void setShowsScale(bool on);
    bool showsCompass() const { return m_showsCompass; }
    void setShowsCompass(bool on);
    // Stored only: the map has no location source of its own.
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool on) { m_showsUserLocation = on; }

    // Annotations, in the order added (later ones drawn on top). Adding one
    // that is on the map already changes nothing. An annotation's coordinate
    // is read when it is added and, while it is in view, at each change of
    // the region; one that moves elsewhere is removed and added again.
    //
    // Removing annotations and adding the same ones again (a screen that
    // redraws everything for one new point) is taken as the change it is:
    // until the map next lays out or the event loop turns, the views of
    // removed annotations are kept aside, and an annotation added back
    // gets its own view again without asking the delegate.
    QList<MapAnnotationPtr> annotations() const { return m_annotations; }
    void addAnnotation(const MapAnnotationPtr &annotation);
    void addAnnotations(const QList<MapAnnotationPtr> &annotations);
    void removeAnnotation(const MapAnnotationPtr &annotation);
    void removeAnnotations(const QList<MapAnnotationPtr> &annotations);
    void removeAllAnnotations();
    bool containsAnnotation(const MapAnnotationPtr &annotation) const;
    // The view that shows an annotation now; views exist for the annotations
    // in and near the visible region and for the selected one. While many
    // annotations are in view, those whose views allow it (see
    // MapAnnotationView::canBeDrawnByMap) are drawn by the map without a
    // widget each and have no view here; the selected one always has one.
    MapAnnotationView *viewForAnnotation(const MapAnnotationPtr &annotation) const;
    // Asks the delegate again for the view of an annotation whose look has
    // changed (a kept view shows what it was given when it was made).
    void reloadAnnotationView(const MapAnnotationPtr &annotation);
    // Annotations drawn by the map itself now (for tests and benchmarks).
    int drawnWithoutViewCount() const;
    // A view that left the map under this identifier, or nullptr.
    MapAnnotationView *dequeueReusableAnnotationView(const QString &identifier);

    // One annotation is selected at a time; selecting another deselects it.
    QList<MapAnnotationPtr> selectedAnnotations() const;
    void selectAnnotation(const MapAnnotationPtr &annotation, bool animated = false);
    void deselectAnnotation(const MapAnnotationPtr &annotation, bool animated = false);
    // Moves and zooms so that every one of the annotations is in view.
    void showAnnotations(const QList<MapAnnotationPtr> &annotations, bool animated = false);
    // The same, keeping the points edgePadding (in points of this widget) in
    // from each edge of the map as it is now laid out: room for what covers
    // the map there and for the markers' images. The points are centred in
    // what is left, so a wide padding on one side moves them to the other.
    void showAnnotations(const QList<MapAnnotationPtr> &annotations, const QMarginsF &edgePadding,
                         bool animated = false);

    // Overlays, drawn below the annotations in the order added.
    QList<MapOverlayPtr> overlays() const { return m_overlays; }
    void addOverlay(const MapOverlayPtr &overlay);
    void addOverlays(const QList<MapOverlayPtr> &overlays);
    void removeOverlay(const MapOverlayPtr &overlay);
    void removeOverlays(const QList<MapOverlayPtr> &overlays);
    void removeAllOverlays() { removeOverlays(m_overlays); }
    MapOverlayRendererPtr rendererForOverlay(const MapOverlayPtr &overlay) const;

    MapTileLoader *tileLoader() const { return m_tileLoader; }
    void setTileLoader(MapTileLoader *loader);

    // The transparent layer that holds the annotation views, below any
    // widget a screen adds to the map (zoom buttons).
    QWidget *annotationLayer() const { return m_annotationLayer; }
    // Places a view on its annotation's point (the view calls it when its size
    // or offset changes).
    void positionAnnotationView(MapAnnotationView *view);

Q_SIGNALS:
    void regionWillChange(bool animated);
    void regionDidChange(bool animated);
    void mapTypeChanged(int type);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Camera
    {
        MapPoint center;
        double zoom = 0;
        friend bool operator==(const Camera &, const Camera &) = default;
    };
    enum class Change {
        None,
        Programmatic,
        Drag,
        Gesture,
    };

    QSizeF effectiveSize() const;
    Camera clamped(Camera camera) const;
    // The camera that shows rect inside the widget less padding, centred in
    // what is left, zoomed in no further than maxZoom.
    Camera cameraFitting(const MapRect &rect, const QMarginsF &padding = {}, double maxZoom = maxZoomLevel) const;
    MapViewport viewportOf(const Camera &camera) const;
    void setCamera(Camera camera, bool animated);
    void setGestureCamera(Camera camera);
    void zoomAround(double newZoom, const QPointF &widgetPoint);
    void stopAnimation();
    void animationTick();
    // In motion: a frame of an animation, a drag or a zoom gesture.
    void setPresented(const Camera &camera, bool inMotion = false);
    void beginChange(Change kind, bool animated);
    void endChange();

    // Annotation bookkeeping: each annotation on the map has an entry with
    // its map point, kept in a grid of cells so that a layout visits only
    // what lies in and near the view.
    using Entry = MapViewEntry;
    Entry *entryOf(const MapAnnotation *annotation) const;
    Entry *makeEntry(const MapAnnotationPtr &annotation);
    void gridInsert(Entry *entry);
    void gridRemove(Entry *entry);
    void refreshPoint(Entry *entry);
    MapRect layoutArea() const;
    QList<Entry *> entriesIn(const MapRect &area) const;
    void removeEntry(Entry *entry);
    // Lets an entry that left the map go: its view back to the pool, the entry
    // itself now or once the layout in progress has ended.
    void retireEntry(Entry *entry);
    void deleteEntry(Entry *entry);
    // After a pass that showed entries: those removed during it go.
    void deleteDeadEntries();
    // The end of a pass that made views: the views are stacked and the
    // delegate hears of those that still show an annotation.
    void announceAddedViews(QList<MapAnnotationView *> added);
    void parkAll();
    // Trades the annotations on the map for the parked ones, with what goes with them.
    void swapWithParked();
    void flushParked();
    void scheduleFlush();
    void addEntries(const QList<Entry *> &entries);
    // Shows those of the entries not shown yet, and the selected one if it is
    // not, leaving the others as they are. False when a whole layout ran
    // instead: so many came into view that the map draws them, or the
    // delegate changed the annotations meanwhile.
    bool showAlso(const QList<Entry *> &entries, Entry *selected);

    void layoutAnnotations();
    void layoutFrame();
    void showEntry(Entry *entry, QList<MapAnnotationView *> &added);
    void hideEntry(Entry *entry);
    void restackViews();
    MapAnnotationView *makeView(Entry *entry);
    void releaseView(MapAnnotationView *view);
    // Asks the delegate for the entry's view. The entry keeps it, unless it
    // left meanwhile, or the map draws it (drawnByMap, and the view allows
    // it): then only its look is kept. Answers the view the entry kept.
    MapAnnotationView *viewOrStamp(Entry *entry, bool drawnByMap);
    // The entry's view, if any, back to the pool.
    void dropView(Entry *entry);
    void stampEntry(Entry *entry, MapAnnotationView *view);
    const QList<Entry *> &stampOrder() const;
    void markStampOrderDirty() const;
    void listStamp(Entry *entry);
    void dropFromStampOrder(Entry *entry);
    void paintStamps(QPainter &painter, const MapViewport &viewport);
    void updateCallout();
    MapAnnotationView *annotationViewAt(const QPointF &point) const;
    MapAnnotationPtr stampedAnnotationAt(const QPointF &point) const;
    void handleTap(const QPointF &point);

    void paintBackground(QPainter &painter, const MapViewport &viewport);
    void paintTiles(QPainter &painter, const MapViewport &viewport);
    void paintScale(QPainter &painter, const MapViewport &viewport);
    void paintCompass(QPainter &painter);

    MapViewDelegate *m_delegate = nullptr;
    int m_mapType = Standard;
    Camera m_target;
    Camera m_presented;

    Timer *m_animationTimer = nullptr;
    Camera m_animationFrom;
    qint64 m_animationStart = 0;
    Change m_change = Change::None;
    bool m_changeAnimated = false;
    Timer *m_gestureEndTimer = nullptr;

    bool m_zoomEnabled = true;
    bool m_scrollEnabled = true;
    bool m_showsScale = false;
    bool m_showsCompass = false;
    bool m_showsUserLocation = false;

    QList<MapAnnotationPtr> m_annotations;
    QHash<const MapAnnotation *, Entry *> m_entries;
    QHash<qint64, QList<Entry *>> m_grid;
    // Entries with a view or drawn by the map (in or near the view).
    QSet<Entry *> m_shown;
    // Those drawn by the map, in the order of their annotations.
    mutable QList<Entry *> m_stampOrder;
    mutable bool m_stampOrderDirty = false;
    mutable quint64 m_stampGeneration = 1;
    mutable quint64 m_generationCounter = 1;
    quint64 m_nextOrder = 0;
    // Removed, kept aside until they are added back or let go.
    QList<MapAnnotationPtr> m_parkedAnnotations;
    QHash<const MapAnnotation *, Entry *> m_parkedEntries;
    QSet<Entry *> m_parkedShown;
    QList<Entry *> m_parkedStampOrder;
    bool m_parkedStampOrderDirty = false;
    quint64 m_parkedStampGeneration = 0;
    bool m_flushScheduled = false;
    // Entries removed during a layout; deleted once it is over.
    QList<Entry *> m_deadEntries;
    bool m_drawStamps = false;
    // Every annotation in it is shown (the area of the last layout).
    MapRect m_coveredArea;
    QHash<QString, QList<QPointer<MapAnnotationView>>> m_reusePool;
    MapAnnotationPtr m_selected;
    bool m_layingOut = false;
    bool m_layoutAgain = false;
    bool m_restack = false;

    QList<MapOverlayPtr> m_overlays;
    QHash<const MapOverlay *, MapOverlayRendererPtr> m_renderers;

    QWidget *m_annotationLayer = nullptr;
    MapCalloutBubble *m_callout = nullptr;
    QPointer<MapTileLoader> m_tileLoader;

    bool m_pressed = false;
    qint64 m_pressTime = 0;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastDragPos;
};
