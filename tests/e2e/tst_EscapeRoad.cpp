// Escape on the screens of the application against the demo peers: on every
// pushed screen it leaves as a click on 返回 does; on the first screen after
// a login, whose 返回 ends the session, it does nothing, and neither does it
// while a dialog answers it or an overlay holds 返回.

#include "DemoAppRoad.h"

#include "app/AppDelegate.h"

#include "TestRegistry.h"

#include "core/manager/MoreManager.h"
#include "core/manager/TerminalIDManager.h"
#include "map/fleet/VEMGroupCarView.h"
#include "map/playback/VEMCoursePlaybackView.h"
#include "peers/DemoPeers.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/WebPage.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/FleetTableView.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreCell.h"
#include "session/more/VEMMoreView.h"
#include "session/more/VEMSettingSystemConfigView.h"
#include "session/more/VEMVersionInformationView.h"
#include "session/more/VEMWebView.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/alarms/VEMAlarmDetailView.h"
#include "stats/alarms/VEMAlarmInfoListView.h"
#include "stats/alarms/VEMAlarmInfoView.h"
#include "stats/statistics/VEMStatisticsManagerView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

namespace {
void tap(QWidget *widget)
{
    QVERIFY(widget);
    // Clicks the centre of the widget; a null widget fails the row here, but QVERIFY only returns
    // from this helper, so callers check QTest::currentTestFailed before they go on.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

// Each data row names a road; open() builds the screen for it, then the slot sends Escape and
// compares the navigation stack before and after.
class TestEscapeRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void escapeOnEachScreen_data();
    void escapeOnEachScreen();
    void escapeClosesAnOpenPickerFirst_data();
    void escapeClosesAnOpenPickerFirst();

private:
    // Each opens its screen as a user does and leaves it on top.
    void openVehicle();
    void openFleetList();
    void openVersion();
    void openWebPage();
    void openServerGroup();
    void openStopPeriods();
    void openAlarmOnItsMap();
    // Opens the vehicle's statistics tab and runs the query of a menu row
    // with its dialog's preset period.
    void runStatisticsQuery(int row);
    void openFleetMap();
    void openFleetVehicle();
    void open(const QString &road);

    // The key goes to the phone window's handle, so whichever widget holds the focus gets it
    // first, as a real key press would.
    void escape() { QTest::keyClick(m_delegate->window()->windowHandle(), Qt::Key_Escape); }
    NavigationController *navigation() const { return m_delegate->window()->navigationController(); }
    // Gives the class name of the top screen, which is compared against the plain class-name
    // strings in the data rows.
    QString topClass() const { return QString::fromLatin1(topScreen()->metaObject()->className()); }

    // QPointer fields become null once their screen is deleted, which the fleet-vehicle check
    // relies on. Only the vehicle and fleet roads set them.
    QPointer<VEMSingleUserMain> m_vehicle;
    QPointer<VEMGroupUserMain> m_fleet;
};

void TestEscapeRoad::init()
{
    // Each row starts again from the login screen with the More settings reset, so a row is not
    // affected by what an earlier row left behind.
    startAtLogin(1, 4);
    MoreManager::sharedInstance().resetForTest();
}

void TestEscapeRoad::cleanup()
{
    // Alerts are dismissed before tearDown, so an alert left open by the "version, alert" row does
    // not outlive its row.
    AlertPresenter::shared().dismissAll();
    tearDown();
}

void TestEscapeRoad::openVehicle()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    logIn(vehicle.plate, vehicle.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    m_vehicle = qobject_cast<VEMSingleUserMain *>(topScreen());
    // Waits until tab 6 exists and 返回 is visible, so Escape meets a screen that has finished
    // building.
    QTRY_VERIFY_WITH_TIMEOUT(m_vehicle->tabScreen(6) && m_vehicle->backBtn()->isVisible(), patienceMs);
}

void TestEscapeRoad::openFleetList()
{
    const DemoFleet fleet = m_peers->world()->fleet();
    // Switches the login to the fleet user before the name and password are entered.
    QTest::mouseClick(loginScreen()->groupUserBox(), Qt::LeftButton);
    logIn(fleet.name, fleet.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMGroupUserMain *>(topScreen()), patienceMs);
    m_fleet = qobject_cast<VEMGroupUserMain *>(topScreen());
    // Both waits are needed before a row is clicked: until every vehicle has answered and the list
    // takes touches, a click may hit nothing.
    QTRY_VERIFY_WITH_TIMEOUT(m_fleet->states().everyVehicleAnswered(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_fleet->listTakesTouches(), patienceMs);
}

void TestEscapeRoad::openVersion()
{
    openVehicle();
    // Failures inside openVehicle only return from openVehicle, so this check stops the helper
    // from tapping on a null screen.
    if (QTest::currentTestFailed())
        return;
    tap(m_vehicle->tabBar()->button(6));
    auto *more = qobject_cast<VEMMoreView *>(m_vehicle->tabScreen(6));
    QVERIFY(more);
    QTRY_VERIFY_WITH_TIMEOUT(more->isVisible(), patienceMs);
    tap(more->cellForRow(1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMVersionInformationView *>(topScreen()), patienceMs);
    // Clicked into, its text holds the focus: Escape passes through it.
    QPlainTextEdit *text = qobject_cast<VEMVersionInformationView *>(topScreen())->versionTextView();
    // A click at (20, 20) inside the viewport gives the text the focus; the QCOMPARE proves it, so
    // this row checks that Escape is not swallowed by a focused text field.
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(m_delegate->window()->focusWidget(), static_cast<QWidget *>(text));
}

void TestEscapeRoad::openWebPage()
{
    tap(loginScreen()->webButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMWebView *>(topScreen()), patienceMs);
    QTextBrowser *browser = qobject_cast<VEMWebView *>(topScreen())->textBrowser();
    // Here the focus is set directly, not by a click, and then checked the same way.
    browser->setFocus();
    QCOMPARE(m_delegate->window()->focusWidget(), static_cast<QWidget *>(browser));
}

void TestEscapeRoad::openServerGroup()
{
    tap(loginScreen()->settingButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSettingSystemConfigView *>(topScreen()), patienceMs);
}

void TestEscapeRoad::runStatisticsQuery(int row)
{
    openVehicle();
    if (QTest::currentTestFailed())
        return;
    // Tab 5 is the statistics tab. The menu row chosen opens the time dialog, and its OK button
    // runs the query with the period the dialog already holds.
    tap(m_vehicle->tabBar()->button(5));
    auto *tab = qobject_cast<VEMStatisticsManagerView *>(m_vehicle->tabScreen(5));
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible(), patienceMs);
    tap(tab->cellForRow(0, row));
    QVERIFY(tab->chooseTimeView());
    tap(tab->okButton());
}

void TestEscapeRoad::openStopPeriods()
{
    // Menu row 2 leads to 停运时段; openAlarmOnItsMap uses row 0, which leads to the alarm types.
    runStatisticsQuery(2);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMStopRuningView *>(topScreen()), patienceMs);
}

void TestEscapeRoad::openAlarmOnItsMap()
{
    runStatisticsQuery(0);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmInfoView *>(topScreen()), patienceMs);
    auto *types = qobject_cast<VEMAlarmInfoView *>(topScreen());
    int tag = 1;
    // Scans type tags 1 to 19 for the first one with alarms. If none has any, the scan stops with
    // tag at 20 and the QVERIFY2 below fails with its message.
    while (tag < 20 && types->count(tag) == 0)
        ++tag;
    QVERIFY2(types->count(tag) > 0, "no alarm of today in the demo");
    tap(types->typeLabel(tag));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmInfoListView *>(topScreen()), patienceMs);
    QTableView *list = qobject_cast<VEMAlarmInfoListView *>(topScreen())->tableView();
    // Row 0 holds the column heads.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmDetailView *>(topScreen()), patienceMs);
}

