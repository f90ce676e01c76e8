/*
 * Converts between coordinates and a Mercator pixel space at zoom level 20, rounding each pixel
 * value to a whole pixel. It uses that space to turn zoom levels into map regions and back.
 * coordinateSpan projects the centre, scales the view size by 2^(20 - level), and converts the
 * rectangle's edges back to degrees. setCenterCoordinate and getZoomLevel build on it, while
 * zoomToFitMapAnnotations works from the annotations' coordinates alone.
 */
#include "map/MapViewZoomLevel.h"

#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapView.h"

#include <QtMath>

#include <cmath>

namespace MapViewZoomLevel {

namespace {
// Halves away from zero, as the pixel space is addressed.
double nint(double value)
{
    return std::round(value);
}
} // namespace

double longitudeToPixelSpaceX(double longitude)
{
    // Example: longitude 0 gives offset, 268435456, and longitude 180 gives offset + radius * pi,
    // 536870912, the right edge.
    return nint(offset + longitude * radius * M_PI / 180.0);
}

double latitudeToPixelSpaceY(double latitude)
{
    // Single precision, as the pixel space was first computed; the poles give
    // infinite values, which the caller's region arithmetic never reaches.
    const float sine = std::sin(float(latitude * M_PI / 180.0));
    const float term = std::log((1.0f + sine) / (1.0f - sine));
    // The log term is twice the Mercator y, hence radius / 2. Northern latitudes give smaller y,
    // so y grows southward from the equator at offset.
    return nint(offset - radius / 2.0 * double(term));
}

double pixelSpaceXToLongitude(double pixelX)
{
    return (nint(pixelX) - offset) / radius * 180.0 / M_PI;
}

double pixelSpaceYToLatitude(double pixelY)
{
    // Inverse Mercator: pixel y equal to offset gives exp(0) = 1 and atan(1) = pi / 4, so latitude
    // 0.
    return (M_PI / 2.0 - 2.0 * std::atan(std::exp((nint(pixelY) - offset) / radius))) * 180.0 / M_PI;
}

MapCoordinateSpan coordinateSpan(double viewWidth, double viewHeight, const MapCoordinate &centre, unsigned zoomLevel)
{
    const double centreX = longitudeToPixelSpaceX(centre.longitude);
    const double centreY = latitudeToPixelSpaceY(centre.latitude);
    // Pixel-space pixels per view point: at level 18 one view point spans 4 pixels.
    const double scale = std::pow(2.0, 20.0 - double(zoomLevel));
    const double scaledWidth = viewWidth * scale;
    const double scaledHeight = viewHeight * scale;
    const double left = centreX - scaledWidth / 2.0;
    const double top = centreY - scaledHeight / 2.0;
    MapCoordinateSpan span;
    span.longitudeDelta = pixelSpaceXToLongitude(left + scaledWidth) - pixelSpaceXToLongitude(left);
    // The top edge has the smaller y and so the larger latitude, which keeps the difference
    // positive.
    span.latitudeDelta = pixelSpaceYToLatitude(top) - pixelSpaceYToLatitude(top + scaledHeight);
    return span;
}

MapCoordinateSpan coordinateSpanWithMapView(const MapView &mapView, const MapCoordinate &centre, unsigned zoomLevel)
{
    return coordinateSpan(mapView.width(), mapView.height(), centre, zoomLevel);
}

void setCenterCoordinate(MapView &mapView, const MapCoordinate &centre, unsigned zoomLevel, bool animated)
{
    zoomLevel = qMin(zoomLevel, maximumZoomLevel);
    mapView.setRegion({ centre, coordinateSpanWithMapView(mapView, centre, zoomLevel) }, animated);
}

unsigned getZoomLevel(const MapView &mapView)
{
    const double width = mapView.width();
    if (width <= 0)
        return 0;
    const double longitudeDelta = mapView.region().span.longitudeDelta;
    const double scale = longitudeDelta * radius * M_PI / (180.0 * width);
    // Example: a region set at level 18 has scale 4, log2 gives 2, and the level reads back as 19.
    const double level = 21.0 - nint(std::log2(scale));
    // A rounded log of 21 or more would make the level zero or negative, which reads as 0 instead
    // of wrapping the unsigned result.
    return level <= 0 ? 0u : unsigned(level);
}

void zoomToFitMapAnnotations(MapView &mapView)
{
    const QList<MapAnnotationPtr> annotations = mapView.annotations();
    if (annotations.isEmpty())
        return;
    // Each bound starts at the opposite extreme of its axis, so the first annotation sets all
    // four.
    double minLongitude = 180, maxLatitude = -90, maxLongitude = -180, minLatitude = 90;
    for (const MapAnnotationPtr &annotation : annotations) {
        const MapCoordinate c = annotation->coordinate();
        minLongitude = qMin(minLongitude, c.longitude);
        maxLongitude = qMax(maxLongitude, c.longitude);
        minLatitude = qMin(minLatitude, c.latitude);
        maxLatitude = qMax(maxLatitude, c.latitude);
    }
    MapCoordinateRegion region;
    region.center
        = { maxLatitude - (maxLatitude - minLatitude) * 0.5, minLongitude + (maxLongitude - minLongitude) * 0.5 };
    // Example: latitudes 30 to 31 give a 1.2-degree span centred on 30.5.
    region.span = { std::fabs(maxLatitude - minLatitude) * 1.2, std::fabs(maxLongitude - minLongitude) * 1.2 };
    mapView.setRegion(mapView.regionThatFits(region), true);
}

} // namespace MapViewZoomLevel
