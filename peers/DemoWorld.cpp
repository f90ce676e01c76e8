/*
 * Builds and runs the demo world: a grid of streets inside a ring road, eight closed loops over
 * them with running distances, and the vehicles the settings ask for. Each vehicle has a Course at
 * the same index in m_courses, and a driving vehicle's course holds a drive that gives the metres
 * driven since midnight and the speed. fixOf turns those, with the vehicle's depot and direction,
 * into a point on its loop through pointAlong. The report timer runs step, which moves and reports
 * every online vehicle, and the alarm timer runs raiseRandomAlarm. The constructor builds the town
 * before the vehicles, because vehicles read the loops.
 */
#include "DemoWorld.h"

#include "platform/Clock.h"
#include "platform/Timer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Metres per degree of latitude, and of longitude at the equator; metresBetween scales longitude
// by the cosine of the latitude.
constexpr double MetresPerDegree = 111319.49;
// About a kilometre between streets.
constexpr double LatitudeStep = 0.009;
// 0.0106 is about 0.009 / cos(31.86°), so blocks come out about as wide as they are tall.
constexpr double LongitudeStep = 0.0106;
// Streets run at indices -3 to 3 each way, seven of each, matching the seven names in each list
// below.
constexpr int GridReach = 3;
constexpr double RingLatitudeRadius = 0.04;
constexpr int RingPoints = 64;
// The offline vehicles' terminals went off for good in the drives' fourth
// week, each on a day and in the working hours of its own.
constexpr int OfflineFromDay = 21;
// Together these give day offsets 21 to 27 after DemoDrive::firstDay() and minutes 420 to 1139,
// that is, 07:00 to 18:59.
constexpr int OfflineDays = 7;
constexpr int OfflineEarliestMinute = 7 * 60;
constexpr int OfflineMinutes = 12 * 60;

const QStringList eastWestNames { QStringLiteral("宁西路"),   QStringLiteral("黄山路"), QStringLiteral("望江西路"),
                                  QStringLiteral("长江西路"), QStringLiteral("淮河路"), QStringLiteral("寿春路"),
                                  QStringLiteral("北一环路") };
const QStringList northSouthNames { QStringLiteral("西二环路"), QStringLiteral("潜山路"),   QStringLiteral("科学大道"),
                                    QStringLiteral("金寨路"),   QStringLiteral("徽州大道"), QStringLiteral("马鞍山路"),
                                    QStringLiteral("东二环路") };

double ringLongitudeRadius()
{
    // Dividing by the cosine of the latitude makes the ring round in metres, not in degrees.
    return RingLatitudeRadius / std::cos(DemoWorld::CentreLatitude * std::numbers::pi / 180.0);
}

QPointF gridPoint(int eastIndex, int northIndex)
{
    return { DemoWorld::CentreLongitude + eastIndex * LongitudeStep,
             DemoWorld::CentreLatitude + northIndex * LatitudeStep };
}

// A loop around the grid rectangle between two street indices each way.
QList<QPointF> rectangleLoop(int west, int east, int south, int north, bool clockwise)
{
    // Clockwise on a north-up map: from the south-west corner north, then east, then south.
    QList<QPointF> loop { gridPoint(west, south), gridPoint(west, north), gridPoint(east, north),
                          gridPoint(east, south) };
    if (!clockwise)
        std::reverse(loop.begin(), loop.end());
    return loop;
}

QList<QPointF> ringLoop()
{
    QList<QPointF> loop;
    // Angles are taken from north, with sine as east, so the points start due north and run
    // clockwise.
    for (int i = 0; i < RingPoints; ++i) {
        const double angle = 2 * std::numbers::pi * i / RingPoints;
        loop.append({ DemoWorld::CentreLongitude + ringLongitudeRadius() * std::sin(angle),
                      DemoWorld::CentreLatitude + RingLatitudeRadius * std::cos(angle) });
    }
    return loop;
}

