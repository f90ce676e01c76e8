#pragma once

#include "platform/ui/MapGeometry.h"

#include <QList>

#include <array>
#include <optional>

// A map polyline thinned per zoom level, shared by the map screens that draw
// long lines (the played track, the real-time trace). A point is dropped at a
// zoom level when the line without it strays from it by less than half a
// screen point there, so the thinned line looks like the whole one while a
// long track still draws quickly when zoomed out.
//
// The points are ranked once (Douglas-Peucker, each point keeping the
// distance at which it was split off); each zoom level's line is then one pass
// over the ranks, kept until the points change. Not thread-safe: one owner.
class PolylineSimplifier
{
public:
    static constexpr int maxLevel = 26;

    PolylineSimplifier() = default;
    explicit PolylineSimplifier(QList<MapPoint> points);

    const QList<MapPoint> &points() const { return m_points; }
    qsizetype size() const { return m_points.size(); }
    bool isEmpty() const { return m_points.isEmpty(); }

    // A growing line (the real-time trace): the ranks are made again when a
    // thinned line is next asked for.
    void append(const MapPoint &point);
    void clear();

    // The whole zoom level at or above zoom (never coarser than asked).
    static int levelForZoom(double zoom);
    // Map points that half a screen point covers at a level.
    static double toleranceForLevel(int level);

    // Indices into points() of the line kept at the zoom, ascending; always
    // holds the first and the last point.
    const QList<int> &indicesForZoom(double zoom) const;

    // Ranks the points and makes every level's line now (on a worker, before
    // the line is handed to the screen), so that no paint has to.
    void prepareAllLevels() const;

private:
    void rank() const;

    QList<MapPoint> m_points;
    // Squared distance at which each point joined the line; the ends never leave.
    mutable QList<double> m_rank;
    mutable bool m_ranked = false;
    mutable std::array<std::optional<QList<int>>, maxLevel + 1> m_levels;
};
