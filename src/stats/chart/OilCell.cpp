/*
 * Copies one record's five texts from OilChartData's parallel lists at the given index; an index
 * outside the lists leaves empty texts, because QList::value returns a default-constructed string.
 */
#include "stats/chart/OilCell.h"

#include <QCoreApplication>

QStringList OilCell::captions()
{
    return { QCoreApplication::translate("OilCell", "时间"), QCoreApplication::translate("OilCell", "里程(公里)"),
             QCoreApplication::translate("OilCell", "油量"), QCoreApplication::translate("OilCell", "速度"),
             QCoreApplication::translate("OilCell", "开关") };
}

void OilCell::setRecord(const OilChartData &data, int index)
{
    m_time = data.timeAry().value(index);
    m_mileage = data.mileAry().value(index);
    m_oilCount = data.fuelAry().value(index);
    m_speed = data.speedAry().value(index);
    m_fuelAmount = data.amountAry().value(index);
}