int bearingBetween(const QPointF &from, const QPointF &to)
{
    const double meanLatitude = (from.y() + to.y()) / 2 * std::numbers::pi / 180.0;
    // East is scaled by the cosine of the mean latitude so that atan2(east, north) is a compass
    // bearing. Due east gives 90, and due west gives -90, which is lifted to 270.
    const double east = (to.x() - from.x()) * std::cos(meanLatitude);
    const double north = to.y() - from.y();
    const int degrees = int(std::lround(std::atan2(east, north) * 180.0 / std::numbers::pi));
    return (degrees % 360 + 360) % 360;
}
} // namespace

const QList<int> &DemoWorld::alarmBits()
{
    static const QList<int> bits { 0, 1, 8, 16, 17, 27, 31 };
    return bits;
}

const QList<int> &DemoWorld::standingAlarmBits()
{
    static const QList<int> bits { 0, 8, 16, 27, 31 };
    return bits;
}

int DemoWorld::alarmBitFor(quint32 drawn, double speedKmh)
{
    static const QList<int> drivingBits { 16, 17 };
    // A standing vehicle draws among the five standing bits by drawn mod 5. A moving vehicle above
    // OverspeedKmh gets the overspeed bit on even draws; otherwise drawn / 2 picks a driving bit,
    // so drawn 7 gives 3 mod 2 = 1, bit 17. Exactly 60 km/h is not overspeed, matching raiseAlarm.
    if (speedKmh <= 0)
        return standingAlarmBits().at(drawn % standingAlarmBits().size());
    if (speedKmh > OverspeedKmh && drawn % 2 == 0)
        return OverspeedBit;
    return drivingBits.at(drawn / 2 % drivingBits.size());
}

DemoWorld::DemoWorld(QObject *parent)
    : DemoWorld(Settings(), parent)
{ }

