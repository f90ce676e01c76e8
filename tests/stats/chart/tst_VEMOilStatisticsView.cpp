/*
 * Tests the fuel statistics screen from its captions and chart series down to the pixels it draws.
 * ChartFixture gives each test a temporary app root and a reset session, turns off timed
 * animations and sets the current vehicle. It then pushes the screen, built from the given
 * records, onto a new phone window. morning() supplies eight samples, and the tests work out the
 * expected lines, labels and table rows from them by hand.
 */
#include "stats/chart/VEMOilStatisticsView.h"

#include "RenderShot.h"
#include "SessionReset.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "platform/AppPaths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <memory>

namespace {
// A morning's drive: eight samples, 15 minutes apart.
QJsonArray morning()
{
    // The arrays are read together by index. Sample i is at hour 8 + i / 4, minute (i % 4) * 15,
    // so i = 5 is 09:15.
    const int speeds[] = { 0, 32, 58, 60, 41, 55, 12, 0 };
    const int mileages[] = { 52000, 52004, 52018, 52033, 52045, 52060, 52068, 52070 };
    const double fuels[] = { 48.5, 47.9, 46.2, 44.8, 43.9, 42.1, 41.6, 41.6 };
    QJsonArray list;
    for (int i = 0; i < 8; ++i) {
        // The switch state is 0 only for the first and last samples. Mileage runs from 52000 to
        // 52070, so the plotted distance ends at 70.
        list.append(QJsonObject { { QStringLiteral("GPSTime"),
                                    QStringLiteral("2026-01-01 %1:%2:00")
                                        .arg(8 + i / 4, 2, 10, QLatin1Char('0'))
                                        .arg(i % 4 * 15, 2, 10, QLatin1Char('0')) },
                                  { QStringLiteral("Mileage"), mileages[i] },
                                  { QStringLiteral("Speed"), speeds[i] },
                                  { QStringLiteral("FuelAmount"), fuels[i] },
                                  { QStringLiteral("TrunState"), i == 0 || i == 7 ? 0 : 1 } });
    }
    return list;
}

struct ChartFixture
{
    QTemporaryDir dir;
    std::unique_ptr<PhoneWindow> window;
    VEMOilStatisticsView *screen = nullptr;

    // The app root and screen size are set before the session reset and before any screen is
    // built, so everything created afterwards sees the temporary root and the requested size.
    explicit ChartFixture(const QJsonArray &records, QSize size = ScreenMetrics::tallScreen)
    {
        AppPaths::setRoot(dir.path());
        ScreenMetrics::setScreenSize(size);
        resetSessionForTest();
        TimedAnimation::setEnabled(false);
        AppMemoryData::sharedInstance().setCurrentVehicle(QStringLiteral("皖A12345"));
        window = std::make_unique<PhoneWindow>(new Screen);
        window->show();
        // Both period texts carry a leading blank and two blanks between date and time; the
        // captions test checks how they are cut.
        screen = new VEMOilStatisticsView(records, QStringLiteral(" 2026-01-01  08:00:00"),
                                          QStringLiteral(" 2026-01-01  09:59:59"));
        window->navigationController()->pushViewController(screen, false);
        // Handles the events the push left queued, so layout has run before the tests read
        // geometry.
        QCoreApplication::processEvents();
    }
    // The window is destroyed and its deferred deletions flushed before the screen size and root
    // are restored, so no widget outlives the state it was built with.
    ~ChartFixture()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
        AppPaths::setRoot(QString());
    }
};

QList<QPointF> pointsOf(const QLineSeries *series)
{
    return series->points();
}
} // namespace

class TestVEMOilStatisticsView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captions();
    void threeLines();
    void axes_data();
    void axes();
    void legend();
    void tableBelow();
    void neitherScrollsNorZooms();
    void rendered_data();
    void rendered();
};

void TestVEMOilStatisticsView::captions()
{
    ChartFixture f(morning());
    QCOMPARE(f.screen->title(), QStringLiteral("Quonda北斗"));
    QCOMPARE(f.screen->currentVehicle()->text(), QStringLiteral("当前车辆:皖A12345"));
    // The start text yields its date and its time each with one leading blank. That is why both
    // captions have a blank after the colon and the time caption has two blanks before the end
    // time.
    QCOMPARE(f.screen->queryDate()->text(), QStringLiteral("查询日期: 2026-01-01"));
    QCOMPARE(f.screen->queryTime()->text(), QStringLiteral("查询时间: 08:00:00 -  09:59:59"));
    QCOMPARE(f.screen->countLabel()->text(), QStringLiteral("合计: 8"));
    // Texts too short to cut are shown whole.
    VEMOilStatisticsView shortTexts(morning(), QStringLiteral("08:00"), QString());
    shortTexts.loadViewIfNeeded();
    QCOMPARE(shortTexts.queryDate()->text(), QStringLiteral("查询日期:08:00"));
    // An empty end time leaves only the " - " separator after the start time.
    QCOMPARE(shortTexts.queryTime()->text(), QStringLiteral("查询时间:08:00 - "));
}

