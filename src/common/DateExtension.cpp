/*
 * Reads the current moment from Clock on every call and formats parts of it, so each function
 * takes its own reading. QString::number leaves the parts unpadded (month 3 gives "3"), while the
 * format strings pad (the month 3 appears as "03" in "yyyyMMdd").
 */
#include "common/DateExtension.h"

#include "platform/Clock.h"

#include <QDateTime>

namespace {
QDateTime now()
{
    // Every helper goes through here, so a substituted Clock changes all of them.
    return Clock::instance().now();
}
} // namespace

QString DateExtension::year()
{
    return QString::number(now().date().year());
}

QString DateExtension::month()
{
    return QString::number(now().date().month());
}

QString DateExtension::day()
{
    return QString::number(now().date().day());
}

QString DateExtension::hour()
{
    return QString::number(now().time().hour());
}

QString DateExtension::minute()
{
    return QString::number(now().time().minute());
}

QString DateExtension::second()
{
    return QString::number(now().time().second());
}

QString DateExtension::yearMonthDay()
{
    return now().toString(QStringLiteral("yyyyMMdd"));
}

QString DateExtension::yearMonthDayHourMinuteSecond()
{
    return now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString DateExtension::today()
{
    return now().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateExtension::tomorrow()
{
    return now().addSecs(86400).toString(QStringLiteral("yyyy-MM-dd"));
}
