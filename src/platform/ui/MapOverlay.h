#pragma once

#include "platform/ui/MapGeometry.h"

#include <memory>

// Something drawn on the map plane below the annotations (a polyline).
class MapOverlay
{
public:
    virtual ~MapOverlay();
    virtual MapRect boundingMapRect() const = 0;
};

using MapOverlayPtr = std::shared_ptr<MapOverlay>;
