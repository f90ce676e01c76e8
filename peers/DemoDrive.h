#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>

// How one demo vehicle drives over time, as distance and speed: every day a
// plan of standing and driving (a driver change at midnight, legs of driving
// with short stops between them, a longer break at noon and at supper), and
// within a leg a speed that changes from minute to minute, up to the
// vehicle's top speed, gathering from and slowing to a standstill at its
// ends. Time runs in ticks of TickSeconds from local midnight; within a tick
// the speed holds, so the distance at any moment is the sum of the ticks
// before it. The drive begins HistoryDays before the day of its anchor (the
// moment the demo started) and runs on as long as it is asked; a moment
// always gives the same figures, so the track, the mileage, the stops and the
// live reports of a vehicle all agree.
class DemoDrive
{
public:
    static constexpr int TickSeconds = 5;
    static constexpr int HistoryDays = 31;
    // A vehicle at a stop stands still; while it drives it never goes
    // slower than this, so a stop period holds no step at or above it.
    static constexpr double StopThresholdKmh = 1.0;

    // A stop period: the first and the last moment (ticks) the vehicle stood.
    struct Stop
    {
        QDateTime begin;
        QDateTime end;
    };

    DemoDrive() = default;
    DemoDrive(quint32 randomStart, double topKmh, const QDateTime &anchor);

    double topKmh() const { return m_topKmh; }
    // Local midnight of the drive's first day.
    QDateTime serviceStart() const;

    // km/h during the tick that holds the moment; 0 before the first day.
    double speedAt(const QDateTime &time) const;
    // Metres driven from the anchor's midnight up to the moment (less than 0 before it).
    double metresAt(const QDateTime &time) const;
    // The same at the start of a tick of a day, for walking through the
    // ticks without reading times (0 before the first day).
    double speedAtTick(const QDate &day, int tick) const;
    double metresAtTick(const QDate &day, int tick) const;
    // The ticks of a day (fewer or more where the clock is put back or on).
    static int ticksOn(const QDate &day);

    // The stop periods of a day, in order (none before the first day).
    QList<Stop> stopsOn(const QDate &day) const;
    // The moment itself when the vehicle stands then, else the last standing
    // tick before it (where a vehicle switched off would have parked).
    QDateTime lastStandstill(const QDateTime &time) const;
    // The tick that holds the moment.
    static QDateTime tickStart(const QDateTime &time);

private:
    struct Segment
    {
        int first = 0;
        int last = 0;
        bool standing = false;
    };
    struct Plan
    {
        QList<Segment> segments;
        // Metres driven before each segment.
        QList<double> before;
        int ticks = 0;
        double metres = 0;
    };

    // The drive has begun by that day.
    bool drivesOn(const QDate &day) const;
    const Plan &plan(const QDate &day) const;
    Plan makePlan(const QDate &day) const;
    double tickSpeed(const QDate &day, const QList<Segment> &segments, int tick) const;
    double legTickSpeed(const QDate &day, const Segment &segment, int tick) const;
    // The segment that holds the tick (the first for a tick before it).
    static qsizetype segmentIndex(const QList<Segment> &segments, int tick);
    const Segment &segmentOf(const QList<Segment> &segments, int tick) const;
    double share(qint64 day, int leg, int minute) const;
    double legMetres(const QDate &day, const Segment &leg, int upTo) const;
    double midnightMetres(const QDate &day) const;
    double metresToTick(const QDate &day, int tick) const;
    double noise(qint64 day, int leg, int minute) const;

    quint32 m_randomStart = 0;
    double m_topKmh = 0;
    QDate m_firstDay;
    QDate m_anchorDay;
    mutable QHash<qint64, Plan> m_plans;
    mutable QHash<qint64, double> m_midnights;
};
