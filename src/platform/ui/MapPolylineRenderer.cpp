#include "platform/ui/MapPolylineRenderer.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <optional>

namespace {
// Liang-Barsky clipping. The painter's fixed-point arithmetic goes wrong for
// points far outside the widget (at high zoom a track's ends lie millions of
// points away), so segments are clipped to a margin around it first.
std::optional<QLineF> clipped(const QLineF &line, const QRectF &rect)
{
    double t0 = 0, t1 = 1;
    const double dx = line.dx(), dy = line.dy();
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4]
        = { line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(), rect.bottom() - line.y1() };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}
} // namespace

MapPolylineRenderer::MapPolylineRenderer(std::shared_ptr<MapPolyline> polyline)
    : MapOverlayRenderer(std::move(polyline))
{ }

std::shared_ptr<MapPolyline> MapPolylineRenderer::polyline() const
{
    return std::static_pointer_cast<MapPolyline>(overlay());
}

void MapPolylineRenderer::draw(QPainter &painter, const MapViewport &viewport) const
{
    const auto line = polyline();
    if (!line || line->points().size() < 2 || m_lineWidth <= 0)
        return;
    const double margin = m_lineWidth + 2;
    const QRectF area = QRectF(QPointF(0, 0), viewport.size).adjusted(-margin, -margin, margin, margin);
    QPen pen(m_strokeColor, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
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
        const auto part = clipped(QLineF(previous, next), area);
        if (!part) {
            flush();
        } else {
            if (run.isEmpty() || run.last() != part->p1()) {
                flush();
                run << part->p1();
            }
            run << part->p2();
            if (part->p2() != next)
                flush();
        }
        previous = next;
    }
    flush();
    painter.restore();
}
