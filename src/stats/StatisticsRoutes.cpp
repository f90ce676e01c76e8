/*
 * Keeps one maker per result screen in function-local statics, which the setters replace. Each
 * make call asks its maker first. When no maker is set, or the maker returns null, it builds a
 * parentless Screen named and titled after the class, showing that title centred as plain text.
 * The result is therefore never null.
 */
#include "stats/StatisticsRoutes.h"

#include "platform/ui/Screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// A function-local static exists from first use regardless of start-up order; it stays empty until
// setAlarmInfoMaker.
StatisticsRoutes::AlarmInfoMaker &alarmInfoMaker()
{
    static StatisticsRoutes::AlarmInfoMaker maker;
    return maker;
}

StatisticsRoutes::OilStatisticsMaker &oilStatisticsMaker()
{
    static StatisticsRoutes::OilStatisticsMaker maker;
    return maker;
}

// The label and layout are children of the screen, so they go with it; the screen itself has no
// parent.
Screen *placeholder(const QString &className, const QString &title)
{
    auto *screen = new Screen;
    screen->setObjectName(className);
    screen->setTitle(title);
    auto *label = new QLabel(title, screen);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(screen);
    layout->addWidget(label);
    return screen;
}
} // namespace

void StatisticsRoutes::setAlarmInfoMaker(AlarmInfoMaker maker)
{
    alarmInfoMaker() = std::move(maker);
}

void StatisticsRoutes::setOilStatisticsMaker(OilStatisticsMaker maker)
{
    oilStatisticsMaker() = std::move(maker);
}

Screen *StatisticsRoutes::makeAlarmInfo(const QList<AlarmInfoEntity> &alarmInfos)
{
    // An empty maker is skipped; a set maker that returns null still falls through to the
    // placeholder.
    if (alarmInfoMaker()) {
        if (Screen *screen = alarmInfoMaker()(alarmInfos))
            return screen;
    }
    return placeholder(QStringLiteral("VEMAlarmInfoView"), QStringLiteral("VEMAlarmInfoView"));
}

Screen *StatisticsRoutes::makeOilStatistics(const QJsonArray &records, const QString &startTime, const QString &endTime)
{
    // Same fallback as makeAlarmInfo.
    if (oilStatisticsMaker()) {
        if (Screen *screen = oilStatisticsMaker()(records, startTime, endTime))
            return screen;
    }
    return placeholder(QStringLiteral("VEMOilStatisticsView"), QStringLiteral("VEMOilStatisticsView"));
}
