#pragma once

#include "map/PlaceSearchRoutes.h"
#include "platform/ui/MapGeometry.h"
#include "platform/ui/MapPolyline.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

using MapPolylinePtr = std::shared_ptr<MapPolyline>;

// Turns the place search's route results into line overlays and computes the
// map rectangles that enclose them. Nothing in the application uses it yet.
class RouteLineUtility
{
public:
    // The (latitude, longitude) coordinates of a text of numbers; pairs are
    // read as longitude then latitude, an odd last number is dropped. The pair
    // separator, when it is not ",", counts as ",".
    static QList<MapCoordinate> coordinatesForString(const QString &text, const QString &pairSeparator);

    // Null for an empty text; otherwise one line of the ";"-separated pairs.
    static MapPolylinePtr polylineForCoordinateString(const QString &text);
    static MapPolylinePtr polylineForStep(const std::optional<RouteStep> &step);
    static MapPolylinePtr polylineForBusLine(const std::optional<BusLine> &busLine);
    // One line per step that has one, in order; empty without steps.
    static QList<MapPolylinePtr> polylinesForWalking(const std::optional<WalkingRoute> &walking);
    static QList<MapPolylinePtr> polylinesForPath(const std::optional<RoutePath> &path);
    // The walking part's lines, then the bus line's.
    static QList<MapPolylinePtr> polylinesForSegment(const std::optional<TransitSegment> &segment);
    static QList<MapPolylinePtr> polylinesForTransit(const std::optional<TransitRoute> &transit);

    // The rectangle operations refuse what they cannot enclose (an empty list,
    // fewer than two points): absent, with the reason in error.
    static MapRect unionMapRect(const MapRect &a, const MapRect &b);
    static std::optional<MapRect> unionMapRects(const QList<MapRect> &rects, QString *error = nullptr);
    static std::optional<MapRect> mapRectForOverlays(const QList<MapPolylinePtr> &overlays, QString *error = nullptr);
    static std::optional<MapRect> minMapRectForMapPoints(const QList<MapPoint> &points, QString *error = nullptr);
    static std::optional<MapRect> minMapRectForCoordinates(const QList<MapCoordinate> &coordinates,
                                                           QString *error = nullptr);
};
