#pragma once

#include "platform/ui/Screen.h"
#include "stats/chart/OilChartData.h"

#include <QJsonArray>

class OilTableModel;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QTableView;
class QValueAxis;
class QGraphicsSimpleTextItem;

// The oil query's answer as a chart of three lines (fuel brown, speed blue,
// mileage since the first record green) over the records, with the records'
// times of day on the x axis, above a table of the records. Built once from
// the answer; the chart neither scrolls nor zooms. Main thread only.
class VEMOilStatisticsView : public Screen
{
    Q_OBJECT
public:
    // The plot area's distance from the chart's edges.
    static constexpr int plotLeft = 45;
    static constexpr int plotTop = 8;
    static constexpr int plotRight = 5;
    static constexpr int plotBottom = 70;
    static constexpr int legendHeight = 26;
    // The x labels hang from below the axis, turned by 30 degrees.
    static constexpr int xLabelOffset = 6;
    static constexpr double xLabelRotation = -30;

    // records: the answer (not empty); startTime, endTime: the texts sent
    // (" yyyy-MM-dd  HH:mm:ss").
    VEMOilStatisticsView(const QJsonArray &records, const QString &startTime, const QString &endTime,
                         QWidget *parent = nullptr);

    void viewDidLoad() override;

    const OilChartData &chartData() const { return m_chartData; }
    QJsonArray records() const { return m_data; }
    QString startTime() const { return m_startTime; }
    QString endTime() const { return m_endTime; }

    QLabel *queryDate() const { return m_queryDate; }
    QLabel *queryTime() const { return m_queryTime; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *currentVehicle() const { return m_currentVehicle; }
    QTableView *tableView() const { return m_tableView; }
    QChartView *hostingView() const { return m_hostingView; }
    QChart *graph() const { return m_graph; }
    QLineSeries *oilLinePlot() const { return m_oilLinePlot; }
    QLineSeries *speedLinePlot() const { return m_speedLinePlot; }
    QLineSeries *mileLinePlot() const { return m_mileLinePlot; }
    QValueAxis *yAxis() const { return m_yAxis; }
    QValueAxis *xAxis() const { return m_xAxis; }
    // One custom label per record, in record order (empty texts included).
    QList<QGraphicsSimpleTextItem *> xLabels() const { return m_xLabels; }

    void onBack();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildChart();
    void layoutContent();
    void placeXLabels();

    QJsonArray m_data;
    QString m_startTime;
    QString m_endTime;
    OilChartData m_chartData;
    OilTableModel *m_model = nullptr;
    QLabel *m_queryDate = nullptr;
    QLabel *m_queryTime = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_currentVehicle = nullptr;
    QTableView *m_tableView = nullptr;
    QChartView *m_hostingView = nullptr;
    QChart *m_graph = nullptr;
    QLineSeries *m_oilLinePlot = nullptr;
    QLineSeries *m_speedLinePlot = nullptr;
    QLineSeries *m_mileLinePlot = nullptr;
    QValueAxis *m_yAxis = nullptr;
    QValueAxis *m_xAxis = nullptr;
    QList<QGraphicsSimpleTextItem *> m_xLabels;
};