void TestEscapeRoad::openFleetMap()
{
    openFleetList();
    if (QTest::currentTestFailed())
        return;
    // Starts choosing with row 0; clicks on rows 1 and 2 add two more, so three vehicles are
    // chosen, as the QCOMPARE checks.
    m_fleet->mutiAction(0);
    FleetTableView *table = m_fleet->table();
    for (int row = 1; row < 3; ++row)
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    QCOMPARE(m_fleet->mutiNum().size(), 3);
    tap(m_fleet->doneButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMGroupCarView *>(topScreen()), patienceMs);
    auto *map = qobject_cast<VEMGroupCarView *>(topScreen());
    // Waits until the map has built its quad tree and is no longer busy, so Escape is not sent
    // while the map is still loading.
    QTRY_VERIFY_WITH_TIMEOUT(map->coordinateQuadTree() && !map->isBusy(), patienceMs);
}

void TestEscapeRoad::openFleetVehicle()
{
    openFleetList();
    if (QTest::currentTestFailed())
        return;
    // The online vehicles stand first.
    FleetTableView *table = m_fleet->table();
    // Row 0 must be online before it is clicked; value_or(false) counts a vehicle whose state is
    // not known as offline.
    QVERIFY(m_fleet->states().onlineState(m_fleet->terminalIdOfRow(0)).value_or(false));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    m_vehicle = qobject_cast<VEMSingleUserMain *>(topScreen());
    // Checks that the screen opened from the list is one whose 返回 does not end the session; these
    // are the pushed-screen rows that Escape is expected to leave.
    QVERIFY(!m_vehicle->backEndsSession());
    QTRY_VERIFY_WITH_TIMEOUT(m_vehicle->backBtn()->isVisible(), patienceMs);
}

