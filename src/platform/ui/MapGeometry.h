#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The map's plane: Web Mercator, 2^28 map points wide and high, x growing
// eastwards and y southwards. Geographic values are degrees; latitudes beyond
// the Mercator limit are clamped to it, so the poles map to the plane's edges.

struct MapCoordinate
{
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const MapCoordinate &, const MapCoordinate &) = default;
};

struct MapCoordinateSpan
{
    double latitudeDelta = 0;
    double longitudeDelta = 0;

    friend bool operator==(const MapCoordinateSpan &, const MapCoordinateSpan &) = default;
};

struct MapCoordinateRegion
{
    MapCoordinate center;
    MapCoordinateSpan span;

    friend bool operator==(const MapCoordinateRegion &, const MapCoordinateRegion &) = default;
};

struct MapPoint
{
    double x = 0;
    double y = 0;

    friend bool operator==(const MapPoint &, const MapPoint &) = default;
};

struct MapSize
{
    double width = 0;
    double height = 0;

    friend bool operator==(const MapSize &, const MapSize &) = default;
};

struct MapRect
{
    MapPoint origin;
    MapSize size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    bool isNull() const { return size.width <= 0 && size.height <= 0; }
    bool contains(const MapPoint &p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    bool intersects(const MapRect &o) const
    {
        return minX() <= o.maxX() && maxX() >= o.minX() && minY() <= o.maxY() && maxY() >= o.minY();
    }
    MapRect united(const MapRect &o) const;

    friend bool operator==(const MapRect &, const MapRect &) = default;
};

namespace MapGeometry {
// 268,435,456: the width and height of the plane in map points.
constexpr double worldSize = 268435456.0;
// Web Mercator's latitude limit: the plane is square up to it.
constexpr double maxLatitude = 85.0511287798066;
// At this zoom level one screen point covers one map point.
constexpr double unitZoomLevel = 20.0;

MapPoint mapPointForCoordinate(const MapCoordinate &coordinate);
MapCoordinate coordinateForMapPoint(const MapPoint &point);
// Screen points per map point at a zoom level, and its inverse.
double pointsPerMapPoint(double zoomLevel);
double zoomLevelForPointsPerMapPoint(double scale);
// Metres covered by one map point at a latitude.
double metersPerMapPointAtLatitude(double latitude);
// The map rectangle between the region's corners (latitudes clamped).
MapRect mapRectForRegion(const MapCoordinateRegion &region);
// The smallest rectangle holding all points (a null rectangle for none).
MapRect boundingMapRect(const QList<MapPoint> &points);
bool isValid(const MapCoordinate &coordinate);
} // namespace MapGeometry

// One rendering of the plane in a widget: the map point at the widget's
// centre and the scale. Converts both ways, also outside the widget.
struct MapViewport
{
    MapPoint center;
    double scale = 1; // screen points per map point
    QSizeF size;

    QPointF toWidget(const MapPoint &p) const;
    MapPoint toMapPoint(const QPointF &widgetPoint) const;
    MapRect mapRect() const;
};
