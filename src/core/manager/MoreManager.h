#pragma once

#include "core/manager/GuardedFields.h"

#include <QString>

// The choices of the statistics query dialog, one instance in memory only.
// Safe from any thread.
class MoreManager
{
public:
    static MoreManager &sharedInstance();
    void resetForTest() { m_fields.reset(); }

    // Which statistics query the menu opened (1000 to 1004).
    qint32 onClickButtonTag() const { return m_fields.get(&Fields::onClickButtonTag); }
    void setOnClickButtonTag(qint32 value) { m_fields.set(&Fields::onClickButtonTag, value); }
    // Which of the four date and time fields the picker edits.
    qint32 chooseTimeTag() const { return m_fields.get(&Fields::chooseTimeTag); }
    void setChooseTimeTag(qint32 value) { m_fields.set(&Fields::chooseTimeTag, value); }
    // The period exactly as the dialog shows it (each with a leading blank).
    QString beginDateStr() const { return m_fields.get(&Fields::beginDateStr); }
    void setBeginDateStr(const QString &value) { m_fields.set(&Fields::beginDateStr, value); }
    QString beginTimeStr() const { return m_fields.get(&Fields::beginTimeStr); }
    void setBeginTimeStr(const QString &value) { m_fields.set(&Fields::beginTimeStr, value); }
    QString endDateStr() const { return m_fields.get(&Fields::endDateStr); }
    void setEndDateStr(const QString &value) { m_fields.set(&Fields::endDateStr, value); }
    QString endTimeStr() const { return m_fields.get(&Fields::endTimeStr); }
    void setEndTimeStr(const QString &value) { m_fields.set(&Fields::endTimeStr, value); }
    // The alarm type chosen on the alarm-statistics screen.
    QString chooseAlarmType() const { return m_fields.get(&Fields::chooseAlarmType); }
    void setChooseAlarmType(const QString &value) { m_fields.set(&Fields::chooseAlarmType, value); }

private:
    MoreManager() = default;
    struct Fields
    {
        qint32 onClickButtonTag = 0;
        qint32 chooseTimeTag = 0;
        QString beginDateStr;
        QString beginTimeStr;
        QString endDateStr;
        QString endTimeStr;
        QString chooseAlarmType;
    };
    GuardedFields<Fields> m_fields;
};
