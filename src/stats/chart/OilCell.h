#pragma once

#include "stats/chart/OilChartData.h"

#include <QString>
#include <QStringList>

// One row of the table under the chart: time of day, mileage since the first
// record, fuel, speed and switch state, each text as it stands. The table's
// head shows the captions.
class OilCell
{
public:
    static constexpr char reuseIdentifier[] = "OilCell";

    // The captions of the head, in column order.
    static QStringList captions();

    void setRecord(const OilChartData &data, int index);
    QString timeL() const { return m_time; }
    QString mileageL() const { return m_mileage; }
    QString oilCountL() const { return m_oilCount; }
    QString speedL() const { return m_speed; }
    QString fuelAmount() const { return m_fuelAmount; }
    // The five texts in column order.
    QStringList texts() const { return { m_time, m_mileage, m_oilCount, m_speed, m_fuelAmount }; }

private:
    QString m_time;
    QString m_mileage;
    QString m_oilCount;
    QString m_speed;
    QString m_fuelAmount;
};
