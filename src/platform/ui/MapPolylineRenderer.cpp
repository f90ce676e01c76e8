/*
 * Draws a polyline by projecting each point to widget coordinates and passing each segment to
 * LineClipping with a padded widget area; the collected runs of points are drawn by flush.
 */
#include "platform/ui/MapPolylineRenderer.h"

#include "platform/LineClipping.h"

#include <QPainter>
#include <QPen>

MapPolylineRenderer::MapPolylineRenderer(std::shared_ptr<MapPolyline> polyline)
    : MapOverlayRenderer(std::move(polyline))
{ }

std::shared_ptr<MapPolyline> MapPolylineRenderer::polyline() const
{
    // The constructor takes only a MapPolyline, so this cast matches the stored overlay.
    return std::static_pointer_cast<MapPolyline>(overlay());
}

void MapPolylineRenderer::draw(QPainter &painter, const MapViewport &viewport) const
{
    const auto line = polyline();
    if (!line || line->points().size() < 2 || m_lineWidth <= 0)
        return;
    // Padding by the width plus 2 keeps round caps of points just outside visible: width 4 on 300
    // x 200 gives (-6, -6) to (306, 206).
    const double margin = m_lineWidth + 2;
    const QRectF area = QRectF(QPointF(0, 0), viewport.size).adjusted(-margin, -margin, margin, margin);
    QPen pen(m_strokeColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // save and restore keep the pen and hints from leaking into later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    QPolygonF run;
    auto flush = [&] {
        if (run.size() >= 2)
            painter.drawPolyline(run);
        run.clear();
    };
    const QList<MapPoint> &points = line->points();
    QPointF previous = viewport.toWidget(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF next = viewport.toWidget(points.at(i));
        LineClipping::extendRun(run, QLineF(previous, next), area, flush);
        previous = next;
    }
    flush();
    painter.restore();
}
