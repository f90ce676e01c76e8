#pragma once

#include "map/PolylineSimplifier.h"
#include "platform/ui/MapGeometry.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

// One step of a downloaded track, read once from the web service's position
// record ("GPSTime", "Latitude", "Longitude", "Speed", "Direction").
struct CourseStep
{
    QString gpsTime;
    // "Speed" and "Direction" as the record gives them (the list shows them so).
    QString speedText;
    QString directionText;
    // Millionths of a degree, WGS-84, as doubles.
    double latitude = 0;
    double longitude = 0;
    // Speed in km/h, rounded down; direction in whole degrees, rounded down.
    float speed = 0;
    qint32 direction = 0;
    // On the map's grid; a corrected value of 0 means no usable position.
    MapCoordinate coordinate;

    bool isDrawable() const { return coordinate.latitude != 0 && coordinate.longitude != 0; }
};

// The steps of a track in time order, with the line through its drawable
// steps thinned per zoom level. Immutable once made; made on a worker.
class CourseTrack
{
public:
    CourseTrack() = default;

    // Reads the answer and sorts its steps by time, stably; steps whose time
    // cannot be read go after all the others, in the order received. Records
    // that are not objects are skipped.
    static CourseTrack fromAnswer(const QJsonArray &answer);
    explicit CourseTrack(QList<CourseStep> steps);

    // "yyyy-MM-dd HH:mm:ss" as a number that orders as the times do; absent
    // when the text is no such time.
    static std::optional<qint64> timeKey(const QString &text);
    static CourseStep stepFromRecord(const QJsonObject &record);

    qsizetype size() const { return m_steps.size(); }
    bool isEmpty() const { return m_steps.isEmpty(); }
    const CourseStep &at(qsizetype i) const { return m_steps.at(i); }
    const QList<CourseStep> &steps() const { return m_steps; }

    // The line through the drawable steps, and the maps between its points
    // and the steps (-1 for a step that is not drawn).
    const PolylineSimplifier &line() const { return m_line; }
    int stepOfLinePoint(int linePoint) const { return m_lineSteps.at(linePoint); }
    int linePointOfStep(qsizetype step) const { return m_stepLinePoints.at(step); }
    MapRect boundingMapRect() const { return m_bounds; }

private:
    QList<CourseStep> m_steps;
    PolylineSimplifier m_line;
    QList<int> m_lineSteps;
    QList<int> m_stepLinePoints;
    MapRect m_bounds;
};
