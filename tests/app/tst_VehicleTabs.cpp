// The application's own tab screens inside a vehicle's main screen, reached
// by mouse clicks on the tab buttons: each tab's appearance steps run as the
// main screen chooses it, and what the vehicle's link delivers before a tab
// has loaded is shown when it loads.

#include "app/ApplicationRoutes.h"

#include "SessionReset.h"
#include "TestRegistry.h"

#include "control/remote/VEMRemoteOperation.h"
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/manager/VersionManager.h"
#include "core/util/Deployment.h"
#include "map/DetailAnnotation.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TimedAnimation.h"
#include "session/more/MoreCell.h"
#include "session/more/VEMMoreView.h"
#include "session/vehicle/AlarmBanner.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/alarms/VEMAlarmDetailView.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
const QString terminalId = QStringLiteral("13800000001");
const QString plate = QStringLiteral("皖A12345");
const QString vehiclePassword = QStringLiteral("123456");
const QByteArray pushToken = QByteArray::fromHex("0a1b2c3d4e5f60718293a4b5c6d7e8f9");

QStringList shownAlerts()
{
    QStringList shown;
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        shown << record.title + QLatin1Char('/') + record.message;
    return shown;
}

QString valueOf(const VEMMoreView *more, int section, int row)
{
    const MoreCell *cell = more->cellForRow(section, row);
    return cell ? cell->buttonStateLable()->text() : QStringLiteral("<no row>");
}

// The More tab asks for the binding with a login of the vehicle.
int bindStateFetches(const FakeWebService &web)
{
    int fetches = 0;
    for (const FakeWebService::Call &call : web.calls())
        fetches += call.operation == u"getLoginCar" ? 1 : 0;
    return fetches;
}

// Lets the calls under way reach the fake web service, which answers on this
// thread, and their completions run.
void settleCalls()
{
    while (!Background::pool().waitForDone(10))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A single-vehicle session of the vehicle above: the web service and the
// relay on 127.0.0.1, the clock virtual, the window of the application with
// its real tab screens; nobody answers an address lookup or a store lookup.
struct TabsFixture
{
    QTemporaryDir home;
    VirtualClock clock { QDateTime(QDate(2026, 1, 1), QTime(8, 0)) };
    FakeWebService web;
    FakeRelay relay;
    std::unique_ptr<PhoneWindow> window;

    TabsFixture()
    {
        AppPaths::setRoot(home.path());
        resetSessionForTest();
        TimedAnimation::setEnabled(false);
        ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
        VersionManager::sharedInstance().resetForTest();
        VersionManager::sharedInstance().setNowIsUpload(true);
        Deployment::setValue(Deployment::GeocoderPrimary, QStringLiteral("http://127.0.0.1:1"));
        Deployment::setValue(Deployment::GeocoderFallback, QStringLiteral("http://127.0.0.1:1"));

        relay.listen();
        web.listenLocal();
        FakeVehicle vehicle;
        vehicle.plate = plate;
        vehicle.password = vehiclePassword;
        vehicle.terminalId = terminalId;
        vehicle.phHost = relay.host();
        vehicle.phPort = QString::number(relay.port());
        web.addVehicle(vehicle);
        SettingManager &settings = SettingManager::sharedInstance();
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), web.httpBaseUrl());
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                                 SettingManager::standardGroupText());

        AppMemoryData &memory = AppMemoryData::sharedInstance();
        memory.processDeviceToken(pushToken);
        memory.setIsSingleUser(true);
        memory.setUserName(plate);
        memory.setPassword(vehiclePassword);
        memory.setLoginUser(plate);

        ApplicationRoutes::install();
        window = std::make_unique<PhoneWindow>(new Screen);
        window->show();
    }

    ~TabsFixture()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Calls still under way must end before their peers go.
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        TimedAnimation::setEnabled(false);
        AlertPresenter::shared().dismissAll();
        Reachability::setOverride(std::nullopt);
        Deployment::clearOverrides();
        AppPaths::setRoot(QString());
    }

    // Opens the vehicle as the login or the fleet screen does.
    VEMSingleUserMain *open(bool online, bool animated)
    {
        auto *main = new VEMSingleUserMain;
        main->initView();
        main->setCarMsg(CarMsgEntity::initWithDictionary(web.vehicle(terminalId)->loginRecord().toVariantMap()));
        main->setIsOnLine(online);
        AppMemoryData::sharedInstance().setIsOnLine(online);
        window->navigationController()->pushViewController(main, animated);
        return main;
    }

    static void click(VEMSingleUserMain *main, int tag)
    {
        QTest::mouseClick(main->tabBar()->button(tag), Qt::LeftButton);
    }
};
} // namespace