DemoWorld::DemoWorld(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_random(settings.worldNumber)
    , m_reportTimer(new Timer(this))
    , m_alarmTimer(new Timer(this))
{
    // The settings are clamped first: the counts to their limits, the report interval to between
    // 100 ms and an hour, and a negative alarm interval to 0, which start() treats as no alarms.
    m_settings.singleVehicles = std::clamp(m_settings.singleVehicles, 0, MaxSingleVehicles);
    m_settings.fleetVehicles = std::clamp(m_settings.fleetVehicles, 0, MaxFleetVehicles);
    m_settings.reportIntervalMs = std::clamp(m_settings.reportIntervalMs, 100, 3600 * 1000);
    m_settings.alarmIntervalMs = std::max(0, m_settings.alarmIntervalMs);
    m_reportTimer->setInterval(m_settings.reportIntervalMs);
    m_alarmTimer->setInterval(m_settings.alarmIntervalMs);
    connect(m_reportTimer, &Timer::timeout, this, &DemoWorld::step);
    connect(m_alarmTimer, &Timer::timeout, this, &DemoWorld::raiseRandomAlarm);
    // Taken before buildVehicles, which uses it as now for first reports and offline moments.
    m_startedAt = Clock::instance().now();
    buildTown();
    buildVehicles();
}

DemoWorld::~DemoWorld() = default;

void DemoWorld::buildTown()
{
    const double westEnd = CentreLongitude - GridReach * LongitudeStep;
    const double eastEnd = CentreLongitude + GridReach * LongitudeStep;
    const double southEnd = CentreLatitude - GridReach * LatitudeStep;
    const double northEnd = CentreLatitude + GridReach * LatitudeStep;
    // Each index makes one east-west and one north-south street; only the middle pair reaches the
    // ring and is marked main.
    for (int i = -GridReach; i <= GridReach; ++i) {
        // The middle avenues run on to the ring road.
        const bool main = i == 0;
        const double latitude = CentreLatitude + i * LatitudeStep;
        const double longitude = CentreLongitude + i * LongitudeStep;
        m_roads.append(DemoRoad { eastWestNames.at(i + GridReach),
                                  { QPointF(main ? CentreLongitude - ringLongitudeRadius() : westEnd, latitude),
                                    QPointF(main ? CentreLongitude + ringLongitudeRadius() : eastEnd, latitude) },
                                  main });
        m_roads.append(DemoRoad { northSouthNames.at(i + GridReach),
                                  { QPointF(longitude, main ? CentreLatitude - RingLatitudeRadius : southEnd),
                                    QPointF(longitude, main ? CentreLatitude + RingLatitudeRadius : northEnd) },
                                  main });
    }
    QList<QPointF> ring = ringLoop();
    // The ring road repeats its first point so its drawn line closes; the ring route does not,
    // because routes join their last point to their first.
    ring.append(ring.first());
    m_roads.append(DemoRoad { QStringLiteral("环城公路"), ring, true });

    // Eight loops; the fifth, index 4, is the ring, which buildVehicles gives faster cruise
    // speeds.
    m_routes = { rectangleLoop(-1, 1, -1, 1, true),
                 rectangleLoop(-2, 2, -3, 0, false),
                 rectangleLoop(-3, 0, 0, 3, true),
                 rectangleLoop(1, 3, -2, 2, false),
                 ringLoop(),
                 rectangleLoop(-3, 3, -3, 3, true),
                 rectangleLoop(0, 3, 1, 3, false),
                 rectangleLoop(-3, -1, -2, 0, true) };
    for (const QList<QPointF> &route : std::as_const(m_routes)) {
        // Entry k is the metres from the first point to point k. The extra last entry includes the
        // closing segment, so it is the loop length.
        QList<double> cumulative { 0 };
        for (qsizetype i = 0; i < route.size(); ++i)
            cumulative.append(cumulative.last() + metresBetween(route.at(i), route.at((i + 1) % route.size())));
        m_cumulative.append(cumulative);
    }
}

void DemoWorld::buildVehicles()
{
    static const QList<QPair<QString, QString>> namedSingles {
        { QStringLiteral("皖A12345"), QStringLiteral("123456") },
        { QStringLiteral("皖A67890"), QStringLiteral("123456") },
        { QStringLiteral("皖A13579"), QStringLiteral("135790") },
    };
    const QDateTime now = m_startedAt;
    const int total = m_settings.singleVehicles + m_settings.fleetVehicles;
    for (int i = 0; i < total; ++i) {
        DemoVehicle v;
        const bool single = i < m_settings.singleVehicles;
        const int n = single ? i : i - m_settings.singleVehicles;
        if (single) {
            v.plate = n < namedSingles.size() ? namedSingles.at(n).first
                                              : QStringLiteral("皖A3%1").arg(n + 1, 4, 10, QLatin1Char('0'));
            v.password = n < namedSingles.size() ? namedSingles.at(n).second : QStringLiteral("123456");
            // Terminal IDs are 138 or 139 followed by n + 1 in eight digits, so the second fleet
            // vehicle is 13900000002.
            v.terminalId = QStringLiteral("138%1").arg(n + 1, 8, 10, QLatin1Char('0'));
        } else {
            v.plate = QStringLiteral("皖AF%1").arg(n + 1, 4, 10, QLatin1Char('0'));
            v.password = QLatin1String(FleetVehiclePassword);
            v.terminalId = QStringLiteral("139%1").arg(n + 1, 8, 10, QLatin1Char('0'));
            v.inFleet = true;
            m_fleet.terminalIds.append(v.terminalId);
        }
        // A fleet shows every state: a few vehicles parked, a few offline.
        const bool offline = !single && n % 7 == 6;
        const bool parked = !single && !offline && n % 8 == 3;
        v.online = !offline;
        v.time = now;
        Course course;
        if (parked) {
            v.route = -1;
            // A parked vehicle stands at a random grid crossing with a random heading, keeping
            // route -1 and a default Course.
            const QPointF at = gridPoint(int(m_random.bounded(-GridReach, GridReach + 1)),
                                         int(m_random.bounded(-GridReach, GridReach + 1)));
            v.longitude = at.x();
            v.latitude = at.y();
            v.direction = int(m_random.bounded(360));
        } else {
            // Loops are dealt out in turn, and every second round of eight vehicles drives
            // backwards: i = 8 to 15 are reversed.
            v.route = i % int(m_routes.size());
            v.reversed = (i / m_routes.size()) % 2 == 1;
            const bool ring = v.route == 4;
            // Cruise speeds are 70 to 89 km/h on the ring and 30 to 64 km/h elsewhere.
            v.cruiseKmh = (ring ? 70 : 30) + m_random.bounded(ring ? 20 : 35);
            // The seed depends only on the terminal ID and the world number, so a vehicle's drive
            // does not change with other vehicles or with m_random's draws.
            course.drive = DemoDrive(quint32(qHash(v.terminalId, 0)) ^ (m_settings.worldNumber * 2654435761u),
                                     v.cruiseKmh, routeLength(v.route));
            // Depots spread along the loop by the golden ratio, so that
            // vehicles of one loop never start together.
            course.depot = std::fmod(0.618034 * (i + 1), 1.0) * routeLength(v.route);
            // A terminal goes offline where its vehicle was parked and switched off.
            if (offline)
                v.time = course.drive.lastStandstill(std::min(wentOffAt(v.terminalId), now));
            place(v, course, v.time);
        }
        // The index is taken before the append, so it is the vehicle's place in m_vehicles, and
        // m_courses stays parallel to m_vehicles.
        m_vehicleIndex.insert(v.terminalId, m_vehicles.size());
        m_vehicles.append(v);
        m_courses.append(course);
    }
    // The fleet account is filled only when there are fleet vehicles.
    if (m_settings.fleetVehicles > 0) {
        m_fleet.name = QStringLiteral("demo");
        m_fleet.password = QStringLiteral("123456");
        m_fleet.userId = QStringLiteral("1001");
        m_fleet.realName = QStringLiteral("演示用户");
        m_fleet.department = QStringLiteral("演示车队");
    }
}

QDateTime DemoWorld::wentOffAt(const QString &terminalId) const
{
    // Not drawn from m_random: every other vehicle of the world keeps its drive.
    quint64 drawn = (quint64(qHash(terminalId, 0)) << 32 | m_settings.worldNumber) * 0x9E3779B97F4A7C15ull;
    // The terminal hash fills the high half and the world number the low half. After mixing, drawn
    // % 7 picks the day and drawn / 7 % 720 picks the minute.
    drawn ^= drawn >> 29;
    const QDate day = DemoDrive::firstDay().addDays(OfflineFromDay + qint64(drawn % OfflineDays));
    const int minute = OfflineEarliestMinute + int(drawn / OfflineDays % OfflineMinutes);
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(minute) * 60);
}

