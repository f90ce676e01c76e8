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
} // namespace LineClipping
