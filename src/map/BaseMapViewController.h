#pragma once

#include "map/PlaceSearch.h"
#include "map/PlaceSearchDelegate.h"
#include "platform/ui/MapViewDelegate.h"
#include "platform/ui/Screen.h"

#include <QList>
#include <QMargins>
#include <QMarginsF>
#include <QPointer>
#include <QRect>
#include <QRectF>

#include <memory>

class DetailAnnotation;
class ImageButton;
class MapLongPressRecognizer;
class MapView;

// The base of the map screens: a map filling the screen, set up at zoom level
// 18 on the default centre, with two zoom buttons that step the zoom level by
// 0.5 and keep it strictly between 5 and 25, and the place-search object. It
// is the map's delegate and gives the standard marker views.
class BaseMapViewController : public Screen, public MapViewDelegate, public PlaceSearchDelegate
{
    Q_OBJECT
public:
    static constexpr MapCoordinate defaultCenter { 31.8596, 117.271 };
    static constexpr double initialZoomLevel = 18;
    static constexpr double zoomStep = 0.5;
    static constexpr double minZoomLevel = 5;
    static constexpr double maxZoomLevel = 25;

    explicit BaseMapViewController(QWidget *parent = nullptr);
    // The map views' tiles come from the deployment configuration.
    static void installTileSource();
    ~BaseMapViewController() override;

    void viewDidLoad() override;
    virtual void initMapView();
    virtual void initSearch();
    void zoomInAction();
    void zoomOutAction();
    // Stops showing the user location, removes every annotation and overlay
    // and drops the map's delegate.
    void clearMapView();
    void clearSearch();

    MapView *mapView() const { return m_mapView; }
    void setMapView(MapView *mapView) { m_mapView = mapView; }
    PlaceSearch *search() const { return m_search.get(); }
    void setSearch(std::unique_ptr<PlaceSearch> search) { m_search = std::move(search); }
    MapLongPressRecognizer *longPress() const { return m_longPress; }
    void setLongPress(MapLongPressRecognizer *recognizer) { m_longPress = recognizer; }
    ImageButton *zoomInButton() const { return m_zoomInButton; }
    ImageButton *zoomOutButton() const { return m_zoomOutButton; }

    // A widget of the screen that lies over the map (a row of buttons, an
    // information panel): what a fit shows is kept clear of it.
    void addMapCover(QWidget *cover);
    // The widgets that may lie over the map: the zoom buttons, the covers
    // added and the navigation bar while it is shown (it counts only where it
    // reaches over the map, which it does not while the map lies below it).
    QList<QWidget *> mapCovers() const;
    // How far in from each edge of the map, as it is laid out now, the covers
    // reach. Each cover gives up the band along the edge where the least of
    // the map is lost (a row of buttons at the bottom: the band from their top
    // down).
    QMarginsF coveredMapMargins() const;
    // Where the covers shown now lie over the map, in the map's own points.
    QList<QRect> coveredMapRects() const;
    // What the covers leave of the map, in the map's own points; the whole
    // map when they leave nothing.
    QRectF uncoveredMapRect() const;

    // The room kept between what the map shows for the user and a cover or
    // an edge.
    static constexpr double coverGap = 4;
    // How far a vehicle's marker (its image turned by the heading, centred
    // on the point) reaches from its point towards each side, in points.
    static QMarginsF markerReach(const DetailAnnotation &marker);
    static QMarginsF markerReach(const QString &imageName, double direction);
    // The same for a bubble with the marker it stands over.
    static QMarginsF calloutReach(const MapAnnotationPtr &callout, const DetailAnnotation *marker);
    // Whether a point, with what reaches out from it, lies in the uncovered
    // part of the map (a gap in from its edges) as the camera now stands.
    bool liesInUncoveredPart(const MapCoordinate &coordinate, const QMarginsF &reach) const;
    // Moves the map so that a point, with what reaches out from it, lies in
    // the uncovered part: with centre, the point goes to that part's middle
    // first; then the map moves on just enough for the whole reach to lie
    // inside. What is too large for that part goes where it clears each
    // cover's own area, or failing that keeps its top and left inside, where
    // a bubble's first lines are.
    void bringIntoUncoveredPart(const MapCoordinate &coordinate, const QMarginsF &reach, bool centre, bool animated);
    // Moves the map just enough for an open bubble, with the selected marker
    // it stands over, to lie in the uncovered part (after a panel or a list
    // has come out over it).
    void keepCalloutClear(const MapAnnotationPtr &callout);

    // The standard choice of a marker view: a bubble for a callout copy of a
    // vehicle position, an arrow marker for any other vehicle position, the
    // fallback marker for anything else.
    MapAnnotationView *viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation) override;

protected:
    // The plate shown in a vehicle position's bubble (none in the base).
    virtual QString calloutVehicleNO(const DetailAnnotation &annotation) const;
    // Widgets of another screen that come and go over the map (the vehicle
    // screen's alarm banner over its tab); none in the base.
    virtual QList<QWidget *> passingCovers() const;
    void resizeEvent(QResizeEvent *event) override;

private:
    MapView *m_mapView = nullptr;
    std::unique_ptr<PlaceSearch> m_search;
    MapLongPressRecognizer *m_longPress = nullptr;
    ImageButton *m_zoomInButton = nullptr;
    ImageButton *m_zoomOutButton = nullptr;
    QList<QPointer<QWidget>> m_mapCovers;
    // The map keeps these distances to the screen's edges as it resizes.
    QMargins m_mapMargins;
};
