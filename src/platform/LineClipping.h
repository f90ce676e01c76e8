#pragma once

#include <QLineF>
#include <QRectF>

#include <optional>

// Segments cut to a rectangle before they are painted: a painter's
// fixed-point arithmetic goes wrong for points far outside what it paints
// (at high zoom a road's or a track's ends lie millions of points away).
namespace LineClipping {
// The part of the segment inside the rectangle (Liang-Barsky); none when it
// misses it.
std::optional<QLineF> clipped(const QLineF &line, const QRectF &rect);

// Extends run, a polyline painted piece by piece, by the part of segment
// inside rect. flush() paints run and empties it; it is called wherever the
// line leaves the rectangle, so that no piece joins points across the outside.
template<typename Polyline, typename Flush>
void extendRun(Polyline &run, const QLineF &segment, const QRectF &rect, Flush &&flush)
{
    const std::optional<QLineF> part = clipped(segment, rect);
    if (!part) {
        flush();
        return;
    }
    if (run.isEmpty() || run.last() != part->p1()) {
        flush();
        run << part->p1();
    }
    run << part->p2();
    if (part->p2() != segment.p2())
        flush();
}
} // namespace LineClipping
