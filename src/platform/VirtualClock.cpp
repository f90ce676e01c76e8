#include "platform/VirtualClock.h"

#include "platform/Timer.h"

#include <algorithm>

VirtualClock::VirtualClock(const QDateTime &start)
    : m_start(start)
{
    Clock::setInstance(this);
}

VirtualClock::~VirtualClock()
{
    // Timers that outlive the clock must not call back into it.
    for (const Armed &armed : std::as_const(m_armed))
        armed.timer->m_armedOn = nullptr;
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
}

QDateTime VirtualClock::now() const
{
    return m_start.addMSecs(m_elapsed);
}

void VirtualClock::setNow(const QDateTime &now)
{
    m_start = now.addMSecs(-m_elapsed);
}

void VirtualClock::arm(Timer *timer, int intervalMs)
{
    disarm(timer);
    const int interval = std::max(0, intervalMs);
    m_armed.append({ timer, m_elapsed + interval, m_nextOrder++, interval });
}

void VirtualClock::disarm(Timer *timer)
{
    m_armed.removeIf([timer](const Armed &armed) { return armed.timer == timer; });
}

void VirtualClock::advance(qint64 ms)
{
    const qint64 target = m_elapsed + std::max<qint64>(0, ms);
    for (;;) {
        auto next = std::min_element(m_armed.begin(), m_armed.end(), [](const Armed &a, const Armed &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_armed.end() || next->due > target)
            break;
        m_elapsed = next->due;
        Timer *timer = next->timer;
        if (timer->isSingleShot()) {
            m_armed.erase(next);
        } else {
            // A repeating timer of interval 0 would never let time move on.
            next->due += std::max(1, next->interval);
            next->order = m_nextOrder++;
        }
        timer->fireFromClock();
    }
    m_elapsed = target;
}
