/*
 * Walks a demo track point by point and adds the straight-line distance between consecutive points
 * onto the given odometer. It emits one sample for each quarter hour of GPS time, plus the final
 * point. Fuel follows from the odometer alone through fuelAt, so samples of adjacent periods agree
 * where they meet.
 */
#include "DemoOil.h"

#include "DemoWorld.h"

#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Track rows hold coordinates in millionths of a degree. They are turned back to degrees, with
// longitude as x, before DemoWorld measures them.
double metresBetween(const QJsonObject &from, const QJsonObject &to)
{
    const auto point = [](const QJsonObject &row) {
        return QPointF(row.value(QLatin1String("Longitude")).toDouble() / 1e6,
                       row.value(QLatin1String("Latitude")).toDouble() / 1e6);
    };
    return DemoWorld::metresBetween(point(from), point(to));
}
} // namespace

double DemoOil::odometerBaseKm(const QString &terminalId)
{
    // Takes the last six digits of the terminal ID modulo 60,000 and adds them to 50,000 km: an ID
    // ending 123456 gives 53,456 km.
    const quint64 digits = terminalId.right(6).toULongLong();
    return 50000.0 + double(digits % 60000);
}

double DemoOil::fuelAt(double odometerKm)
{
    // The tank empties at 0.09 l/km over its 48 usable litres, then refills to 60. At 500 km it
    // holds 15 l, and at 534 km 60 − (48.06 mod 48), about 59.94 l.
    return TankLitres - std::fmod(std::max(odometerKm, 0.0) * LitresPerKm, TankLitres - ReserveLitres);
}

QJsonArray DemoOil::samplesFromTrack(const QJsonArray &track, double odometerKm)
{
    QJsonArray samples;
    double odometer = odometerKm;
    QJsonObject previous;
    QString lastQuarter;
    for (qsizetype i = 0; i < track.size(); ++i) {
        const QJsonObject row = track.at(i).toObject();
        const QString text = row.value(QLatin1String("GPSTime")).toString();
        // "yyyy-MM-dd HH:mm:ss": the quarter of an hour is read off the text,
        // the text as a time only where it is sampled (a day has 17,280 points).
        if (text.size() != timeFormat.size())
            continue;
        // Distance is added even for points that are not sampled, so the odometer counts the whole
        // track.
        if (!previous.isEmpty())
            odometer += metresBetween(previous, row) / 1000.0;
        previous = row;
        // The first point of each quarter of an hour, and the last point.
        const QString quarter = text.left(14) + QChar(u'0' + text.mid(14, 2).toInt() / 15);
        // A point in a quarter already sampled is skipped, except the track's last point.
        if (quarter == lastQuarter && i + 1 < track.size())
            continue;
        const QDateTime time = QDateTime::fromString(text, timeFormat);
        if (!time.isValid())
            continue;
        // lastQuarter moves only once a sample is written, so a point whose time fails to parse
        // leaves its quarter open for the next point.
        lastQuarter = quarter;
        const int speed = row.value(QLatin1String("Speed")).toInt();
        samples.append(QJsonObject { { QStringLiteral("GPSTime"), text },
                                     { QStringLiteral("Mileage"), qint64(std::floor(odometer)) },
                                     { QStringLiteral("Speed"), speed },
                                     { QStringLiteral("FuelAmount"), std::round(fuelAt(odometer) * 10) / 10 },
                                     { QStringLiteral("TrunState"), speed > 0 ? 1 : 0 } });
    }
    return samples;
}
