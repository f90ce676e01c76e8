#pragma once

#include "map/PolylineSimplifier.h"
#include "platform/ui/MapOverlay.h"
#include "platform/ui/MapOverlayRenderer.h"

#include <QColor>

class QPainter;

// A map line of any length (a vehicle's trace), drawn thinned to the zoom
// level and cut to what is in view. It may grow while it is on the map.
class SimplifiedPolyline : public MapOverlay
{
public:
    SimplifiedPolyline() = default;
    explicit SimplifiedPolyline(QList<MapPoint> points);

    MapRect boundingMapRect() const override { return m_bounds; }

    void append(const MapPoint &point);
    void append(const MapCoordinate &coordinate) { append(MapGeometry::mapPointForCoordinate(coordinate)); }
    const PolylineSimplifier &line() const { return m_line; }

    // Strokes points first .. last of a thinned line with the painter's pen:
    // the points kept at the viewport's zoom between them, skipping what lies
    // out of view. A stretch of no length shows as a dot. Answers the number
    // of points handed to the painter.
    static int draw(QPainter &painter, const MapViewport &viewport, const PolylineSimplifier &line, int first, int last,
                    double lineWidth);

private:
    PolylineSimplifier m_line;
    MapRect m_bounds;
};

class SimplifiedPolylineRenderer : public MapOverlayRenderer
{
public:
    explicit SimplifiedPolylineRenderer(std::shared_ptr<SimplifiedPolyline> polyline);

    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }

    void draw(QPainter &painter, const MapViewport &viewport) const override;
    // Points handed to the painter by the last paint.
    int lastPointCount() const { return m_lastPointCount; }

private:
    double m_lineWidth = 2;
    QColor m_strokeColor = QColor(0, 0, 255);
    mutable int m_lastPointCount = 0;
};
