#include "DemoOil.h"

#include <QDateTime>
#include <QJsonObject>

#include <cmath>
#include <numbers>

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr double MetresPerDegree = 111319.49;

double metresBetween(const QJsonObject &from, const QJsonObject &to)
{
    const double lat1 = from.value(QLatin1String("Latitude")).toDouble() / 1e6;
    const double lon1 = from.value(QLatin1String("Longitude")).toDouble() / 1e6;
    const double lat2 = to.value(QLatin1String("Latitude")).toDouble() / 1e6;
    const double lon2 = to.value(QLatin1String("Longitude")).toDouble() / 1e6;
    const double meanLatitude = (lat1 + lat2) / 2 * std::numbers::pi / 180.0;
    const double east = (lon2 - lon1) * std::cos(meanLatitude) * MetresPerDegree;
    const double north = (lat2 - lat1) * MetresPerDegree;
    return std::hypot(east, north);
}

// A reading between 20,000 and 80,000 km, the same for a vehicle every run.
double startingOdometer(const QString &terminalId)
{
    const quint64 digits = terminalId.right(6).toULongLong();
    return 20000.0 + double(digits % 60000);
}
} // namespace

QJsonArray DemoOil::samplesFromTrack(const QJsonArray &track, const QString &terminalId)
{
    QJsonArray samples;
    double odometer = startingOdometer(terminalId);
    // The tank is three quarters full at the start of the track.
    double fuel = TankLitres * 0.75;
    QJsonObject previous;
    qint64 lastQuarter = -1;
    for (const QJsonValue &value : track) {
        const QJsonObject row = value.toObject();
        const QDateTime time = QDateTime::fromString(row.value(QLatin1String("GPSTime")).toString(), timeFormat);
        if (!time.isValid())
            continue;
        if (!previous.isEmpty()) {
            const double km = metresBetween(previous, row) / 1000.0;
            odometer += km;
            fuel -= km * LitresPerKm;
            if (fuel < ReserveLitres)
                fuel = TankLitres;
        }
        previous = row;
        // The first point of each quarter of an hour.
        const qint64 quarter = time.toSecsSinceEpoch() / SampleStepSeconds;
        if (quarter == lastQuarter)
            continue;
        lastQuarter = quarter;
        const int speed = row.value(QLatin1String("Speed")).toInt();
        samples.append(QJsonObject { { QStringLiteral("GPSTime"), time.toString(timeFormat) },
                                     { QStringLiteral("Mileage"), qint64(std::floor(odometer)) },
                                     { QStringLiteral("Speed"), speed },
                                     { QStringLiteral("FuelAmount"), std::round(fuel * 10) / 10 },
                                     { QStringLiteral("TrunState"), speed > 0 ? 1 : 0 } });
    }
    return samples;
}
