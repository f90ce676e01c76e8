/*
 * Declares the polyline renderer with a stroke width and colour that draw() reads each time it
 * runs.
 */
#pragma once

#include "platform/ui/MapOverlayRenderer.h"
#include "platform/ui/MapPolyline.h"

#include <QColor>

// Strokes a polyline with a width in screen points and a colour.
class MapPolylineRenderer : public MapOverlayRenderer
{
public:
    explicit MapPolylineRenderer(std::shared_ptr<MapPolyline> polyline);

    std::shared_ptr<MapPolyline> polyline() const;
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }

    void draw(QPainter &painter, const MapViewport &viewport) const override;

private:
    // Defaults are 1 point wide and black; draw() skips widths of zero or less.
    double m_lineWidth = 1;
    QColor m_strokeColor = Qt::black;
};
