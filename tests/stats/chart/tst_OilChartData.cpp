/*
 * Tests how OilChartData turns a list of JSON records into display strings, plot values and axis
 * sizes. Each record carries time, mileage, speed, fuel and switch state, given either as numbers
 * or as strings. fromRecords builds the data once. The tests then read its string lists, its
 * per-index values, its x labels, and the y axis length and interval.
 */
#include "stats/chart/OilChartData.h"

#include "TestRegistry.h"

#include <QJsonObject>
#include <QTest>

namespace {
using Labels = QList<OilChartData::Label>;

// One JSON record under the keys the parser reads. Fuel and switch state default to 50 and 1, so
// each test varies only what it checks.
QJsonObject record(const QJsonValue &time, const QJsonValue &mileage, const QJsonValue &speed,
                   const QJsonValue &fuel = 50, const QJsonValue &state = 1)
{
    return QJsonObject { { QStringLiteral("GPSTime"), time },
                         { QStringLiteral("Mileage"), mileage },
                         { QStringLiteral("Speed"), speed },
                         { QStringLiteral("FuelAmount"), fuel },
                         { QStringLiteral("TrunState"), state } };
}

// n records a minute apart from 08:00:00, speed i, mileage 1000 + i.
QJsonArray records(int n)
{
    QJsonArray list;
    // Minutes are zero-padded from 00; the tests use at most 13 records, so every time stays
    // valid.
    for (int i = 0; i < n; ++i)
        list.append(record(QStringLiteral("2026-01-01 08:%1:00").arg(i, 2, 10, QLatin1Char('0')), 1000 + i, i));
    return list;
}
} // namespace

class TestOilChartData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsFromTheAnswer();
    void timeOfDay_data();
    void timeOfDay();
    void xLabels_data();
    void xLabels();
    void yRange_data();
    void yRange();
    void points();
};

void TestOilChartData::listsFromTheAnswer()
{
    // The second record gives every field as a string, which must parse the same way as the
    // numbers.
    const OilChartData data
        = OilChartData::fromRecords({ record(QStringLiteral("2026-01-01 08:00:00"), 1000, 30, 35.8, 1),
                                      record(QStringLiteral("2026-01-01 08:30:00"), QStringLiteral("1010"),
                                             QStringLiteral("45"), QStringLiteral("34"), QStringLiteral("0")),
                                      record(QStringLiteral("2026-01-01 09:00:00"), 1035, 0, 33, 1) });
    QCOMPARE(data.count(), 3);
    QCOMPARE(data.timeAry(), (QStringList { "08:00:00", "08:30:00", "09:00:00" }));
    // Mileage counts from the first record: 1000, 1010 and 1035 give 0, 10 and 35.
    QCOMPARE(data.mileAry(), (QStringList { "0", "10", "35" }));
    QCOMPARE(data.speedAry(), (QStringList { "30", "45", "0" }));
    // Shown as they stand, drawn at their whole part.
    QCOMPARE(data.fuelAry(), (QStringList { "35.8", "34", "33" }));
    // 35.8 is shown as text but plotted as 35, its whole part.
    QCOMPARE(data.fuelValue(0), 35);
    QCOMPARE(data.amountAry(), (QStringList { "1", "0", "1" }));
    // An empty record list gives no rows and a zero maximum.
    QVERIFY(OilChartData::fromRecords({}).count() == 0);
    QCOMPARE(OilChartData::fromRecords({}).maxValue(), 0);
}

void TestOilChartData::timeOfDay_data()
{
    QTest::addColumn<QString>("gpsTime");
    QTest::addColumn<QString>("expected");
    QTest::newRow("date and time") << QStringLiteral("2026-01-01 08:30:00") << QStringLiteral("08:30:00");
    // With no blank there is no date to drop, so the text comes back whole.
    QTest::newRow("no blank") << QStringLiteral("2026-01-01T08:30:00") << QStringLiteral("2026-01-01T08:30:00");
    // Two blanks leave an empty piece after the first one, so the result is empty rather than the
    // time.
    QTest::newRow("two blanks") << QStringLiteral("2026-01-01  08:30:00") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestOilChartData::timeOfDay()
{
    QFETCH(QString, gpsTime);
    QFETCH(QString, expected);
    QCOMPARE(OilChartData::timeOfDay(gpsTime), expected);
}

void TestOilChartData::xLabels_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("withText");
    // The label step is n / 4 in integer division. Below four records the step is 0, and only
    // record 0 gets its time. For example, 13 / 4 = 3 labels records 0, 3, 6, 9 and 12.
    QTest::newRow("1 record") << 1 << QList<int> { 0 };
    QTest::newRow("3 records: only the first") << 3 << QList<int> { 0 };
    QTest::newRow("4 records: every one") << 4 << QList<int> { 0, 1, 2, 3 };
    QTest::newRow("8 records: every second") << 8 << QList<int> { 0, 2, 4, 6 };
    QTest::newRow("9 records: every second") << 9 << QList<int> { 0, 2, 4, 6, 8 };
    QTest::newRow("13 records: every third") << 13 << QList<int> { 0, 3, 6, 9, 12 };
}

