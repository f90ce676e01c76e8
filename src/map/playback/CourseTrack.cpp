/*
 * Builds an immutable track from a JSON array of position records. Each record becomes a step with
 * its texts, its numbers and its adjusted map coordinate, and the steps are put in time order. The
 * constructor then gathers the drawable steps into one polyline, with maps both ways between steps
 * and line points, and computes its bounds and simplified levels once.
 */
#include "map/playback/CourseTrack.h"

#include "core/geo/MapAdjustClass.h"
#include "core/util/LooseValue.h"

#include <QDate>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace {
// Digits at [from, from + count) of text as a number, or -1.
int digits(const QString &text, int from, int count)
{
    // Callers check the length first; a non-digit anywhere turns the whole field into -1.
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QString looseText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

double looseDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    return LooseValue::doubleValue(value.toString());
}
} // namespace

std::optional<qint64> CourseTrack::timeKey(const QString &text)
{
    // Read by hand: a long track has a hundred thousand of them.
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59 || !QDate::isValid(year, month, day))
        return std::nullopt;
    // Mixed radix: months get 13 slots and days get 32, more than either can use, so a later month
    // always outweighs any day and the keys order as the times do.
    return ((((qint64(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 + second;
}

CourseStep CourseTrack::stepFromRecord(const QJsonObject &record)
{
    CourseStep step;
    step.gpsTime = looseText(record.value(QLatin1String("GPSTime")));
    const QJsonValue speed = record.value(QLatin1String("Speed"));
    const QJsonValue direction = record.value(QLatin1String("Direction"));
    step.speedText = looseText(speed);
    step.directionText = looseText(direction);
    step.latitude = looseDouble(record.value(QLatin1String("Latitude")));
    step.longitude = looseDouble(record.value(QLatin1String("Longitude")));
    const double speedValue = std::floor(looseDouble(speed));
    const double directionValue = std::floor(looseDouble(direction));
    step.speed = std::isfinite(speedValue) ? float(speedValue) : 0.0f;
    // The bound keeps the cast within qint32; a non-number or a huge value becomes 0.
    step.direction = std::isfinite(directionValue) && std::abs(directionValue) < 1e9 ? qint32(directionValue) : 0;
    const double lat = step.latitude / 1000000;
    const double lon = step.longitude / 1000000;
    // With a non-finite position the coordinate is left as constructed. The adjust call takes
    // latitude first and is passed 1 for the latitude result and 0 for the longitude one.
    if (std::isfinite(lat) && std::isfinite(lon)) {
        step.coordinate.latitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 1);
        step.coordinate.longitude = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 0);
    }
    return step;
}

CourseTrack CourseTrack::fromAnswer(const QJsonArray &answer)
{
    QList<CourseStep> steps;
    QList<qint64> keys;
    steps.reserve(answer.size());
    keys.reserve(answer.size());
    for (const QJsonValue &value : answer) {
        if (!value.isObject())
            continue;
        steps.append(stepFromRecord(value.toObject()));
        // Unreadable times get the largest key, so they sort after all readable ones.
        keys.append(timeKey(steps.last().gpsTime).value_or(std::numeric_limits<qint64>::max()));
    }
    QList<qsizetype> order(steps.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // An answer already in order skips the copy. Otherwise stable_sort keeps steps with equal
    // times, the unreadable ones included, in the order received.
    if (!std::is_sorted(keys.cbegin(), keys.cend())) {
        std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
        QList<CourseStep> sorted;
        sorted.reserve(steps.size());
        for (qsizetype i : std::as_const(order))
            sorted.append(std::move(steps[i]));
        steps = std::move(sorted);
    }
    return CourseTrack(std::move(steps));
}

CourseTrack::CourseTrack(QList<CourseStep> steps)
    : m_steps(std::move(steps))
{
    QList<MapPoint> points;
    points.reserve(m_steps.size());
    m_stepLinePoints.reserve(m_steps.size());
    // Example: drawable, not drawable, drawable gives step-to-point 0, -1, 1 and point-to-step 0,
    // 2.
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const CourseStep &step = m_steps.at(i);
        if (!step.isDrawable()) {
            m_stepLinePoints.append(-1);
            continue;
        }
        m_stepLinePoints.append(int(points.size()));
        m_lineSteps.append(int(i));
        points.append(MapGeometry::mapPointForCoordinate(step.coordinate));
    }
    m_bounds = MapGeometry::boundingMapRect(points);
    m_line = PolylineSimplifier(std::move(points));
    // Made where the track is read (a worker): the first paint only looks up.
    m_line.prepareAllLevels();
}
