/*
 * Three roads through the running application check the alarm and chart screens. init starts the
 * peers with two single and two fleet vehicles, resets the session and installs the routes, but
 * each test launches on its own so a push can ride in the launch options. logInFirstVehicle brings
 * the first vehicle's main screen up. The alarm tests then check the detail screen, the alarm's
 * read state before and after the archive is reloaded, and the address lookups. cleanup tears all
 * of it down.
 */
#include "DemoAppRoad.h"

#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/TerminalIDManager.h"
#include "core/service/SynchronousOperation.h"
#include "peers/DemoPeers.h"
#include "peers/FakeWebService.h"
#include "platform/Background.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/AlarmBanner.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/StatisticsRoutes.h"
#include "stats/alarms/VEMAlarmDetailView.h"
#include "stats/chart/VEMOilStatisticsView.h"

#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QTest>

#include <memory>

// The alarm and chart screens in the running application against the demo
// peers on 127.0.0.1: a pushed alarm that started the application, an alarm
// that the demo raises while a vehicle is open, and the oil chart of a demo
// vehicle.
class TestAlarmRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void launchPushOpensItsDetail();
    void demoAlarmOpensItsDetailFromTheBanner();
    void oilChartOfADemoVehicle();

private:
    // Returns null if the vehicle screen or its login does not arrive within patienceMs; callers
    // QVERIFY the result.
    VEMSingleUserMain *logInFirstVehicle();
    // Lets the map fetch and draw its tiles.
    void settleTiles();
};

void TestAlarmRoad::init()
{
    // A failed start leaves nothing to reset, so the remaining steps are skipped.
    startPeers(2, 2);
    if (QTest::currentTestFailed())
        return;
    resetSession();
    ApplicationRoutes::install();
}

void TestAlarmRoad::cleanup()
{
    tearDown();
}

VEMSingleUserMain *TestAlarmRoad::logInFirstVehicle()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    logIn(vehicle.plate, vehicle.password);
    // Two waits in turn: first for the vehicle screen to reach the top, then for its own login to
    // complete.
    if (!QTest::qWaitFor([this] { return qobject_cast<VEMSingleUserMain *>(topScreen()) != nullptr; }, patienceMs))
        return nullptr;
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    if (!QTest::qWaitFor([main] { return main->hasLoggedIn(); }, patienceMs))
        return nullptr;
    return main;
}

void TestAlarmRoad::settleTiles()
{
    // Twenty steps of 100 ms, 2 s of virtual time in all, with 20 ms of real waiting after each
    // for tile traffic.
    for (int i = 0; i < 20; ++i) {
        m_clock->advance(100);
        QTest::qWait(20);
    }
}

void TestAlarmRoad::launchPushOpensItsDetail()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    // Coordinates go as millionths of a degree, truncated to integers: a latitude of 31.5 becomes
    // 31500000. A speed of 425 must show as 42 on the detail screen.
    const QVariantMap payload {
        { QStringLiteral("aps"), QVariantMap { { QStringLiteral("alert"), QStringLiteral("紧急报警") } } },
        { QStringLiteral("LonLat"),
          QVariantMap { { QStringLiteral("Lat"), qint64(vehicle.latitude * 1e6) },
                        { QStringLiteral("Lon"), qint64(vehicle.longitude * 1e6) } } },
        { QStringLiteral("Speed"), 425 },
        { QStringLiteral("Vehicle"), vehicle.plate },
    };
    // The payload goes under the delegate's remote-notification key, as with a push that started
    // the application.
    launchToLogin({ { QLatin1String(AppDelegate::remoteNotificationKey), payload } });
    // The push must already be pending before any login.
    QVERIFY(AppMemoryData::sharedInstance().pushAlarm());
    // The archive of a fresh process is made after the launch push was taken in.
    AlarmManager::globalAlarmManager().resetForTest();
    // The login opens the vehicle, which opens the pending alarm on top of it.
    logIn(vehicle.plate, vehicle.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmDetailView *>(topScreen()), patienceMs);
    auto *detail = qobject_cast<VEMAlarmDetailView *>(topScreen());
    const QList<Screen *> stack = m_delegate->window()->navigationController()->viewControllers();
    // The vehicle screen must sit directly below the detail, so the detail was pushed on top of
    // it.
    QVERIFY(stack.size() >= 2 && qobject_cast<VEMSingleUserMain *>(stack.at(stack.size() - 2)));
    // The pending push is consumed once its detail has opened.
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());
    // The alarm stores the plate upper-cased, so that form is compared.
    QCOMPARE(detail->data()->vehicle, vehicle.plate.toUpper());
    QCOMPARE(detail->alarmSpeedLabel()->text(), QStringLiteral("报警速度:42公里/小时"));
    // The pushed alarm stands first in the archive and is read now, on disk too.
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first(), detail->data());
    QCOMPARE(detail->data()->state, 1);
    AlarmManager::globalAlarmManager().resetForTest();
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first()->state, 1);
    // Polls until every address lookup the detail began has an answer; the label must then hold
    // more than its prefix.
    QTRY_COMPARE_WITH_TIMEOUT(detail->lookupsAnswered(), detail->lookupsStarted(), patienceMs);
    QVERIFY2(detail->alarmAddressLabel()->text().size() > QStringLiteral("报警位置:").size(),
             qPrintable(detail->alarmAddressLabel()->text()));
}

