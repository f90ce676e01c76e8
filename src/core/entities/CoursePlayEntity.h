#pragma once

#include <QString>

// One step of a downloaded track as the playback list shows it.
struct CoursePlayEntity
{
    QString playTime; // time of day of "GPSTime", "HH:mm:ss"
    QString playSpeed; // "Speed" as text
    QString playDirection; // "Direction" as given

    static CoursePlayEntity initWithPlayTime(const QString &playTime, const QString &pleySpeed,
                                             const QString &playDirection)
    {
        return CoursePlayEntity { playTime, pleySpeed, playDirection };
    }
    static CoursePlayEntity coursePlayWithPlayTime(const QString &playTime, const QString &pleySpeed,
                                                   const QString &playDirection)
    {
        return initWithPlayTime(playTime, pleySpeed, playDirection);
    }

    bool operator==(const CoursePlayEntity &) const = default;
};
