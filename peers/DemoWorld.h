#pragma once

#include "DemoDrive.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

class Timer;

// One road of the demo town; points as x longitude, y latitude (WGS-84 degrees).
struct DemoRoad
{
    QString name;
    QList<QPointF> points;
    bool main = false;
};

// One vehicle of the demo world.
struct DemoVehicle
{
    QString plate;
    QString password;
    // The terminal's 11-digit phone number.
    QString terminalId;
    bool inFleet = false;
    // An offline vehicle keeps its last position and reports nothing: its
    // terminal went off for good long before the back end started (see
    // DemoWorld::lastReport).
    bool online = true;
    // The loop it drives (an index of DemoWorld::routes()); -1 when parked.
    int route = -1;
    // Against the loop's order of points.
    bool reversed = false;
    // Metres along the loop from its first point.
    double distance = 0;
    // The top speed it drives at; its speed varies below it.
    double cruiseKmh = 0;
    double speedKmh = 0;
    // Whole degrees from north.
    int direction = 0;
    // WGS-84 degrees.
    double latitude = 0;
    double longitude = 0;
    // The alarm bits of the current report; an alarm lasts one report.
    quint32 alarmWord = 0;
    // Time of the last report; an offline vehicle went off at a stop.
    QDateTime time;
};

struct DemoFleet
{
    QString name;
    QString password;
    QString userId;
    QString realName;
    QString department;
    QStringList terminalIds;
};

// The small world of the demo: a grid of streets around the default map
// centre inside a ring road, a few single vehicles and one fleet, driving
// loops of those streets. Each vehicle that is not parked follows its drive
// (DemoDrive) along its loop from a depot of its own: where it is at any
// moment, past or present, comes from that one drive, which the recorded
// tracks and the statistics read as well, and which does not depend on when
// the world was made. Every report interval every online vehicle reports
// where its drive has brought it; now and then one of them raises an alarm.
// Timing runs on the platform Timer, so tests drive the world with the
// virtual clock; random choices come from a generator started at the world's
// number, so a number always gives the same world and the same drive.
class DemoWorld : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        int singleVehicles = 3;
        int fleetVehicles = 20;
        int reportIntervalMs = 5000;
        // 0: no alarms.
        int alarmIntervalMs = 60000;
        QString relayHost = QStringLiteral("127.0.0.1");
        quint16 relayPort = 8674;
        quint32 worldNumber = 808;
    };

    static constexpr double CentreLatitude = 31.8596;
    static constexpr double CentreLongitude = 117.271;
    static constexpr int MaxSingleVehicles = 50;
    // A fleet login answers at most this many vehicles (a large real fleet).
    static constexpr int MaxFleetVehicles = 10000;
    static constexpr const char *FleetVehiclePassword = "888888";
    // Days of records the back end keeps before today.
    static constexpr int HistoryDays = 31;

    // Faster than this a terminal raises its overspeed alarm.
    static constexpr double OverspeedKmh = 60;
    static constexpr int OverspeedBit = 1;

    // The alarm bits the application reacts to.
    static const QList<int> &alarmBits();
    // Those a terminal raises at a standing vehicle: the emergency button, a
    // cut power supply, a knock, the ignition or a door while it is locked.
    static const QList<int> &standingAlarmBits();
    // The bit, drawn from a number, that a vehicle at that speed raises: one
    // of standingAlarmBits() at a standstill; moving, a knock or hard braking,
    // and faster than OverspeedKmh the overspeed alarm half the time.
    static int alarmBitFor(quint32 drawn, double speedKmh);

    // Where a vehicle is at a moment, by its drive.
    struct Fix
    {
        QPointF lonLat;
        int direction = 0;
        double speedKmh = 0;
        // Metres along the loop from its first point.
        double distance = 0;
    };

    explicit DemoWorld(QObject *parent = nullptr);
    explicit DemoWorld(const Settings &settings, QObject *parent = nullptr);
    ~DemoWorld() override;

    const Settings &settings() const { return m_settings; }
    const QList<DemoRoad> &roads() const { return m_roads; }
    // Closed loops (the last point joins the first), points as roads.
    const QList<QList<QPointF>> &routes() const { return m_routes; }
    const QList<DemoVehicle> &vehicles() const { return m_vehicles; }
    const DemoVehicle *vehicle(const QString &terminalId) const;
    const DemoFleet &fleet() const { return m_fleet; }
    // The moment the world was made: what the vehicles do since is live.
    QDateTime startedAt() const { return m_startedAt; }
    // The first moment the back end still holds records of: the midnight
    // HistoryDays before today, not before the drives began.
    QDateTime historyStart() const;
    // The drive of a vehicle; none for a parked one or a stranger.
    const DemoDrive *drive(const QString &terminalId) const;
    // Where the vehicle is at a moment by its drive (a parked one where it stands).
    Fix fixAt(const DemoVehicle &vehicle, const QDateTime &time) const;
    // The same at the start of a tick of the drives (DemoDrive::TickSeconds from midnight).
    Fix fixAtTick(const DemoVehicle &vehicle, const QDate &day, int tick) const;
    // The last moment a vehicle has reported: now, or when it went offline.
    // An offline vehicle's terminal went off for good at a stop of its drive
    // in the drives' fourth week, at a moment fixed by the vehicle and the
    // world's number alone, so that every start finds it off and tells the
    // same past of it (only a clock set back before that moment finds it off
    // since its last stop before the start).
    QDateTime lastReport(const DemoVehicle &vehicle) const;

    // A loop's length in metres.
    double routeLength(int route) const;
    // The point at a distance along a loop (any distance: it wraps), and the
    // bearing of the loop there in whole degrees from north.
    QPointF pointAlong(int route, double distance, int *bearing = nullptr) const;
    // Distance in metres between two points given as roads give them.
    static double metresBetween(const QPointF &a, const QPointF &b);
    // Metres along a loop from its first point to each of its points, in
    // order (the first is 0).
    QList<double> pointDistances(int route) const;

    void start();
    void stop();
    bool isRunning() const;
    // One report interval of driving and reporting (what the timer runs).
    void step();
    // The vehicle's current report carries the alarm; false for an unknown
    // or offline vehicle, and for an overspeed alarm of a vehicle that is
    // not driving faster than OverspeedKmh.
    bool raiseAlarm(const QString &terminalId, quint32 alarmWord);

    // The demo logins as printed at start.
    QString loginsText() const;

