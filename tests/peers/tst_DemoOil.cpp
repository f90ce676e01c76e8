/*
 * Tests DemoOil, which turns a track of GPS rows into fuel samples: one in each quarter hour plus
 * the last point. Each sample has a mileage counted from a per-vehicle odometer base, a fuel
 * amount between the reserve and a full tank, and a TrunState of 1 while moving. The track()
 * helper supplies a day of rows, and the second test checks that a track with no usable rows gives
 * no samples.
 */
#include "peers/DemoOil.h"

#include "TestRegistry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

#include <cmath>

namespace {
// A track every 2 minutes going north at about 36 km/h (0.0108 degrees a
// step is 1.2 km), standing still for the last hour.
QJsonArray track(int steps)
{
    QJsonArray rows;
    const QDateTime start(QDate(2026, 1, 1), QTime(6, 0));
    qint64 latitude = 31859600;
    for (int i = 0; i < steps; ++i) {
        // The last 30 steps, 30 × 120 s, make up the standing hour, and the first row never moves.
        const bool standing = i >= steps - 30;
        if (i > 0 && !standing)
            latitude += 10800;
        rows.append(QJsonObject {
            { QStringLiteral("GPSTime"), start.addSecs(i * 120).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) },
            { QStringLiteral("Latitude"), latitude },
            { QStringLiteral("Longitude"), 117271000 },
            { QStringLiteral("Speed"), standing ? 0 : 36 },
            { QStringLiteral("Direction"), 0 } });
    }
    return rows;
}
} // namespace

class TestDemoOil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samplesAlongTheTrack();
    void nothingWithoutATrack();
};

void TestDemoOil::samplesAlongTheTrack()
{
    const double odometer = DemoOil::odometerBaseKm(QStringLiteral("13800000001"));
    // 720 rows at 120 s each span 86400 s, which is 24 hours.
    const QJsonArray samples = DemoOil::samplesFromTrack(track(720), odometer);
    // 24 hours, a sample in every quarter of an hour, and the last point.
    QCOMPARE(samples.size(), 97);
    QCOMPARE(samples.last().toObject().value(QLatin1String("GPSTime")).toString(),
             track(720).last().toObject().value(QLatin1String("GPSTime")).toString());
    qint64 lastMileage = -1;
    int fillUps = 0;
    // Starting from a full tank means the first sample can never count as a fill-up.
    double lastFuel = DemoOil::TankLitres;
    for (int i = 0; i < samples.size(); ++i) {
        const QJsonObject sample = samples.at(i).toObject();
        const QDateTime time = QDateTime::fromString(sample.value(QLatin1String("GPSTime")).toString(),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const qint64 intoDay = QDateTime(QDate(2026, 1, 1), QTime(6, 0)).secsTo(time);
        // Sample i must fall in the i-th 900-second window from 06:00; the 97th sample, the last
        // point, is left out of this check.
        if (i < 96)
            QVERIFY(intoDay >= i * 900 && intoDay < (i + 1) * 900);
        const qint64 mileage = sample.value(QLatin1String("Mileage")).toInteger();
        QVERIFY(mileage >= lastMileage);
        lastMileage = mileage;
        const double fuel = sample.value(QLatin1String("FuelAmount")).toDouble();
        QVERIFY(fuel >= DemoOil::ReserveLitres && fuel <= DemoOil::TankLitres);
        fillUps += fuel > lastFuel ? 1 : 0;
        lastFuel = fuel;
        const int speed = sample.value(QLatin1String("Speed")).toInt();
        QCOMPARE(sample.value(QLatin1String("TrunState")).toInt(), speed > 0 ? 1 : 0);
    }
    // About 830 km driven: the tank was filled up on the way.
    const qint64 driven = lastMileage - samples.first().toObject().value(QLatin1String("Mileage")).toInteger();
    // Rows 1 to 689 each move 10800 millionths of a degree, 1.2 km, giving 826.8 km, which lies
    // inside 800 to 860.
    QVERIFY2(driven > 800 && driven < 860, qPrintable(QString::number(driven)));
    QVERIFY(fillUps >= 1);
    QCOMPARE(samples.last().toObject().value(QLatin1String("TrunState")).toInt(), 0);
    // Each vehicle has its own odometer, the same every run.
    QCOMPARE(samples.first().toObject().value(QLatin1String("Mileage")).toInteger(), qint64(std::floor(odometer)));
    QVERIFY(DemoOil::odometerBaseKm(QStringLiteral("13800000002")) != odometer);
    QCOMPARE(DemoOil::odometerBaseKm(QStringLiteral("13800000001")), odometer);
    QCOMPARE(DemoOil::samplesFromTrack(track(720), odometer), samples);
    // The fuel is a reading of the odometer: a later period starts where an earlier one ended.
    const QJsonArray later = DemoOil::samplesFromTrack(track(1), odometer + 830.4);
    QCOMPARE(later.first().toObject().value(QLatin1String("FuelAmount")).toDouble(),
             std::round(DemoOil::fuelAt(odometer + 830.4) * 10) / 10);
}

void TestDemoOil::nothingWithoutATrack()
{
    QVERIFY(DemoOil::samplesFromTrack({}, 20000).isEmpty());
    // A single row whose GPSTime is not a date in the expected form also yields no sample.
    QVERIFY(DemoOil::samplesFromTrack({ QJsonObject { { QStringLiteral("GPSTime"), QStringLiteral("never") } } }, 20000)
                .isEmpty());
}

QUONDA_TEST(TestDemoOil)
#include "tst_DemoOil.moc"
