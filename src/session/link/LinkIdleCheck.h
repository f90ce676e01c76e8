#pragma once

#include <QDateTime>

// The idle check of a relay link: a link that has received nothing for a
// minute is rebuilt, unless a rebuild is already running. Every link that
// keeps an idle timer asks it.
namespace LinkIdleCheck {
inline constexpr qint64 idleLimitMs = 60000;

bool shouldReconnect(const QDateTime &lastActiveDate, bool isReconnecting);
} // namespace LinkIdleCheck
