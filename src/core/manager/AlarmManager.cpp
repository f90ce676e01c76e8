/*
 * Keeps the process's alarm list in memory and mirrors it to a property-list archive in the home
 * directory. Two parallel lists, the shared records and their dictionary forms, stay index-aligned
 * under m_mutex. Every change goes through changed(), which schedules a background write and posts
 * the change notification. Writes run on a one-thread pool and are serialised by m_saveMutex.
 * Loading and destruction first wait for pending writes. New alarms arrive through the receive
 * notification and go to the front of the list.
 */
#include "core/manager/AlarmManager.h"

#include "core/manager/AppMemoryData.h"
#include "core/util/FileUtility.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcAlarms, "quonda.core.alarms")

AlarmManager::AlarmManager()
{
    // A single worker thread, so background writes never run side by side.
    m_saver.setMaxThreadCount(1);
    loadAlarmsFormLocal();
}

AlarmManager::~AlarmManager()
{
    // Lets pending writes finish before the lists and mutexes they use are destroyed.
    waitForSaved();
}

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
    // A write still running is allowed to finish before the file is read.
    waitForSaved();
    const QString path = filePath();
    QList<AlarmPtr> loaded;
    bool unreadable = false;
    if (QFileInfo::exists(path)) {
        const auto stored = FileUtility::readPropertyList(path);
        // An archive that cannot be read, or that holds no list, is remembered, so the next save
        // calls setAsideUnreadable on the old file before writing.
        if (stored && stored->typeId() == QMetaType::QVariantList) {
            const QVariantList list = stored->toList();
            for (const QVariant &element : list) {
                // Elements other than dictionaries are skipped without marking the archive
                // unreadable.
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
    // The dictionaries are rebuilt from the records, so the pending push alarm gets an element too
    // and both lists keep the same indices.
    QVariantList dictionaries;
    dictionaries.reserve(loaded.size());
    for (const AlarmPtr &alarm : std::as_const(loaded))
        dictionaries.append(alarm->convertToDictionary());
    {
        QMutexLocker lock(&m_mutex);
        m_alarms = loaded;
        m_dictionaries = dictionaries;
        m_unreadableFile = unreadable;
        // A fresh load counts as clean: nothing is written until the next change.
        m_dirty = false;
    }
    m_receiveObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_receive_notification),
        [this](const Notification &notification) { receiveAlarm(notification); });
}

void AlarmManager::receiveAlarm(const Notification &notification)
{
    const AlarmPtr alarm
        = notification.userInfo.value(QLatin1String(NotificationKeys::alarm_user_info_key)).value<AlarmPtr>();
    // A notification with no AlarmPtr under the key changes nothing and posts nothing.
    if (!alarm)
        return;
    // Converted before locking, so the conversion and any clock read happen outside m_mutex.
    const QVariantMap dictionary = alarm->convertToDictionary();
    {
        QMutexLocker lock(&m_mutex);
        m_alarms.prepend(alarm);
        m_dictionaries.prepend(dictionary);
    }
    changed();
}

bool AlarmManager::save()
{
    // Serialises whole writes, whether they come from the worker or from a direct call, so two
    // writes never interleave on the file.
    QMutexLocker saving(&m_saveMutex);
    QVariantList array;
    bool setAside = false;
    {
        QMutexLocker lock(&m_mutex);
        // Writes a snapshot copied under the lock; changes made during the write are left for the
        // worker's next pass.
        array = m_dictionaries;
        setAside = m_unreadableFile;
    }
    const QString path = filePath();
    if (setAside) {
        // If the unreadable file cannot be set aside, nothing is written and the flag stays set,
        // so the next save tries again.
        if (!FileUtility::setAsideUnreadable(path))
            return false;
        QMutexLocker lock(&m_mutex);
        m_unreadableFile = false;
    }
    const bool ok = FileUtility::writePropertyList(path, array);
    {
        QMutexLocker lock(&m_mutex);
        ++m_savesWritten;
        // Records whether this write ran on the pool's thread; lastSaveOffCallerThread() reads it
        // back.
        m_lastSaveInBackground = m_saver.contains(QThread::currentThread());
    }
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
        // Found by pointer identity. An alarm that is not in the list still causes a save and a
        // change notification.
        const qsizetype index = m_alarms.indexOf(alarm);
        if (index >= 0) {
            m_alarms.removeAt(index);
            m_dictionaries.removeAt(index);
        }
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
    const QVariantMap dictionary = alarm ? alarm->convertToDictionary() : QVariantMap();
    {
        QMutexLocker lock(&m_mutex);
        // A null alarm or an index outside the list replaces nothing, yet changed() still runs.
        if (alarm && index >= 0 && index < m_alarms.size()) {
            m_alarms[index] = alarm;
            m_dictionaries[index] = dictionary;
        }
    }
    changed();
}

void AlarmManager::clearAlarm()
{
    {
        QMutexLocker lock(&m_mutex);
        m_alarms.clear();
        m_dictionaries.clear();
    }
    changed();
}

void AlarmManager::changed()
{
    saveInBackground();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::alarm_change_notification));
}

void AlarmManager::saveInBackground()
{
    {
        QMutexLocker lock(&m_mutex);
        m_dirty = true;
        // m_dirty is set before the check, so a change made while a write runs is picked up on the
        // running worker's next pass.
        if (m_saveScheduled)
            return;
        m_saveScheduled = true;
    }
    // One worker writes until no change is left: a burst of alarms costs one
    // or two writes, each of the newest list.
    m_saver.start([this] {
        for (;;) {
            {
                QMutexLocker lock(&m_mutex);
                // m_saveScheduled is cleared under the same lock as the m_dirty check. A later
                // change therefore either finds the worker still scheduled or starts a new one, so
                // no change is left unwritten.
                if (!m_dirty) {
                    m_saveScheduled = false;
                    return;
                }
                m_dirty = false;
            }
            save();
        }
    });
}

void AlarmManager::waitForSaved()
{
    // Blocks until the worker has found no change left and returned.
    m_saver.waitForDone();
}

int AlarmManager::savesWritten() const
{
    QMutexLocker lock(&m_mutex);
    return m_savesWritten;
}

bool AlarmManager::lastSaveOffCallerThread() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastSaveInBackground;
}
