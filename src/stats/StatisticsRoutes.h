#pragma once

#include "core/entities/AlarmInfoEntity.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>

class Screen;

// The result screens that the statistics queries open but that live in the
// alarm and chart family: the alarm statistics by type (VEMAlarmInfoView,
// given the kept alarm rows) and the oil, speed and mileage chart
// (VEMOilStatisticsView, given the answer and the begin and end texts sent).
// The application sets the makers at start-up; a route without a maker makes
// a placeholder screen named after the class. Main thread only.
class StatisticsRoutes
{
public:
    using AlarmInfoMaker = std::function<Screen *(const QList<AlarmInfoEntity> &alarmInfos)>;
    using OilStatisticsMaker
        = std::function<Screen *(const QJsonArray &records, const QString &startTime, const QString &endTime)>;

    static void setAlarmInfoMaker(AlarmInfoMaker maker);
    static void setOilStatisticsMaker(OilStatisticsMaker maker);

    // Never null.
    static Screen *makeAlarmInfo(const QList<AlarmInfoEntity> &alarmInfos);
    static Screen *makeOilStatistics(const QJsonArray &records, const QString &startTime, const QString &endTime);
};
