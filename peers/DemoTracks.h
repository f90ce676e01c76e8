#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QPointF>
#include <QString>

#include <optional>

class DemoWorld;
class FakeWebService;

// The recorded tracks of the demo world's vehicles: for any period of the
// month of records (DemoWorld::historyStart), where each vehicle's drive had it every
// DemoDrive::TickSeconds, and, as terminals report a change of heading, a step
// at each corner of its loop it passed between two of them (so the distance
// between the steps is the distance driven). The track of an online vehicle
// runs up to now, that of an offline one up to its last report; a parked
// vehicle stands still.
class DemoTracks
{
public:
    // More steps than this in one answer are cut (a day at 5 s is 17,280).
    static constexpr int MaxRows = 100000;

    explicit DemoTracks(const DemoWorld &world);

    // The track of a period; absent for a vehicle the world does not hold.
    std::optional<QJsonArray> track(const QString &terminalId, const QDateTime &from, const QDateTime &to) const;

    // Makes the web service answer its track queries from these tracks.
    static void install(FakeWebService &web, const DemoWorld &world);

    // A made-up winding track of count steps, stepMs apart from start (times
    // in whole seconds), around a point (longitude, latitude in degrees): for
    // tests and the benchmark, which need tracks of any length.
    static QJsonArray windingTrack(const QDateTime &start, int count, int stepMs = 5000,
                                   const QPointF &around = QPointF(117.271, 31.8596));

private:
    const DemoWorld &m_world;
};
