#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/util/NotificationCenter.h"
#include "session/vehicle/StatisticsTab.h"
#include "stats/statistics/VEMStatisticsContentView.h"

#include <QList>

class MoreCell;
class QLabel;

// The statistics tab of a vehicle's main screen: the current vehicle with its
// online state and the menu of the five queries (the oil and multimedia
// queries only under the standard group). A row asks for the query dialog by
// "showChooseTimeView" and keeps the menu still until the dialog closes and
// the main screen hands "releaseStatisticTableView" back.
class VEMStatisticsManagerView : public VEMStatisticsContentView, public StatisticsTab
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 38;
    static constexpr int sectionGap = 5;
    static constexpr int tableY = 40;

    explicit VEMStatisticsManagerView(QWidget *parent = nullptr);
    ~VEMStatisticsManagerView() override;

    CarMsgEntity carMsg() const { return m_carMsg; }
    void setCarMsg(const CarMsgEntity &carMsg) { m_carMsg = carMsg; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Opens the dialog of a query.
    void chooseTimeButton(int code);
    void updateOnLineState(const Notification &notification);
    void didSelectRow(int section, int row);
    // StatisticsTab
    void releaseTableView() override;

    QLabel *curCarInfoLabel() const { return m_curCarInfoLabel; }
    QWidget *myTableView() const { return m_myTableView; }
    bool isTableInteractionEnabled() const { return m_tableEnabled; }
    bool isBubiao() const { return m_isBubiao; }
    bool isOnLine() const { return _isOnLine; }
    int numberOfSections() const { return 2; }
    int numberOfRowsInSection(int section) const;
    MoreCell *cellForRow(int section, int row) const;
    // The query code of a row; 0 for another row.
    static int codeOf(int section, int row);

protected:
    void setMenuInteraction(bool enabled) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCarInfo(bool online);
    void reloadData();

    CarMsgEntity m_carMsg;
    QLabel *m_curCarInfoLabel = nullptr;
    QWidget *m_myTableView = nullptr;
    QList<QList<MoreCell *>> m_cells;
    bool m_isBubiao = false;
    bool _isOnLine = false;
    bool m_tableEnabled = true;
    NotificationObserver m_onlineObserver;
};
