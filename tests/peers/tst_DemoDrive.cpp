#include "peers/DemoDrive.h"

#include "TestRegistry.h"

#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
// The day the drives are asked about, "today".
const QDateTime today(QDate(2026, 1, 10), QTime(9, 30));
// About the loop of a vehicle in town.
constexpr double lap = 8000;
} // namespace

class TestDemoDrive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void distanceIsTheSumOfTheSpeeds_data();
    void distanceIsTheSumOfTheSpeeds();
    void standsAtItsStopsAndOnlyThere();
    void aVehicleSwitchedOffStands();
    void theSameSeedDrivesTheSame();
    void everyDayEndsWhereItBegan_data();
    void everyDayEndsWhereItBegan();
};

void TestDemoDrive::distanceIsTheSumOfTheSpeeds_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::newRow("this morning") << QDateTime(today.date(), QTime(6, 0));
    QTest::newRow("a noon a week before") << QDateTime(today.date().addDays(-7), QTime(11, 0));
    QTest::newRow("over midnight") << QDateTime(today.date().addDays(-2), QTime(23, 0));
    QTest::newRow("the day after") << QDateTime(today.date().addDays(1), QTime(17, 0));
}

void TestDemoDrive::distanceIsTheSumOfTheSpeeds()
{
    QFETCH(QDateTime, from);
    const DemoDrive drive(808, 55, lap);
    // Two hours, tick by tick: the distance grows by what each tick's speed
    // carries the vehicle, whichever day or part of a day is asked first.
    double metres = drive.metresAt(from);
    double driving = 0;
    for (int i = 0; i < 2 * 3600 / DemoDrive::TickSeconds; ++i) {
        const QDateTime t = from.addSecs(qint64(i) * DemoDrive::TickSeconds);
        const double speed = drive.speedAt(t);
        QVERIFY(speed == 0 || (speed >= DemoDrive::StopThresholdKmh && speed <= 55));
        const double next = drive.metresAt(t.addSecs(DemoDrive::TickSeconds));
        QVERIFY2(std::abs(next - metres - speed * DemoDrive::TickSeconds / 3.6) < 1e-6,
                 qPrintable(t.toString(Qt::ISODate)));
        // Half a tick in, half the way.
        QVERIFY(std::abs(drive.metresAt(t.addMSecs(2500)) - (metres + next) / 2) < 1e-6);
        driving += speed > 0 ? 1 : 0;
        metres = next;
    }
    QVERIFY(driving > 0);
    // Asked again in another order, the same figures.
    const DemoDrive again(808, 55, lap);
    QCOMPARE(again.metresAt(from.addSecs(3600)), drive.metresAt(from.addSecs(3600)));
}

void TestDemoDrive::standsAtItsStopsAndOnlyThere()
{
    const DemoDrive drive(4711, 45, lap);
    const QDate day = today.date().addDays(-1);
    const QList<DemoDrive::Stop> stops = drive.stopsOn(day);
    QVERIFY(stops.size() >= 8);
    // The drivers change over at midnight.
    QCOMPARE(stops.first().begin, QDateTime(day, QTime(0, 0)));
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const DemoDrive::Stop &stop = stops.at(i);
        QVERIFY(stop.end > stop.begin);
        QVERIFY(i == 0 || stop.begin > stops.at(i - 1).end);
        for (QDateTime t = stop.begin; t <= stop.end; t = t.addSecs(DemoDrive::TickSeconds))
            QCOMPARE(drive.speedAt(t), 0.0);
        QCOMPARE(drive.metresAt(stop.end), drive.metresAt(stop.begin));
        // It gathers speed after the stop and slows down before the next one.
        const QDateTime after = stop.end.addSecs(DemoDrive::TickSeconds);
        if (after.date() == day) {
            QVERIFY(drive.speedAt(after) >= DemoDrive::StopThresholdKmh);
            QVERIFY(drive.speedAt(after) < drive.speedAt(after.addSecs(5 * DemoDrive::TickSeconds)));
        }
    }
    // A long break at noon.
    const bool lunch = std::any_of(stops.cbegin(), stops.cend(), [](const DemoDrive::Stop &stop) {
        return stop.begin.time() >= QTime(11, 20) && stop.begin.secsTo(stop.end) >= 35 * 60 - DemoDrive::TickSeconds;
    });
    QVERIFY(lunch);
    // Nothing before the drive began.
    QVERIFY(drive.stopsOn(DemoDrive::firstDay().addDays(-1)).isEmpty());
    QCOMPARE(drive.speedAt(drive.serviceStart().addSecs(-60)), 0.0);
}

