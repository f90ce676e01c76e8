#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QPointF>
#include <QString>

#include <optional>

class DemoWorld;
class FakeWebService;
struct DemoVehicle;

// The recorded tracks of the demo world's vehicles: for any past period, the
// positions a vehicle reported along its loop at the world's report interval.
// Each vehicle is anchored where it stood when the demo started; the track
// before that is the drive run backwards at the vehicle's cruising speed, so
// the same period always gives the same track; from then on the track is
// what the vehicle reports as the world drives it. Parked vehicles stand still.
class DemoTracks
{
public:
    // More steps than this in one answer are cut (a day at 5 s is 17,280).
    static constexpr int MaxRows = 100000;

    DemoTracks(const DemoWorld &world, const QDateTime &anchor);

    // The track of a period; absent for a vehicle the world does not hold.
    std::optional<QJsonArray> track(const QString &terminalId, const QDateTime &from, const QDateTime &to) const;

    // What a vehicle reported after the anchor (the world's reports as they
    // happen; a day of them is kept per vehicle).
    void record(const DemoVehicle &vehicle);
    static constexpr int MaxRecorded = 17280;

    // Makes the web service answer its track queries from these tracks,
    // recording the world's reports from now on.
    static void install(FakeWebService &web, DemoWorld &world, const QDateTime &anchor);

    // A made-up winding track of count steps, stepMs apart from start (times
    // in whole seconds), around a point (longitude, latitude in degrees): for
    // tests and the benchmark, which need tracks of any length.
    static QJsonArray windingTrack(const QDateTime &start, int count, int stepMs = 5000,
                                   const QPointF &around = QPointF(117.271, 31.8596));

private:
    struct Anchor
    {
        int route = -1;
        bool reversed = false;
        double distance = 0;
        double cruiseKmh = 0;
        int direction = 0;
        QPointF lonLat;
    };

    struct Report
    {
        QDateTime time;
        QPointF lonLat;
        int speedKmh = 0;
        int direction = 0;
    };

    const DemoWorld &m_world;
    QDateTime m_anchor;
    int m_stepSeconds;
    QHash<QString, Anchor> m_anchors;
    QHash<QString, QList<Report>> m_recorded;
};
