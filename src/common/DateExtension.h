#pragma once

#include <QString>

// Parts of the clock's current date as decimal texts, and the current date
// in the formats the screens use. "Now" comes from Clock.
namespace DateExtension {
QString year();
QString month();
QString day();
QString hour();
QString minute();
QString second();
// "yyyyMMdd".
QString yearMonthDay();
// "yyyyMMddHHmmss".
QString yearMonthDayHourMinuteSecond();
// "yyyy-MM-dd".
QString today();
// "yyyy-MM-dd" of 86400 s from now.
QString tomorrow();
} // namespace DateExtension