double DemoWorld::routeLength(int route) const
{
    // A parked vehicle's route -1, and any other index out of range, gives 0.
    return route >= 0 && route < m_cumulative.size() ? m_cumulative.at(route).last() : 0;
}

QPointF DemoWorld::pointAlong(int route, double distance, int *bearing) const
{
    // An unknown route gives a default point and leaves bearing untouched.
    if (route < 0 || route >= m_routes.size())
        return {};
    const QList<QPointF> &points = m_routes.at(route);
    const QList<double> &cumulative = m_cumulative.at(route);
    const double length = cumulative.last();
    // Wraps any distance into [0, length), so a negative distance counts back from the end.
    double d = std::fmod(distance, length);
    if (d < 0)
        d += length;
    // The segment whose end lies past d.
    const auto end = std::upper_bound(cumulative.cbegin() + 1, cumulative.cend() - 1, d);
    const qsizetype segment = std::distance(cumulative.cbegin(), end) - 1;
    const QPointF &from = points.at(segment);
    const QPointF &to = points.at((segment + 1) % points.size());
    const double span = cumulative.at(segment + 1) - cumulative.at(segment);
    // A zero-length segment takes its start point rather than dividing by zero.
    const double t = span > 0 ? (d - cumulative.at(segment)) / span : 0;
    if (bearing)
        *bearing = bearingBetween(from, to);
    return from + (to - from) * t;
}

double DemoWorld::metresBetween(const QPointF &a, const QPointF &b)
{
    const double meanLatitude = (a.y() + b.y()) / 2 * std::numbers::pi / 180.0;
    // A flat-earth approximation in which longitude differences shrink by the cosine of the mean
    // latitude.
    return std::hypot((b.x() - a.x()) * std::cos(meanLatitude), b.y() - a.y()) * MetresPerDegree;
}

QList<double> DemoWorld::pointDistances(int route) const
{
    if (route < 0 || route >= m_cumulative.size())
        return {};
    // Drops the final entry, the full length back at the first point, leaving one distance per
    // point.
    return m_cumulative.at(route).first(m_cumulative.at(route).size() - 1);
}

