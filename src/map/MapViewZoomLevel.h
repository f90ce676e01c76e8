#pragma once

#include "platform/ui/MapGeometry.h"

class MapView;

// Zoom levels of the map view in the integer steps of web maps: a square
// pixel space of 2^29 pixels at zoom level 20, each level below it halving
// the pixels. Nothing in the application uses it yet.
namespace MapViewZoomLevel {

// Half the width of the pixel space at zoom level 20.
constexpr double offset = 268435456.0;
// The radius of that space in pixels: offset / pi.
constexpr double radius = 85445659.44705395;
constexpr unsigned maximumZoomLevel = 28;

double longitudeToPixelSpaceX(double longitude);
double latitudeToPixelSpaceY(double latitude);
double pixelSpaceXToLongitude(double pixelX);
double pixelSpaceYToLatitude(double pixelY);

// The span that a view of size viewWidth x viewHeight points shows around
// centre at zoomLevel.
MapCoordinateSpan coordinateSpan(double viewWidth, double viewHeight, const MapCoordinate &centre, unsigned zoomLevel);
MapCoordinateSpan coordinateSpanWithMapView(const MapView &mapView, const MapCoordinate &centre, unsigned zoomLevel);

// Centres the map on centre at zoomLevel (at most 28).
void setCenterCoordinate(MapView &mapView, const MapCoordinate &centre, unsigned zoomLevel, bool animated);
// The zoom level that the map's region shows (0 for a map without width).
// It counts from 21 where setCenterCoordinate counts from 20: a level set
// reads back one higher.
unsigned getZoomLevel(const MapView &mapView);
// Fits the map around every annotation with a fifth to spare on each axis,
// animated; nothing happens for a map without annotations.
void zoomToFitMapAnnotations(MapView &mapView);

} // namespace MapViewZoomLevel
