#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>

// How one demo vehicle drives over time, as distance and speed: every day a
// plan of standing and driving (a driver change at midnight, legs of driving
// with short stops between them, a longer break at noon and at supper), and
// within a leg a speed that changes from minute to minute, up to the
// vehicle's top speed, gathering from and slowing to a standstill at its
// ends. Time runs in ticks of TickSeconds from local midnight; within a tick
// the speed holds, so the distance at any moment is the sum of the ticks
// before it. The drive began at the midnight of firstDay() and runs on as
// long as it is asked; what it does at a moment depends on the vehicle's
// numbers and that moment alone, never on when it is asked or when the demo
// started, so the track, the mileage, the stops and the live reports of a
// vehicle all agree, and the past stays as it was across restarts.
//
// Each day's legs add up to a whole number of laps of the vehicle's loop (the
// day's speeds are lowered by the few percent that takes), so the vehicle is
// back at its depot at every midnight, and where it is at a moment follows
// from that day's drive alone.
class DemoDrive
{
public:
    static constexpr int TickSeconds = 5;
    // A vehicle at a stop stands still; while it drives it never goes
    // slower than this, so a stop period holds no step at or above it.
    static constexpr double StopThresholdKmh = 1.0;

    // A stop period: the first and the last moment (ticks) the vehicle stood.
    struct Stop
    {
        QDateTime begin;
        QDateTime end;
    };

    // The day the demo's terminals went into service.
    static QDate firstDay();

    DemoDrive() = default;
    // A lap of 0 or less leaves the days' distances as they come. The lap
    // should be short beside a day's drive (the demo's loops are some
    // kilometres long, a day's drive some hundreds).
    DemoDrive(quint32 randomStart, double topKmh, double lapMetres);

    double topKmh() const { return m_topKmh; }
    // Local midnight of the drive's first day.
    static QDateTime serviceStart();

    // km/h during the tick that holds the moment; 0 before the first day.
    double speedAt(const QDateTime &time) const;
    // Metres driven since the drive began, as the odometer counts them (the
    // first call for a day sums every day before it).
    double metresAt(const QDateTime &time) const;
    // Metres driven on a day from its midnight up to a moment: the whole
    // day's for a moment on a later day, 0 for one before it.
    double dayMetres(const QDate &day, const QDateTime &upTo) const;
    // The speed at the start of a tick of a day and the metres driven that
    // day before it, for walking through the ticks without reading times
    // (0 before the first day).
    double speedAtTick(const QDate &day, int tick) const;
    double dayMetresAtTick(const QDate &day, int tick) const;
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
        // What the day's speeds are multiplied by to make whole laps.
        double scale = 1;
    };

    // The drive has begun by that day.
    bool drivesOn(const QDate &day) const;
    const Plan &plan(const QDate &day) const;
    Plan makePlan(const QDate &day) const;
    double tickSpeed(const QDate &day, const Plan &plan, int tick) const;
    double legTickSpeed(const QDate &day, const Segment &segment, int tick) const;
    // The segment that holds the tick (the first for a tick before it).
    static qsizetype segmentIndex(const QList<Segment> &segments, int tick);
    const Segment &segmentOf(const QList<Segment> &segments, int tick) const;
    double share(qint64 day, int leg, int minute) const;
    // Metres of a leg up to a tick at the day's unscaled speeds.
    double legMetres(const QDate &day, const Segment &leg, int upTo) const;
    double midnightMetres(const QDate &day) const;
    double metresToTick(const QDate &day, int tick) const;
    double noise(qint64 day, int leg, int minute) const;

    quint32 m_randomStart = 0;
    double m_topKmh = 0;
    double m_lapMetres = 0;
    mutable QHash<qint64, Plan> m_plans;
    // Julian day -> metres driven before its midnight, for the days summed so far.
    mutable QMap<qint64, double> m_midnights;
};
