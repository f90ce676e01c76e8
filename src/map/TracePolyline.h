#pragma once

#include "map/PolylineSimplifier.h"
#include "platform/ui/MapOverlay.h"
#include "platform/ui/MapOverlayRenderer.h"

#include <QColor>
#include <QList>

// A line that grows a point at a time and is never rebuilt (a vehicle's trace
// watched all day). It is kept in stretches of a few hundred points, each
// with its bounds and its own thinned lines per zoom level, so that a new
// point costs one short stretch's thinning, and a paint visits only the
// stretches in view, thinned for the zoom level.
class TracePolyline : public MapOverlay
{
public:
    // Points per stretch; neighbouring stretches share their end point.
    static constexpr int stretchLength = 256;

    struct Stretch
    {
        PolylineSimplifier line;
        MapRect bounds;
    };

    MapRect boundingMapRect() const override { return m_bounds; }

    void append(const MapPoint &point);
    void append(const MapCoordinate &coordinate) { append(MapGeometry::mapPointForCoordinate(coordinate)); }
    // Points of the line, in order.
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QList<MapPoint> points() const;
    QList<MapCoordinate> coordinates() const;
    const QList<Stretch> &stretches() const { return m_stretches; }

private:
    QList<Stretch> m_stretches;
    MapRect m_bounds;
    qsizetype m_size = 0;
};

class TracePolylineRenderer : public MapOverlayRenderer
{
public:
    explicit TracePolylineRenderer(std::shared_ptr<TracePolyline> polyline);

    std::shared_ptr<TracePolyline> polyline() const;
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color) { m_strokeColor = color; }

    void draw(QPainter &painter, const MapViewport &viewport) const override;
    // Stretches and points handed to the painter by the last paint.
    int lastStretchCount() const { return m_lastStretchCount; }
    int lastPointCount() const { return m_lastPointCount; }

private:
    double m_lineWidth = 1;
    QColor m_strokeColor = Qt::black;
    mutable int m_lastStretchCount = 0;
    mutable int m_lastPointCount = 0;
};
