/*
 * Parses position timestamps written as "yyyy-MM-dd HH:mm:ss" in local time and judges them
 * against a cut-off one day after Clock's current time. For text that parses, exactly one of
 * isPastCutOff and isShowable holds. Empty or malformed text makes both false and leaves timeOfDay
 * empty.
 */
#include "core/util/PositionTime.h"

#include "platform/Clock.h"

namespace PositionTime {

std::optional<QDateTime> parse(const QString &timeText)
{
    if (timeText.isEmpty())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(timeText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return std::nullopt;
    time.setTimeSpec(Qt::LocalTime);
    return time;
}

QString timeOfDay(const QString &timeText)
{
    const std::optional<QDateTime> time = parse(timeText);
    return time ? time->toString(QStringLiteral("HH:mm:ss")) : QString();
}

QDateTime cutOff()
{
    return Clock::instance().now().addDays(1);
}

bool isPastCutOff(const QString &timeText)
{
    const std::optional<QDateTime> time = parse(timeText);
    return time && *time >= cutOff();
}

bool isShowable(const QString &timeText)
{
    const std::optional<QDateTime> time = parse(timeText);
    return time && *time < cutOff();
}

} // namespace PositionTime
