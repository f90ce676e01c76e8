#pragma once

#include "platform/Clock.h"

#include <QList>
#include <QMutex>

#include <atomic>

class QThread;

// A clock for tests: time stands still until advance() moves it, and every
// timer that falls due on the way fires in order of its due time (timers due at
// the same moment fire in the order they were armed). Installs itself on
// construction and restores the system clock when destroyed.
// A timer that lives on another thread (a link on a worker's event loop) is
// fired on its own thread: advance() posts its timeout there, and a timer
// stopped or restarted before the post arrives stays silent.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    ~VirtualClock() override;

    QDateTime now() const override;
    qint64 elapsedMs() const override { return m_elapsed.load(); }

    void setNow(const QDateTime &now);
    void advance(qint64 ms);
    // Number of armed timers (for checking that a screen stopped its own).
    int activeTimerCount() const;

protected:
    bool schedulesTimers() const override { return true; }
    void arm(Timer *timer, int intervalMs) override;
    void disarm(Timer *timer) override;

private:
    struct Armed
    {
        Timer *timer;
        qint64 due;
        quint64 order;
        int interval;
        QThread *thread;
        quint64 generation;
        bool singleShot;
    };
    void postTimeout(const Armed &armed);

    // Guards the schedule and the start; timers arm from their own threads.
    mutable QMutex m_mutex;
    QDateTime m_start;
    std::atomic<qint64> m_elapsed { 0 };
    quint64 m_nextOrder = 0;
    QList<Armed> m_armed;
};
