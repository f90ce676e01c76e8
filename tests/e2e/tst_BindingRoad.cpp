#include "DemoAppRoad.h"

#include "FakeNotificationService.h"
#include "RenderShot.h"
#include "SessionBus.h"
#include "SessionReset.h"
#include "TestRegistry.h"

#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/TerminalIDManager.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "peers/DemoPeers.h"
#include "peers/FakePushChannel.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"
#include "platform/DesktopNotifier.h"
#include "platform/Haptics.h"
#include "platform/PushService.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/FleetTableView.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreCell.h"
#include "session/more/VEMMoreView.h"
#include "session/vehicle/AlarmBanner.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/alarms/VEMAlarmDetailView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <cmath>

// Alarm binding as a phone owner meets it across restarts of the application
// against the demo peers on 127.0.0.1: bound once on the More tab, the phone
// stays bound, and acts on its vehicle's alarms from the first moment of the
// next session; a fleet session after it acts on none of the fleet's.
class TestBindingRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bindingSurvivesARestart();
    void boundPhoneHearsAlarmsWithoutOpeningMore();
    void alarmBehindTheWindowShowsOnTheDesktopAndOpensOnItsMap();
    void fleetSessionAfterABoundVehicleActsOnNoAlarm();

private:
    // A first run: the vehicle logs in without being remembered, is bound on
    // the More tab, and the application quits. Answers the token hash used.
    QString bindInAFirstRun();
    // The process ends and starts again: only the files are kept.
    void restart();
    VEMSingleUserMain *logInVehicle();
    VEMMoreView *openMore(VEMSingleUserMain *main);
    VEMGroupUserMain *logInFleet();
    VEMSingleUserMain *openFleetVehicle(VEMGroupUserMain *group, const QString &terminalId);
    // The vehicle raises an alarm, and the report that carries it reaches the
    // open vehicle's link: archived and bannered, or neither (and no vibration).
    void raiseAlarmOnTheLink(VEMSingleUserMain *main, const QString &terminalId, bool archived, bool bannered);
    // The vehicle's back button, and the screen below shown.
    void leave(VEMSingleUserMain *main);

    DemoVehicle m_vehicle;
};

void TestBindingRoad::init()
{
    startAtLogin(2, 2);
    if (!QTest::currentTestFailed())
        m_vehicle = m_peers->world()->vehicles().first();
}

void TestBindingRoad::cleanup()
{
    PushService::sharedInstance().desktopNotifier().setService(QLatin1String(DesktopNotifier::defaultService));
    tearDown();
}

VEMSingleUserMain *TestBindingRoad::logInVehicle()
{
    // Not remembered: the next run starts at an empty form instead of
    // logging in by itself.
    if (loginScreen()->rememberSwitch()->isChecked())
        QTest::mouseClick(loginScreen()->rememberSwitch(), Qt::LeftButton);
    logIn(m_vehicle.plate, m_vehicle.password);
    if (!QTest::qWaitFor([this] { return qobject_cast<VEMSingleUserMain *>(topScreen()) != nullptr; }, patienceMs))
        return nullptr;
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    if (!QTest::qWaitFor([main] { return main->hasLoggedIn() && main->tabScreen(6); }, patienceMs))
        return nullptr;
    return main;
}

VEMMoreView *TestBindingRoad::openMore(VEMSingleUserMain *main)
{
    QTest::mouseClick(main->tabBar()->button(6), Qt::LeftButton);
    auto *more = qobject_cast<VEMMoreView *>(main->tabScreen(6));
    if (!more
        || !QTest::qWaitFor([more] { return more->cellForRow(2, 0) && more->cellForRow(2, 0)->isVisible(); },
                            patienceMs))
        return nullptr;
    return more;
}

