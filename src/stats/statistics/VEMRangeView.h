#pragma once

#include "core/entities/RangeEntity.h"
#include "stats/statistics/StatisticsResultScreen.h"

#include <QList>

class RangeCell;

// The mileage of each day of the queried period, with the total of the
// whole kilometres below.
class VEMRangeView : public StatisticsResultScreen
{
    Q_OBJECT
public:
    explicit VEMRangeView(QWidget *parent = nullptr);

    QList<RangeEntity> rangerData() const { return m_rangerData; }
    void setRangerData(const QList<RangeEntity> &rangerData);
    // The integer part of the sum of the mileage texts.
    qint64 sumCount() const { return m_sumCount; }

    QLabel *queryDate() const { return m_queryDate; }
    // The head, one row per day, the total.
    int numberOfRows() const { return int(m_rangerData.size()) + 2; }
    // The cell filled for a row, as painted (reused for the next row asked).
    RangeCell *cellForRow(int row);

    void viewDidLoad() override;

private:
    void fillCell(RangeCell *cell, int row) const;

    QList<RangeEntity> m_rangerData;
    qint64 m_sumCount = 0;
    QLabel *m_queryDate = nullptr;
};
