/*
 * Logs a demo vehicle in and opens the statistics tab, whose cells open a date dialog and then a
 * result screen. The first test checks a seven-day mileage range, row by row, against the demo
 * statistics peer, then returns to the menu and checks yesterday's stop periods. The second test
 * runs on the short screen and opens each query's dialog and calendar in turn, checking where they
 * lie and that nothing covers them. Both tests start from `openStatisticsTab`, which returns null
 * instead of failing.
 */
#include "DemoAppRoad.h"

#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "peers/DemoPeers.h"
#include "peers/DemoStatistics.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreCell.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/statistics/RangeCell.h"
#include "stats/statistics/StopRunCell.h"
#include "stats/statistics/VEMRangeView.h"
#include "stats/statistics/VEMStatisticsManagerView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include <QTest>

namespace {
// A `QVERIFY` here returns only from this helper, so after a null widget the test is marked failed
// but the caller goes on.
void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

// A single-vehicle user of the demo opens the statistics tab and looks at the
// mileage of the last seven days and the stop periods of yesterday: the real
// application against every demo peer, the clock virtual.
class TestStatisticsRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void mileageOfTheWeekAndYesterdaysStops();
    void queryDialogsOnTheShortScreen();

private:
    // Returns the tab once it is shown, or null on any timeout. The caller's `QVERIFY` reports the
    // failure, because `QVERIFY` cannot be used in a function that returns a value.
    VEMStatisticsManagerView *openStatisticsTab();
};

void TestStatisticsRoad::init()
{
    startPeers(2, 2, QDateTime(QDate(2026, 1, 8), QTime(16, 20)));
    if (QTest::currentTestFailed())
        return;
    // The short screen is set before launch, so the window is built at that size. The short-screen
    // test checks this size.
    if (QTest::currentTestFunction() == QByteArrayLiteral("queryDialogsOnTheShortScreen"))
        ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen);
    resetSession();
    // The more-manager's state is reset so that nothing from an earlier test carries into this
    // launch.
    MoreManager::sharedInstance().resetForTest();
    ApplicationRoutes::install();
    launch();
}

void TestStatisticsRoad::cleanup()
{
    tearDown();
}

VEMStatisticsManagerView *TestStatisticsRoad::openStatisticsTab()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    if (!loginScreen())
        return nullptr;
    logIn(vehicle.plate, vehicle.password);
    if (!QTest::qWaitFor([this] { return qobject_cast<VEMSingleUserMain *>(topScreen()); }, patienceMs))
        return nullptr;
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    // The test waits for tab 5's screen to exist before clicking its button.
    if (!QTest::qWaitFor([main] { return main->tabScreen(5) != nullptr; }, patienceMs))
        return nullptr;
    QTest::mouseClick(main->tabBar()->button(5), Qt::LeftButton);
    if (!QTest::qWaitFor([main] { return main->tabBar()->selectedTag() == 5; }, patienceMs))
        return nullptr;
    // The cast can fail or the tab can stay hidden. Either case returns null.
    auto *tab = qobject_cast<VEMStatisticsManagerView *>(main->tabScreen(5));
    if (!tab || !QTest::qWaitFor([tab] { return tab->isVisible(); }, patienceMs))
        return nullptr;
    return tab;
}