VEMGroupUserMain *TestBindingRoad::logInFleet()
{
    const DemoFleet fleet = m_peers->world()->fleet();
    QTest::mouseClick(loginScreen()->groupUserBox(), Qt::LeftButton);
    logIn(fleet.name, fleet.password);
    if (!QTest::qWaitFor([this] { return qobject_cast<VEMGroupUserMain *>(topScreen()) != nullptr; }, patienceMs))
        return nullptr;
    auto *group = qobject_cast<VEMGroupUserMain *>(topScreen());
    advance(500);
    if (!QTest::qWaitFor([group] { return group->states().everyVehicleAnswered() && group->listTakesTouches(); },
                         patienceMs))
        return nullptr;
    return group;
}

VEMSingleUserMain *TestBindingRoad::openFleetVehicle(VEMGroupUserMain *group, const QString &terminalId)
{
    FleetTableView *table = group->table();
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (group->terminalIdOfRow(r) == terminalId)
            row = r;
    }
    if (row < 0)
        return nullptr;
    table->scrollTo(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, 0)).center());
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    if (!main || !QTest::qWaitFor([main] { return main->hasLoggedIn() && main->tabScreen(6); }, patienceMs))
        return nullptr;
    return main;
}

void TestBindingRoad::raiseAlarmOnTheLink(VEMSingleUserMain *main, const QString &terminalId, bool archived,
                                          bool bannered)
{
    auto *realtime = dynamic_cast<VEMRealTimePositionView *>(main->realtimeTab());
    QVERIFY(realtime);
    Haptics::Recorder vibrations;
    const qsizetype before = AlarmManager::globalAlarmManager().allAlarms().size();
    QVERIFY(m_peers->world()->raiseAlarm(terminalId, 1u << 0));
    // The report reaches the real-time tab after the link's alarm check.
    QTRY_VERIFY_WITH_TIMEOUT(realtime->data() && realtime->data()->terminalId() == terminalId
                                 && realtime->data()->positionRecord()
                                 && (realtime->data()->positionRecord()->alarmWord() & 1u),
                             patienceMs);
    if (archived)
        QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::globalAlarmManager().allAlarms().size() > before, patienceMs);
    if (bannered)
        QTRY_VERIFY_WITH_TIMEOUT(main->alarmView(), patienceMs);
    // What the report brought has been handled.
    QCoreApplication::processEvents();
    if (!archived) {
        QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().size(), before);
        QCOMPARE(vibrations.count(), 0);
    } else {
        QVERIFY(vibrations.count() > 0);
    }
    if (!bannered)
        QVERIFY(!main->alarmView());
}

void TestBindingRoad::leave(VEMSingleUserMain *main)
{
    QPointer<VEMSingleUserMain> left(main);
    QVERIFY(main->backBtn()->isVisible());
    QTest::mouseClick(main->backBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!left, patienceMs);
}

QString TestBindingRoad::bindInAFirstRun()
{
    // The push channel issues this installation's token.
    if (!QTest::qWaitFor([] { return !AppMemoryData::sharedInstance().deviceTokenString().isEmpty(); }, patienceMs))
        return QString();
    const QString token = AppMemoryData::sharedInstance().deviceTokenString();
    VEMSingleUserMain *main = logInVehicle();
    VEMMoreView *more = main ? openMore(main) : nullptr;
    if (!more)
        return QString();
    QTest::mouseClick(more->cellForRow(2, 0), Qt::LeftButton, {}, QPoint(20, MoreCell::rowHeight / 2));
    if (!QTest::qWaitFor([] { return TerminalIDManager::sharedInstance().isBind(); }, patienceMs))
        return QString();
    if (m_peers->webService().vehicle(m_vehicle.terminalId)->phoneId != token)
        return QString();
    advance(VEMMoreView::bindResultMs + 500);
    return token;
}

void TestBindingRoad::restart()
{
    QVERIFY(quitApplication());
    QTRY_COMPARE_WITH_TIMEOUT(m_peers->pushChannel().phoneCount(), 0, patienceMs);
    // Everything in memory starts anew from the files.
    resetSession();
    launchToLogin();
}

