#include "core/manager/AlarmManager.h"

#include "core/manager/AppMemoryData.h"
#include "core/util/FileUtility.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAlarms, "quonda.core.alarms")

AlarmManager &AlarmManager::globalAlarmManager()
{
    static AlarmManager instance;
    return instance;
}

QString AlarmManager::filePath()
{
    return QDir(AppPaths::homeDir()).filePath(QLatin1String(fileName));
}

void AlarmManager::loadAlarmsFormLocal()
{
    const QString path = filePath();
    QList<AlarmPtr> loaded;
    bool unreadable = false;
    if (QFileInfo::exists(path)) {
        const auto stored = FileUtility::readPropertyList(path);
        if (stored && stored->typeId() == QMetaType::QVariantList) {
            const QVariantList list = stored->toList();
            for (const QVariant &element : list) {
                if (element.typeId() == QMetaType::QVariantMap)
                    loaded.append(std::make_shared<Alarm>(Alarm::initWithDictionary(element.toMap())));
            }
        } else {
            qCWarning(lcAlarms) << "alarm archive unreadable, starting empty";
            unreadable = true;
        }
    }
    // The alarm that started the application stands first; it reaches the file with the next change.
    if (AlarmPtr pending = AppMemoryData::sharedInstance().pushAlarm())
        loaded.prepend(pending);
    {
        QMutexLocker lock(&m_mutex);
        m_alarms = loaded;
        m_unreadableFile = unreadable;
    }
    m_receiveObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_receive_notification),
        [this](const Notification &notification) { receiveAlarm(notification); });
}

void AlarmManager::receiveAlarm(const Notification &notification)
{
    const AlarmPtr alarm
        = notification.userInfo.value(QLatin1String(NotificationKeys::alarm_user_info_key)).value<AlarmPtr>();
    if (!alarm)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_alarms.prepend(alarm);
    }
    changed();
}

bool AlarmManager::save()
{
    QMutexLocker saving(&m_saveMutex);
    QVariantList array;
    bool setAside = false;
    {
        QMutexLocker lock(&m_mutex);
        array.reserve(m_alarms.size());
        for (const AlarmPtr &alarm : std::as_const(m_alarms))
            array.append(alarm->convertToDictionary());
        setAside = m_unreadableFile;
    }
    const QString path = filePath();
    if (setAside) {
        if (!FileUtility::setAsideUnreadable(path))
            return false;
        QMutexLocker lock(&m_mutex);
        m_unreadableFile = false;
    }
    const bool ok = FileUtility::writePropertyList(path, array);
    if (!ok)
        qCWarning(lcAlarms) << "alarm archive not saved";
    return ok;
}

int AlarmManager::alarmsCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_alarms.size());
}

QList<AlarmPtr> AlarmManager::allAlarms() const
{
    QMutexLocker lock(&m_mutex);
    return m_alarms;
}

void AlarmManager::removeAlarm(const AlarmPtr &alarm)
{
    {
        QMutexLocker lock(&m_mutex);
        m_alarms.removeOne(alarm);
    }
    changed();
}

qsizetype AlarmManager::getAlarmIndex(const AlarmPtr &alarm) const
{
    QMutexLocker lock(&m_mutex);
    return m_alarms.indexOf(alarm);
}

void AlarmManager::replaceAlarm(const AlarmPtr &alarm, qsizetype index)
{
    {
        QMutexLocker lock(&m_mutex);
        if (alarm && index >= 0 && index < m_alarms.size())
            m_alarms[index] = alarm;
    }
    changed();
}

void AlarmManager::clearAlarm()
{
    {
        QMutexLocker lock(&m_mutex);
        m_alarms.clear();
    }
    changed();
}

void AlarmManager::changed()
{
    save();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::alarm_change_notification));
}