void TestStatisticsRoad::mileageOfTheWeekAndYesterdaysStops()
{
    VEMStatisticsManagerView *tab = openStatisticsTab();
    QVERIFY(tab);
    const QString terminal = m_peers->world()->vehicles().first().terminalId;
    QCOMPARE(tab->carMsg().TerminalID, terminal);
    const QDate today = m_clock->now().date();

    // The mileage of the last seven days: from six days ago to today.
    tap(tab->cellForRow(0, 1));
    QVERIFY(tab->chooseTimeView());
    tap(tab->beginDate());
    QVERIFY(tab->isDatePickerShown());
    // Picks midnight six days back, so that the range runs through today and covers seven days.
    tab->datePicker()->pick(QDateTime(today.addDays(-6), QTime(0, 0)));
    // The begin field shows the picked date in ISO form with a leading space.
    QCOMPARE(tab->beginDate()->text(), QStringLiteral(" 2026-01-02"));
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("statistics_dialog_app.png")));
    tap(tab->okButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMRangeView *>(topScreen()), patienceMs);
    auto *range = qobject_cast<VEMRangeView *>(topScreen());
    QCOMPARE(range->rangerData().size(), 7);
    // Nine rows are one before the days, the seven days in rows 1 to 7, and the total in row 8.
    QCOMPARE(range->numberOfRows(), 9);
    // The total is the sum of the days shown, in tenths of a kilometre, cut to whole kilometres.
    qint64 tenths = 0;
    for (int i = 0; i < 7; ++i) {
        const QDate day = today.addDays(i - 6);
        const double km = m_peers->statistics()->day(terminal, day).km;
        RangeCell *cell = range->cellForRow(i + 1);
        QCOMPARE(cell->drivingDate()->text(), day.toString(Qt::ISODate));
        QCOMPARE(cell->drivingMileage()->text(), QString::number(km, 'f', 1));
        // Each day is counted as shown, rounded to one decimal. For example, 12.34 km is shown as
        // "12.3" and adds 123 tenths.
        tenths += qRound64(QString::number(km, 'f', 1).toDouble() * 10);
    }
    QVERIFY(tenths > 0);
    // Integer division cuts the tenths to whole kilometres. For example, 875 tenths become 87, not
    // 88.
    QCOMPARE(range->cellForRow(8)->texts(), (QStringList { QStringLiteral("合计"), QString::number(tenths / 10) }));
    QCOMPARE(range->queryDate()->text(), QStringLiteral("查询日期:2026-01-02 -- 2026-01-08"));
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("statistics_mileage.png")));

    // Back on the menu, which takes touches again; yesterday's stops.
    range->onBack();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(tab->isTableInteractionEnabled(), patienceMs);
    tap(tab->cellForRow(0, 2));
    QVERIFY(tab->chooseTimeView());
    // The stop query's begin date already stands at yesterday, so no date is picked.
    QCOMPARE(tab->beginDate()->text(), QStringLiteral(" 2026-01-07"));
    tap(tab->okButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMStopRuningView *>(topScreen()), patienceMs);
    auto *stops = qobject_cast<VEMStopRuningView *>(topScreen());
    const DemoStatistics::Day yesterday = m_peers->statistics()->day(terminal, today.addDays(-1));
    // The row count must match yesterday's stops, and a non-empty list makes the first stop's
    // times worth checking.
    QCOMPARE(stops->stopRunData().size(), yesterday.stops.size());
    QVERIFY(!yesterday.stops.isEmpty());
    // The first stop sits in row 1, and its begin and end show as HH:mm:ss.
    StopRunCell *first = stops->cellForRow(1);
    QCOMPARE(first->bTime()->text(), yesterday.stops.first().begin.toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(first->eTime()->text(), yesterday.stops.first().end.toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(stops->chooseDate()->text(), QStringLiteral("查询日期: 2026-01-07"));
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("statistics_stops_demo.png")));
}

// On the short screen, each query's dialog with its calendar open lies
// between the navigation bar and the window's bottom, the calendar over the
// tab strip where it must.
void TestStatisticsRoad::queryDialogsOnTheShortScreen()
{
    VEMStatisticsManagerView *tab = openStatisticsTab();
    QVERIFY(tab);
    QWidget *window = m_delegate->window();
    QCOMPARE(window->size(), ScreenMetrics::shortScreen);
    auto *navigation = window->findChild<NavigationController *>();
    QVERIFY(navigation);
    const int barBottom = navigation->mapTo(window, navigation->contentRect().topLeft()).y();
    const QRect band(0, barBottom, window->width(), window->height() - barBottom);
    const auto inWindow = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    // These are the five query cells: three in section 0 and two in section 1.
    const std::pair<int, int> rows[] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 0 }, { 1, 1 } };
    for (const auto &[section, row] : rows) {
        // After the previous dialog is cancelled, the table must take touches again before the
        // next tap.
        QTRY_VERIFY_WITH_TIMEOUT(tab->isTableInteractionEnabled(), patienceMs);
        tap(tab->cellForRow(section, row));
        QVERIFY(tab->chooseTimeView());
        tap(tab->beginDate());
        QVERIFY(tab->isDatePickerShown());
        // `band` is the window below the navigation bar, and both the dialog and the calendar must
        // lie wholly inside it.
        QVERIFY(band.contains(inWindow(tab->chooseTimeView())));
        QVERIFY(band.contains(inWindow(tab->datePicker())));
        // The title label's visible part must be as tall as the label itself, which means nothing
        // covers any of its height.
        QCOMPARE(tab->titleLabel()->visibleRegion().boundingRect().height(), tab->titleLabel()->height());
        // Nothing lies over the calendar, the tab strip included.
        const QRect calendar = inWindow(tab->datePicker()).adjusted(1, 1, -1, -1);
        for (const QPoint &at : { calendar.topLeft(), calendar.bottomLeft(), calendar.bottomRight() }) {
            // The widget found at each corner must be the picker or one of its children. A tab
            // strip lying over it would fail this check.
            QWidget *met = window->childAt(at);
            QVERIFY(met == tab->datePicker() || tab->datePicker()->isAncestorOf(met));
        }
        QVERIFY(!inWindow(tab->datePicker()).intersects(inWindow(tab->okButton())));
        // Only the calendar of section 1, row 0 is saved as an image.
        if (section == 1 && row == 0) {
            QVERIFY(RenderShot::save(window->grab().toImage(), QStringLiteral("statistics_oil_calendar_short.png")));
        }
        // Cancel must close both the dialog and the calendar before the next row is tapped.
        tap(tab->cancelButton());
        QVERIFY(!tab->chooseTimeView());
        QVERIFY(!tab->isDatePickerShown());
    }
}

QUONDA_TEST(TestStatisticsRoad)
#include "tst_StatisticsRoad.moc"