void TestBindingRoad::bindingSurvivesARestart()
{
    const QString token = bindInAFirstRun();
    QVERIFY(!token.isEmpty());
    restart();
    QVERIFY(!QTest::currentTestFailed());

    // The same phone: the token of the first run, known from the start and
    // presented to the channel, which issues no other.
    QCOMPARE(AppMemoryData::sharedInstance().deviceTokenString(), token);
    QTRY_COMPARE_WITH_TIMEOUT(m_peers->pushChannel().phoneCount(), 1, patienceMs);
    QCOMPARE(m_peers->pushChannel().tokens().size(), 1);

    VEMSingleUserMain *main = logInVehicle();
    QVERIFY(main);
    QTRY_COMPARE_WITH_TIMEOUT(m_peers->pushChannel().aliasOf(m_peers->pushChannel().tokens().first()), token,
                              patienceMs);
    VEMMoreView *more = openMore(main);
    QVERIFY(more);
    QTRY_COMPARE_WITH_TIMEOUT(more->cellForRow(2, 0)->buttonStateLable()->text(), QStringLiteral("已绑定"), patienceMs);
    QCOMPARE(more->cellForRow(2, 1)->buttonStateLable()->text(), QString());
    QVERIFY(TerminalIDManager::sharedInstance().isBind());
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("bound_after_restart.png")));
}

void TestBindingRoad::boundPhoneHearsAlarmsWithoutOpeningMore()
{
    QVERIFY(!bindInAFirstRun().isEmpty());
    restart();
    QVERIFY(!QTest::currentTestFailed());

    VEMSingleUserMain *main = logInVehicle();
    QVERIFY(main);
    QCOMPARE(main->tabBar()->selectedTag(), 1);
    QVERIFY(TerminalIDManager::sharedInstance().isBind());
    const qsizetype archived = AlarmManager::globalAlarmManager().allAlarms().size();
    QVERIFY(m_peers->world()->raiseAlarm(m_vehicle.terminalId, 1u << 0));
    advance(m_peers->world()->settings().reportIntervalMs);
    // The alarm found on the link is bannered and archived; the More tab was never opened.
    QTRY_VERIFY_WITH_TIMEOUT(main->alarmView(), patienceMs);
    const AlarmPtr alarm = main->alarmData();
    QVERIFY(alarm);
    QVERIFY2(alarm->content.contains(QStringLiteral("紧急报警")), qPrintable(alarm->content));
    QCOMPARE(alarm->vehicle, m_vehicle.plate.toUpper());
    QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::globalAlarmManager().allAlarms().contains(alarm), patienceMs);
    QVERIFY(AlarmManager::globalAlarmManager().allAlarms().size() > archived);
    QCOMPARE(main->tabBar()->selectedTag(), 1);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("alarm_banner_after_restart.png")));
}

