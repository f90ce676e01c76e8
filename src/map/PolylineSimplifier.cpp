/*
 * Ranks a polyline's points by an iterative Douglas-Peucker split and thresholds the ranks per
 * zoom level, caching each level's indices. append and clear drop the ranks and every cached
 * level. indicesForZoom ranks on first use, and prepareAllLevels fills all levels 0 to maxLevel at
 * once.
 */
#include "map/PolylineSimplifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
double squaredDistanceToSegment(const MapPoint &p, const MapPoint &a, const MapPoint &b)
{
    double x = a.x;
    double y = a.y;
    double dx = b.x - x;
    double dy = b.y - y;
    if (dx != 0 || dy != 0) {
        // t is the projection of p onto ab as a fraction of its length: at or below 0 the nearest
        // point stays a, and above 1 it is b. A zero-length segment measures to a.
        const double t = ((p.x - x) * dx + (p.y - y) * dy) / (dx * dx + dy * dy);
        if (t > 1) {
            x = b.x;
            y = b.y;
        } else if (t > 0) {
            x += dx * t;
            y += dy * t;
        }
    }
    dx = p.x - x;
    dy = p.y - y;
    return dx * dx + dy * dy;
}
} // namespace

PolylineSimplifier::PolylineSimplifier(QList<MapPoint> points)
    : m_points(std::move(points))
{ }

void PolylineSimplifier::append(const MapPoint &point)
{
    m_points.append(point);
    m_ranked = false;
    m_levels.fill(std::nullopt);
}

void PolylineSimplifier::clear()
{
    m_points.clear();
    m_rank.clear();
    m_ranked = false;
    m_levels.fill(std::nullopt);
}

int PolylineSimplifier::levelForZoom(double zoom)
{
    if (!(zoom > 0))
        return 0;
    // Example: zoom 12.3 gives level 13, and anything above 26 gives 26; zero, negative or NaN
    // zoom gives level 0.
    return std::min(maxLevel, int(std::ceil(zoom)));
}

double PolylineSimplifier::toleranceForLevel(int level)
{
    return 0.5 / MapGeometry::pointsPerMapPoint(level);
}

void PolylineSimplifier::rank() const
{
    const qsizetype n = m_points.size();
    m_rank.fill(0.0, n);
    m_ranked = true;
    if (n == 0)
        return;
    constexpr double never = std::numeric_limits<double>::infinity();
    // An infinite rank passes every tolerance, so both ends are kept at each level.
    m_rank[0] = never;
    m_rank[n - 1] = never;
    // An explicit stack: a long track would recurse too deep. A point never
    // ranks above the split that made its piece, so that every level's line
    // holds the coarser levels' points.
    struct Piece
    {
        qsizetype first;
        qsizetype last;
        double ceiling;
    };
    QList<Piece> stack;
    stack.append({ 0, n - 1, never });
    while (!stack.isEmpty()) {
        const Piece piece = stack.takeLast();
        // A piece with no interior point has nothing to rank.
        if (piece.last - piece.first < 2)
            continue;
        double farthest = -1;
        qsizetype at = piece.first + 1;
        const MapPoint &a = m_points[piece.first];
        const MapPoint &b = m_points[piece.last];
        for (qsizetype i = piece.first + 1; i < piece.last; ++i) {
            const double d = squaredDistanceToSegment(m_points[i], a, b);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        // Example: a split at squared distance 4 whose sub-piece's farthest point lies at 9 ranks
        // that point 4, so it never shows where its parent is dropped.
        const double r = std::min(farthest, piece.ceiling);
        m_rank[at] = r;
        stack.append({ piece.first, at, r });
        stack.append({ at, piece.last, r });
    }
}

const QList<int> &PolylineSimplifier::indicesForZoom(double zoom) const
{
    const int level = levelForZoom(zoom);
    std::optional<QList<int>> &cached = m_levels[level];
    if (cached)
        return *cached;
    if (!m_ranked)
        rank();
    const double tolerance = toleranceForLevel(level);
    const double squared = tolerance * tolerance;
    QList<int> kept;
    for (qsizetype i = 0; i < m_rank.size(); ++i) {
        // Strictly greater: a rank equal to the tolerance is dropped, and interior points lying on
        // their piece's segment rank 0 and appear at no level.
        if (m_rank[i] > squared)
            kept.append(int(i));
    }
    cached = std::move(kept);
    return *cached;
}

void PolylineSimplifier::prepareAllLevels() const
{
    // Passing a whole level as the zoom yields that same level, since ceil leaves it unchanged; 0
    // takes the non-positive branch to 0.
    for (int level = 0; level <= maxLevel; ++level)
        indicesForZoom(level);
}