void TestEscapeRoad::open(const QString &road)
{
    // Roads are matched in order. "version" and "fleet map" match by prefix, so their suffixed
    // rows (", alert", ", roll call", ", overlay") open the same screen, and escapeOnEachScreen
    // handles the suffix. "fleet" matches only exactly, so it never catches "fleet map". An
    // unknown road fails the row.
    if (road == QLatin1String("vehicle"))
        openVehicle();
    else if (road == QLatin1String("fleet"))
        openFleetList();
    else if (road.startsWith(QLatin1String("version")))
        openVersion();
    else if (road == QLatin1String("web"))
        openWebPage();
    else if (road == QLatin1String("server group"))
        openServerGroup();
    else if (road == QLatin1String("stops"))
        openStopPeriods();
    else if (road == QLatin1String("alarm"))
        openAlarmOnItsMap();
    else if (road.startsWith(QLatin1String("fleet map")))
        openFleetMap();
    else if (road == QLatin1String("fleet vehicle"))
        openFleetVehicle();
    else
        QFAIL("no such road");
}

void TestEscapeRoad::escapeOnEachScreen_data()
{
    QTest::addColumn<QString>("road");
    // When shownAfter equals the class shown before Escape, the row expects nothing to happen; any
    // other value names the screen expected after one pop.
    QTest::addColumn<QString>("shownAfter");

    // Pushed screens: Escape leaves them as 返回 does.
    QTest::newRow("版本信息") << "version"
                              << "VEMSingleUserMain";
    QTest::newRow("the web page") << "web"
                                  << "VEMLogin";
    // Left only by 确定 or 取消: Escape is its 取消.
    QTest::newRow("系统设置") << "server group"
                              << "VEMLogin";
    QTest::newRow("停运时段") << "stops"
                              << "VEMSingleUserMain";
    QTest::newRow("an alarm on its map") << "alarm"
                                         << "VEMAlarmInfoListView";
    QTest::newRow("the fleet map") << "fleet map"
                                   << "VEMGroupUserMain";
    QTest::newRow("the fleet map during its roll call") << "fleet map, roll call"
                                                        << "VEMGroupUserMain";
    QTest::newRow("a fleet vehicle opened from the list") << "fleet vehicle"
                                                          << "VEMGroupUserMain";

    // Escape does nothing.
    QTest::newRow("a vehicle after its login") << "vehicle"
                                               << "VEMSingleUserMain";
    QTest::newRow("the fleet list after its login") << "fleet"
                                                    << "VEMGroupUserMain";
    QTest::newRow("版本信息 under an alert") << "version, alert"
                                             << "VEMVersionInformationView";
    QTest::newRow("the fleet map while an overlay holds 返回") << "fleet map, overlay"
                                                               << "VEMGroupCarView";
}

