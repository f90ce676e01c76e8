/*
 * Lists the query rows of one alarm type under captions for vehicle, date, time range and type,
 * which are read from the shared managers when the view loads. The rows given to setAlarmInfoList
 * are kept and fed to the model again on each appearance. A click turns a record row into an Alarm
 * and pushes a new detail screen with it.
 */
#include "stats/alarms/VEMAlarmInfoListView.h"

#include "common/BackButton.h"
#include "common/NavigaTitleView.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "stats/alarms/AlarmInfoListModel.h"
#include "stats/alarms/ResultScreenStyle.h"
#include "stats/alarms/VEMAlarmDetailView.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

VEMAlarmInfoListView::VEMAlarmInfoListView(QWidget *parent)
    : Screen(parent)
    , m_model(new AlarmInfoListModel(this))
{
    setObjectName(QStringLiteral("VEMAlarmInfoListView"));
    setTitle(QStringLiteral("Quonda北斗"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

void VEMAlarmInfoListView::setAlarmInfoList(const QList<AlarmInfoEntity> &alarmInfoList)
{
    m_alarmInfoList = alarmInfoList;
    m_model->setAlarmInfoList(alarmInfoList);
}

void VEMAlarmInfoListView::viewDidLoad()
{
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    ResultScreenStyle::setPatternBackground(this);

    const MoreManager &more = MoreManager::sharedInstance();
    // The four captions sit at y 4, 26, 48 and 70, each 22 high, and end at 92, just above the
    // table at tableY 95.
    m_currentVehicle = ResultScreenStyle::caption(
        this, 10, 4, 300, 22, tr("当前车辆:%1").arg(AppMemoryData::sharedInstance().currentVehicle()));
    m_chooseDate = ResultScreenStyle::caption(this, 10, 26, 300, 22, tr("报警日期:%1").arg(more.beginDateStr()));
    m_chooseTimeLable = ResultScreenStyle::caption(
        this, 10, 48, 300, 22,
        tr("报警时间:%1 -- %2")
            .arg(more.beginTimeStr() + QStringLiteral(":00"), more.endTimeStr() + QStringLiteral(":59")));
    m_alarmType = ResultScreenStyle::caption(this, 10, 70, 300, 22, tr("报警类型:%1").arg(more.chooseAlarmType()));

    m_tableView = ResultScreenStyle::table(this);
    m_tableView->setObjectName(QStringLiteral("alarmInfoTable"));
    m_tableView->setModel(m_model);
    // Fixed widths replace the stretch set by ResultScreenStyle::table. They must be set after
    // setModel, because the header has no sections before the model gives it columns; 80 + 120 +
    // 120 fill the 320-wide table.
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->setColumnWidth(0, 80);
    m_tableView->setColumnWidth(1, 120);
    m_tableView->setColumnWidth(2, 120);
    layoutTable();
    // The clicked row is passed on as it is, head row included; didSelectRow filters it.
    connect(m_tableView, &QTableView::clicked, this, [this](const QModelIndex &index) { didSelectRow(index.row()); });
}

void VEMAlarmInfoListView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layoutTable();
}

// Down to the window's bottom: the last alarm scrolls fully into view on
// either screen.
void VEMAlarmInfoListView::layoutTable()
{
    // The table is null until viewDidLoad; a window shorter than 95 gives a height of 0 instead of
    // a negative one.
    if (m_tableView)
        m_tableView->setGeometry(0, tableY, 320, qMax(0, height() - tableY));
}

void VEMAlarmInfoListView::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    // Resetting the model on each return also clears the previous selection.
    m_model->setAlarmInfoList(m_alarmInfoList);
}

void VEMAlarmInfoListView::didSelectRow(int row)
{
    // Rows 1 to size hold records; row 0 and anything beyond are ignored.
    if (row < 1 || row > m_alarmInfoList.size())
        return;
    goAlarmDetailView(entityToAlarm(m_alarmInfoList.at(row - 1)));
}

AlarmPtr VEMAlarmInfoListView::entityToAlarm(const AlarmInfoEntity &entity)
{
    // The vehicle and type are read from the shared managers at tap time, not when the list was
    // filled.
    return Alarm::fromAlarmInfo(entity, AppMemoryData::sharedInstance().currentVehicle(),
                                MoreManager::sharedInstance().chooseAlarmType());
}

void VEMAlarmInfoListView::goAlarmDetailView(const AlarmPtr &alarm)
{
    NavigationController *navigation = navigationController();
    // Without a navigation controller, no detail screen is made.
    if (!navigation)
        return;
    // A popped screen is gone for good, so each tap makes its own detail screen.
    auto *detail = new VEMAlarmDetailView;
    // setData before the push loads the detail screen's view and starts its lookup.
    detail->setData(alarm);
    // The bar is shown so the detail screen's back button can be reached.
    navigation->setNavigationBarHidden(false);
    navigation->pushViewController(detail, true);
}

void VEMAlarmInfoListView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
