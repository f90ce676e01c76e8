/*
 * Result screen of the stop query: it takes the stop runs, keeps the integer part of their summed
 * durations, and lists them between a heading row and a total row. Two header lines show the
 * queried date and period from MoreManager.
 */
#include "stats/statistics/VEMStopRuningView.h"

#include "core/manager/MoreManager.h"
#include "stats/statistics/DecimalSum.h"
#include "stats/statistics/StatisticsList.h"
#include "stats/statistics/StopRunCell.h"

#include <QLabel>

namespace {
constexpr int listY = 88;
} // namespace

VEMStopRuningView::VEMStopRuningView(QWidget *parent)
    : StatisticsResultScreen(parent)
{
    setObjectName(QStringLiteral("VEMStopRuningView"));
}

void VEMStopRuningView::setStopRunData(const QList<StopRunResultEntity> &stopRunData)
{
    m_stopRunData = stopRunData;
    // Durations may come with fractions of a minute; the total adds them as shown.
    DecimalSum sum;
    for (const StopRunResultEntity &stop : stopRunData)
        sum.add(stop.timeNum);
    m_sumTotalTime = sum.integerPart();
    if (tableView())
        tableView()->reloadData();
}

void VEMStopRuningView::viewDidLoad()
{
    addLine();
    m_chooseDate = addLine();
    m_chooseTime = addLine();
    const MoreManager &more = MoreManager::sharedInstance();
    m_chooseDate->setText(tr("查询日期:%1").arg(more.beginDateStr()));
    // The end time gets ":59" so the shown period covers the whole last minute.
    m_chooseTime->setText(
        tr("查询时间:%1 -- %2")
            .arg(more.beginTimeStr() + QStringLiteral(":00"), more.endTimeStr() + QStringLiteral(":59")));
    auto *list = new StatisticsList(
        new StopRunCell, [this] { return numberOfRows(); },
        [this](QWidget *cell, int row) { fillCell(static_cast<StopRunCell *>(cell), row); });
    setList(list, listY);
}

StopRunCell *VEMStopRuningView::cellForRow(int row)
{
    // Forces viewDidLoad, so tableView exists before it is asked for a row.
    loadViewIfNeeded();
    return static_cast<StopRunCell *>(tableView()->cellForRow(row));
}

void VEMStopRuningView::fillCell(StopRunCell *cell, int row) const
{
    // Row 0 is the heading, the last row is the total, and row r in between shows stop r - 1. With
    // two stops there are four rows: data sits at rows 1 and 2. With no stops, only the heading
    // and the total remain.
    if (row == 0) {
        cell->setKind(StatisticsCell::Kind::Head);
        cell->setTexts({ tr("开始时间"), tr("结束时间"), tr("持续时间(分)") });
    } else if (row == numberOfRows() - 1) {
        cell->setKind(StatisticsCell::Kind::Total);
        cell->setTexts({ tr("合计"), QString(), QString::number(m_sumTotalTime) });
    } else {
        cell->setStopRun(m_stopRunData.at(row - 1));
    }
}
