#pragma once

#include "core/entities/Alarm.h"

#include <QColor>
#include <QString>

// One row of the archive list: the vehicle, the day and the alarm text, red
// while the alarm is unread and black once read.
class AlarmCell
{
public:
    static constexpr char reuseIdentifier[] = "Cell";

    void setAlarm(const AlarmPtr &alarm);
    AlarmPtr alarm() const { return m_alarm; }

    QString vehicleNumLabel() const { return m_vehicle; }
    QString dateLabel() const { return m_date; }
    QString contentLabel() const { return m_content; }
    // The colour of the three texts.
    QColor textColor() const;

private:
    AlarmPtr m_alarm;
    QString m_vehicle;
    QString m_date;
    QString m_content;
};
