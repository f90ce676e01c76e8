#pragma once

#include "platform/ui/MapAnnotation.h"

#include <QString>

// The point of one step of a route, with the step's texts. No screen puts
// one on a map; the marker and callout views know how to show one.
class PositionAnnotation : public MapAnnotation
{
public:
    MapCoordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(const MapCoordinate &coordinate) { m_coordinate = coordinate; }
    QString instruction() const { return m_instruction; }
    void setInstruction(const QString &text) { m_instruction = text; }
    QString orientation() const { return m_orientation; }
    void setOrientation(const QString &text) { m_orientation = text; }
    QString road() const { return m_road; }
    void setRoad(const QString &text) { m_road = text; }
    QString distances() const { return m_distances; }
    void setDistances(const QString &text) { m_distances = text; }
    QString duration() const { return m_duration; }
    void setDuration(const QString &text) { m_duration = text; }
    QString tollRoad() const { return m_tollRoad; }
    void setTollRoad(const QString &text) { m_tollRoad = text; }
    QString tolls() const { return m_tolls; }
    void setTolls(const QString &text) { m_tolls = text; }
    QString tollDistance() const { return m_tollDistance; }
    void setTollDistance(const QString &text) { m_tollDistance = text; }
    // File name of the marker image.
    QString imageNames() const { return m_imageNames; }
    void setImageNames(const QString &name) { m_imageNames = name; }
    // The copy of a point that a screen adds to show its bubble.
    bool isForDetails() const { return m_isForDetails; }
    void setIsForDetails(bool on) { m_isForDetails = on; }

private:
    MapCoordinate m_coordinate;
    QString m_instruction;
    QString m_orientation;
    QString m_road;
    QString m_distances;
    QString m_duration;
    QString m_tollRoad;
    QString m_tolls;
    QString m_tollDistance;
    QString m_imageNames;
    bool m_isForDetails = false;
};
