/*
 * Caches an alarm's vehicle, date and content texts and picks a text colour from its state.
 */
#include "stats/alarms/AlarmCell.h"

void AlarmCell::setAlarm(const AlarmPtr &alarm)
{
    m_alarm = alarm;
    m_vehicle = alarm ? alarm->vehicle : QString();
    // A null alarm or invalid date gives empty text.
    m_date = alarm && alarm->date.isValid() ? alarm->date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    m_content = alarm ? alarm->content : QString();
}

QColor AlarmCell::textColor() const
{
    // State 0 is red; any other state, or no alarm, is black.
    return m_alarm && m_alarm->state == 0 ? QColor(Qt::red) : QColor(Qt::black);
}
