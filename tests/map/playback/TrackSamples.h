/*
 * Builds JSON position records in the shape of the web service's answer, either one at a time or
 * as a straight run of steps, for the CourseTrack and CoursePlayer tests to parse.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Web-service position records for the track tests.
namespace TrackSamples {

// Latitude and longitude are whole millionths of a degree: the track test reads 31859600 as
// 31.8596. Speed and direction keep the types passed in, so callers can also test how numbers are
// read.
inline QJsonObject record(const QString &time, qint64 latitude, qint64 longitude, double speed = 30, int direction = 90)
{
    return QJsonObject { { QStringLiteral("GPSTime"), time },
                         { QStringLiteral("Latitude"), latitude },
                         { QStringLiteral("Longitude"), longitude },
                         { QStringLiteral("Speed"), speed },
                         { QStringLiteral("Direction"), direction } };
}

// n steps a minute apart from 2014-05-06 08:00:00, heading east near Hefei.
inline QJsonArray straight(int n, qint64 stepMicro = 2000)
{
    QJsonArray rows;
    for (int i = 0; i < n; ++i) {
        // Minutes since midnight of the start day. The hour wraps at 24 while the date text stays
        // fixed, so this only counts on one day for runs shorter than 960 steps.
        const int minutes = 8 * 60 + i;
        const QString time = QStringLiteral("2014-05-06 %1:%2:00")
                                 .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        // Latitude stays fixed and longitude grows by stepMicro per step, which is 0.002 degree by
        // default. Speed cycles 30 to 34, and direction 90 points east.
        rows.append(record(time, 31859600, 117271000 + i * stepMicro, 30 + i % 5, 90));
    }
    return rows;
}

} // namespace TrackSamples