void TestVEMOilStatisticsView::threeLines()
{
    ChartFixture f(morning());
    QChart *chart = f.screen->graph();
    QCOMPARE(chart->series().size(), 3);
    const QList<QPointF> fuel = pointsOf(f.screen->oilLinePlot());
    const QList<QPointF> speed = pointsOf(f.screen->speedLinePlot());
    const QList<QPointF> mile = pointsOf(f.screen->mileLinePlot());
    QCOMPARE(fuel.size(), 8);
    QCOMPARE(speed.size(), 8);
    QCOMPARE(mile.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // Both series use the same x as OilChartData::xValue, 5 * i + 1, so sample 7 sits at 36.
        QCOMPARE(fuel.at(i).x(), 5.0 * i + 1);
        QCOMPARE(speed.at(i).x(), 5.0 * i + 1);
    }
    // 48.5 litres are drawn at 48; the mileage counts from the first record.
    QCOMPARE(fuel.first().y(), 48.0);
    QCOMPARE(speed.at(3).y(), 60.0);
    // 52070 - 52000 = 70.
    QCOMPARE(mile.last().y(), 70.0);
    QCOMPARE(f.screen->oilLinePlot()->name(), QStringLiteral("油量"));
    QCOMPARE(f.screen->speedLinePlot()->name(), QStringLiteral("速度"));
    QCOMPARE(f.screen->mileLinePlot()->name(), QStringLiteral("里程"));
    // The fuel line is the brown RGB 153, 102, 51. Speed is pure blue, which the rendered test
    // counts in pixels.
    QCOMPARE(f.screen->oilLinePlot()->pen().color(), QColor(153, 102, 51));
    QCOMPARE(f.screen->speedLinePlot()->pen().color(), QColor(Qt::blue));
    QCOMPARE(f.screen->mileLinePlot()->pen().color(), QColor(Qt::green));
    for (QLineSeries *series : { f.screen->oilLinePlot(), f.screen->speedLinePlot(), f.screen->mileLinePlot() })
        QCOMPARE(series->pen().widthF(), 1.0);
}

void TestVEMOilStatisticsView::axes_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("labelled");
    QTest::newRow("3 records") << 3 << QStringList { "08:00:00" };
    QTest::newRow("4 records") << 4 << QStringList { "08:00:00", "08:15:00", "08:30:00", "08:45:00" };
    QTest::newRow("8 records") << 8 << QStringList { "08:00:00", "08:30:00", "09:00:00", "09:30:00" };
}

void TestVEMOilStatisticsView::axes()
{
    QFETCH(int, records);
    QFETCH(QStringList, labelled);
    QJsonArray list;
    const QJsonArray all = morning();
    for (int i = 0; i < records; ++i)
        list.append(all.at(i));
    ChartFixture f(list);
    QValueAxis *x = f.screen->xAxis();
    QCOMPARE(x->min(), 0.0);
    // The x range is 5 per record, with a tick every record from 0.
    QCOMPARE(x->max(), 5.0 * records);
    QCOMPARE(x->tickInterval(), 5.0);
    QCOMPARE(x->tickAnchor(), 0.0);
    // The axis's own labels are hidden; the screen's time labels come from xLabels instead.
    QVERIFY(!x->labelsVisible());
    // One label per record, below its point; the times on every (n / 4)th.
    const QList<QGraphicsSimpleTextItem *> labels = f.screen->xLabels();
    QCOMPARE(labels.size(), records);
    QStringList texts;
    for (int i = 0; i < records; ++i) {
        const QGraphicsSimpleTextItem *label = labels.at(i);
        if (!label->text().isEmpty())
            texts << label->text();
        QCOMPARE(label->rotation(), -30.0);
        // The screen position of the record's x at y = 0, mapped through the speed series' axes.
        const QPointF tick = f.screen->graph()->mapToPosition(QPointF(5.0 * i + 1, 0), f.screen->speedLinePlot());
        // Each label is rotated -30 degrees and hangs from its top-right corner. That corner must
        // lie within half a pixel of the tick's x and xLabelOffset below it.
        const QPointF hangsFrom = label->mapToParent(label->boundingRect().topRight());
        QVERIFY(qAbs(hangsFrom.x() - tick.x()) < 0.5);
        QVERIFY(qAbs(hangsFrom.y() - tick.y() - VEMOilStatisticsView::xLabelOffset) < 0.5);
    }
    QCOMPARE(texts, labelled);

    const OilChartData &data = f.screen->chartData();
    QValueAxis *y = f.screen->yAxis();
    QCOMPARE(y->min(), 0.0);
    // The y axis takes OilChartData's length and interval as they stand, starting from 0.
    QCOMPARE(y->max(), double(data.yLength()));
    QCOMPARE(y->tickInterval(), double(data.yMajorInterval()));
    QCOMPARE(y->tickType(), QValueAxis::TicksDynamic);
    QCOMPARE(y->minorTickCount(), 0);
    QCOMPARE(y->gridLinePen().widthF(), 0.1);

    // The plot area keeps fixed margins: 45 left, 8 top, 5 right and 70 at the bottom.
    const QRectF plot = f.screen->graph()->plotArea();
    QCOMPARE(plot.left(), 45.0);
    QCOMPARE(plot.top(), 8.0);
    QCOMPARE(f.screen->graph()->size().width() - plot.right(), 5.0);
    QCOMPARE(f.screen->graph()->size().height() - plot.bottom(), 70.0);
}

