/*
 * Shows the oil query's answer as captions, a line chart of mileage, fuel and speed, and a table
 * of the same records. The constructor turns the records into OilChartData once. viewDidLoad
 * builds the captions, the chart and the table, then calls layoutContent, which resizeEvent
 * repeats. layoutContent fixes the plot area, has the chart lay itself out again, and only then
 * places the hand-made x labels, whose positions come from mapToPosition on the laid-out chart.
 */
#include "stats/chart/VEMOilStatisticsView.h"

#include "common/BackButton.h"
#include "common/NavigaTitleView.h"
#include "core/manager/AppMemoryData.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/SystemFont.h"
#include "stats/alarms/ResultScreenStyle.h"
#include "stats/chart/OilTableModel.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QTableView>
#include <QValueAxis>

namespace {
constexpr int captionHeight = 20;
constexpr int countLabelY = 64;
// The chart on the tall screen and on the short one.
constexpr int chartHeightTall = 270;
constexpr int chartHeightShort = 220;

// The fuel line's colour.
const QColor brown(153, 102, 51);

QLineSeries *line(const QString &name, const QColor &colour)
{
    auto *series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(1);
    series->setPen(pen);
    return series;
}

// Grid lines as thin as the axis line style: 0.1 wide, black.
QPen gridPen()
{
    QPen pen(Qt::black);
    pen.setWidthF(0.1);
    return pen;
}

// "%@ - %@" of two period texts from their 13th character on (a blank and
// the time); a text too short for that is shown whole.
QString fromTime(const QString &text)
{
    // A 19-character text keeps its last 7 characters.
    return text.size() > 12 ? text.mid(12) : text;
}
} // namespace

VEMOilStatisticsView::VEMOilStatisticsView(const QJsonArray &records, const QString &startTime, const QString &endTime,
                                           QWidget *parent)
    : Screen(parent)
    , m_data(records)
    , m_startTime(startTime)
    , m_endTime(endTime)
    , m_chartData(OilChartData::fromRecords(records))
{
    setObjectName(QStringLiteral("VEMOilStatisticsView"));
    setTitle(QStringLiteral("Quonda北斗"));
    navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
}

void VEMOilStatisticsView::viewDidLoad()
{
    navigationItem()->setLeftBarButton(BackButton::make([this] { onBack(); }));
    ResultScreenStyle::setPatternBackground(this);

    m_currentVehicle = ResultScreenStyle::caption(
        this, 10, 4, 300, captionHeight, tr("当前车辆:%1").arg(AppMemoryData::sharedInstance().currentVehicle()));
    m_queryDate = ResultScreenStyle::caption(this, 10, 24, 300, captionHeight, tr("查询日期:"));
    // The first 11 characters: the date part and the blank after it.
    m_queryDate->setText(m_queryDate->text() + m_startTime.left(11));
    m_queryTime = ResultScreenStyle::caption(this, 10, 44, 300, captionHeight, tr("查询时间:"));
    m_queryTime->setText(m_queryTime->text()
                         + QStringLiteral("%1 - %2").arg(fromTime(m_startTime), fromTime(m_endTime)));
    // The total is the number of records.
    m_countLabel = ResultScreenStyle::caption(this, 10, countLabelY, 300, captionHeight,
                                              tr("合计: %1").arg(m_chartData.count()));

    buildChart();

    // The model holds its own copy of the chart data.
    m_model = new OilTableModel(m_chartData, this);
    m_tableView = ResultScreenStyle::table(this);
    m_tableView->setObjectName(QStringLiteral("oilTable"));
    m_tableView->setModel(m_model);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->horizontalHeader()->show();
    m_tableView->horizontalHeader()->setFixedHeight(40);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The widths add up to 320, one per caption.
    const int widths[] = { 72, 72, 56, 56, 64 };
    for (int column = 0; column < 5; ++column)
        m_tableView->setColumnWidth(column, widths[column]);
    // Runs after the table exists; layoutContent sizes the table as well.
    layoutContent();
}

