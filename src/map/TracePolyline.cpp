/*
 * Keeps a growing trace in stretches. append extends the last stretch and both the stretch's and
 * the line's bounds, opening a new stretch that begins with a copy of the previous end once the
 * last one is full. points() rejoins the stretches, dropping each copied joint. The renderer draws
 * only stretches whose bounds meet the visible rectangle, widened by the line width, through
 * SimplifiedPolyline::draw, and records how many stretches and points it drew.
 */
#include "map/TracePolyline.h"

#include "map/SimplifiedPolyline.h"

#include <QPainter>
#include <QPen>

void TracePolyline::append(const MapPoint &point)
{
    // A rectangle of no size at the point, so uniting it grows the bounds to include the point.
    const MapRect at { point, {} };
    // The check happens before appending, so a stretch fills to 257 points and the following point
    // opens the next one.
    if (m_stretches.isEmpty() || m_stretches.last().line.size() > stretchLength) {
        Stretch next;
        if (!m_stretches.isEmpty()) {
            // The new stretch starts where the full one ends.
            const MapPoint joint = m_stretches.last().line.points().last();
            next.line.append(joint);
            next.bounds = { joint, {} };
        } else {
            next.bounds = at;
        }
        m_stretches.append(std::move(next));
    }
    Stretch &last = m_stretches.last();
    // Only the very first stretch can be empty here, since later ones start with the joint.
    last.bounds = last.line.isEmpty() ? at : last.bounds.united(at);
    last.line.append(point);
    // m_size counts appended points only, not the copied joints, so it equals points().size().
    m_bounds = m_size == 0 ? at : m_bounds.united(at);
    ++m_size;
}

QList<MapPoint> TracePolyline::points() const
{
    QList<MapPoint> all;
    all.reserve(m_size);
    for (qsizetype s = 0; s < m_stretches.size(); ++s) {
        const QList<MapPoint> &points = m_stretches.at(s).line.points();
        // Past the first stretch, the first point is the one before's last.
        all.append(s == 0 ? points : points.mid(1));
    }
    return all;
}

QList<MapCoordinate> TracePolyline::coordinates() const
{
    QList<MapCoordinate> result;
    result.reserve(m_size);
    for (const MapPoint &p : points())
        result.append(MapGeometry::coordinateForMapPoint(p));
    return result;
}

TracePolylineRenderer::TracePolylineRenderer(std::shared_ptr<TracePolyline> polyline)
    : MapOverlayRenderer(std::move(polyline))
{ }

std::shared_ptr<TracePolyline> TracePolylineRenderer::polyline() const
{
    // The cast holds because the only constructor stores a TracePolyline as the overlay.
    return std::static_pointer_cast<TracePolyline>(overlay());
}

void TracePolylineRenderer::draw(QPainter &painter, const MapViewport &viewport) const
{
    // Reset on every paint, so a paint that draws nothing reports zeros.
    m_lastStretchCount = 0;
    m_lastPointCount = 0;
    const auto line = polyline();
    if (!line || line->size() < 2 || m_lineWidth <= 0)
        return;
    // The same width-plus-two margin SimplifiedPolyline uses. For example, width 4 at scale 0.5
    // adds 12 map units on every side.
    const double slack = (m_lineWidth + 2) / viewport.scale;
    MapRect visible = viewport.mapRect();
    visible.origin.x -= slack;
    visible.origin.y -= slack;
    visible.size.width += 2 * slack;
    visible.size.height += 2 * slack;
    // The save/restore pair keeps this pen and antialiasing from leaking into later overlays.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_strokeColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const TracePolyline::Stretch &stretch : line->stretches()) {
        // A lone first point has no segment to draw.
        if (stretch.line.size() < 2 || !stretch.bounds.intersects(visible))
            continue;
        ++m_lastStretchCount;
        m_lastPointCount
            += SimplifiedPolyline::draw(painter, viewport, stretch.line, 0, int(stretch.line.size() - 1), m_lineWidth);
    }
    painter.restore();
}
