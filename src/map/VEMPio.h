/*
 * Holds one vehicle's position and marker data for the fleet map's quadtree. The tree shares it as
 * a VEMPioPtr, a pointer to const, so its fields are only read once it is in a tree.
 */
#pragma once

#include "platform/ui/MapGeometry.h"

#include <QString>

#include <memory>
#include <optional>

// One vehicle's record in the fleet map's tree: where the tree places it and
// what its marker shows.
class VEMPio
{
public:
    // pioOfMarker fills location and coordinate with the same corrected position, and
    // selectCluster reads coordinate.
    MapCoordinate location() const { return m_location; }
    void setLocation(const MapCoordinate &location) { m_location = location; }
    MapCoordinate coordinate() const { return m_coordinate; }
    void setCoordinate(const MapCoordinate &coordinate) { m_coordinate = coordinate; }
    // Empty when the source marker had no time; the marker copied from it then gets none either.
    std::optional<QString> GPSTime() const { return m_GPSTime; }
    void setGPSTime(const std::optional<QString> &time) { m_GPSTime = time; }
    float speed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    // Taken from the marker's direction and handed back to cluster members' markers unchanged.
    qint32 fdirection() const { return m_fdirection; }
    void setFdirection(qint32 direction) { m_fdirection = direction; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name) { m_imageName = name; }
    QString vehicleNO() const { return m_vehicleNO; }
    void setVehicleNO(const QString &plate) { m_vehicleNO = plate; }
    std::optional<QString> address() const { return m_address; }
    void setAddress(const std::optional<QString> &address) { m_address = address; }
    bool isForDetail() const { return m_isForDetail; }
    void setIsForDetail(bool on) { m_isForDetail = on; }

private:
    MapCoordinate m_location;
    MapCoordinate m_coordinate;
    std::optional<QString> m_GPSTime;
    float m_speed = 0;
    qint32 m_fdirection = 0;
    QString m_imageName;
    QString m_vehicleNO;
    std::optional<QString> m_address;
    // pioOfMarker never sets this, so records in the tree keep false.
    bool m_isForDetail = false;
};

using VEMPioPtr = std::shared_ptr<const VEMPio>;
