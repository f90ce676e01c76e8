#pragma once

#include <QDateTime>

class Timer;

// The one source of "now" and of timer scheduling. Production uses the system
// clock and QTimer; tests install a VirtualClock and advance it by hand.
class Clock
{
public:
    virtual ~Clock();

    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic scale, for measuring intervals.
    virtual qint64 elapsedMs() const = 0;

    static Clock &instance();
    // Installs a clock (nullptr restores the system clock). Timers armed
    // before the change keep the clock they were armed on.
    static void setInstance(Clock *clock);

protected:
    friend class Timer;
    // Arms or disarms a timer on this clock. The system clock lets each Timer
    // use its own QTimer; a virtual clock keeps the timers itself.
    virtual bool schedulesTimers() const { return false; }
    virtual void arm(Timer *timer, int intervalMs);
    virtual void disarm(Timer *timer);
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 elapsedMs() const override;
};
