/*
 * Shows one stop period in three columns (110, 110, rest): begin and end cut to times of day, and
 * the duration text as given.
 */
#include "stats/statistics/StopRunCell.h"

#include "core/util/PositionTime.h"

#include <QLabel>

StopRunCell::StopRunCell(QWidget *parent)
    : StatisticsCell({ 110, 110 }, 3, parent)
{
    setObjectName(QStringLiteral("StopRunCell"));
}

void StopRunCell::setStopRun(const StopRunResultEntity &stopRun)
{
    m_stopRun = stopRun;
    // Set back to a record row so a cell used before as the head is not drawn bold.
    setKind(Kind::Record);
    bTime()->setText(getTime(stopRun.bTime));
    eTime()->setText(getTime(stopRun.eTime));
    timeNum()->setText(stopRun.timeNum);
}

QString StopRunCell::getTime(const QString &text)
{
    return PositionTime::timeOfDay(text);
}
