#pragma once

#include "core/entities/Alarm.h"
#include "core/entities/AlarmInfoEntity.h"
#include "platform/ui/Screen.h"

#include <QList>

class AlarmInfoListModel;
class QLabel;
class QTableView;

// The alarms of one type from the alarm statistics: time, speed and address
// under a row of column heads. A tap on an alarm opens its detail screen
// (the row turned into an Alarm, never archived). Main thread only.
class VEMAlarmInfoListView : public Screen
{
    Q_OBJECT
public:
    static constexpr int tableY = 95;

    explicit VEMAlarmInfoListView(QWidget *parent = nullptr);

    // Before the screen is shown.
    void setAlarmInfoList(const QList<AlarmInfoEntity> &alarmInfoList);
    QList<AlarmInfoEntity> alarmInfoList() const { return m_alarmInfoList; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    QTableView *tableView() const { return m_tableView; }
    AlarmInfoListModel *model() const { return m_model; }
    QLabel *currentVehicle() const { return m_currentVehicle; }
    QLabel *chooseDate() const { return m_chooseDate; }
    QLabel *chooseTimeLable() const { return m_chooseTimeLable; }
    QLabel *alarmType() const { return m_alarmType; }

    // A tap on a row (row 0, the heads, does nothing).
    void didSelectRow(int row);
    // The row as an alarm: the current vehicle, the chosen type as content,
    // the raw position / 1,000,000, the integer speed, GPSTime as date.
    static AlarmPtr entityToAlarm(const AlarmInfoEntity &entity);
    void goAlarmDetailView(const AlarmPtr &alarm);
    void onBack();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTable();

    QList<AlarmInfoEntity> m_alarmInfoList;
    AlarmInfoListModel *m_model;
    QTableView *m_tableView = nullptr;
    QLabel *m_currentVehicle = nullptr;
    QLabel *m_chooseDate = nullptr;
    QLabel *m_chooseTimeLable = nullptr;
    QLabel *m_alarmType = nullptr;
};
