#pragma once

#include "platform/ui/MapGeometry.h"

// An axis-aligned box over latitude (x) and longitude (y), bounds inclusive.
struct BoundingBox
{
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;

    double xMid() const { return (xMin + xMax) / 2; }
    double yMid() const { return (yMin + yMax) / 2; }
    bool contains(double x, double y) const { return xMin <= x && x <= xMax && yMin <= y && y <= yMax; }
    bool intersects(const BoundingBox &o) const
    {
        return xMin <= o.xMax && xMax >= o.xMin && yMin <= o.yMax && yMax >= o.yMin;
    }

    friend bool operator==(const BoundingBox &, const BoundingBox &) = default;
};

// The box between a map rectangle's corners: (bottom-right latitude, top-left
// longitude, top-left latitude, bottom-right longitude).
BoundingBox boxOfMapRect(const MapRect &rect);
