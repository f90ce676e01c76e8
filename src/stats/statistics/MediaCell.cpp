/*
 * Fills a three-column row (100, 110, rest) from one multimedia record. The GPS time loses its
 * first ten characters, and the latitude and longitude texts get their point put back.
 */
#include "stats/statistics/MediaCell.h"

#include "core/util/LooseValue.h"

#include <QLabel>

MediaCell::MediaCell(QWidget *parent)
    : StatisticsCell({ 100, 110 }, 3, parent)
{
    setObjectName(QStringLiteral("MediaCell"));
}

void MediaCell::setRecord(const QJsonObject &record)
{
    setKind(Kind::Record);
    timeLabel()->setText(timeText(LooseValue::stringValue(record.value(QLatin1String("GPSTime")).toVariant())));
    latitudeLabel()->setText(
        degreesText(LooseValue::stringValue(record.value(QLatin1String("Latitude")).toVariant()), 2));
    longitudeLabel()->setText(
        degreesText(LooseValue::stringValue(record.value(QLatin1String("Longitude")).toVariant()), 3));
}

QString MediaCell::timeText(const QString &gpsTime)
{
    // From a "yyyy-MM-dd HH:mm:ss" text this keeps " HH:mm:ss", leading space included; a text
    // under ten characters is shown whole.
    return gpsTime.size() < 10 ? gpsTime : gpsTime.mid(10);
}

QString MediaCell::degreesText(const QString &text, int digits)
{
    if (text.size() < digits)
        return text;
    // For example "31234567" with two digits gives "31.234567".
    return QStringLiteral("%1.%2").arg(text.left(digits), text.mid(digits));
}
