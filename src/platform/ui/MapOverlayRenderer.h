#pragma once

#include "platform/ui/MapOverlay.h"

class QPainter;

// Draws one overlay. The map asks its delegate for a renderer when the overlay
// is added and keeps it while the overlay is on the map.
class MapOverlayRenderer
{
public:
    explicit MapOverlayRenderer(MapOverlayPtr overlay);
    virtual ~MapOverlayRenderer();

    const MapOverlayPtr &overlay() const { return m_overlay; }
    virtual void draw(QPainter &painter, const MapViewport &viewport) const = 0;

private:
    MapOverlayPtr m_overlay;
};

using MapOverlayRendererPtr = std::shared_ptr<MapOverlayRenderer>;