void TestAlarmRoad::demoAlarmOpensItsDetailFromTheBanner()
{
    launchToLogin({});
    VEMSingleUserMain *main = logInFirstVehicle();
    QVERIFY(main);
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    // Alarms found on the link are taken in while binding is on.
    TerminalIDManager::sharedInstance().setIsBind(true);
    // The count taken before the alarm lets growth of the archive be detected.
    const qsizetype archived = AlarmManager::globalAlarmManager().allAlarms().size();
    // Raises bit 0 of the vehicle's alarm word, whose alarm the detail later shows as 紧急报警.
    QVERIFY(m_peers->world()->raiseAlarm(vehicle.terminalId, 1u << 0));
    // One report interval of virtual time, so the next position report, which carries the alarm,
    // is sent.
    advance(m_peers->world()->settings().reportIntervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(main->alarmView(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::globalAlarmManager().allAlarms().size() > archived, patienceMs);
    const AlarmPtr alarm = main->alarmData();
    QVERIFY(alarm);
    // The bannered alarm starts unread, as state 0; opening it sets 1.
    QCOMPARE(alarm->state, 0);

    // A click at (20, 20) inside the banner opens its detail.
    QTest::mouseClick(main->alarmView(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmDetailView *>(topScreen()), patienceMs);
    auto *detail = qobject_cast<VEMAlarmDetailView *>(topScreen());
    QCOMPARE(detail->data(), alarm);
    QVERIFY(detail->alarmContentLabel()->text().contains(QStringLiteral("紧急报警")));
    QCOMPARE(alarm->state, 1);
    AlarmManager::globalAlarmManager().resetForTest();
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first()->state, 1);

    QTRY_COMPARE_WITH_TIMEOUT(detail->lookupsAnswered(), detail->lookupsStarted(), patienceMs);
    QVERIFY2(detail->alarmAddressLabel()->text().size() > QStringLiteral("报警位置:").size(),
             qPrintable(detail->alarmAddressLabel()->text()));
    // The tiles are given time to draw before the screenshot.
    settleTiles();
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("alarm_detail.png")));
    // Back on the vehicle: the screen is still there.
    detail->onBack();
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(main), patienceMs);
}

void TestAlarmRoad::oilChartOfADemoVehicle()
{
    launchToLogin({});
    VEMSingleUserMain *main = logInFirstVehicle();
    QVERIFY(main);
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    // The query covers the four hours up to the virtual clock's now, with both ends in the
    // service's text format.
    const QDateTime now = m_clock->now();
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString begin = now.addSecs(-4 * 3600).toString(format);
    const QString end = now.toString(format);
    // Both are written by the result callback, and the QTRY loop below waits on done.
    std::optional<QJsonArray> answer;
    bool done = false;
    const QString host = main->carMsg().DBHost;
    // The fuel and mileage query runs through runInBackground with main as context; the callback
    // stores whatever result arrives.
    runInBackground(
        main,
        [=] {
            return SynchronousOperation::sharedInstance().getFuelamountAndMileage(
                vehicle.terminalId, begin, end, host, QStringLiteral("0"), QStringLiteral("0"));
        },
        [&](const std::optional<QJsonArray> &result) {
            answer = result;
            done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(done, patienceMs);
    QVERIFY(answer);
    // At least eight rows must come back, and the row count is printed on failure.
    QVERIFY2(answer->size() >= 8, qPrintable(QString::number(answer->size())));

    // Each label is a leading space, the date part, two spaces, then the time part.
    Screen *screen = StatisticsRoutes::makeOilStatistics(
        *answer, QLatin1Char(' ') + begin.left(10) + QStringLiteral("  ") + begin.mid(11),
        QLatin1Char(' ') + end.left(10) + QStringLiteral("  ") + end.mid(11));
    auto *chart = qobject_cast<VEMOilStatisticsView *>(screen);
    QVERIFY(chart);
    main->navigationController()->pushViewController(chart, false);
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(chart), patienceMs);
    // The chart has three series, and each must hold one point per answered row.
    QCOMPARE(chart->graph()->series().size(), 3);
    for (QLineSeries *line : { chart->oilLinePlot(), chart->speedLinePlot(), chart->mileLinePlot() })
        QCOMPARE(line->count(), int(answer->size()));
    // The count label shows the same row count.
    QCOMPARE(chart->countLabel()->text(), QStringLiteral("合计: %1").arg(answer->size()));
    // The vehicle label must name the session's current vehicle.
    QCOMPARE(chart->currentVehicle()->text(),
             QStringLiteral("当前车辆:%1").arg(AppMemoryData::sharedInstance().currentVehicle()));
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("demo_oil_chart.png")));
}

QUONDA_TEST(TestAlarmRoad)
#include "tst_AlarmRoad.moc"
