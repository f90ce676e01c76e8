/*
 * Holds a coordinate and an optional title and subtitle as plain values returned by the overrides.
 */
#pragma once

#include "platform/ui/MapAnnotation.h"

// The plain point annotation: a coordinate with an optional title and subtitle.
class MapPointAnnotation : public MapAnnotation
{
public:
    // Defaults to coordinate (0, 0) with no title or subtitle.
    MapPointAnnotation() = default;
    explicit MapPointAnnotation(const MapCoordinate &coordinate)
        : m_coordinate(coordinate)
    { }

    MapCoordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(const MapCoordinate &coordinate) { m_coordinate = coordinate; }
    // An unset title (nullopt) stays distinct from an empty string.
    std::optional<QString> title() const override { return m_title; }
    void setTitle(const std::optional<QString> &title) { m_title = title; }
    std::optional<QString> subtitle() const override { return m_subtitle; }
    void setSubtitle(const std::optional<QString> &subtitle) { m_subtitle = subtitle; }

private:
    MapCoordinate m_coordinate;
    std::optional<QString> m_title;
    std::optional<QString> m_subtitle;
};