DemoWorld::Fix DemoWorld::fixOf(const DemoVehicle &vehicle, const Course &course, double dayMetres,
                                double speedKmh) const
{
    // A parked vehicle, or a course whose drive has no top speed, stands at its stored position
    // with speed and distance 0.
    if (vehicle.route < 0 || course.drive.topKmh() <= 0)
        return Fix { QPointF(vehicle.longitude, vehicle.latitude), vehicle.direction, 0, 0 };
    const double length = routeLength(vehicle.route);
    // At midnight dayMetres is 0, so the vehicle is at its depot; a reversed one counts back from
    // there.
    double distance = std::fmod(course.depot + (vehicle.reversed ? -dayMetres : dayMetres), length);
    if (distance < 0)
        distance += length;
    int bearing = 0;
    const QPointF at = pointAlong(vehicle.route, distance, &bearing);
    // Driving backwards along the loop turns the segment's bearing by 180 degrees.
    return Fix { at, vehicle.reversed ? (bearing + 180) % 360 : bearing, speedKmh, distance };
}

void DemoWorld::place(DemoVehicle &vehicle, const Course &course, const QDateTime &time) const
{
    const Fix fix = fixOf(vehicle, course, course.drive.dayMetres(time.date(), time), course.drive.speedAt(time));
    vehicle.longitude = fix.lonLat.x();
    vehicle.latitude = fix.lonLat.y();
    vehicle.direction = fix.direction;
    vehicle.distance = fix.distance;
    vehicle.speedKmh = fix.speedKmh;
}

const DemoWorld::Course &DemoWorld::courseOf(const DemoVehicle &vehicle) const
{
    const auto at = m_vehicleIndex.constFind(vehicle.terminalId);
    // A vehicle of no course stands where it is.
    static const Course none;
    // An unlisted terminal ID gets the shared default Course.
    return at != m_vehicleIndex.cend() && *at < m_courses.size() ? m_courses.at(*at) : none;
}

DemoWorld::Fix DemoWorld::fixAt(const DemoVehicle &vehicle, const QDateTime &time) const
{
    const Course &course = courseOf(vehicle);
    // A parked vehicle skips the drive and is placed where it stands.
    if (vehicle.route < 0)
        return fixOf(vehicle, course, 0, 0);
    return fixOf(vehicle, course, course.drive.dayMetres(time.date(), time), course.drive.speedAt(time));
}

DemoWorld::Fix DemoWorld::fixAtTick(const DemoVehicle &vehicle, const QDate &day, int tick) const
{
    const Course &course = courseOf(vehicle);
    if (vehicle.route < 0)
        return fixOf(vehicle, course, 0, 0);
    return fixOf(vehicle, course, course.drive.dayMetresAtTick(day, tick), course.drive.speedAtTick(day, tick));
}

const DemoDrive *DemoWorld::drive(const QString &terminalId) const
{
    const DemoVehicle *v = vehicle(terminalId);
    // A parked vehicle has only a default Course, so no drive is offered.
    if (!v || v->route < 0)
        return nullptr;
    return &m_courses.at(m_vehicleIndex.value(terminalId)).drive;
}

QDateTime DemoWorld::historyStart() const
{
    // Midnight HistoryDays before today by the platform clock, so a virtual clock moves this
    // window.
    const QDateTime kept(Clock::instance().now().date().addDays(-HistoryDays), QTime(0, 0));
    return std::max(kept, DemoDrive::serviceStart());
}

QDateTime DemoWorld::lastReport(const DemoVehicle &vehicle) const
{
    return vehicle.online ? Clock::instance().now() : vehicle.time;
}

const DemoVehicle *DemoWorld::vehicle(const QString &terminalId) const
{
    const auto at = m_vehicleIndex.constFind(terminalId);
    // A hashed hit is confirmed against the stored terminal ID; otherwise a linear search runs
    // over all vehicles.
    if (at != m_vehicleIndex.cend() && *at < m_vehicles.size() && m_vehicles.at(*at).terminalId == terminalId)
        return &m_vehicles.at(*at);
    for (const DemoVehicle &v : m_vehicles) {
        if (v.terminalId == terminalId)
            return &v;
    }
    return nullptr;
}