void TestDemoDrive::aVehicleSwitchedOffStands()
{
    const DemoDrive drive(99, 60, lap);
    for (int hour = 1; hour < 24; hour += 2) {
        const QDateTime asked(today.date().addDays(-1), QTime(hour, 17, 3));
        const QDateTime parked = drive.lastStandstill(asked);
        QVERIFY(parked <= asked);
        QCOMPARE(drive.speedAt(parked), 0.0);
        QVERIFY(parked.secsTo(asked) < 2 * 3600);
    }
}

void TestDemoDrive::theSameSeedDrivesTheSame()
{
    const QDate day = today.date().addDays(-3);
    const auto begins = [&day](quint32 randomStart) {
        QList<QDateTime> out;
        for (const DemoDrive::Stop &stop : DemoDrive(randomStart, 40, lap).stopsOn(day))
            out.append(stop.begin);
        return out;
    };
    QCOMPARE(begins(1), begins(1));
    QVERIFY(begins(1) != begins(2));
}

void TestDemoDrive::everyDayEndsWhereItBegan_data()
{
    QTest::addColumn<double>("topKmh");
    QTest::addColumn<double>("lapMetres");
    QTest::newRow("in town") << 35.0 << 8000.0;
    QTest::newRow("round the town") << 60.0 << 24000.0;
    QTest::newRow("on the ring road") << 85.0 << 27600.0;
}

// A day's legs make whole laps of the loop, so the vehicle stands at its
// depot at every midnight, and what it drove is the odometer's difference.
void TestDemoDrive::everyDayEndsWhereItBegan()
{
    QFETCH(double, topKmh);
    QFETCH(double, lapMetres);
    const DemoDrive drive(2718, topKmh, lapMetres);
    for (int daysAgo = 0; daysAgo < 31; ++daysAgo) {
        const QDate day = today.date().addDays(-daysAgo);
        const QDateTime midnight(day, QTime(0, 0));
        const QDateTime next(day.addDays(1), QTime(0, 0));
        const double metres = drive.dayMetres(day, next);
        const double laps = metres / lapMetres;
        QVERIFY2(laps >= 5, qPrintable(QString::number(laps)));
        QVERIFY2(std::abs(laps - std::round(laps)) < 1e-9, qPrintable(QString::number(laps, 'f', 12)));
        QVERIFY(std::abs(drive.metresAt(next) - drive.metresAt(midnight) - metres) < 1e-6);
        QCOMPARE(drive.dayMetres(day, midnight), 0.0);
        QCOMPARE(drive.dayMetres(day, midnight.addSecs(-1)), 0.0);
        QCOMPARE(drive.dayMetres(day, next.addSecs(3600)), metres);
        const QDateTime noon(day, QTime(12, 0, 2));
        QVERIFY(std::abs(drive.dayMetres(day, noon) - (drive.metresAt(noon) - drive.metresAt(midnight))) < 1e-6);
    }
    // The speeds that make the laps stay within the vehicle's own.
    for (int tick = 0; tick < DemoDrive::ticksOn(today.date()); ++tick) {
        const double speed = drive.speedAtTick(today.date(), tick);
        QVERIFY(speed == 0 || (speed >= DemoDrive::StopThresholdKmh && speed <= topKmh));
    }
}

QUONDA_TEST(TestDemoDrive)
#include "tst_DemoDrive.moc"
