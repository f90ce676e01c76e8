#pragma once

#include "map/PolylineSimplifier.h"
#include "platform/ui/MapGeometry.h"

class QPainter;

// How a map line of any length (a vehicle's trace, a played-back track) is
// drawn: thinned to the zoom level and cut to what is in view.
namespace SimplifiedPolyline {
// Strokes points first .. last of a thinned line with the painter's pen:
// the points kept at the viewport's zoom between them, skipping what lies
// out of view. A stretch of no length shows as a dot. Answers the number
// of points handed to the painter.
int draw(QPainter &painter, const MapViewport &viewport, const PolylineSimplifier &line, int first, int last,
         double lineWidth);
} // namespace SimplifiedPolyline