class TestVehicleTabs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void remoteTabAppearsByAClick_data();
    void remoteTabAppearsByAClick();
    void moreTabFirstVisitFetchesTheBindState_data();
    void moreTabFirstVisitFetchesTheBindState();
    void moreTabFetchesTheBindStateOnEachReturn_data();
    void moreTabFetchesTheBindStateOnEachReturn();
    void frameBeforeTheRealtimeTabLoadsIsShownWhenItLoads_data();
    void frameBeforeTheRealtimeTabLoadsIsShownWhenItLoads();
};

void TestVehicleTabs::remoteTabAppearsByAClick_data()
{
    QTest::addColumn<bool>("network");
    QTest::addColumn<QStringList>("alerts");
    QTest::newRow("network up") << true << QStringList();
    QTest::newRow("network down") << false << QStringList { QStringLiteral("网络状态/网络不存在,请检查网络") };
}

void TestVehicleTabs::remoteTabAppearsByAClick()
{
    QFETCH(bool, network);
    QFETCH(QStringList, alerts);
    TabsFixture f;
    f.relay.setSilent(true);
    VEMSingleUserMain *main = f.open(false, false);
    QVERIFY(main->tabScreen(4));
    main->backBtn()->hide();
    Reachability::setOverride(network);
    AlertPresenter::shared().clearHistory();

    TabsFixture::click(main, 4);
    auto *remote = qobject_cast<VEMRemoteOperation *>(main->tabScreen(4));
    QVERIFY(remote);
    QVERIFY(remote->isVisible());
    // Its own steps: the network check with its alert, then the back button.
    QVERIFY(main->backBtn()->isVisible());
    if (!alerts.isEmpty())
        QTRY_COMPARE(shownAlerts(), alerts);
    // Once what the appearance posted has been delivered, nothing more is shown.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(shownAlerts(), alerts);
}

void TestVehicleTabs::moreTabFirstVisitFetchesTheBindState_data()
{
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("bindValue");
    QTest::addColumn<QString>("unbindValue");
    QTest::newRow("bound") << true << QStringLiteral("已绑定") << QString();
    QTest::newRow("not bound") << false << QString() << QStringLiteral("未绑定");
}

void TestVehicleTabs::moreTabFirstVisitFetchesTheBindState()
{
    QFETCH(bool, bound);
    QFETCH(QString, bindValue);
    QFETCH(QString, unbindValue);
    TabsFixture f;
    f.relay.setSilent(true);
    f.web.vehicle(terminalId)->phoneId
        = bound ? AppMemoryData::sharedInstance().deviceTokenString() : QStringLiteral("another phone");
    // What the phone believed before: the opposite.
    TerminalIDManager::sharedInstance().setIsBind(!bound);
    VEMSingleUserMain *main = f.open(false, false);
    // The fake web service answers on this thread.
    while (!Background::pool().waitForDone(10))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    f.web.clearCalls();

    TabsFixture::click(main, 6);
    auto *more = qobject_cast<VEMMoreView *>(main->tabScreen(6));
    QVERIFY(more);
    QVERIFY(more->isVisible());
    // The first visit asks the web service for the binding and shows it.
    const auto bindStateAsked = [&f] {
        for (const FakeWebService::Call &call : f.web.calls()) {
            if (call.operation == u"getLoginCar")
                return true;
        }
        return false;
    };
    QTRY_VERIFY(bindStateAsked());
    QTRY_COMPARE(TerminalIDManager::sharedInstance().isBind(), bound);
    QCOMPARE(valueOf(more, 2, 0), bindValue);
    QCOMPARE(valueOf(more, 2, 1), unbindValue);

    // From that visit on, the header follows the link's online state.
    QCOMPARE(more->curCarInfoLabel()->text(), QStringLiteral("当前车辆:%1 (不在线)").arg(plate));
    f.relay.sendOnlineState(terminalId, 1);
    QTRY_COMPARE(more->curCarInfoLabel()->text(), QStringLiteral("当前车辆：%1 (在线)").arg(plate));
}

void TestVehicleTabs::moreTabFetchesTheBindStateOnEachReturn_data()
{
    QTest::addColumn<int>("shownTag");
    QTest::newRow("real-time tab shown") << 1;
    QTest::newRow("More tab shown") << 6;
}

