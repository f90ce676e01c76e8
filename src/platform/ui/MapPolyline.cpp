/*
 * Builds polylines from map points or coordinates and computes their bounding rectangle once, at
 * construction.
 */
#include "platform/ui/MapPolyline.h"

MapPolyline::MapPolyline(QList<MapPoint> points)
    : m_points(std::move(points))
    , m_bounds(MapGeometry::boundingMapRect(m_points))
{ }

std::shared_ptr<MapPolyline> MapPolyline::polylineWithCoordinates(const QList<MapCoordinate> &coordinates)
{
    QList<MapPoint> points;
    points.reserve(coordinates.size());
    for (const MapCoordinate &c : coordinates)
        points.append(MapGeometry::mapPointForCoordinate(c));
    return polylineWithPoints(points);
}

std::shared_ptr<MapPolyline> MapPolyline::polylineWithPoints(const QList<MapPoint> &points)
{
    return std::shared_ptr<MapPolyline>(new MapPolyline(points));
}

QList<MapCoordinate> MapPolyline::coordinates() const
{
    QList<MapCoordinate> result;
    result.reserve(m_points.size());
    for (const MapPoint &p : m_points)
        result.append(MapGeometry::coordinateForMapPoint(p));
    return result;
}
