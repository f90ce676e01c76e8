#pragma once

#include "platform/ui/MapGeometry.h"

#include <QString>

#include <memory>
#include <optional>

// A point the map shows. Annotations are plain objects, shared between the
// screen that made them and the map; the map tells them apart by identity.
// They may be made on a worker thread and handed to the main thread.
class MapAnnotation
{
public:
    virtual ~MapAnnotation();

    virtual MapCoordinate coordinate() const = 0;
    virtual std::optional<QString> title() const { return std::nullopt; }
    virtual std::optional<QString> subtitle() const { return std::nullopt; }
};

using MapAnnotationPtr = std::shared_ptr<MapAnnotation>;
