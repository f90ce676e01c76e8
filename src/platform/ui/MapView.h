#pragma once

#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapGeometry.h"
#include "platform/ui/MapOverlayRenderer.h"
#include "platform/ui/MapTileKey.h"
#include "platform/ui/MapTileLoader.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class MapAnnotationView;
class MapCalloutBubble;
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
    // that is on the map already changes nothing.
    QList<MapAnnotationPtr> annotations() const { return m_annotations; }
    void addAnnotation(const MapAnnotationPtr &annotation);
    void addAnnotations(const QList<MapAnnotationPtr> &annotations);
    void removeAnnotation(const MapAnnotationPtr &annotation);
    void removeAnnotations(const QList<MapAnnotationPtr> &annotations);
    void removeAllAnnotations() { removeAnnotations(m_annotations); }
    bool containsAnnotation(const MapAnnotationPtr &annotation) const;
    // The view that shows an annotation now; views exist for the annotations
    // in and near the visible region and for the selected one.
    MapAnnotationView *viewForAnnotation(const MapAnnotationPtr &annotation) const;
    // A view that left the map under this identifier, or nullptr.
    MapAnnotationView *dequeueReusableAnnotationView(const QString &identifier);

    // One annotation is selected at a time; selecting another deselects it.
    QList<MapAnnotationPtr> selectedAnnotations() const;
    void selectAnnotation(const MapAnnotationPtr &annotation, bool animated = false);
    void deselectAnnotation(const MapAnnotationPtr &annotation, bool animated = false);
    // Moves and zooms so that every one of the annotations is in view.
    void showAnnotations(const QList<MapAnnotationPtr> &annotations, bool animated = false);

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
    Camera cameraFitting(const MapRect &rect, double padding = 0) const;
    MapViewport viewportOf(const Camera &camera) const;
    void setCamera(Camera camera, bool animated);
    void setGestureCamera(Camera camera);
    void zoomAround(double newZoom, const QPointF &widgetPoint);
    void stopAnimation();
    void animationTick();
    void setPresented(const Camera &camera);
    void beginChange(Change kind, bool animated);
    void endChange();

    void layoutAnnotations();
    void restackViews();
    MapAnnotationView *makeView(const MapAnnotationPtr &annotation);
    void releaseView(MapAnnotationView *view);
    void updateCallout();
    MapAnnotationView *annotationViewAt(const QPointF &point) const;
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
    QSet<const MapAnnotation *> m_annotationSet;
    QHash<const MapAnnotation *, QPointer<MapAnnotationView>> m_views;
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
