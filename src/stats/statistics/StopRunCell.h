#pragma once

#include "core/entities/StopRunResultEntity.h"
#include "stats/statistics/StatisticsCell.h"

#include <QString>

// A row of the stop-period list: begin and end as times of day, and the
// duration in minutes.
class StopRunCell : public StatisticsCell
{
    Q_OBJECT
public:
    explicit StopRunCell(QWidget *parent = nullptr);

    QLabel *bTime() const { return column(0); }
    QLabel *eTime() const { return column(1); }
    QLabel *timeNum() const { return column(2); }

    StopRunResultEntity stopRun() const { return m_stopRun; }
    void setStopRun(const StopRunResultEntity &stopRun);

    // "HH:mm:ss" of a "yyyy-MM-dd HH:mm:ss" text; empty for a text of another form.
    static QString getTime(const QString &text);

private:
    StopRunResultEntity m_stopRun;
};
