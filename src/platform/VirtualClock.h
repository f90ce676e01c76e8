#pragma once

#include "platform/Clock.h"

#include <QList>

// A clock for tests: time stands still until advance() moves it, and every
// timer that falls due on the way fires in order of its due time (timers due at
// the same moment fire in the order they were armed). Installs itself on
// construction and restores the system clock when destroyed.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    ~VirtualClock() override;

    QDateTime now() const override;
    qint64 elapsedMs() const override { return m_elapsed; }

    void setNow(const QDateTime &now);
    void advance(qint64 ms);
    // Number of armed timers (for checking that a screen stopped its own).
    int activeTimerCount() const { return int(m_armed.size()); }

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
    };
    QDateTime m_start;
    qint64 m_elapsed = 0;
    quint64 m_nextOrder = 0;
    QList<Armed> m_armed;
};
