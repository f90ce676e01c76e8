#include "DemoTracks.h"

#include "DemoWorld.h"
#include "FakeWebService.h"

#include <QJsonObject>

#include <cmath>
#include <memory>

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QJsonObject row(const QDateTime &time, const QPointF &lonLat, int speedKmh, int direction)
{
    return QJsonObject { { QStringLiteral("GPSTime"), time.toString(timeFormat) },
                         { QStringLiteral("Latitude"), qint64(std::llround(lonLat.y() * 1e6)) },
                         { QStringLiteral("Longitude"), qint64(std::llround(lonLat.x() * 1e6)) },
                         { QStringLiteral("Speed"), speedKmh },
                         { QStringLiteral("Direction"), direction } };
}
} // namespace

DemoTracks::DemoTracks(const DemoWorld &world, const QDateTime &anchor)
    : m_world(world)
    , m_anchor(anchor)
    , m_stepSeconds(qMax(1, world.settings().reportIntervalMs / 1000))
{
    for (const DemoVehicle &v : world.vehicles()) {
        Anchor a;
        a.route = v.route;
        a.reversed = v.reversed;
        a.distance = v.distance;
        a.cruiseKmh = v.cruiseKmh;
        a.direction = v.direction;
        a.lonLat = QPointF(v.longitude, v.latitude);
        m_anchors.insert(v.terminalId, a);
    }
}

std::optional<QJsonArray> DemoTracks::track(const QString &terminalId, const QDateTime &from, const QDateTime &to) const
{
    const auto found = m_anchors.constFind(terminalId.trimmed());
    if (found == m_anchors.constEnd())
        return std::nullopt;
    const Anchor &a = *found;
    QJsonArray rows;
    if (!from.isValid() || !to.isValid() || from > to)
        return rows;
    // Steps fall on whole multiples of the interval since the anchor, so that
    // overlapping periods agree on their common steps.
    const qint64 offset = m_anchor.secsTo(from);
    qint64 first = offset / m_stepSeconds * m_stepSeconds;
    if (first < offset)
        first += m_stepSeconds;
    // After the anchor the world's own drive is recorded as it happens.
    const QDateTime last = qMin(to, m_anchor);
    for (QDateTime t = m_anchor.addSecs(first); t <= last && rows.size() < MaxRows; t = t.addSecs(m_stepSeconds)) {
        if (a.route < 0) {
            rows.append(row(t, a.lonLat, 0, a.direction));
            continue;
        }
        const double metres = a.cruiseKmh / 3.6 * double(m_anchor.secsTo(t));
        int bearing = 0;
        const QPointF at = m_world.pointAlong(a.route, a.distance + (a.reversed ? -metres : metres), &bearing);
        rows.append(row(t, at, int(std::lround(a.cruiseKmh)), a.reversed ? (bearing + 180) % 360 : bearing));
    }
    for (const Report &report : m_recorded.value(found.key())) {
        if (rows.size() >= MaxRows || report.time > to)
            break;
        if (report.time >= from)
            rows.append(row(report.time, report.lonLat, report.speedKmh, report.direction));
    }
    return rows;
}

void DemoTracks::record(const DemoVehicle &vehicle)
{
    if (!m_anchors.contains(vehicle.terminalId) || vehicle.time <= m_anchor)
        return;
    QList<Report> &reports = m_recorded[vehicle.terminalId];
    if (!reports.isEmpty() && reports.last().time >= vehicle.time)
        return;
    reports.append({ vehicle.time, QPointF(vehicle.longitude, vehicle.latitude), int(std::lround(vehicle.speedKmh)),
                     vehicle.direction });
    if (reports.size() > MaxRecorded)
        reports.remove(0, reports.size() - MaxRecorded);
}

void DemoTracks::install(FakeWebService &web, DemoWorld &world, const QDateTime &anchor)
{
    auto tracks = std::make_shared<DemoTracks>(world, anchor);
    QObject::connect(&world, &DemoWorld::positionReported, &web, [tracks, &world](const QString &terminalId) {
        if (const DemoVehicle *vehicle = world.vehicle(terminalId))
            tracks->record(*vehicle);
    });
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
    const double degreesPerMetreLon = degreesPerMetreLat / std::cos(around.y() * M_PI / 180);
    QPointF at = around;
    double heading = 0;
    for (int i = 0; i < count; ++i) {
        heading += 0.08 * std::sin(i / 37.0) + 0.03 * std::sin(i / 211.0);
        const int speed = i % 97 < 5 ? 0 : int(30 + 15 * std::sin(i / 53.0));
        const int direction = int(std::lround(90 - heading * 180 / M_PI)) % 360;
        rows.append(row(start.addMSecs(qint64(i) * stepMs), at, speed, direction < 0 ? direction + 360 : direction));
        if (speed > 0) {
            at.rx() += std::cos(heading) * metresPerStep * degreesPerMetreLon;
            at.ry() += std::sin(heading) * metresPerStep * degreesPerMetreLat;
        }
        // Stay within some kilometres of the point.
        const QPointF off = at - around;
        if (std::abs(off.x()) > 0.05 || std::abs(off.y()) > 0.04)
            heading += M_PI / 90;
    }
    return rows;
}
