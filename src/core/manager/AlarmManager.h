#pragma once

#include "core/entities/Alarm.h"
#include "core/util/NotificationCenter.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QVariantList>

// The archive of received alarms, newest first and without a size limit,
// stored as a property-list array in "alarms" directly in the home folder and
// rewritten whole (atomically, owner-only) after changes, each change followed
// by "alarm_change_notification". New alarms arrive through
// "alarm_receive_notification". Records are found by identity (the AlarmPtr);
// a record changed in place reaches the file through replaceAlarm.
//
// The file is written off the caller's thread, one write for a burst of
// changes: each change updates the list of dictionaries that the file holds
// (one record converted), and a single saving worker writes the newest list
// whole. A kill during a write leaves the previous file as it was.
//
// The archive file is read once, at first use. A missing file is an empty
// archive; an unreadable or malformed one too, and it is kept aside as
// "alarms.unreadable" before the next change rewrites the archive (if it cannot
// be kept aside, changes stay in memory only). A failed write keeps the
// previous file and the change in memory.
//
// Safe from any thread; notifications are posted outside the lock.
class AlarmManager
{
public:
    static constexpr char fileName[] = "alarms";

    // The single archive; the first call reads the file and starts observing.
    // Called at start-up right after a launch push has been taken in, so that
    // that alarm stands first and alarms of every session are kept.
    static AlarmManager &globalAlarmManager();
    // Tests: forgets the list and reads the file again (from AppPaths).
    void resetForTest() { loadAlarmsFormLocal(); }

    static QString filePath();
    // Reads the file (replacing the list), puts a pending push alarm
    // (AppMemoryData::pushAlarm) first in memory, and observes
    // "alarm_receive_notification".
    void loadAlarmsFormLocal();
    // Takes the AlarmPtr under "alarm_user_info_key"; nothing happens without one.
    void receiveAlarm(const Notification &notification);
    // Writes the archive now, on the calling thread.
    bool save();
    // Waits until every change made so far is on disk (tests; the application
    // before it quits).
    void waitForSaved();
    // Tests: how many times the file was written, and whether the last write
    // ran off the thread that made the change.
    int savesWritten() const;
    bool lastSaveOffCallerThread() const;

    int alarmsCount() const;
    // A copy: later changes of the archive do not show in it.
    QList<AlarmPtr> allAlarms() const;
    void removeAlarm(const AlarmPtr &alarm);
    // -1 when the record is not in the archive.
    qsizetype getAlarmIndex(const AlarmPtr &alarm) const;
    // Puts alarm at index when index lies in the list (else nothing moves),
    // then saves and posts.
    void replaceAlarm(const AlarmPtr &alarm, qsizetype index);
    void clearAlarm();

private:
    AlarmManager();
    ~AlarmManager();
    void changed();
    void saveInBackground();

    mutable QMutex m_mutex;
    QMutex m_saveMutex;
    QList<AlarmPtr> m_alarms;
    // What the file holds, kept in step with m_alarms: a save takes a copy of
    // it in constant time.
    QVariantList m_dictionaries;
    bool m_dirty = false;
    bool m_saveScheduled = false;
    int m_savesWritten = 0;
    bool m_lastSaveInBackground = false;
    QThreadPool m_saver;
    // The file on disk could not be read and has not been kept aside yet.
    bool m_unreadableFile = false;
    NotificationObserver m_receiveObserver;
};
