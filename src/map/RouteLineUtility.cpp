/*
 * Turns route-result texts of coordinate pairs into polylines and computes the map rectangles that
 * enclose them. Every per-route function ends in polylineForCoordinateString. A walking or path
 * route collects one line per step, a transit segment adds its bus line after its walking lines,
 * and a transit route joins its segments' lines in order. The rectangle functions use refuse to
 * return an empty optional, with the reason in the error text, when there is nothing to enclose.
 */
#include "map/RouteLineUtility.h"

#include <QStringList>

namespace {
// Writes the message only when the caller passed an error string. Returning std::nullopt_t lets it
// convert to any of the optional result types, for example "invalid argument: no rectangle".
std::nullopt_t refuse(QString *error, const char *reason)
{
    if (error)
        *error = QStringLiteral("invalid argument: %1").arg(QLatin1String(reason));
    return std::nullopt;
}
} // namespace

QList<MapCoordinate> RouteLineUtility::coordinatesForString(const QString &text, const QString &pairSeparator)
{
    QString numbers = text;
    // Reduces the text to commas only. For example, "116.4,39.9;116.5,40.0" with ";" becomes four
    // parts, giving (39.9, 116.4) and (40.0, 116.5).
    if (!pairSeparator.isEmpty() && pairSeparator != QLatin1String(","))
        numbers.replace(pairSeparator, QStringLiteral(","));
    const QStringList parts = numbers.split(u',');
    QList<MapCoordinate> coordinates;
    coordinates.reserve(parts.size() / 2);
    // The loop stops when no partner remains. Five parts give two coordinates, and the fifth
    // number is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        coordinates.append({ parts.at(i + 1).trimmed().toDouble(), parts.at(i).trimmed().toDouble() });
    return coordinates;
}

MapPolylinePtr RouteLineUtility::polylineForCoordinateString(const QString &text)
{
    // Only a fully empty text gives null. A text with no complete pair still produces a polyline,
    // built from an empty list.
    if (text.isEmpty())
        return nullptr;
    // Route texts always use ";" between pairs and "," inside a pair.
    return MapPolyline::polylineWithCoordinates(coordinatesForString(text, QStringLiteral(";")));
}

MapPolylinePtr RouteLineUtility::polylineForStep(const std::optional<RouteStep> &step)
{
    return step ? polylineForCoordinateString(step->polyline) : nullptr;
}

MapPolylinePtr RouteLineUtility::polylineForBusLine(const std::optional<BusLine> &busLine)
{
    return busLine ? polylineForCoordinateString(busLine->polyline) : nullptr;
}

namespace {
QList<MapPolylinePtr> polylinesForSteps(const QList<RouteStep> &steps)
{
    QList<MapPolylinePtr> lines;
    for (const RouteStep &step : steps) {
        // Steps with an empty polyline text give null and are skipped, so the list can be shorter
        // than the steps.
        if (MapPolylinePtr line = RouteLineUtility::polylineForStep(step))
            lines.append(line);
    }
    return lines;
}
} // namespace

QList<MapPolylinePtr> RouteLineUtility::polylinesForWalking(const std::optional<WalkingRoute> &walking)
{
    return walking ? polylinesForSteps(walking->steps) : QList<MapPolylinePtr>();
}

QList<MapPolylinePtr> RouteLineUtility::polylinesForPath(const std::optional<RoutePath> &path)
{
    return path ? polylinesForSteps(path->steps) : QList<MapPolylinePtr>();
}

QList<MapPolylinePtr> RouteLineUtility::polylinesForSegment(const std::optional<TransitSegment> &segment)
{
    if (!segment)
        return {};
    QList<MapPolylinePtr> lines = polylinesForWalking(segment->walking);
    // An absent or empty bus line adds nothing, leaving just the walking lines.
    if (MapPolylinePtr bus = polylineForBusLine(segment->busLine))
        lines.append(bus);
    return lines;
}

QList<MapPolylinePtr> RouteLineUtility::polylinesForTransit(const std::optional<TransitRoute> &transit)
{
    QList<MapPolylinePtr> lines;
    if (!transit)
        return lines;
    for (const TransitSegment &segment : transit->segments)
        lines.append(polylinesForSegment(segment));
    return lines;
}

MapRect RouteLineUtility::unionMapRect(const MapRect &a, const MapRect &b)
{
    return a.united(b);
}

std::optional<MapRect> RouteLineUtility::unionMapRects(const QList<MapRect> &rects, QString *error)
{
    if (rects.isEmpty())
        return refuse(error, "no rectangle");
    // With one rectangle, that rectangle is returned unchanged.
    MapRect united = rects.first();
    for (qsizetype i = 1; i < rects.size(); ++i)
        united = united.united(rects.at(i));
    return united;
}

std::optional<MapRect> RouteLineUtility::mapRectForOverlays(const QList<MapPolylinePtr> &overlays, QString *error)
{
    QList<MapRect> rects;
    for (const MapPolylinePtr &overlay : overlays) {
        // Null entries are skipped. A list of only nulls is refused here as "no overlay" before
        // unionMapRects sees it.
        if (overlay)
            rects.append(overlay->boundingMapRect());
    }
    if (rects.isEmpty())
        return refuse(error, "no overlay");
    return unionMapRects(rects, error);
}

std::optional<MapRect> RouteLineUtility::minMapRectForMapPoints(const QList<MapPoint> &points, QString *error)
{
    // Two identical points still pass and give a rectangle of no size.
    if (points.size() < 2)
        return refuse(error, "fewer than two points");
    return MapGeometry::boundingMapRect(points);
}

std::optional<MapRect> RouteLineUtility::minMapRectForCoordinates(const QList<MapCoordinate> &coordinates,
                                                                  QString *error)
{
    QList<MapPoint> points;
    points.reserve(coordinates.size());
    // Each coordinate is projected first, so the bounds are taken on the flat map, not in degrees.
    for (const MapCoordinate &c : coordinates)
        points.append(MapGeometry::mapPointForCoordinate(c));
    return minMapRectForMapPoints(points, error);
}