void VEMOilStatisticsView::buildChart()
{
    m_graph = new QChart;
    m_graph->setMargins(QMargins(0, 0, 0, 0));
    m_graph->setBackgroundRoundness(0);
    m_graph->setBackgroundBrush(Qt::white);
    m_graph->setAnimationOptions(QChart::NoAnimation);

    // The legend lists mileage, fuel, speed: the order the lines are added in.
    m_mileLinePlot = line(tr("里程"), Qt::green);
    m_oilLinePlot = line(tr("油量"), brown);
    m_speedLinePlot = line(tr("速度"), Qt::blue);
    // All three series share one x per record, so their points line up.
    for (int i = 0; i < m_chartData.count(); ++i) {
        const double x = OilChartData::xValue(i);
        m_oilLinePlot->append(x, double(m_chartData.fuelValue(i)));
        m_speedLinePlot->append(x, double(m_chartData.speedValue(i)));
        m_mileLinePlot->append(x, double(m_chartData.mileValue(i)));
    }
    for (QLineSeries *series : { m_mileLinePlot, m_oilLinePlot, m_speedLinePlot })
        m_graph->addSeries(series);

    // The axis draws the grid every 5 units; the times stand on labels of
    // our own at the records' x, since the axis would place its own at the
    // grid lines and cut them short.
    m_xAxis = new QValueAxis;
    // With 10 records the range is 0 to 50, and the last point lies at 46.
    m_xAxis->setRange(0, m_chartData.xLength());
    m_xAxis->setTickType(QValueAxis::TicksDynamic);
    m_xAxis->setTickAnchor(0);
    // Grid lines fall at 0, 5, 10 and so on; each record sits 1 past one of them.
    m_xAxis->setTickInterval(OilChartData::xStep);
    m_xAxis->setMinorTickCount(0);
    m_xAxis->setGridLinePen(gridPen());
    m_xAxis->setLinePen(QPen(Qt::black, 1));
    m_xAxis->setLabelsVisible(false);
    for (const OilChartData::Label &label : m_chartData.xLabels()) {
        // Parented to the chart, so the labels live in its scene and go with it.
        auto *item = new QGraphicsSimpleTextItem(label.text, m_graph);
        item->setFont(SystemFont::ofSize(10));
        item->setBrush(Qt::black);
        // Slot 0 keeps the record's x for placeXLabels.
        item->setData(0, label.location);
        m_xLabels.append(item);
    }

    m_yAxis = new QValueAxis;
    m_yAxis->setRange(0, double(m_chartData.yLength()));
    m_yAxis->setTickType(QValueAxis::TicksDynamic);
    m_yAxis->setTickAnchor(0);
    m_yAxis->setTickInterval(double(m_chartData.yMajorInterval()));
    m_yAxis->setMinorTickCount(0);
    // Whole-number labels, matching the integer range and interval.
    m_yAxis->setLabelFormat(QStringLiteral("%d"));
    m_yAxis->setGridLinePen(gridPen());
    m_yAxis->setLinePen(QPen(Qt::black, 1));
    m_yAxis->setLabelsFont(SystemFont::ofSize(10));

    m_graph->addAxis(m_xAxis, Qt::AlignBottom);
    m_graph->addAxis(m_yAxis, Qt::AlignLeft);
    // Each axis has already been added to the chart, which attaching to it requires.
    for (QLineSeries *series : { m_mileLinePlot, m_oilLinePlot, m_speedLinePlot }) {
        series->attachAxis(m_xAxis);
        series->attachAxis(m_yAxis);
    }

    QLegend *legend = m_graph->legend();
    legend->setFont(SystemFont::ofSize(12));
    legend->setBackgroundVisible(false);
    // Once detached, the chart no longer places the legend; layoutContent sets its geometry.
    legend->detachFromChart();

    // The view takes ownership of the chart.
    m_hostingView = new QChartView(m_graph, this);
    m_hostingView->setObjectName(QStringLiteral("hostingView"));
    m_hostingView->setRenderHint(QPainter::Antialiasing);
    m_hostingView->setRubberBand(QChartView::NoRubberBand);
    m_hostingView->setFrameShape(QFrame::NoFrame);
    m_hostingView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hostingView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicks and drags on the chart do nothing.
    m_hostingView->setInteractive(false);
}

void VEMOilStatisticsView::layoutContent()
{
    // Resize events can come before viewDidLoad has built anything.
    if (!m_hostingView)
        return;
    // With the count label at y 64 and 20 high, the chart starts at 84.
    const int chartTop = m_countLabel->y() + m_countLabel->height();
    // The tall height gives a table from 354 down, the short one from 304.
    const int chartHeight = ScreenMetrics::isIPhone5() ? chartHeightTall : chartHeightShort;
    const int tableTop = chartTop + chartHeight;
    m_tableView->setGeometry(0, tableTop, width(), qMax(0, height() - tableTop));
    // From the count label's bottom edge down to the table's top.
    const int hostHeight = tableTop - m_countLabel->y() - m_countLabel->height();
    m_hostingView->setGeometry(0, chartTop, width(), hostHeight);
    m_graph->resize(width(), hostHeight);
    // qMax keeps the plot area at least one pixel wide and high on a small view.
    m_graph->setPlotArea(
        QRectF(plotLeft, plotTop, qMax(1, width() - plotLeft - plotRight), qMax(1, hostHeight - plotTop - plotBottom)));
    // The axes follow a fixed plot area only when the chart lays itself out again.
    m_graph->layout()->invalidate();
    m_graph->layout()->activate();
    // The legend runs along the bottom of the chart, 2 pixels above its lower edge.
    m_graph->legend()->setGeometry(QRectF(0, hostHeight - legendHeight - 2, width(), legendHeight));
    m_graph->legend()->update();
    // Placed last, because the labels depend on the plot area just laid out.
    placeXLabels();
}

void VEMOilStatisticsView::placeXLabels()
{
    for (QGraphicsSimpleTextItem *item : std::as_const(m_xLabels)) {
        // Maps the record's x at y 0 through the speed series; all three series share the same
        // axes.
        const QPointF tick = m_graph->mapToPosition(QPointF(item->data(0).toDouble(), 0), m_speedLinePlot);
        // The end of the text hangs from the point below its record.
        const QPointF corner = item->boundingRect().topRight();
        item->setTransformOriginPoint(corner);
        item->setRotation(xLabelRotation);
        // setPos puts the item's origin. Subtracting the corner puts the top-right corner
        // xLabelOffset below the tick, and rotating about that corner keeps it there.
        item->setPos(tick + QPointF(0, xLabelOffset) - corner);
    }
}

void VEMOilStatisticsView::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    layoutContent();
}

void VEMOilStatisticsView::onBack()
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
