#include "stats/alarms/AlarmInfoListCell.h"

#include <QDateTime>

void AlarmInfoListCell::setAlarmInfoEntity(const AlarmInfoEntity &entity)
{
    m_alarmInfoEntity = entity;
    m_alarmTime = getTime(entity.GPSTime);
    m_alarmSpeed = entity.speed;
    m_alarmAddress = entity.alarmAdress;
}

QString AlarmInfoListCell::getTime(const QString &time)
{
    const QDateTime read = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return read.isValid() ? read.toString(QStringLiteral("HH:mm:ss")) : QString();
}
