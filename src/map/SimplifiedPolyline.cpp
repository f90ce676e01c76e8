/*
 * Draws a range of a thinned polyline. It visits the first point, then the indices kept for the
 * viewport's zoom that lie strictly between first and last, then the last point. A segment lying
 * wholly beyond one side of the slightly enlarged visible rectangle ends the current run
 * unconverted. Other segments are converted to widget coordinates and clipped into runs by
 * LineClipping::extendRun. Each finished run is stroked in short overlapping pieces, or as a dot.
 */
#include "map/SimplifiedPolyline.h"

#include "platform/LineClipping.h"

#include <QPainter>

#include <algorithm>

namespace {
// A long stroke that crosses itself many times (a day's driving seen from
// far away) costs the painter far more as one path than as short pieces.
constexpr qsizetype pieceLength = 16;

// Pieces share their end points so the stroke stays continuous. For example, 40 points are drawn
// as 0–16, 16–32 and 32–39.
void drawInPieces(QPainter &painter, const QPolygonF &run)
{
    for (qsizetype from = 0; from + 1 < run.size(); from += pieceLength) {
        const qsizetype count = qMin(pieceLength + 1, run.size() - from);
        painter.drawPolyline(run.constData() + from, int(count));
    }
}
} // namespace

int SimplifiedPolyline::draw(QPainter &painter, const MapViewport &viewport, const PolylineSimplifier &line, int first,
                             int last, double lineWidth)
{
    // A reversed or out-of-range index pair, or a width of zero or less, draws nothing and returns
    // 0.
    if (first < 0 || last < first || last >= line.size() || lineWidth <= 0)
        return 0;
    // The widget rectangle is widened by the width plus two pixels, so a stroke whose centre line
    // lies just outside still shows its edge.
    const double margin = lineWidth + 2;
    const QRectF area = QRectF(QPointF(0, 0), viewport.size).adjusted(-margin, -margin, margin, margin);
    const QList<MapPoint> &points = line.points();
    // kept must be in ascending order, as the upper_bound below requires.
    const QList<int> &kept = line.indicesForZoom(MapGeometry::zoomLevelForPointsPerMapPoint(viewport.scale));
    // The part of the plane in view, to pass over far pieces without
    // converting them.
    const MapRect visible = viewport.mapRect();
    // Turns the pixel margin into map units. For example, a margin of 3 at scale 0.5 is 6 map
    // units.
    const double slack = margin / viewport.scale;
    const double minX = visible.minX() - slack, maxX = visible.maxX() + slack;
    const double minY = visible.minY() - slack, maxY = visible.maxY() + slack;

    int drawn = 0;
    QPolygonF run;
    auto flush = [&] {
        // A two-point run with equal ends has no length, so it is drawn as a dot rather than an
        // empty stroke.
        if (run.size() == 2 && run.first() == run.last())
            painter.drawPoint(run.first());
        else if (run.size() >= 2)
            drawInPieces(painter, run);
        else if (run.size() == 1)
            painter.drawPoint(run.first());
        // Counts every point of the run, including those drawn as dots.
        drawn += int(run.size());
        run.clear();
    };
    bool havePrevious = false;
    MapPoint previous;
    auto visit = [&](int index) {
        const MapPoint &next = points.at(index);
        if (!havePrevious) {
            previous = next;
            havePrevious = true;
            // Only a single-point range places its point here; otherwise the first point enters
            // the run with the first segment.
            if (first == last && next.x >= minX && next.x <= maxX && next.y >= minY && next.y <= maxY)
                run << viewport.toWidget(next);
            return;
        }
        // This is only the quick rejection of both ends lying beyond the same edge. A segment
        // passing diagonally outside a corner still goes to clipping.
        const bool outside = (previous.x < minX && next.x < minX) || (previous.x > maxX && next.x > maxX)
            || (previous.y < minY && next.y < minY) || (previous.y > maxY && next.y > maxY);
        if (outside) {
            flush();
        } else {
            // flush is passed in so the clipping can close the run where the segment leaves the
            // area.
            LineClipping::extendRun(run, QLineF(viewport.toWidget(previous), viewport.toWidget(next)), area, flush);
        }
        previous = next;
    };
    visit(first);
    // Starts after first and stops before last, so neither end is visited twice.
    for (auto it = std::upper_bound(kept.cbegin(), kept.cend(), first); it != kept.cend() && *it < last; ++it)
        visit(*it);
    if (last != first)
        visit(last);
    // Draws the run still open after the last segment.
    flush();
    return drawn;
}
