/*
 * Hands out the installed clock, or one shared system clock when none is installed. The pointer is
 * atomic, so any thread may read or replace it.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {
std::atomic<Clock *> installed { nullptr };

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}
} // namespace

Clock::~Clock()
{
    Clock *self = this;
    // Uninstalls this clock only while it is still the installed one, so a clock destroyed after
    // being replaced leaves its successor alone.
    installed.compare_exchange_strong(self, nullptr);
}

Clock &Clock::instance()
{
    Clock *clock = installed.load();
    return clock ? *clock : systemClock();
}

void Clock::setInstance(Clock *clock)
{
    installed.store(clock);
}

void Clock::arm(Timer *, int) { }

void Clock::disarm(Timer *) { }

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::elapsedMs() const
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}
