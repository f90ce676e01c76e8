/*
 * True once the last activity is idleLimitMs or more ago and no rebuild runs.
 */
#include "session/link/LinkIdleCheck.h"

#include "platform/Clock.h"

bool LinkIdleCheck::shouldReconnect(const QDateTime &lastActiveDate, bool isReconnecting)
{
    return !isReconnecting && lastActiveDate.msecsTo(Clock::instance().now()) >= idleLimitMs;
}
