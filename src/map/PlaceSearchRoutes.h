#pragma once

#include <QList>
#include <QString>

#include <optional>

// The route results of the place search. Each line is a coordinate text of
// "longitude,latitude" pairs separated by ";". No search is ever sent, so
// nothing fills them yet.
struct RouteStep
{
    QString instruction;
    QString road;
    QString polyline;
};

struct WalkingRoute
{
    QList<RouteStep> steps;
};

struct BusLine
{
    QString name;
    QString polyline;
};

struct TransitSegment
{
    std::optional<WalkingRoute> walking;
    std::optional<BusLine> busLine;
};

struct TransitRoute
{
    QList<TransitSegment> segments;
};

struct RoutePath
{
    QList<RouteStep> steps;
};
