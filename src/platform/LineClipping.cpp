/*
 * Clips a segment parametrically, narrowing the range t0..t1 of its points against each rectangle
 * edge in turn.
 */
#include "platform/LineClipping.h"

#include <algorithm>

std::optional<QLineF> LineClipping::clipped(const QLineF &line, const QRectF &rect)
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
    // Example: (-10,5)–(10,5) against a rectangle from 0 to 10 gives t0 = 0.5 and t1 = 1, so the
    // result is (0,5)–(10,5).
    return QLineF(line.pointAt(t0), line.pointAt(t1));
}
