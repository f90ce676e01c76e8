#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QPointF>
#include <QString>

#include <optional>

class DemoWorld;
class FakeWebService;

// The recorded tracks of the demo world's vehicles: for any past period, the
// positions a vehicle reported along its loop at the world's report interval.
// Each vehicle is anchored where it stood when the demo started; the track
// before that is the drive run backwards at the vehicle's cruising speed, so
// the same period always gives the same track, and it joins the drive the
// demo records from then on. Parked vehicles stand still.
class DemoTracks
{
public:
    // More steps than this in one answer are cut (a day at 5 s is 17,280).
    static constexpr int MaxRows = 100000;

    DemoTracks(const DemoWorld &world, const QDateTime &anchor);

    // The track of a period up to the anchor; absent for a vehicle the world
    // does not hold.
    std::optional<QJsonArray> track(const QString &terminalId, const QDateTime &from, const QDateTime &to) const;

    // Makes the web service answer its track queries from these tracks and,
    // after the anchor, from the vehicle's recorded rows.
    static void install(FakeWebService &web, const DemoWorld &world, const QDateTime &anchor);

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

    const DemoWorld &m_world;
    QDateTime m_anchor;
    int m_stepSeconds;
    QHash<QString, Anchor> m_anchors;
};