void TestOilChartData::xLabels()
{
    QFETCH(int, n);
    QFETCH(QList<int>, withText);
    const OilChartData data = OilChartData::fromRecords(records(n));
    const Labels labels = data.xLabels();
    QCOMPARE(labels.size(), n);
    // Each record takes 5 units of x and sits at 5 * i + 1, so 4 records span 20 units.
    QCOMPARE(data.xLength(), 5.0 * n);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(labels.at(i).location, 5.0 * i + 1);
        QCOMPARE(labels.at(i).text, withText.contains(i) ? data.timeAry().at(i) : QString());
    }
}

void TestOilChartData::yRange_data()
{
    QTest::addColumn<QList<int>>("speeds");
    QTest::addColumn<QList<int>>("mileages");
    QTest::addColumn<QList<int>>("fuels");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("interval");
    // The rows fit this rule: length = 10 plus the larger of speed and distance driven, with that
    // larger value not below 0; interval = length / 5. Here the distance is 620 - 500 = 120,
    // giving 130 and 26.
    QTest::newRow("speeds up to 60, 120 km driven") << QList<int> { 20, 60, 40 } << QList<int> { 500, 560, 620 }
                                                    << QList<int> { 50, 49, 48 } << qint64(130) << qint64(26);
    QTest::newRow("speed above the mileage")
        << QList<int> { 95, 0, 3 } << QList<int> { 0, 2, 4 } << QList<int> { 50, 49, 48 } << qint64(105) << qint64(21);
    // Fuel 300 is ignored; speed 10 beats distance 0, giving 20 and 4.
    QTest::newRow("fuel does not count") << QList<int> { 10, 10, 10 } << QList<int> { 0, 0, 0 }
                                         << QList<int> { 300, 200, 100 } << qint64(20) << qint64(4);
    QTest::newRow("standing still") << QList<int> { 0, 0, 0 } << QList<int> { 7, 7, 7 } << QList<int> { 1, 1, 1 }
                                    << qint64(10) << qint64(2);
    // Mileage 50 after 100 gives a distance of -50, so speed 5 sets the top, giving 15 and 3.
    QTest::newRow("an odometer that went back")
        << QList<int> { 5, 3 } << QList<int> { 100, 50 } << QList<int> { 1, 1 } << qint64(15) << qint64(3);
    // A negative speed counts as 0, leaving the floor of 10 and 2.
    QTest::newRow("a negative speed") << QList<int> { -40 } << QList<int> { 0 } << QList<int> { 1 } << qint64(10)
                                      << qint64(2);
}

void TestOilChartData::yRange()
{
    QFETCH(QList<int>, speeds);
    QFETCH(QList<int>, mileages);
    QFETCH(QList<int>, fuels);
    QFETCH(qint64, length);
    QFETCH(qint64, interval);
    QJsonArray list;
    for (int i = 0; i < speeds.size(); ++i)
        list.append(record(QStringLiteral("2026-01-01 08:00:00"), mileages.at(i), speeds.at(i), fuels.at(i)));
    const OilChartData data = OilChartData::fromRecords(list);
    QCOMPARE(data.yLength(), length);
    QCOMPARE(data.yMajorInterval(), interval);
}

void TestOilChartData::points()
{
    // The first record's speed "35公里" must yield its leading number, and its fuel is a string.
    const OilChartData data = OilChartData::fromRecords(
        { record(QStringLiteral("a b"), 1000, QStringLiteral("35公里"), QStringLiteral("35.8")),
          record(QStringLiteral("c d"), 1010, 12.9, QStringLiteral("")) });
    QCOMPARE(OilChartData::xValue(0), 1.0);
    QCOMPARE(OilChartData::xValue(1), 6.0);
    QCOMPARE(data.speedValue(0), 35);
    // 12.9 is cut to 12, not rounded.
    QCOMPARE(data.speedValue(1), 12);
    QCOMPARE(data.mileValue(1), 10);
    // An empty fuel string plots as 0, and so does an index past the last record.
    QCOMPARE(data.fuelValue(1), 0);
    QCOMPARE(data.fuelValue(7), 0);
}

QUONDA_TEST(TestOilChartData)
#include "tst_OilChartData.moc"
