#include "DemoAppRoad.h"

#include "app/AppDelegate.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "map/CalloutAnnotationView.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "peers/DemoDrive.h"
#include "peers/DemoPeers.h"
#include "peers/FakeRelay.h"
#include "platform/Clock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/FleetTableView.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QLabel>
#include <QTest>

// The real-time tab in the application as a user starts it, against the demo
// peers on 127.0.0.1, timers on a virtual clock.
class TestRealtimeRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void vehicleMarkerMovesBetweenReports();
    void fleetUserOpensAVehicleAndComesBack();
};

void TestRealtimeRoad::init()
{
    startAtLogin(2, 4);
}

void TestRealtimeRoad::cleanup()
{
    tearDown();
}

void TestRealtimeRoad::vehicleMarkerMovesBetweenReports()
{
    // A vehicle that drives; best one that its drive keeps moving through
    // the reports below, so that none of them finds it at a stop.
    const int interval = m_peers->world()->settings().reportIntervalMs;
    const auto drivesThroughTheTest = [this, interval](const DemoVehicle &candidate) {
        const DemoDrive *drive = m_peers->world()->drive(candidate.terminalId);
        const QDateTime now = Clock::instance().now();
        for (int report = 0; drive && report <= 12; ++report) {
            if (drive->speedAt(now.addMSecs(qint64(report) * interval)) < DemoDrive::StopThresholdKmh)
                return false;
        }
        return drive != nullptr;
    };
    const DemoVehicle *vehicle = nullptr;
    for (const DemoVehicle &candidate : m_peers->world()->vehicles()) {
        if (candidate.inFleet || !candidate.online || candidate.route < 0)
            continue;
        if (!vehicle || (drivesThroughTheTest(candidate) && !drivesThroughTheTest(*vehicle)))
            vehicle = &candidate;
    }
    QVERIFY(vehicle);
    const QString terminalId = vehicle->terminalId;
    logIn(vehicle->plate, vehicle->password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());

    // The first tab is the real-time map, on display, tied to the vehicle screen.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMRealTimePositionView *>(main->tabScreen(1)), patienceMs);
    auto *realtime = qobject_cast<VEMRealTimePositionView *>(main->tabScreen(1));
    QCOMPARE(main->realtimeTab(), static_cast<RealtimeTab *>(realtime));
    QTRY_VERIFY_WITH_TIMEOUT(realtime->isVisible() && !realtime->isLeaveView(), patienceMs);
    QVERIFY(main->backBtn()->isVisible());
    QCOMPARE(realtime->carMsg().TerminalID, terminalId);
    // The web service's last position comes first; then the relay tells the
    // vehicle is online and answers the position query.
    QTRY_VERIFY_WITH_TIMEOUT(realtime->isOnLine(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!realtime->traceLocationDatas().isEmpty(), patienceMs);
    // A vehicle at a stop drives on within the stop's length.
    for (int i = 0; i < 720 && m_peers->world()->vehicle(terminalId)->speedKmh == 0; ++i)
        advance(interval);
    const MapCoordinate before = realtime->location();

    // The next report finds the vehicle further along its road.
    const DemoVehicle *now = m_peers->world()->vehicle(terminalId);
    const double startLatitude = now->latitude;
    const double startLongitude = now->longitude;
    const qsizetype points = realtime->traceLocationDatas().size();
    advance(m_peers->world()->settings().reportIntervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(realtime->traceLocationDatas().size() > points, patienceMs);
    now = m_peers->world()->vehicle(terminalId);
    QVERIFY(now->latitude != startLatitude || now->longitude != startLongitude);
    const MapCoordinate after = realtime->location();
    QVERIFY(after.latitude != before.latitude || after.longitude != before.longitude);

    // The marker of the newest position is the car, drawn where the vehicle is.
    const auto marker = realtime->detailAnnotations().value(VEMRealTimePositionView::positionKey(after));
    QVERIFY(marker);
    QVERIFY(realtime->mapView()->containsAnnotation(marker));
    QVERIFY(marker->imageName()->startsWith(QStringLiteral("map_car_")));
    const QPointF onScreen = realtime->mapView()->convertCoordinate(after, realtime);
    QVERIFY2(realtime->rect().contains(onScreen.toPoint()),
             qPrintable(QStringLiteral("%1,%2").arg(onScreen.x()).arg(onScreen.y())));
    QVERIFY(realtime->currentVehicleLabel()->text().endsWith(QStringLiteral("(在线)")));
    QVERIFY(AlertPresenter::shared().history().isEmpty());

    // A few more reports for a trace of a few points, a step back with the
    // zoom button, then the newest marker's bubble.
    advance(8 * m_peers->world()->settings().reportIntervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(realtime->traceLocationDatas().size() > points + 8, patienceMs);
    for (int i = 0; i < 4; ++i)
        realtime->zoomOutButton()->click();
    const auto newest = realtime->detailAnnotations().value(VEMRealTimePositionView::positionKey(realtime->location()));
    QVERIFY(newest);
    realtime->mapView()->selectAnnotation(newest);
    QVERIFY(realtime->calloutAnnotation());
    QTRY_VERIFY_WITH_TIMEOUT(realtime->calloutAnnotation()->address().has_value(), patienceMs);
    advance(500);
    // The bubble opened clear of the panel and the zoom buttons.
    MapView *map = realtime->mapView();
    auto *bubble = qobject_cast<CalloutAnnotationView *>(map->viewForAnnotation(realtime->calloutAnnotation()));
    QVERIFY(bubble && bubble->isVisible());
    QWidget *window = m_delegate->window();
    const QRect bubbleArea(bubble->mapTo(window, QPoint(0, 0)), bubble->size());
    QVERIFY(QRect(map->mapTo(window, QPoint(0, 0)), map->size()).contains(bubbleArea));
    for (QWidget *cover :
         { realtime->subbackgroundView(), static_cast<QWidget *>(realtime->hidenInfoTextButton()),
           static_cast<QWidget *>(realtime->zoomInButton()), static_cast<QWidget *>(realtime->zoomOutButton()) })
        QVERIFY(!bubbleArea.intersects(QRect(cover->mapTo(window, QPoint(0, 0)), cover->size())));
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("realtime.png")));
}

void TestRealtimeRoad::fleetUserOpensAVehicleAndComesBack()
{
    const DemoFleet fleet = m_peers->world()->fleet();
    QTest::mouseClick(loginScreen()->groupUserBox(), Qt::LeftButton);
    logIn(fleet.name, fleet.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMGroupUserMain *>(topScreen()), patienceMs);
    auto *group = qobject_cast<VEMGroupUserMain *>(topScreen());
    QTRY_COMPARE_WITH_TIMEOUT(group->table()->rowCount(), int(fleet.terminalIds.size()), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(group->states().everyVehicleAnswered(), patienceMs);

    // Online vehicles are listed first.
    const QString terminalId = group->terminalIdOfRow(0);
    QVERIFY(m_peers->world()->vehicle(terminalId)->online);
    FleetTableView *table = group->table();
    const QRect row = table->visualRect(table->model()->index(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    QCOMPARE(main->carMsg().TerminalID, terminalId);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMRealTimePositionView *>(main->tabScreen(1)), patienceMs);
    auto *realtime = qobject_cast<VEMRealTimePositionView *>(main->tabScreen(1));
    // The fleet screen knew the vehicle online.
    QVERIFY(realtime->isOnLine());
    QTRY_VERIFY_WITH_TIMEOUT(realtime->isVisible() && main->backBtn()->isVisible(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!realtime->traceLocationDatas().isEmpty(), patienceMs);

    // The back button leaves the vehicle for the list.
    QTest::mouseClick(main->backBtn(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(group), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(group->isVisible(), patienceMs);
    QCOMPARE(group->table()->rowCount(), int(fleet.terminalIds.size()));
    QCOMPARE(AppMemoryData::sharedInstance().lastLatitude(), 0.0);
    QVERIFY(AlertPresenter::shared().history().isEmpty());
}

QUONDA_TEST(TestRealtimeRoad)
#include "tst_RealtimeRoad.moc"
