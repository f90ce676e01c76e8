/*
 * Turns the oil query's JSON records into the chart's text lists, then derives the chart's ranges
 * from them. fromRecords reads every field through LooseValue and rebases mileage on the first
 * record. The numeric getters read the stored texts back as integers, so the table and the chart
 * show the same values.
 */
#include "stats/chart/OilChartData.h"

#include "core/util/LooseValue.h"

#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {
QString text(const QJsonObject &record, const char *key)
{
    return LooseValue::stringValue(record.value(QLatin1String(key)).toVariant());
}

// Odometers are read as 64-bit numbers; a difference beyond that range is held at its limit.
qint64 difference(qint64 value, qint64 base)
{
    qint64 result = 0;
    if (__builtin_sub_overflow(value, base, &result))
        return value > base ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return result;
}
} // namespace

OilChartData OilChartData::fromRecords(const QJsonArray &records)
{
    OilChartData data;
    // No records leaves every list empty, so count() is 0.
    if (records.isEmpty())
        return data;
    // With mileages 1000, 1012 and 1030, the stored texts are "0", "12" and "30"; the first record
    // always shows 0.
    const qint64 base = LooseValue::intValue(records.first().toObject().value(QLatin1String("Mileage")).toVariant());
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        data.m_timeAry.append(timeOfDay(text(record, "GPSTime")));
        const qint64 mileage = LooseValue::intValue(record.value(QLatin1String("Mileage")).toVariant());
        data.m_mileAry.append(QString::number(difference(mileage, base)));
        data.m_speedAry.append(text(record, "Speed"));
        data.m_fuelAry.append(text(record, "FuelAmount"));
        // The switch state goes to amountAry, which OilCell shows as its last column.
        data.m_amountAry.append(text(record, "TrunState"));
    }
    return data;
}

QString OilChartData::timeOfDay(const QString &gpsTime)
{
    const QStringList parts = gpsTime.split(QLatin1Char(' '));
    // Only the second part is kept: "a b c" yields "b".
    return parts.size() > 1 ? parts.at(1) : gpsTime;
}

qint64 OilChartData::maxValue() const
{
    if (count() == 0)
        return 0;
    // Starts at the lowest value, so negative speeds or mileages can still be the maximum.
    qint64 m = std::numeric_limits<qint64>::min();
    for (int i = 0; i < count(); ++i)
        m = std::max({ m, speedValue(i), mileValue(i) });
    return m;
}

qint64 OilChartData::yLength() const
{
    const qint64 m = maxValue();
    // Speeds and distances that read as negative leave no range to draw in.
    if (m > std::numeric_limits<qint64>::max() - yHeadroom)
        return std::numeric_limits<qint64>::max();
    // A maximum of 90 gives 100. A maximum of -20 gives -10, which is raised to 1.
    return std::max<qint64>(1, m + yHeadroom);
}

qint64 OilChartData::yMajorInterval() const
{
    // yLength 100 gives ticks every 20; yLength 3 gives 0, which is raised to 1.
    return std::max<qint64>(1, yLength() / 5);
}

QList<OilChartData::Label> OilChartData::xLabels() const
{
    QList<Label> labels;
    const int n = count();
    // With 10 records, every is 2, so times stand at records 0, 2, 4, 6 and 8.
    const int every = n / 4;
    for (int i = 0; i < n; ++i) {
        const bool shown = every == 0 ? i == 0 : i % every == 0;
        // Records without a time still get a label at their x, with empty text.
        labels.append({ xValue(i), shown ? m_timeAry.at(i) : QString() });
    }
    return labels;
}

qint64 OilChartData::fuelValue(int index) const
{
    return LooseValue::intValue(m_fuelAry.value(index));
}

qint64 OilChartData::speedValue(int index) const
{
    return LooseValue::intValue(m_speedAry.value(index));
}

qint64 OilChartData::mileValue(int index) const
{
    return LooseValue::intValue(m_mileAry.value(index));
}
