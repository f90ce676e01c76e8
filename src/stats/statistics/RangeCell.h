#pragma once

#include "core/entities/RangeEntity.h"
#include "stats/statistics/StatisticsCell.h"

// A row of the mileage list: the day and the mileage of that day.
class RangeCell : public StatisticsCell
{
    Q_OBJECT
public:
    explicit RangeCell(QWidget *parent = nullptr);

    QLabel *drivingDate() const { return column(0); }
    QLabel *drivingMileage() const { return column(1); }

    RangeEntity rangeEntity() const { return m_rangeEntity; }
    // Shows the record's texts as they are.
    void setRangeEntity(const RangeEntity &rangeEntity);

private:
    RangeEntity m_rangeEntity;
};
