#include "stats/statistics/StopRunCell.h"

#include <QDateTime>
#include <QLabel>

StopRunCell::StopRunCell(QWidget *parent)
    : StatisticsCell({ 110, 110 }, 3, parent)
{
    setObjectName(QStringLiteral("StopRunCell"));
}

void StopRunCell::setStopRun(const StopRunResultEntity &stopRun)
{
    m_stopRun = stopRun;
    setKind(Kind::Record);
    bTime()->setText(getTime(stopRun.bTime));
    eTime()->setText(getTime(stopRun.eTime));
    timeNum()->setText(stopRun.timeNum);
}

QString StopRunCell::getTime(const QString &text)
{
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}