void TestEscapeRoad::escapeOnEachScreen()
{
    QFETCH(QString, road);
    QFETCH(QString, shownAfter);
    open(road);
    if (QTest::currentTestFailed())
        return;
    // The stack and top class are taken before any alert or overlay is added, so later comparisons
    // measure only what Escape did.
    const QList<Screen *> before = navigation()->viewControllers();
    const QString shownBefore = topClass();

    QPointer<AlertView> alert;
    QPointer<ProgressOverlay> overlay;
    if (road.endsWith(QLatin1String("alert"))) {
        alert = AlertPresenter::shared().show(QStringLiteral("温馨提示"), QStringLiteral("网络超时!"),
                                              { QStringLiteral("确定") });
    } else if (road.endsWith(QLatin1String("roll call"))) {
        // Its notice covers the map, not the navigation bar.
        QTest::mousePress(qobject_cast<VEMGroupCarView *>(topScreen())->rollCallButton(), Qt::LeftButton);
        overlay = ProgressOverlay::find(topScreen());
        QVERIFY(overlay && overlay->isShowing());
    } else if (road.endsWith(QLatin1String("overlay"))) {
        // The overlay is up while Escape is sent; this row's shownAfter equals the map's class, so
        // Escape must leave the stack as it is.
        overlay = ProgressOverlay::showOn(nullptr, QStringLiteral("正在查询..."));
    }

    escape();
    // For example, on "version, alert" both names are VEMVersionInformationView, so this is a
    // nothing row. On "fleet map, roll call" VEMGroupUserMain differs from VEMGroupCarView, so
    // Escape must leave the map despite the overlay.
    if (shownAfter == shownBefore) {
        // Whatever 返回 would start has had its time.
        advance(1000);
        // advance(1000) moves the virtual clock, so an animated pop would have finished; an
        // unchanged stack means none was started.
        QCOMPARE(navigation()->viewControllers(), before);
        if (alert) {
            // The alert took the key: it is gone, the screen stays; the next Escape leaves.
            QTRY_VERIFY(!alert);
            escape();
            QTRY_COMPARE_WITH_TIMEOUT(topClass(), QStringLiteral("VEMSingleUserMain"), patienceMs);
        } else if (overlay) {
            // Once the overlay is hidden it no longer holds 返回, so the same Escape now leaves the
            // map for the fleet list.
            overlay->hideOverlay();
            escape();
            QTRY_COMPARE_WITH_TIMEOUT(topClass(), QStringLiteral("VEMGroupUserMain"), patienceMs);
        } else if (m_vehicle) {
            // The vehicle's 返回 did not run: its session goes on.
            QVERIFY(!TerminalIDManager::sharedInstance().terminalID().isEmpty());
        }
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(topClass(), shownAfter, patienceMs);
    // The stack must be the old one without its top, e.g. [login, list, map] becomes [login,
    // list].
    QCOMPARE(navigation()->viewControllers(), before.mid(0, before.size() - 1));
    if (road == QLatin1String("fleet vehicle")) {
        // The vehicle's own 返回 ran: the vehicle's session is over, not only its screen.
        QVERIFY(TerminalIDManager::sharedInstance().terminalID().isEmpty());
        // Waits until the vehicle screen itself is deleted, not just hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!m_vehicle, patienceMs);
    }
}

void TestEscapeRoad::escapeClosesAnOpenPickerFirst_data()
{
    QTest::addColumn<QString>("field");
    // "field" picks which picker or dialog field is opened; shownAfter is the class expected after
    // the second Escape.
    QTest::addColumn<QString>("shownAfter");
    // A fleet vehicle's screen is a pushed one: its 返回 leaves it.
    QTest::newRow("选择日期 on the track tab of a fleet vehicle") << "track day"
                                                                  << "VEMGroupUserMain";
    QTest::newRow("开始时间 on the track tab of a fleet vehicle") << "track start"
                                                                  << "VEMGroupUserMain";
    QTest::newRow("结束时间 on the track tab of a fleet vehicle") << "track end"
                                                                  << "VEMGroupUserMain";
    // The dialog goes with the second Escape; the vehicle after its login stays.
    QTest::newRow("a time of a statistics query") << "statistics"
                                                  << "VEMSingleUserMain";
}

// The innermost thing open answers Escape first: an open date or time picker
// goes, and the screen or dialog it was opened on stays for the next Escape.
void TestEscapeRoad::escapeClosesAnOpenPickerFirst()
{
    QFETCH(QString, field);
    QFETCH(QString, shownAfter);
    // Each branch sets its own test for whether the picker is shown. It captures a QPointer, so it
    // reads false, instead of crashing, once the owning view is deleted.
    std::function<bool()> pickerShown;
    QPointer<VEMStatisticsManagerView> statistics;
    QPointer<QLabel> edited;
    if (field == QLatin1String("statistics")) {
        openVehicle();
        if (QTest::currentTestFailed())
            return;
        tap(m_vehicle->tabBar()->button(5));
        statistics = qobject_cast<VEMStatisticsManagerView *>(m_vehicle->tabScreen(5));
        QVERIFY(statistics);
        QTRY_VERIFY_WITH_TIMEOUT(statistics->isVisible(), patienceMs);
        tap(statistics->cellForRow(0, 0));
        QVERIFY(statistics->chooseTimeView());
        // The end-time label is tapped to open the date picker of the statistics dialog.
        edited = statistics->endTime();
        tap(edited);
        pickerShown = [statistics] { return statistics && statistics->isDatePickerShown(); };
    } else {
        openFleetVehicle();
        if (QTest::currentTestFailed())
            return;
        tap(m_vehicle->tabBar()->button(2));
        auto *track = qobject_cast<VEMCoursePlaybackView *>(m_vehicle->tabScreen(2));
        QVERIFY(track);
        QTRY_VERIFY_WITH_TIMEOUT(track->isVisible(), patienceMs);
        const bool day = field == QLatin1String("track day");
        const bool start = field == QLatin1String("track start");
        // The same field string chooses both the button tapped and the label it fills, so the
        // button and the label always match.
        tap(day ? track->selectDateButton() : start ? track->startButton() : track->endButton());
        edited = day ? track->selectDateLabel() : start ? track->startTiemlbl() : track->endTiemlbl();
        pickerShown
            = [track = QPointer<VEMCoursePlaybackView>(track)] { return track && track->picker()->isVisible(); };
        // What is picked stays, as when the button puts the picker away.
        track->picker()->pick(m_clock->now().addSecs(-90000));
    }
    QVERIFY(pickerShown());
    const QString shownValue = edited->text();
    const QList<Screen *> before = navigation()->viewControllers();

    escape();
    // The first Escape must close only the picker: the stack stays, the statistics dialog stays
    // open, and the label keeps its text.
    QVERIFY(!pickerShown());
    // Whatever 返回 would start has had its time.
    advance(1000);
    QCOMPARE(navigation()->viewControllers(), before);
    if (statistics)
        QVERIFY(statistics->chooseTimeView());
    QVERIFY(edited);
    QCOMPARE(edited->text(), shownValue);

    // The second Escape closes the statistics dialog without any pop, and the stack stays
    // unchanged. On the track tab it instead pops the fleet vehicle's screen back to the list.
    escape();
    if (statistics) {
        QVERIFY(!statistics->chooseTimeView());
        advance(1000);
        QCOMPARE(navigation()->viewControllers(), before);
        QCOMPARE(topClass(), shownAfter);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(topClass(), shownAfter, patienceMs);
    QCOMPARE(navigation()->viewControllers(), before.mid(0, before.size() - 1));
}

QUONDA_TEST(TestEscapeRoad)
#include "tst_EscapeRoad.moc"
