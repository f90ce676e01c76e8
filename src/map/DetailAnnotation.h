#pragma once

#include "platform/ui/MapAnnotation.h"

#include <QString>

#include <optional>

// The map point of one vehicle position (or of the phone's own position).
// A new one has all numbers 0, the flag off and all texts absent; it has no
// title or subtitle.
class DetailAnnotation : public MapAnnotation
{
public:
    MapCoordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(const MapCoordinate &coordinate) { m_coordinate = coordinate; }
    // km/h
    float speed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    // Degrees clockwise from north.
    qint32 direction() const { return m_direction; }
    void setDirection(qint32 direction) { m_direction = direction; }
    std::optional<QString> address() const { return m_address; }
    void setAddress(const std::optional<QString> &address) { m_address = address; }
    // The copy of a point that a screen adds to show its bubble.
    bool isForDetail() const { return m_isForDetail; }
    void setIsForDetail(bool on) { m_isForDetail = on; }
    std::optional<QString> imageName() const { return m_imageName; }
    void setImageName(const std::optional<QString> &name) { m_imageName = name; }
    std::optional<QString> vehicleNO() const { return m_vehicleNO; }
    void setVehicleNO(const std::optional<QString> &plate) { m_vehicleNO = plate; }
    // "yyyy-MM-dd HH:mm:ss"
    std::optional<QString> GPSTime() const { return m_GPSTime; }
    void setGPSTime(const std::optional<QString> &time) { m_GPSTime = time; }

private:
    MapCoordinate m_coordinate;
    float m_speed = 0;
    qint32 m_direction = 0;
    std::optional<QString> m_address;
    bool m_isForDetail = false;
    std::optional<QString> m_imageName;
    std::optional<QString> m_vehicleNO;
    std::optional<QString> m_GPSTime;
};
