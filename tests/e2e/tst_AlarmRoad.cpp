#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "SessionReset.h"
#include "TestRegistry.h"

#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/TerminalIDManager.h"
#include "core/service/SynchronousOperation.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "peers/DemoPeers.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/PushService.h"
#include "platform/Reachability.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/AlarmBanner.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/StatisticsRoutes.h"
#include "stats/alarms/VEMAlarmDetailView.h"
#include "stats/chart/VEMOilStatisticsView.h"

#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr int patienceMs = 20000;

void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// The alarm and chart screens in the running application against the demo
// peers on 127.0.0.1: a pushed alarm that started the application, an alarm
// that the demo raises while a vehicle is open, and the oil chart of a demo
// vehicle.
class TestAlarmRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void launchPushOpensItsDetail();
    void demoAlarmOpensItsDetailFromTheBanner();
    void oilChartOfADemoVehicle();

private:
    void launch(const QVariantMap &options);
    Screen *topScreen() const;
    VEMLogin *loginScreen() const;
    void logIn();
    VEMSingleUserMain *logInFirstVehicle();
    void advance(qint64 ms);
    // Lets the map fetch and draw its tiles.
    void settleTiles();

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<DemoPeers> m_peers;
    std::unique_ptr<AppDelegate> m_delegate;
};

void TestAlarmRoad::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setRoot(m_root->path());
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    m_clock = std::make_unique<VirtualClock>();

    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = 2;
    settings.world.fleetVehicles = 2;
    settings.world.alarmIntervalMs = 0;
    QCoreApplication::setApplicationVersion(settings.storeVersion);
    m_peers = std::make_unique<DemoPeers>(settings);
    QString error;
    QVERIFY2(m_peers->start(&error), qPrintable(error));
    for (const auto &[key, value] : m_peers->deploymentValues())
        Deployment::setValue(key.toUtf8().constData(), value);

    resetSessionForTest();
    VEMGroupUserMain::resetSharedRefreshLockForTest();
    PushService::sharedInstance().setEndpoint(QUrl(Deployment::value(Deployment::PushEndpoint)));
    ApplicationRoutes::install();
}

void TestAlarmRoad::launch(const QVariantMap &options)
{
    m_delegate = std::make_unique<AppDelegate>(&ApplicationRoutes::makeLoginScreen);
    QVERIFY(m_delegate->didFinishLaunchingWithOptions(options));
    QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
    QVERIFY(loginScreen());
}

void TestAlarmRoad::cleanup()
{
    m_delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PushService &push = PushService::sharedInstance();
    push.close();
    push.setEndpoint(QUrl());
    push.registerDeviceToken(QByteArray());
    Background::pool().waitForDone(30000);
    QCoreApplication::sendPostedEvents();
    AlertPresenter::shared().dismissAll();
    AlertSink::setPresenter({});
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
    m_peers.reset();
    QCoreApplication::setApplicationVersion(QString());
    QTest::qWait(1);
    m_clock.reset();
    AppPaths::setRoot(QString());
    m_root.reset();
}

Screen *TestAlarmRoad::topScreen() const
{
    return m_delegate->window()->navigationController()->topViewController();
}

VEMLogin *TestAlarmRoad::loginScreen() const
{
    return qobject_cast<VEMLogin *>(m_delegate->viewControllerLogin());
}

void TestAlarmRoad::logIn()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    VEMLogin *login = loginScreen();
    login->usernameTextField()->clear();
    login->passwordTextField()->clear();
    typeText(login->usernameTextField(), vehicle.plate);
    typeText(login->passwordTextField(), vehicle.password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
}

VEMSingleUserMain *TestAlarmRoad::logInFirstVehicle()
{
    logIn();
    if (!QTest::qWaitFor([this] { return qobject_cast<VEMSingleUserMain *>(topScreen()) != nullptr; }, patienceMs))
        return nullptr;
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    if (!QTest::qWaitFor([main] { return main->hasLoggedIn(); }, patienceMs))
        return nullptr;
    return main;
}

void TestAlarmRoad::advance(qint64 ms)
{
    for (qint64 done = 0; done < ms; done += 500) {
        m_clock->advance(qMin<qint64>(500, ms - done));
        QTest::qWait(15);
    }
}

void TestAlarmRoad::settleTiles()
{
    for (int i = 0; i < 20; ++i) {
        m_clock->advance(100);
        QTest::qWait(20);
    }
}

