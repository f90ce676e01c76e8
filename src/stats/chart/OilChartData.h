#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the oil, speed and mileage chart shows of the oil query's answer: five
// parallel lists, one entry per record in answer order (time of day, mileage
// since the first record, speed, fuel, switch state, as texts the table shows
// as they stand), and the arithmetic of the chart (ranges, intervals, the
// x labels and the points). Pure; any thread.
class OilChartData
{
public:
    // One custom label of the x axis.
    struct Label
    {
        double location = 0;
        QString text;
        bool operator==(const Label &) const = default;
    };

    // Record i lies at x = xStep * i + 1.
    static constexpr int xStep = 5;
    // The y range reaches this far above the largest speed or mileage.
    static constexpr int yHeadroom = 10;

    static OilChartData fromRecords(const QJsonArray &records);

    int count() const { return int(m_timeAry.size()); }
    const QStringList &timeAry() const { return m_timeAry; }
    const QStringList &mileAry() const { return m_mileAry; }
    const QStringList &speedAry() const { return m_speedAry; }
    const QStringList &fuelAry() const { return m_fuelAry; }
    const QStringList &amountAry() const { return m_amountAry; }

    // The largest speed or relative mileage as integers (fuel does not
    // count); 0 without records.
    qint64 maxValue() const;
    // x from 0 with this length.
    double xLength() const { return double(xStep) * count(); }
    // y from 0 with this length (M + 10, at least 1).
    qint64 yLength() const;
    // (M + 10) / 5 in whole numbers, at least 1.
    qint64 yMajorInterval() const;
    // One label per record at its x; the time of day on every (n / 4)th
    // record, only on the first when there are fewer than four.
    QList<Label> xLabels() const;

    static double xValue(int index) { return double(xStep) * index + 1; }
    // The integer y values of record i; 0 outside the records.
    qint64 fuelValue(int index) const;
    qint64 speedValue(int index) const;
    qint64 mileValue(int index) const;

    // The second blank-separated part of a "yyyy-MM-dd HH:mm:ss" text, the
    // whole text when it has no blank.
    static QString timeOfDay(const QString &gpsTime);

private:
    QStringList m_timeAry;
    QStringList m_mileAry;
    QStringList m_speedAry;
    QStringList m_fuelAry;
    QStringList m_amountAry;
};
