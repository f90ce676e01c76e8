#pragma once

#include "core/entities/AlarmInfoEntity.h"

#include <QString>

// One row of the alarm list: the time of day, the speed text as it stands
// and the row's address text ("..." from the query: no address is looked up).
class AlarmInfoListCell
{
public:
    static constexpr char reuseIdentifier[] = "AlarmInfoListCell";

    void setAlarmInfoEntity(const AlarmInfoEntity &entity);
    const AlarmInfoEntity &alarmInfoEntity() const { return m_alarmInfoEntity; }

    QString alarmTime() const { return m_alarmTime; }
    QString alarmSpeed() const { return m_alarmSpeed; }
    QString alarmAddress() const { return m_alarmAddress; }

    // "HH:mm:ss" of a "yyyy-MM-dd HH:mm:ss" text; empty for a text of another form.
    static QString getTime(const QString &time);

private:
    AlarmInfoEntity m_alarmInfoEntity;
    QString m_alarmTime;
    QString m_alarmSpeed;
    QString m_alarmAddress;
};
