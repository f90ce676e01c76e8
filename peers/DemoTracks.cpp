/*
 * Answers track queries for the demo world's vehicles by sampling each vehicle's drive at every
 * drive tick of the asked period, and makes up winding tracks of any length for tests. Between two
 * ticks, an extra row is added at each loop point the vehicle passed. Every row is a JSON object
 * built by row(). track() reads positions only through DemoWorld, and install() hands a shared
 * DemoTracks to the web service as its track source.
 */
#include "DemoTracks.h"

#include "DemoWorld.h"
#include "FakeWebService.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Coordinates go out as rounded integers in millionths of a degree: a latitude of 31.8596 becomes
// 31859600. y is latitude and x is longitude.
QJsonObject row(const QString &time, const QPointF &lonLat, int speedKmh, int direction)
{
    return QJsonObject { { QStringLiteral("GPSTime"), time },
                         { QStringLiteral("Latitude"), qint64(std::llround(lonLat.y() * 1e6)) },
                         { QStringLiteral("Longitude"), qint64(std::llround(lonLat.x() * 1e6)) },
                         { QStringLiteral("Speed"), speedKmh },
                         { QStringLiteral("Direction"), direction } };
}
} // namespace

DemoTracks::DemoTracks(const DemoWorld &world)
    : m_world(world)
{ }

std::optional<QJsonArray> DemoTracks::track(const QString &terminalId, const QDateTime &from, const QDateTime &to) const
{
    // An unknown terminal gives no array at all, while an invalid or reversed period for a known
    // one gives an empty array.
    const DemoVehicle *v = m_world.vehicle(terminalId.trimmed());
    if (!v)
        return std::nullopt;
    QJsonArray rows;
    if (!from.isValid() || !to.isValid() || from > to)
        return rows;
    // Nothing is kept from before the month of records, nor after the last report.
    const QDateTime begin = std::max(from, m_world.historyStart());
    const QDateTime last = std::min(to, m_world.lastReport(*v));
    // Only a vehicle with a drive moves; a parked one gets its standing fix at every tick and no
    // corner rows.
    const bool driving = m_world.drive(v->terminalId) != nullptr;
    const QList<double> corners = m_world.pointDistances(v->route);
    const double length = m_world.routeLength(v->route);
    constexpr qint64 tickMs = DemoDrive::TickSeconds * 1000;
    std::optional<DemoWorld::Fix> previous;
    int previousSecond = 0;
    // The ticks are walked by day and number: reading times one by one would cost more than the drive.
    for (QDate day = begin.date(); day <= last.date() && rows.size() < MaxRows; day = day.addDays(1)) {
        const QDateTime midnight(day, QTime(0, 0));
        const int ticks = DemoDrive::ticksOn(day);
        // Rounds up to the first tick at or after begin. With 5 s ticks, begin at 00:00:07 gives
        // (7000 + 4999) / 5000 = 2, the tick at 00:00:10. Later days start at tick 0.
        const int firstTick = day == begin.date() ? int((midnight.msecsTo(begin) + tickMs - 1) / tickMs) : 0;
        // Rounds down to the last tick at or before last, never past the day's final tick; if the
        // clamped begin lies after last, no tick is walked.
        const int lastTick
            = day == last.date() ? int(std::min<qint64>(midnight.msecsTo(last) / tickMs, ticks - 1)) : ticks - 1;
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd "));
        // Turns seconds since midnight into the row's time: 3725 gives 01:02:05 after the date.
        const auto timeText = [&date](int second) {
            return date
                + QStringLiteral("%1:%2:%3")
                      .arg(second / 3600, 2, 10, QLatin1Char('0'))
                      .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(second % 60, 2, 10, QLatin1Char('0'));
        };
        for (int tick = firstTick; tick <= lastTick && rows.size() < MaxRows; ++tick) {
            const DemoWorld::Fix fix = m_world.fixAtTick(*v, day, tick);
            // Corners are looked for only between two ticks of the same day: at tick 0 the
            // previous fix and previousSecond belong to the day before.
            if (driving && previous && tick > 0 && length > 0) {
                // The corners passed since the step before, nearest first.
                const double travelled = std::fmod(
                    (v->reversed ? previous->distance - fix.distance : fix.distance - previous->distance) + length,
                    length);
                QList<double> passed;
                for (const double corner : corners) {
                    // Measures how far ahead of the previous position each loop point lies in the
                    // direction of travel. Only points strictly inside the step are kept, so a
                    // point hit exactly by a tick adds no extra row.
                    const double ahead = std::fmod(
                        (v->reversed ? previous->distance - corner : corner - previous->distance) + length, length);
                    if (ahead > 0 && ahead < travelled)
                        passed.append(ahead);
                }
                std::sort(passed.begin(), passed.end());
                for (const double ahead : std::as_const(passed)) {
                    // along may fall outside [0, length); pointAlong wraps it.
                    const double along = previous->distance + (v->reversed ? -ahead : ahead);
                    int bearing = 0;
                    // Leaving the corner: a reversed vehicle runs back down the segment before it.
                    const QPointF at = m_world.pointAlong(v->route, v->reversed ? along - 1e-6 : along, &bearing);
                    // The corner's time is interpolated by its share of the step, then clamped so
                    // it falls strictly between the two tick rows. With 5 s ticks, 50 m ahead of
                    // 200 m travelled gives 1.25, so the row is 1 s after the previous tick.
                    const int seconds
                        = std::clamp(int(ahead / travelled * DemoDrive::TickSeconds), 1, DemoDrive::TickSeconds - 1);
                    // A corner row carries the previous tick's speed.
                    rows.append(row(timeText(previousSecond + seconds), at, int(std::lround(previous->speedKmh)),
                                    v->reversed ? (bearing + 180) % 360 : bearing));
                }
            }
            previousSecond = tick * DemoDrive::TickSeconds;
            rows.append(row(timeText(previousSecond), fix.lonLat, int(std::lround(fix.speedKmh)), fix.direction));
            previous = fix;
        }
    }
    return rows;
}

