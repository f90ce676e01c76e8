#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Whether a terminal's position time may be shown. A terminal whose clock
// has gone wrong sends times in the future; such a time is not shown, and the
// screens show what they showed before instead. A time counts as wrong when it
// lies more than one day after the phone's clock (Clock), so that a terminal
// a few hours ahead in another time zone still shows its own time.
namespace PositionTime {

// "yyyy-MM-dd HH:mm:ss" in the phone's local time zone; absent when the text
// is empty or does not read as such a time.
std::optional<QDateTime> parse(const QString &timeText);

// "HH:mm:ss" of such a text, as the lists show a time of day; empty when the
// text does not read.
QString timeOfDay(const QString &timeText);

// The first instant that is not shown: one day after the clock's now.
QDateTime cutOff();

// True when the text reads as a time and that time lies at or after the
// cut-off (the time is not shown).
bool isPastCutOff(const QString &timeText);

// True when the text reads as a time before the cut-off (the time is shown).
bool isShowable(const QString &timeText);

} // namespace PositionTime