void TestVEMOilStatisticsView::legend()
{
    ChartFixture f(morning());
    QStringList order;
    // Markers are read in the legend's own order, with mileage first.
    for (QLegendMarker *marker : f.screen->graph()->legend()->markers())
        order << marker->label();
    QCOMPARE(order, (QStringList { "里程", "油量", "速度" }));
    QVERIFY(f.screen->graph()->legend()->isVisible());
}

void TestVEMOilStatisticsView::tableBelow()
{
    ChartFixture f(morning());
    QTableView *table = f.screen->tableView();
    const QAbstractItemModel *model = table->model();
    QCOMPARE(model->rowCount(), 8);
    QCOMPARE(table->rowHeight(0), 40);
    QCOMPARE(table->horizontalHeader()->height(), 40);
    QStringList heads;
    for (int column = 0; column < model->columnCount(); ++column)
        heads << model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(heads, (QStringList { "时间", "里程(公里)", "油量", "速度", "开关" }));
    QStringList first;
    for (int column = 0; column < model->columnCount(); ++column)
        first << model->index(1, column).data().toString();
    // Row 1 is the 08:15 sample: distance 52004 - 52000 = 4, fuel as given, speed 32 and switch
    // state 1.
    QCOMPARE(first, (QStringList { "08:15:00", "4", "47.9", "32", "1" }));
    QVERIFY(!(model->flags(model->index(1, 0)) & Qt::ItemIsSelectable));
    // The chart fills the room between the count label and the table.
    const QLabel *count = f.screen->countLabel();
    const QRect host = f.screen->hostingView()->geometry();
    // The chart view starts on the row right below the count label, since QRect::bottom is one
    // less than top + height.
    QCOMPARE(host.top(), count->geometry().bottom() + 1);
    // Its height runs from the label's lower edge to the table's top.
    QCOMPARE(host.height(), table->geometry().top() - count->y() - count->height());
    QCOMPARE(host.width(), f.screen->width());
}

void TestVEMOilStatisticsView::neitherScrollsNorZooms()
{
    ChartFixture f(morning());
    QChartView *view = f.screen->hostingView();
    QCOMPARE(view->rubberBand(), QChartView::NoRubberBand);
    const QRectF plot = f.screen->graph()->plotArea();
    const double before = f.screen->xAxis()->min();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(view->viewport(), QPoint(30, 60));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(30, 60));
    // One wheel notch of 120 eighths of a degree, sent straight to the viewport.
    QWheelEvent wheel(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    // Neither the drag nor the wheel moved the x range or the plot area.
    QCOMPARE(f.screen->xAxis()->min(), before);
    QCOMPARE(f.screen->graph()->plotArea(), plot);
}

void TestVEMOilStatisticsView::rendered_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("name");
    QTest::newRow("tall") << ScreenMetrics::tallScreen << QStringLiteral("oil_chart.png");
    QTest::newRow("short") << ScreenMetrics::shortScreen << QStringLiteral("oil_chart_short.png");
}

void TestVEMOilStatisticsView::rendered()
{
    QFETCH(QSize, size);
    QFETCH(QString, name);
    ChartFixture f(morning(), size);
    // One more event pass lets pending layout and paints settle before the grab.
    QCoreApplication::processEvents();
    const QImage shot = f.window->grab().toImage();
    // The grab covers the whole window, which matches the screen size set.
    QCOMPARE(shot.size(), size);
    QVERIFY(RenderShot::save(shot, name));
    // Some of the speed line's blue is drawn inside the chart.
    const QRect host = f.screen->hostingView()->geometry().translated(f.screen->mapTo(f.window.get(), QPoint()));
    int blue = 0;
    for (int yy = host.top(); yy < host.bottom(); ++yy) {
        for (int xx = host.left(); xx < host.right(); ++xx) {
            const QColor c = shot.pixelColor(xx, yy);
            // Counts strongly blue pixels (blue above 200, red and green below 80), which the
            // speed line's pure blue pen produces.
            blue += c.blue() > 200 && c.red() < 80 && c.green() < 80 ? 1 : 0;
        }
    }
    // On failure, the message shows the count that was found.
    QVERIFY2(blue > 50, qPrintable(QString::number(blue)));
}

QUONDA_TEST(TestVEMOilStatisticsView)
#include "tst_VEMOilStatisticsView.moc"