void TestBindingRoad::alarmBehindTheWindowShowsOnTheDesktopAndOpensOnItsMap()
{
    QUONDA_SKIP_WITHOUT_SESSION_BUS();
    FakeNotificationService desktop;
    QVERIFY(desktop.isServing());
    PushService::sharedInstance().desktopNotifier().setService(desktop.serviceName());
    QVERIFY(!bindInAFirstRun().isEmpty());
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    QVERIFY(main);

    // The user minimises the window; the vehicle raises an alarm.
    m_delegate->window()->showMinimized();
    QTRY_VERIFY(!m_delegate->isInFront());
    const qsizetype archived = AlarmManager::globalAlarmManager().allAlarms().size();
    QVERIFY(m_peers->world()->raiseAlarm(m_vehicle.terminalId, 1u << 0));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.shown().size(), 1, patienceMs);
    const FakeNotificationService::Shown shown = desktop.shown().first();
    QCOMPARE(shown.summary, QStringLiteral("Quonda北斗"));
    QCOMPARE(shown.body, m_vehicle.plate + QStringLiteral(" 紧急报警"));
    QCOMPARE(shown.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // The custom message of the same alarm is archived, as always.
    QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::globalAlarmManager().allAlarms().size() > archived, patienceMs);
    QVERIFY(m_delegate->window()->isMinimized());

    // Opening the notification brings the window back with the alarm on its map.
    desktop.open(shown.id);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmDetailView *>(topScreen()), patienceMs);
    QVERIFY(!m_delegate->window()->isMinimized());
    QVERIFY(m_delegate->window()->isVisible());
    auto *detail = qobject_cast<VEMAlarmDetailView *>(topScreen());
    QCOMPARE(detail->data()->vehicle, m_vehicle.plate.toUpper());
    QCOMPARE(detail->alarmContentLabel()->text(), QStringLiteral("报警类型:%1 紧急报警").arg(m_vehicle.plate));
    const DemoVehicle *now = m_peers->world()->vehicle(m_vehicle.terminalId);
    QCOMPARE(detail->alarmSpeedLabel()->text(),
             QStringLiteral("报警速度:%1公里/小时").arg(int(std::lround(now->speedKmh * 10) / 10)));
    // Beneath it, the vehicle it belongs to.
    const QList<Screen *> stack = m_delegate->window()->navigationController()->viewControllers();
    QCOMPARE(stack.at(stack.size() - 2), static_cast<Screen *>(main));
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());
    QTRY_COMPARE_WITH_TIMEOUT(detail->lookupsAnswered(), detail->lookupsStarted(), patienceMs);
    QVERIFY2(detail->alarmAddressLabel()->text().size() > QStringLiteral("报警位置:").size(),
             qPrintable(detail->alarmAddressLabel()->text()));
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("pushed_alarm_opened.png")));
}

void TestBindingRoad::fleetSessionAfterABoundVehicleActsOnNoAlarm()
{
    // A session of the bound vehicle, left for the login screen.
    QVERIFY(!bindInAFirstRun().isEmpty());
    auto *bound = qobject_cast<VEMSingleUserMain *>(topScreen());
    QVERIFY(bound);
    leave(bound);
    QCOMPARE(topScreen(), static_cast<Screen *>(loginScreen()));

    // A fleet user on the same phone: none of the fleet is bound to it.
    VEMGroupUserMain *group = logInFleet();
    QVERIFY(group);
    const QStringList fleet = m_peers->world()->fleet().terminalIds;
    QCOMPARE(fleet.size(), 2);
    for (const QString &terminalId : fleet) {
        QVERIFY(group->states().onlineState(terminalId).value_or(false));
        VEMSingleUserMain *main = openFleetVehicle(group, terminalId);
        QVERIFY(main);
        raiseAlarmOnTheLink(main, terminalId, false, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!TerminalIDManager::sharedInstance().isBind());
        // Its More tab has no binding rows and leaves the binding as it was.
        QTest::mouseClick(main->tabBar()->button(6), Qt::LeftButton);
        auto *more = qobject_cast<VEMMoreView *>(main->tabScreen(6));
        QVERIFY(more && more->isVisible());
        QCOMPARE(more->numberOfSections(), 2);
        advance(1000);
        QVERIFY(!TerminalIDManager::sharedInstance().isBind());
        leave(main);
        QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(group), patienceMs);
        advance(500);
        QTRY_VERIFY_WITH_TIMEOUT(group->listTakesTouches(), patienceMs);
    }

    // Back to the login: the bound vehicle is bound again from its login on.
    QTest::mouseClick(group->backBtn(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(loginScreen()), patienceMs);
    VEMSingleUserMain *main = logInVehicle();
    QVERIFY(main);
    QVERIFY(TerminalIDManager::sharedInstance().isBind());
    raiseAlarmOnTheLink(main, m_vehicle.terminalId, true, true);
    VEMMoreView *more = openMore(main);
    QVERIFY(more);
    QTRY_COMPARE_WITH_TIMEOUT(more->cellForRow(2, 0)->buttonStateLable()->text(), QStringLiteral("已绑定"), patienceMs);
}

QUONDA_TEST(TestBindingRoad)
#include "tst_BindingRoad.moc"
