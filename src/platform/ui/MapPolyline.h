/*
 * Declares a polyline overlay that can only be made through its two shared_ptr factories.
 */
#pragma once

#include "platform/ui/MapOverlay.h"

#include <QList>

// A line through points in order, kept in map points.
class MapPolyline : public MapOverlay
{
public:
    static std::shared_ptr<MapPolyline> polylineWithCoordinates(const QList<MapCoordinate> &coordinates);
    static std::shared_ptr<MapPolyline> polylineWithPoints(const QList<MapPoint> &points);

    const QList<MapPoint> &points() const { return m_points; }
    QList<MapCoordinate> coordinates() const;
    MapRect boundingMapRect() const override { return m_bounds; }

private:
    // Private, so the factories use new rather than make_shared.
    explicit MapPolyline(QList<MapPoint> points);

    QList<MapPoint> m_points;
    // Cached from m_points, which nothing changes after construction.
    MapRect m_bounds;
};
