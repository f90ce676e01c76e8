/*
 * Converts a map rectangle into a latitude and longitude box by turning its top-left and
 * bottom-right corners back into coordinates.
 */
#include "map/BoundingBox.h"

BoundingBox boxOfMapRect(const MapRect &rect)
{
    const MapCoordinate topLeft = MapGeometry::coordinateForMapPoint(rect.origin);
    const MapCoordinate bottomRight = MapGeometry::coordinateForMapPoint({ rect.maxX(), rect.maxY() });
    return { bottomRight.latitude, topLeft.longitude, topLeft.latitude, bottomRight.longitude };
}