DemoVehicle *DemoWorld::find(const QString &terminalId)
{
    // Reuses the const lookup and drops the const, since this object owns m_vehicles.
    return const_cast<DemoVehicle *>(std::as_const(*this).vehicle(terminalId));
}

void DemoWorld::start()
{
    m_reportTimer->start();
    if (m_settings.alarmIntervalMs > 0)
        m_alarmTimer->start();
}

void DemoWorld::stop()
{
    m_reportTimer->stop();
    m_alarmTimer->stop();
}

bool DemoWorld::isRunning() const
{
    return m_reportTimer->isActive();
}

void DemoWorld::step()
{
    const QDateTime now = Clock::instance().now();
    QStringList reporting;
    for (qsizetype i = 0; i < m_vehicles.size(); ++i) {
        DemoVehicle &v = m_vehicles[i];
        // Every vehicle's alarm word is cleared, including offline ones, so an alarm lasts one
        // report interval.
        v.alarmWord = 0;
        if (!v.online)
            continue;
        // m_courses is indexed in step with m_vehicles; a parked vehicle only gets a new time.
        if (v.route >= 0)
            place(v, m_courses.at(i), now);
        v.time = now;
        reporting.append(v.terminalId);
    }
    // The signals go out only after every vehicle is updated, so a handler that reads another
    // vehicle sees it at the same moment.
    for (const QString &terminalId : std::as_const(reporting))
        Q_EMIT positionReported(terminalId);
}

bool DemoWorld::raiseAlarm(const QString &terminalId, quint32 alarmWord)
{
    DemoVehicle *v = find(terminalId);
    if (!v || !v->online || alarmWord == 0)
        return false;
    // The overspeed bit is refused unless the vehicle's last placed speed is above OverspeedKmh.
    if ((alarmWord & (1u << OverspeedBit)) && v->speedKmh <= OverspeedKmh)
        return false;
    // Alarms raised within one report interval accumulate, and the signal carries the combined
    // word.
    v->alarmWord |= alarmWord;
    Q_EMIT alarmRaised(terminalId, v->alarmWord);
    return true;
}

void DemoWorld::raiseRandomAlarm()
{
    QStringList candidates;
    for (const DemoVehicle &v : std::as_const(m_vehicles)) {
        if (v.online)
            candidates.append(v.terminalId);
    }
    if (candidates.isEmpty())
        return;
    // Only online vehicles are drawn, and alarmBitFor gives overspeed only above OverspeedKmh, so
    // raiseAlarm's checks pass.
    const QString terminalId = candidates.at(int(m_random.bounded(int(candidates.size()))));
    raiseAlarm(terminalId, 1u << alarmBitFor(m_random.generate(), find(terminalId)->speedKmh));
}

QString DemoWorld::loginsText() const
{
    QString out;
    QList<const DemoVehicle *> singles;
    QList<const DemoVehicle *> fleet;
    for (const DemoVehicle &v : m_vehicles)
        (v.inFleet ? fleet : singles).append(&v);
    if (!singles.isEmpty()) {
        out += QStringLiteral("Single vehicles (plate / password / terminal):\n");
        for (const DemoVehicle *v : std::as_const(singles))
            out += QStringLiteral("  %1  %2  %3\n").arg(v->plate, v->password, v->terminalId);
    }
    if (!fleet.isEmpty()) {
        // A lone fleet vehicle is named by itself; a larger fleet shows the count and the first
        // and last plates.
        if (fleet.size() == 1) {
            out += QStringLiteral("Fleet user (user name / password): %1 / %2, 1 vehicle %3\n")
                       .arg(m_fleet.name, m_fleet.password, fleet.first()->plate);
        } else {
            out += QStringLiteral("Fleet user (user name / password): %1 / %2, %3 vehicles %4 ... %5\n")
                       .arg(m_fleet.name, m_fleet.password)
                       .arg(fleet.size())
                       .arg(fleet.first()->plate, fleet.last()->plate);
        }
        out += QStringLiteral("  each fleet vehicle also logs in alone with the password %1\n")
                   .arg(QLatin1String(FleetVehiclePassword));
    }
    return out;
}
