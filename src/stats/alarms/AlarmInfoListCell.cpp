/*
 * Fills one alarm-list row from a query record: cuts the time of day out of GPSTime and copies
 * speed and address unchanged.
 */
#include "stats/alarms/AlarmInfoListCell.h"

#include "core/util/PositionTime.h"

void AlarmInfoListCell::setAlarmInfoEntity(const AlarmInfoEntity &entity)
{
    m_alarmInfoEntity = entity;
    m_alarmTime = getTime(entity.GPSTime);
    m_alarmSpeed = entity.speed;
    m_alarmAddress = entity.alarmAdress;
}

QString AlarmInfoListCell::getTime(const QString &time)
{
    return PositionTime::timeOfDay(time);
}
