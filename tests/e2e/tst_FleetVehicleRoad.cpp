// The fleet user's road into single vehicles against the demo peers: an online
// vehicle opened by a click on its row shows on its real-time map with its
// panel, back to the list, and the next online vehicle opens the same way.
// The screens slide as they do in the application, so the vehicle's link
// answers while its screen is still sliding in, before its tabs have loaded.

#include "DemoAppRoad.h"

#include "app/AppDelegate.h"

#include "TestRegistry.h"

#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "map/DetailAnnotation.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "peers/DemoPeers.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TimedAnimation.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/FleetTableView.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <cmath>

namespace {
// The vehicle's marker on the map: a vehicle position that is no bubble.
std::shared_ptr<DetailAnnotation> vehicleMarker(MapView *map)
{
    for (const MapAnnotationPtr &a : map->annotations()) {
        if (auto detail = std::dynamic_pointer_cast<DetailAnnotation>(a); detail && !detail->isForDetail())
            return detail;
    }
    return nullptr;
}
} // namespace

class TestFleetVehicleRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void fleetUserOpensOnlineVehiclesInTurn();

private:
    void fleetList(QPointer<VEMGroupUserMain> &list);
    // Clicks the row of a vehicle and follows its screen in: the link's first
    // frame reaches the real-time tab while the screen still slides.
    void openByClick(VEMGroupUserMain *group, const QString &terminalId, QPointer<VEMSingleUserMain> &opened);
    void checkShownOnItsMap(VEMSingleUserMain *main, const QString &terminalId);
};

void TestFleetVehicleRoad::init()
{
    // As the application runs: screens slide in and out on the clock.
    TimedAnimation::setEnabled(true);
    startAtLogin(1, 6);
}

void TestFleetVehicleRoad::cleanup()
{
    TimedAnimation::setEnabled(false);
    tearDown();
}

void TestFleetVehicleRoad::fleetList(QPointer<VEMGroupUserMain> &list)
{
    const DemoFleet fleet = m_peers->world()->fleet();
    QTest::mouseClick(loginScreen()->groupUserBox(), Qt::LeftButton);
    logIn(fleet.name, fleet.password);
    for (int i = 0; i < 40 && !qobject_cast<VEMGroupUserMain *>(topScreen()); ++i)
        advance(250, 50);
    auto *group = qobject_cast<VEMGroupUserMain *>(topScreen());
    QVERIFY(group);
    advance(500);
    QTRY_VERIFY_WITH_TIMEOUT(group->states().everyVehicleAnswered(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(group->listTakesTouches(), patienceMs);
    list = group;
}

void TestFleetVehicleRoad::openByClick(VEMGroupUserMain *group, const QString &terminalId,
                                       QPointer<VEMSingleUserMain> &opened)
{
    FleetTableView *table = group->table();
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (group->terminalIdOfRow(r) == terminalId)
            row = r;
    }
    QVERIFY(row >= 0);
    table->scrollTo(table->model()->index(row, 0));
    const QPoint at = table->visualItemRect(table->item(row, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);

    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    QVERIFY(main);
    QVERIFY(main->isOnLine());

    // The slide waits for the clock; the link does not. The vehicle answers
    // the position query behind its login, and the real-time tab is handed
    // the frame before it has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(main->realtimeTab(), patienceMs);
    auto *realtime = dynamic_cast<VEMRealTimePositionView *>(main->realtimeTab());
    QVERIFY(realtime);
    QTRY_VERIFY_WITH_TIMEOUT(realtime->data() && realtime->data()->terminalId() == terminalId, patienceMs);
    QVERIFY(!realtime->isViewLoaded());

    advance(1000);
    QTRY_VERIFY_WITH_TIMEOUT(realtime->isViewLoaded() && realtime->isVisible(), patienceMs);
    opened = main;
}

void TestFleetVehicleRoad::checkShownOnItsMap(VEMSingleUserMain *main, const QString &terminalId)
{
    auto *realtime = dynamic_cast<VEMRealTimePositionView *>(main->realtimeTab());
    QVERIFY(realtime);
    QCOMPARE(main->tabScreen(1), static_cast<Screen *>(realtime));
    const DemoVehicle *vehicle = m_peers->world()->vehicle(terminalId);
    QVERIFY(vehicle);

    // The panel: the vehicle online, its speed, where it is.
    QCOMPARE(realtime->subbackgroundView()->geometry(), VEMRealTimePositionView::panelShownFrame);
    QVERIFY(realtime->subbackgroundView()->isVisible());
    QCOMPARE(realtime->currentVehicleLabel()->text(), QStringLiteral("当前车辆:%1 (在线)").arg(vehicle->plate));
    QTRY_VERIFY_WITH_TIMEOUT(realtime->currentVelocityLabel()->text().contains(QStringLiteral("公里/小时")),
                             patienceMs);

    // The vehicle on the map, where the demo world has it (it drives on meanwhile).
    QTRY_VERIFY_WITH_TIMEOUT(vehicleMarker(realtime->mapView()), patienceMs);
    const MapCoordinate at = vehicleMarker(realtime->mapView())->coordinate();
    const double latitude
        = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(vehicle->latitude, vehicle->longitude, 1);
    const double longitude
        = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(vehicle->latitude, vehicle->longitude, 0);
    QVERIFY2(std::abs(at.latitude - latitude) < 0.01 && std::abs(at.longitude - longitude) < 0.01,
             qPrintable(QStringLiteral("marker at %1,%2, vehicle at %3,%4")
                            .arg(at.latitude)
                            .arg(at.longitude)
                            .arg(latitude)
                            .arg(longitude)));
    QVERIFY(main->backBtn()->isVisible());
}

void TestFleetVehicleRoad::fleetUserOpensOnlineVehiclesInTurn()
{
    QPointer<VEMGroupUserMain> group;
    fleetList(group);
    QVERIFY(group);
    QStringList online;
    for (int row = 0; row < group->table()->rowCount(); ++row) {
        const QString id = group->terminalIdOfRow(row);
        if (group->states().onlineState(id).value_or(false))
            online << id;
    }
    QVERIFY(online.size() >= 2);

    for (const QString &terminalId : online.mid(0, 2)) {
        QPointer<VEMSingleUserMain> main;
        openByClick(group, terminalId, main);
        QVERIFY(main);
        checkShownOnItsMap(main, terminalId);
        if (QTest::currentTestFailed())
            return;

        // Back to the list, which links to the relay again.
        QTest::mouseClick(main->backBtn(), Qt::LeftButton);
        advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(group), patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!main, patienceMs);
        advance(500);
        QTRY_VERIFY_WITH_TIMEOUT(group->listTakesTouches(), patienceMs);
    }
}

QUONDA_TEST(TestFleetVehicleRoad)
#include "tst_FleetVehicleRoad.moc"