void TestVehicleTabs::moreTabFetchesTheBindStateOnEachReturn()
{
    QFETCH(int, shownTag);
    TabsFixture f;
    f.web.vehicle(terminalId)->phoneId = AppMemoryData::sharedInstance().deviceTokenString();
    TerminalIDManager::sharedInstance().setIsBind(true);
    VEMSingleUserMain *main = f.open(false, false);
    QTRY_VERIFY(main->hasLoggedIn());
    if (shownTag != 1)
        TabsFixture::click(main, shownTag);
    QCOMPARE(main->tabBar()->selectedTag(), shownTag);
    settleCalls();
    f.web.clearCalls();

    // An alarm found on the link; its banner opens the alarm's detail above the vehicle.
    f.relay.sendAlarm(terminalId, 1u << 0);
    QTRY_VERIFY(main->alarmView());
    QTest::mouseClick(main->alarmView(), Qt::LeftButton, {}, QPoint(20, 20));
    NavigationController *navigation = f.window->navigationController();
    auto *detail = qobject_cast<VEMAlarmDetailView *>(navigation->topViewController());
    QVERIFY(detail);
    settleCalls();
    QCOMPARE(bindStateFetches(f.web), 0);

    // Back on the vehicle: the More tab fetches the binding once, whichever tab shows.
    detail->onBack();
    QTRY_COMPARE(navigation->topViewController(), static_cast<Screen *>(main));
    settleCalls();
    QCOMPARE(bindStateFetches(f.web), 1);
    QCOMPARE(main->tabBar()->selectedTag(), shownTag);
    QVERIFY(main->tabScreen(shownTag)->isVisible());
    QVERIFY(TerminalIDManager::sharedInstance().isBind());
}

void TestVehicleTabs::frameBeforeTheRealtimeTabLoadsIsShownWhenItLoads_data()
{
    QTest::addColumn<bool>("handedOverOnline");
    // The fleet screen opens an online vehicle as online; after a login the
    // link tells the screen, before the tab has loaded.
    QTest::newRow("handed over online") << true;
    QTest::newRow("told online by the link") << false;
}

void TestVehicleTabs::frameBeforeTheRealtimeTabLoadsIsShownWhenItLoads()
{
    QFETCH(bool, handedOverOnline);
    TabsFixture f;
    FakeRelay::Terminal &terminal = f.relay.terminal(terminalId);
    terminal.latitude = 31702000;
    terminal.longitude = 117165000;
    terminal.speed = 356;
    terminal.direction = 90;
    // The web service knows an older position elsewhere.
    f.web.vehicle(terminalId)->latitude = 31859600;
    f.web.vehicle(terminalId)->longitude = 117271000;
    TimedAnimation::setEnabled(true);

    // The screen slides in on the clock; its link logs in meanwhile, and the
    // answers to its queries reach the real-time tab before it has loaded.
    VEMSingleUserMain *main = f.open(handedOverOnline, true);
    QTRY_VERIFY(main->realtimeTab());
    auto *realtime = dynamic_cast<VEMRealTimePositionView *>(main->realtimeTab());
    QVERIFY(realtime);
    QTRY_VERIFY(realtime->data() && realtime->data()->terminalId() == terminalId);
    QTRY_VERIFY(AppMemoryData::sharedInstance().isOnLine());
    QVERIFY(!realtime->isViewLoaded());

    // The slide ends: the tab loads and shows the frame it was handed.
    f.clock.advance(1000);
    QVERIFY(realtime->isViewLoaded());
    QVERIFY(realtime->isVisible());
    QCOMPARE(realtime->currentVehicleLabel()->text(), QStringLiteral("当前车辆:%1 (在线)").arg(plate));
    QCOMPARE(realtime->currentVelocityLabel()->text(), QStringLiteral("速度:35公里/小时"));
    const MapCoordinate position {
        MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(31.702, 117.165, 1),
        MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(31.702, 117.165, 0),
    };
    QCOMPARE(realtime->location().latitude, position.latitude);
    QCOMPARE(realtime->location().longitude, position.longitude);
    const MapCoordinate centre = realtime->mapView()->centerCoordinate();
    QVERIFY(std::abs(centre.latitude - position.latitude) < 1e-6);
    QVERIFY(std::abs(centre.longitude - position.longitude) < 1e-6);
    bool marked = false;
    for (const MapAnnotationPtr &a : realtime->mapView()->annotations()) {
        const auto marker = std::dynamic_pointer_cast<DetailAnnotation>(a);
        marked = marked
            || (marker && marker->coordinate().latitude == position.latitude
                && marker->coordinate().longitude == position.longitude);
    }
    QVERIFY(marked);
}

QUONDA_TEST(TestVehicleTabs)
#include "tst_VehicleTabs.moc"