Q_SIGNALS:
    void positionReported(const QString &terminalId);
    void alarmRaised(const QString &terminalId, quint32 alarmWord);

private:
    void buildTown();
    void buildVehicles();
    // Beside each vehicle: its drive and where on its loop it stands at every midnight.
    struct Course
    {
        DemoDrive drive;
        double depot = 0;
    };
    // Where the vehicle is when it has driven that many metres since midnight.
    Fix fixOf(const DemoVehicle &vehicle, const Course &course, double dayMetres, double speedKmh) const;
    const Course &courseOf(const DemoVehicle &vehicle) const;
    void place(DemoVehicle &vehicle, const Course &course, const QDateTime &time) const;
    void raiseRandomAlarm();
    // The moment fixed for an offline vehicle's terminal to go off: it went
    // off at the vehicle's last stop up to then.
    QDateTime wentOffAt(const QString &terminalId) const;
    DemoVehicle *find(const QString &terminalId);

    Settings m_settings;
    QRandomGenerator m_random;
    QList<DemoRoad> m_roads;
    QList<QList<QPointF>> m_routes;
    QList<QList<double>> m_cumulative;
    QList<DemoVehicle> m_vehicles;
    QList<Course> m_courses;
    QDateTime m_startedAt;
    // Terminal ID -> place in m_vehicles: every report looks a vehicle up.
    QHash<QString, qsizetype> m_vehicleIndex;
    DemoFleet m_fleet;
    Timer *m_reportTimer;
    Timer *m_alarmTimer;
};