void TestAlarmRoad::launchPushOpensItsDetail()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    const QVariantMap payload {
        { QStringLiteral("aps"), QVariantMap { { QStringLiteral("alert"), QStringLiteral("紧急报警") } } },
        { QStringLiteral("LonLat"),
          QVariantMap { { QStringLiteral("Lat"), qint64(vehicle.latitude * 1e6) },
                        { QStringLiteral("Lon"), qint64(vehicle.longitude * 1e6) } } },
        { QStringLiteral("Speed"), 425 },
        { QStringLiteral("Vehicle"), vehicle.plate },
    };
    launch({ { QLatin1String(AppDelegate::remoteNotificationKey), payload } });
    QVERIFY(AppMemoryData::sharedInstance().pushAlarm());
    // The archive of a fresh process is made after the launch push was taken in.
    AlarmManager::globalAlarmManager().resetForTest();
    // The login opens the vehicle, which opens the pending alarm on top of it.
    logIn();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmDetailView *>(topScreen()), patienceMs);
    auto *detail = qobject_cast<VEMAlarmDetailView *>(topScreen());
    const QList<Screen *> stack = m_delegate->window()->navigationController()->viewControllers();
    QVERIFY(stack.size() >= 2 && qobject_cast<VEMSingleUserMain *>(stack.at(stack.size() - 2)));
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());
    QCOMPARE(detail->data()->vehicle, vehicle.plate.toUpper());
    QCOMPARE(detail->alarmSpeedLabel()->text(), QStringLiteral("报警速度:42公里/小时"));
    // The pushed alarm stands first in the archive and is read now, on disk too.
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first(), detail->data());
    QCOMPARE(detail->data()->state, 1);
    AlarmManager::globalAlarmManager().resetForTest();
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first()->state, 1);
    QTRY_COMPARE_WITH_TIMEOUT(detail->lookupsAnswered(), detail->lookupsStarted(), patienceMs);
    QVERIFY2(detail->alarmAddressLabel()->text().size() > QStringLiteral("报警位置:").size(),
             qPrintable(detail->alarmAddressLabel()->text()));
}

void TestAlarmRoad::demoAlarmOpensItsDetailFromTheBanner()
{
    launch({});
    VEMSingleUserMain *main = logInFirstVehicle();
    QVERIFY(main);
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    // Alarms found on the link are taken in while binding is on.
    TerminalIDManager::sharedInstance().setIsBind(true);
    const qsizetype archived = AlarmManager::globalAlarmManager().allAlarms().size();
    QVERIFY(m_peers->world()->raiseAlarm(vehicle.terminalId, 1u << 1));
    advance(m_peers->world()->settings().reportIntervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(main->alarmView(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::globalAlarmManager().allAlarms().size() > archived, patienceMs);
    const AlarmPtr alarm = main->alarmData();
    QVERIFY(alarm);
    QCOMPARE(alarm->state, 0);

    QTest::mouseClick(main->alarmView(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMAlarmDetailView *>(topScreen()), patienceMs);
    auto *detail = qobject_cast<VEMAlarmDetailView *>(topScreen());
    QCOMPARE(detail->data(), alarm);
    QVERIFY(detail->alarmContentLabel()->text().contains(QStringLiteral("超速报警")));
    QCOMPARE(alarm->state, 1);
    AlarmManager::globalAlarmManager().resetForTest();
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first()->state, 1);

    QTRY_COMPARE_WITH_TIMEOUT(detail->lookupsAnswered(), detail->lookupsStarted(), patienceMs);
    QVERIFY2(detail->alarmAddressLabel()->text().size() > QStringLiteral("报警位置:").size(),
             qPrintable(detail->alarmAddressLabel()->text()));
    settleTiles();
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("alarm_detail.png")));
    // Back on the vehicle: the screen is still there.
    detail->onBack();
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(main), patienceMs);
}

void TestAlarmRoad::oilChartOfADemoVehicle()
{
    launch({});
    VEMSingleUserMain *main = logInFirstVehicle();
    QVERIFY(main);
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    const QDateTime now = m_clock->now();
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString begin = now.addSecs(-4 * 3600).toString(format);
    const QString end = now.toString(format);
    std::optional<QJsonArray> answer;
    bool done = false;
    const QString host = main->carMsg().DBHost;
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
    QVERIFY2(answer->size() >= 8, qPrintable(QString::number(answer->size())));

    Screen *screen = StatisticsRoutes::makeOilStatistics(
        *answer, QLatin1Char(' ') + begin.left(10) + QStringLiteral("  ") + begin.mid(11),
        QLatin1Char(' ') + end.left(10) + QStringLiteral("  ") + end.mid(11));
    auto *chart = qobject_cast<VEMOilStatisticsView *>(screen);
    QVERIFY(chart);
    main->navigationController()->pushViewController(chart, false);
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(chart), patienceMs);
    QCOMPARE(chart->graph()->series().size(), 3);
    for (QLineSeries *line : { chart->oilLinePlot(), chart->speedLinePlot(), chart->mileLinePlot() })
        QCOMPARE(line->count(), int(answer->size()));
    QCOMPARE(chart->countLabel()->text(), QStringLiteral("合计: %1").arg(answer->size()));
    QCOMPARE(chart->currentVehicle()->text(),
             QStringLiteral("当前车辆:%1").arg(AppMemoryData::sharedInstance().currentVehicle()));
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("demo_oil_chart.png")));
}

QUONDA_TEST(TestAlarmRoad)
#include "tst_AlarmRoad.moc"
