// The fleet user's road against the demo peers: the list with its speeds,
// five vehicles chosen for the fleet map, the map's clusters and its roll call.

#include "DemoAppRoad.h"

#include "app/AppDelegate.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "map/ClusterAnnotation.h"
#include "map/DetailAnnotation.h"
#include "map/fleet/VEMGroupCarView.h"
#include "peers/DemoPeers.h"
#include "peers/FakeRelay.h"
#include "platform/Background.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {
// Vehicles on the map: a cluster counts its vehicles.
qint64 vehiclesOn(MapView *map, int *clusters = nullptr, qint64 *largest = nullptr)
{
    qint64 n = 0;
    for (const MapAnnotationPtr &a : map->annotations()) {
        if (auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(a)) {
            n += cluster->count();
            if (clusters)
                ++*clusters;
            if (largest)
                *largest = std::max(*largest, cluster->count());
        } else if (auto detail = std::dynamic_pointer_cast<DetailAnnotation>(a); detail && !detail->isForDetail()) {
            ++n;
        }
    }
    return n;
}
} // namespace

class TestFleetRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void fleetUserPutsFiveVehiclesOnTheMap();
};

void TestFleetRoad::init()
{
    startAtLogin(2, 6);
    if (QTest::currentTestFailed())
        return;
    // The push channel hands out the device token that alarm binding uses.
    QTRY_VERIFY_WITH_TIMEOUT(!AppMemoryData::sharedInstance().deviceTokenString().isEmpty(), patienceMs);
}

void TestFleetRoad::cleanup()
{
    tearDown();
}

void TestFleetRoad::fleetUserPutsFiveVehiclesOnTheMap()
{
    const DemoFleet fleet = m_peers->world()->fleet();
    QTest::mouseClick(loginScreen()->groupUserBox(), Qt::LeftButton);
    logIn(fleet.name, fleet.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMGroupUserMain *>(topScreen()), patienceMs);
    auto *group = qobject_cast<VEMGroupUserMain *>(topScreen());
    QTRY_VERIFY_WITH_TIMEOUT(group->states().everyVehicleAnswered(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(group->listTakesTouches(), patienceMs);

    // The vehicles report as they drive; within one timed order the rows in
    // view show the vehicles' speeds, without a reload (some stand at a stop).
    advance(m_peers->world()->settings().reportIntervalMs + 100);
    advance(VEMGroupUserMain::speedRefreshIntervalMs);
    int moving = 0;
    for (int row = 0; row < group->table()->rowCount(); ++row) {
        const QString id = group->terminalIdOfRow(row);
        const DemoVehicle *v = m_peers->world()->vehicle(id);
        QVERIFY(v);
        if (!v->online || v->route < 0)
            continue;
        const int kmh = int(std::lround(v->speedKmh * 10) / 10);
        QCOMPARE(group->table()->item(row, 1)->text(), QStringLiteral("%1公里/小时").arg(kmh));
        moving += kmh > 0 ? 1 : 0;
    }
    QVERIFY(moving > 0);

    // Five vehicles chosen: a long press on the first, taps on four more.
    group->mutiAction(0);
    FleetTableView *table = group->table();
    for (int row = 1; row < 5; ++row) {
        const QPoint at = table->visualItemRect(table->item(row, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(group->mutiNum().size(), 5);
    const QStringList chosen = group->mutiNum();
    QTest::mouseClick(group->doneButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMGroupCarView *>(topScreen()), patienceMs);
    auto *map = qobject_cast<VEMGroupCarView *>(topScreen());
    QCOMPARE(map->parentGroupView(), group);
    QTRY_VERIFY_WITH_TIMEOUT(map->coordinateQuadTree() && map->coordinateQuadTree()->root() && !map->isBusy(),
                             patienceMs);
    QCOMPARE(map->coordinateQuadTree()->pointCount(), 5);
    QCOMPARE(vehiclesOn(map->mapView()), 5);

    // The roll call asks the relay for the five positions, in the order chosen.
    const int asked = int(m_peers->relay().received(FakeRelay::PositionQuery).size());
    QTest::mousePress(map->rollCallButton(), Qt::LeftButton);
    QTest::mouseRelease(map->rollCallButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_peers->relay().received(FakeRelay::PositionQuery).size()), asked + 5, patienceMs);
    const auto queries = m_peers->relay().received(FakeRelay::PositionQuery).mid(asked);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(queries.at(i).terminalNumber.right(11), chosen.at(i));
    advance(2000);
    QTRY_VERIFY_WITH_TIMEOUT(!map->isBusy(), patienceMs);

    // A zoom where two of them share a cell and three stand alone, for the picture.
    MapView *mapView = map->mapView();
    double sumLat = 0, sumLon = 0;
    for (const VEMPioPtr &r : map->coordinateQuadTree()->records()) {
        sumLat += r->coordinate().latitude;
        sumLon += r->coordinate().longitude;
    }
    bool found = false;
    for (double zoom = 18; zoom >= 10 && !found; zoom -= 0.25) {
        mapView->setCenterCoordinate({ sumLat / 5, sumLon / 5 }, zoom, false);
        map->addAnnotationsToMapView();
        int clusters = 0;
        qint64 largest = 0;
        found = vehiclesOn(mapView, &clusters, &largest) == 5 && clusters == 1 && largest == 2
            && mapView->annotations().size() == 4;
    }
    QVERIFY(found);
    Background::pool().waitForDone();
    QTest::qWait(200);
    QCoreApplication::processEvents();
    map->addAnnotationsToMapView();
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("fleet_map.png")));
}

QUONDA_TEST(TestFleetRoad)
#include "tst_FleetRoad.moc"
