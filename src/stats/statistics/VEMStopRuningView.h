#pragma once

#include "core/entities/StopRunResultEntity.h"
#include "stats/statistics/StatisticsResultScreen.h"

#include <QList>

class StopRunCell;

// The stop periods of the queried day, with the total of the minutes below.
class VEMStopRuningView : public StatisticsResultScreen
{
    Q_OBJECT
public:
    explicit VEMStopRuningView(QWidget *parent = nullptr);

    QList<StopRunResultEntity> stopRunData() const { return m_stopRunData; }
    void setStopRunData(const QList<StopRunResultEntity> &stopRunData);
    // The integer part of the sum of the durations.
    qint64 sumTotalTime() const { return m_sumTotalTime; }

    QLabel *chooseDate() const { return m_chooseDate; }
    QLabel *chooseTime() const { return m_chooseTime; }
    int numberOfRows() const { return int(m_stopRunData.size()) + 2; }
    StopRunCell *cellForRow(int row);

    void viewDidLoad() override;

private:
    void fillCell(StopRunCell *cell, int row) const;

    QList<StopRunResultEntity> m_stopRunData;
    qint64 m_sumTotalTime = 0;
    QLabel *m_chooseDate = nullptr;
    QLabel *m_chooseTime = nullptr;
};
