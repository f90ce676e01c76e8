#pragma once

#include "platform/Timer.h"

// Timers kept in a member pointer of the object that owns them, as the links
// and the screens on them keep their heartbeat, idle and transfer timers.
namespace OwnedTimers {
// Stops the timer and forgets it; null stays null.
inline void stopAndClear(Timer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    // Later: the timer may be the one whose tick is running.
    timer->deleteLater();
    timer = nullptr;
}

// A started repeating timer, owned by owner, calling tick on it.
template<typename Owner> Timer *startRepeating(Owner *owner, int intervalMs, void (Owner::*tick)())
{
    auto *timer = new Timer(intervalMs, false, owner);
    QObject::connect(timer, &Timer::timeout, owner, tick);
    timer->start();
    return timer;
}
} // namespace OwnedTimers
