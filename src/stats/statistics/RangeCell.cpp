/*
 * Shows one mileage record in a two-column row, the date column 160 wide, and keeps the record for
 * rangeEntity().
 */
#include "stats/statistics/RangeCell.h"

#include <QLabel>

RangeCell::RangeCell(QWidget *parent)
    : StatisticsCell({ 160 }, 2, parent)
{
    setObjectName(QStringLiteral("RangeCell"));
}

void RangeCell::setRangeEntity(const RangeEntity &rangeEntity)
{
    m_rangeEntity = rangeEntity;
    setKind(Kind::Record);
    drivingDate()->setText(rangeEntity.drivingDateStr);
    drivingMileage()->setText(rangeEntity.drivingMileageStr);
}
