/*
 * Builds a table of daily mileages. setRangerData stores the days and totals their mileage texts.
 * viewDidLoad adds the query-date line and a StatisticsList whose row count and cell filling call
 * back into this view. fillCell lays out row 0 as the head, the last row as the total, and each
 * row between from the day at row - 1.
 */
#include "stats/statistics/VEMRangeView.h"

#include "core/manager/MoreManager.h"
#include "stats/statistics/DecimalSum.h"
#include "stats/statistics/RangeCell.h"
#include "stats/statistics/StatisticsList.h"

#include <QLabel>

namespace {
constexpr int listY = 60;
} // namespace

VEMRangeView::VEMRangeView(QWidget *parent)
    : StatisticsResultScreen(parent)
{
    setObjectName(QStringLiteral("VEMRangeView"));
}

void VEMRangeView::setRangerData(const QList<RangeEntity> &rangerData)
{
    m_rangerData = rangerData;
    // The total is the sum of the mileages the rows show, not of their whole parts.
    DecimalSum sum;
    for (const RangeEntity &day : rangerData)
        sum.add(day.drivingMileageStr);
    m_sumCount = sum.integerPart();
    // Before viewDidLoad there is no table yet; the list made there reads the stored days through
    // numberOfRows and fillCell.
    if (tableView())
        tableView()->reloadData();
}

void VEMRangeView::viewDidLoad()
{
    addLine();
    m_queryDate = addLine();
    const MoreManager &more = MoreManager::sharedInstance();
    m_queryDate->setText(tr("查询日期:%1 -- %2").arg(more.beginDateStr().trimmed(), more.endDateStr().trimmed()));
    auto *list = new StatisticsList(
        new RangeCell, [this] { return numberOfRows(); },
        [this](QWidget *cell, int row) { fillCell(static_cast<RangeCell *>(cell), row); });
    setList(list, listY);
}

RangeCell *VEMRangeView::cellForRow(int row)
{
    loadViewIfNeeded();
    return static_cast<RangeCell *>(tableView()->cellForRow(row));
}

void VEMRangeView::fillCell(RangeCell *cell, int row) const
{
    if (row == 0) {
        cell->setKind(StatisticsCell::Kind::Head);
        cell->setTexts({ tr("日期"), tr("里程(公里)") });
    } else if (row == numberOfRows() - 1) {
        cell->setKind(StatisticsCell::Kind::Total);
        cell->setTexts({ tr("合计"), QString::number(m_sumCount) });
    } else {
        // With two days there are four rows: head at 0, the days at indexes 0 and 1 in rows 1 and
        // 2, and the total in row 3.
        cell->setRangeEntity(m_rangerData.at(row - 1));
    }
}