void DemoTracks::install(FakeWebService &web, const DemoWorld &world)
{
    auto tracks = std::make_shared<DemoTracks>(world);
    // The lambda owns the DemoTracks through the shared pointer, so the tracks live as long as the
    // source does; they read the world by reference, so the world must outlive the web service's
    // queries.
    web.setTrackSource([tracks](const QString &terminalId, const QDateTime &from, const QDateTime &to) {
        return tracks->track(terminalId, from, to);
    });
}

QJsonArray DemoTracks::windingTrack(const QDateTime &start, int count, int stepMs, const QPointF &around)
{
    QJsonArray rows;
    // About 40 km/h along a slowly turning road that wanders round the point.
    const double metresPerStep = 11.0 * stepMs / 1000.0;
    const double degreesPerMetreLat = 1.0 / 111320.0;
    // A degree of longitude shrinks with the cosine of the latitude, so east-west moves are scaled
    // to keep the metres right.
    const double degreesPerMetreLon = degreesPerMetreLat / std::cos(around.y() * M_PI / 180);
    QPointF at = around;
    double heading = 0;
    for (int i = 0; i < count; ++i) {
        // heading is in radians, counterclockwise from east; the two slow sine terms make the road
        // bend back and forth.
        heading += 0.08 * std::sin(i / 37.0) + 0.03 * std::sin(i / 211.0);
        // The first five of every 97 steps stand still; otherwise the speed swings between 15 and
        // 45 km/h.
        const int speed = i % 97 < 5 ? 0 : int(30 + 15 * std::sin(i / 53.0));
        // Converts to compass degrees: heading 0 (east) gives 90, and heading π/2 (north) gives 0.
        // A negative remainder is lifted by 360 below.
        const int direction = int(std::lround(90 - heading * 180 / M_PI)) % 360;
        // Each row holds the position before this step's move. A stepMs under a second can repeat
        // the same time text, since times are whole seconds.
        rows.append(row(start.addMSecs(qint64(i) * stepMs).toString(timeFormat), at, speed,
                        direction < 0 ? direction + 360 : direction));
        if (speed > 0) {
            at.rx() += std::cos(heading) * metresPerStep * degreesPerMetreLon;
            at.ry() += std::sin(heading) * metresPerStep * degreesPerMetreLat;
        }
        // Stay within some kilometres of the point.
        const QPointF off = at - around;
        // Outside a box of 0.05 degrees of longitude and 0.04 of latitude, the heading turns 2
        // degrees more each step until the road comes back inside.
        if (std::abs(off.x()) > 0.05 || std::abs(off.y()) > 0.04)
            heading += M_PI / 90;
    }
    return rows;
}
