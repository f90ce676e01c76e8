/*
 * Armed timers are kept with absolute due times in virtual milliseconds, all under one mutex, and
 * time moves only inside advance. advance repeatedly takes the earliest entry (ties go to the
 * earlier arm), sets elapsed time to its due time and fires it. It fires directly when the timer
 * lives on the calling thread and otherwise posts to the timer's thread. now is the start plus
 * elapsed time; setNow moves only the start.
 */
#include "platform/VirtualClock.h"

#include "platform/Timer.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

VirtualClock::VirtualClock(const QDateTime &start)
    : m_start(start)
{
    Clock::setInstance(this);
}

VirtualClock::~VirtualClock()
{
    {
        QMutexLocker lock(&m_mutex);
        // Timers that outlive the clock must not call back into it.
        for (const Armed &armed : std::as_const(m_armed))
            armed.timer->m_armedOn = nullptr;
    }
    // The clock is uninstalled only if it is still the installed instance.
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
}

QDateTime VirtualClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_start.addMSecs(m_elapsed.load());
}

void VirtualClock::setNow(const QDateTime &now)
{
    QMutexLocker lock(&m_mutex);
    // For example, with 5000 ms elapsed, setNow(T) sets the start to T minus 5 s: now returns T,
    // elapsedMs stays 5000 and no timer fires.
    m_start = now.addMSecs(-m_elapsed.load());
}

int VirtualClock::activeTimerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_armed.size());
}

void VirtualClock::arm(Timer *timer, int intervalMs)
{
    QMutexLocker lock(&m_mutex);
    // Arming again replaces the timer's earlier entry.
    m_armed.removeIf([timer](const Armed &armed) { return armed.timer == timer; });
    // A negative interval counts as 0: the entry is due at the current time and fires on the next
    // advance, even advance(0).
    const int interval = std::max(0, intervalMs);
    m_armed.append({ timer, m_elapsed.load() + interval, m_nextOrder++, interval, timer->thread(), timer->m_generation,
                     timer->isSingleShot() });
}

void VirtualClock::disarm(Timer *timer)
{
    QMutexLocker lock(&m_mutex);
    m_armed.removeIf([timer](const Armed &armed) { return armed.timer == timer; });
}

void VirtualClock::advance(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    // A negative ms moves nothing but still fires timers that are due now.
    const qint64 target = m_elapsed.load() + std::max<qint64>(0, ms);
    for (;;) {
        auto next = std::min_element(m_armed.begin(), m_armed.end(), [](const Armed &a, const Armed &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_armed.end() || next->due > target)
            break;
        m_elapsed.store(next->due);
        const Armed due = *next;
        const bool here = due.thread == QThread::currentThread();
        // On its own thread the timer's current single-shot flag is read; for another thread the
        // flag captured at arm time is used.
        if (here ? due.timer->isSingleShot() : due.singleShot) {
            m_armed.erase(next);
        } else {
            // A repeating timer of interval 0 would never let time move on.
            next->due += std::max(1, next->interval);
            // A fresh order puts a repeating timer behind others already due at its new time.
            next->order = m_nextOrder++;
        }
        if (here) {
            // The handler may arm, disarm or destroy timers.
            lock.unlock();
            due.timer->fireFromClock();
            lock.relock();
        } else {
            postTimeout(due);
        }
    }
    // Elapsed time reaches the target even between timers. For example, advance(250) with a 100 ms
    // repeating timer due at 100 fires at 100 and 200 and ends at 250.
    m_elapsed.store(target);
}

// Called with the schedule locked: the timer cannot be destroyed meanwhile,
// since its destructor disarms it first, and a destroyed timer drops the post.
void VirtualClock::postTimeout(const Armed &armed)
{
    Timer *timer = armed.timer;
    const quint64 generation = armed.generation;
    QMetaObject::invokeMethod(
        timer,
        [timer, generation] {
            // A timer that was stopped or restarted after this post was made has a new generation
            // and stays silent.
            if (timer->m_active && timer->m_generation == generation)
                timer->fireFromClock();
        },
        Qt::QueuedConnection);
}
