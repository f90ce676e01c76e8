/*
 * Converts between geographic coordinates and the square Web Mercator plane, between zoom levels
 * and scales, and between map points and a widget's points. The free functions keep no state;
 * MapViewport holds one view's centre, scale and size and maps points both ways with the same
 * linear formula.
 */
#include "platform/ui/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double earthCircumference = 40075016.68557849; // metres at the equator (WGS-84 sphere)

double degToRad(double d)
{
    return d * std::numbers::pi / 180.0;
}

double radToDeg(double r)
{
    return r * 180.0 / std::numbers::pi;
}
} // namespace

MapRect MapRect::united(const MapRect &o) const
{
    const double x0 = std::min(minX(), o.minX());
    const double y0 = std::min(minY(), o.minY());
    const double x1 = std::max(maxX(), o.maxX());
    const double y1 = std::max(maxY(), o.maxY());
    // Edges are combined as they are, whatever isNull says: the result runs from the smallest
    // minimum to the largest maximum.
    return { { x0, y0 }, { x1 - x0, y1 - y0 } };
}

MapPoint MapGeometry::mapPointForCoordinate(const MapCoordinate &coordinate)
{
    const double lat = std::clamp(coordinate.latitude, -maxLatitude, maxLatitude);
    // Longitude 0 gives x = 180 / 360 * 2^28 = 134,217,728, the plane's middle.
    const double x = (coordinate.longitude + 180.0) / 360.0 * worldSize;
    const double s = std::sin(degToRad(lat));
    // At the equator s = 0 and log(1) = 0, so y = worldSize / 2; northern latitudes give smaller
    // y.
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * worldSize;
    return { x, y };
}

MapCoordinate MapGeometry::coordinateForMapPoint(const MapPoint &point)
{
    const double lon = point.x / worldSize * 360.0 - 180.0;
    const double n = std::numbers::pi * (1 - 2 * point.y / worldSize);
    const double lat = radToDeg(std::atan(std::sinh(n)));
    return { lat, lon };
}

double MapGeometry::pointsPerMapPoint(double zoomLevel)
{
    // The scale doubles per zoom level: zoom 20 gives 1, zoom 18 gives 0.25.
    return std::exp2(zoomLevel - unitZoomLevel);
}

double MapGeometry::zoomLevelForPointsPerMapPoint(double scale)
{
    // A scale of 0.5 gives zoom 19.
    return unitZoomLevel + std::log2(scale);
}

double MapGeometry::metersPerMapPointAtLatitude(double latitude)
{
    const double lat = std::clamp(latitude, -maxLatitude, maxLatitude);
    // At the equator about 40,075,017 / 268,435,456 ≈ 0.149 m per map point; at latitude 60 half
    // that.
    return earthCircumference * std::cos(degToRad(lat)) / worldSize;
}

MapRect MapGeometry::mapRectForRegion(const MapCoordinateRegion &region)
{
    const MapPoint topLeft = mapPointForCoordinate({ region.center.latitude + region.span.latitudeDelta / 2,
                                                     region.center.longitude - region.span.longitudeDelta / 2 });
    const MapPoint bottomRight = mapPointForCoordinate({ region.center.latitude - region.span.latitudeDelta / 2,
                                                         region.center.longitude + region.span.longitudeDelta / 2 });
    // The northern corner has the smaller y, so min and abs order the corners whatever sign the
    // span has.
    return { { std::min(topLeft.x, bottomRight.x), std::min(topLeft.y, bottomRight.y) },
             { std::abs(bottomRight.x - topLeft.x), std::abs(bottomRight.y - topLeft.y) } };
}

MapRect MapGeometry::boundingMapRect(const QList<MapPoint> &points)
{
    if (points.isEmpty())
        return {};
    // Seeding with the first point makes a single point give a zero-size rectangle at that point.
    double x0 = points.first().x, x1 = x0, y0 = points.first().y, y1 = y0;
    for (const MapPoint &p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return { { x0, y0 }, { x1 - x0, y1 - y0 } };
}

bool MapGeometry::isValid(const MapCoordinate &coordinate)
{
    // NaN and infinities fail isfinite before the range checks.
    return std::isfinite(coordinate.latitude) && std::isfinite(coordinate.longitude)
        && std::abs(coordinate.latitude) <= 90.0 && std::abs(coordinate.longitude) <= 180.0;
}

QPointF MapViewport::toWidget(const MapPoint &p) const
{
    // Example: centre (100, 100), scale 2, size 400 x 300: map point (110, 100) lands at (220,
    // 150).
    return { (p.x - center.x) * scale + size.width() / 2, (p.y - center.y) * scale + size.height() / 2 };
}

MapPoint MapViewport::toMapPoint(const QPointF &widgetPoint) const
{
    return { center.x + (widgetPoint.x() - size.width() / 2) / scale,
             center.y + (widgetPoint.y() - size.height() / 2) / scale };
}

MapRect MapViewport::mapRect() const
{
    const double w = size.width() / scale;
    const double h = size.height() / scale;
    // The visible width in map points is the widget width divided by the scale, centred on center.
    return { { center.x - w / 2, center.y - h / 2 }, { w, h } };
}
