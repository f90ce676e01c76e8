/*
 * Unit tests for the fleet map screen, VEMGroupCarView. The tests build position frames by hand,
 * open the screen with a car list and a map of terminal id to frame, and wait in settle until the
 * background building and clustering have been applied. They then check markers, clusters,
 * callouts, buttons, live reports and stale results. Shared state runs through all of them: the
 * AppMemoryData multi-car flag, the shared MapTypeLongPress, the ScreenMetrics screen size and the
 * Background pool. init and cleanup reset this state, so no test depends on the one before it.
 */
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/terminal/ByteUtility.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "map/ArrowAnnotationView.h"
#include "map/CalloutAnnotationView.h"
#include "map/ClusterAnnotation.h"
#include "map/ClusterAnnotationView.h"
#include "map/DetailAnnotation.h"
#include "map/MapTypeLongPress.h"
#include "map/fleet/VEMGroupCarView.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapLongPressRecognizer.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenMetrics.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {
void appendU16(QByteArray &b, quint16 v)
{
    // Writes big-endian, high byte first: 0x0201 gives the bytes 02 01.
    b.append(char(v >> 8)).append(char(v & 0xFF));
}

void appendU32(QByteArray &b, quint32 v)
{
    // Writes the high half, then the low half, so the whole 32-bit value is big-endian.
    appendU16(b, quint16(v >> 16));
    appendU16(b, quint16(v & 0xFFFF));
}

// An unescaped position answer (0x0201 layout) as the fleet screen keeps it.
QByteArray positionFrame(const QString &terminalId, double latitude, double longitude, quint16 speedTenths = 0,
                         quint16 direction = 0, const QByteArray &bcdTime = QByteArray::fromHex("140506143712"))
{
    // The body comes to 30 bytes: 2 + 4 + 4 + 4 + 4 + 2 + 2 + 2 + 6 for the BCD time. The tests'
    // "30 body bytes" cases rely on that size.
    QByteArray body;
    appendU16(body, 7); // answered flow number
    appendU32(body, 0);
    appendU32(body, 0x3);
    // Degrees are stored as millionths, rounded: 31.86 gives 31860000.
    appendU32(body, quint32(std::llround(latitude * 1000000)));
    appendU32(body, quint32(std::llround(longitude * 1000000)));
    appendU16(body, 30);
    // The speed is in tenths of km/h, and markerFromFrame_data shows the marker keeping whole
    // km/h, for example 11 gives 1.0.
    appendU16(body, speedTenths);
    appendU16(body, direction);
    body.append(bcdTime);
    // The frame starts with 0x7E, then the message id, then the body length. The length is a u16
    // at bytes 3 and 4, so tests that overwrite frame[4] change the declared body length without
    // changing the body.
    QByteArray frame(1, char(0x7E));
    appendU16(frame, 0x0201);
    appendU16(frame, quint16(body.size()));
    frame.append(ByteUtility::terminalIDStringToBCD(terminalId));
    appendU16(frame, 1);
    frame.append(body);
    // A zero byte follows the body, and 0x7E closes the frame. Tests that add bytes insert them
    // before these last two bytes.
    frame.append(char(0)).append(char(0x7E));
    return frame;
}

CarMsgEntity car(const QString &terminalId, const QString &plate)
{
    CarMsgEntity c;
    c.TerminalID = terminalId;
    c.VehicleNO = plate;
    return c;
}

MapCoordinate corrected(double latitude, double longitude)
{
    // Flag 1 asks for the corrected latitude and flag 0 for the corrected longitude. Expected
    // coordinates are passed through the same correction as the screen's markers, so the tests do
    // not depend on its numbers.
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0) };
}

// Lets every build and clustering of the screen finish and be applied. The
// main thread keeps handling events meanwhile: a fake web service answers there.
void settle(VEMGroupCarView &screen)
{
    // At most 2000 rounds of a 5 ms wait. Each round also runs the main thread's events, so
    // results posted back from workers get applied.
    for (int i = 0; i < 2000; ++i) {
        const bool idle = Background::pool().waitForDone(5);
        QCoreApplication::processEvents();
        // Needs at least three rounds (i >= 2), so results queued just as the pool went idle still
        // get processed. The screen must also report it is no longer busy.
        if (idle && !screen.isBusy() && i >= 2)
            return;
    }
    // QFAIL leaves only settle. The failure is recorded, but the caller carries on.
    QFAIL("the fleet map never settled");
}

QList<std::shared_ptr<ClusterAnnotation>> clustersOn(MapView *map)
{
    QList<std::shared_ptr<ClusterAnnotation>> out;
    for (const MapAnnotationPtr &a : map->annotations()) {
        if (auto c = std::dynamic_pointer_cast<ClusterAnnotation>(a))
            out << c;
    }
    return out;
}

QStringList platesOn(MapView *map)
{
    QStringList out;
    for (const MapAnnotationPtr &a : map->annotations()) {
        // Skips callout annotations (isForDetail), so a selected vehicle's plate is not counted
        // twice. The list is sorted so tests can compare it without caring about order.
        if (auto d = std::dynamic_pointer_cast<DetailAnnotation>(a); d && !d->isForDetail())
            out << d->vehicleNO().value_or(QString());
    }
    out.sort();
    return out;
}

// Two vehicles about 10 m apart in Hefei, a third 30 km away.
struct Fleet
{
    // The first two cars differ by 0.0001° of longitude and share a grid cell at zoom 12 but not
    // at zoom 19. Their speeds are 35 km/h and 0, and the third car's is 1.5 km/h.
    QList<CarMsgEntity> cars { car(QStringLiteral("13900000001"), QStringLiteral("皖A00001")),
                               car(QStringLiteral("13900000002"), QStringLiteral("皖A00002")),
                               car(QStringLiteral("13900000003"), QStringLiteral("皖A00003")) };
    QVariantMap frames {
        { QStringLiteral("13900000001"), positionFrame(QStringLiteral("13900000001"), 31.8600, 117.2700, 350, 90) },
        { QStringLiteral("13900000002"), positionFrame(QStringLiteral("13900000002"), 31.8600, 117.2701, 0, 180) },
        { QStringLiteral("13900000003"), positionFrame(QStringLiteral("13900000003"), 32.1000, 117.4000, 15, 0) },
    };
};

std::unique_ptr<VEMGroupCarView> openScreen(const QList<CarMsgEntity> &cars, const QVariantMap &frames)
{
    auto screen = std::make_unique<VEMGroupCarView>(cars, frames);
    // 320x504 matches the button geometry checked in setUpOnLoad. Showing the screen and loading
    // its view before settle leaves the quad tree and the first clustering in place.
    screen->resize(320, 504);
    screen->show();
    screen->loadViewIfNeeded();
    settle(*screen);
    return screen;
}

// Centres the map between the first two vehicles at a zoom level and clusters.
void lookAtThePair(VEMGroupCarView &screen, double zoom)
{
    const MapCoordinate a = corrected(31.8600, 117.2700);
    const MapCoordinate b = corrected(31.8600, 117.2701);
    // The centre is the midpoint of the two corrected positions, set without animation so the zoom
    // is final at once.
    screen.mapView()->setCenterCoordinate({ (a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2 }, zoom,
                                          false);
    settle(screen);
    // Clusters the new region at once: tests check the map straight after this call with no
    // further settle.
    screen.addAnnotationsToMapView();
}

// The fleet screen's report of every frame, in which the second vehicle has
// moved a little east and turned; the frames posted.
QVariantMap reportSecondMoved(const Fleet &fleet)
{
    // Copies the fleet's frames and replaces the second vehicle's with one 0.0001° further east at
    // 60 km/h, heading 45. The third vehicle's frame stays in the report.
    QVariantMap moved = fleet.frames;
    moved.insert(QStringLiteral("13900000002"),
                 positionFrame(QStringLiteral("13900000002"), 31.8600, 117.2702, 600, 45));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationNames::updateMuticarInfo),
                                             QVariant(moved));
    return moved;
}

// The fleet map as the application shows it: pushed under the navigation bar
// of a phone window of the screen size in force.
struct FleetWindow
{
    // The map is shown inside a PhoneWindow, pushed under its navigation controller, so sizes and
    // covers come from the real window.
    PhoneWindow window { new Screen };
    VEMGroupCarView *screen = nullptr;

    FleetWindow(const QList<CarMsgEntity> &cars, const QVariantMap &frames)
    {
        window.show();
        screen = new VEMGroupCarView(cars, frames);
        // The push is not animated, so settle can run right after it.
        window.navigationController()->pushViewController(screen, false);
        settle(*screen);
    }

    // What of the map shows: its rectangle less the bar and the buttons over it.
    QRegion visiblePart() const
    {
        MapView *map = screen->mapView();
        // The map's rectangle is taken in window coordinates, as are the covers subtracted below,
        // so both use one frame of reference.
        QRegion visible(QRect(map->mapTo(&window, QPoint(0, 0)), map->size()));
        NavigationController *navigation = window.navigationController();
        QList<const QWidget *> covers { screen->showCarsButton(), screen->rollCallButton(), screen->zoomInButton(),
                                        screen->zoomOutButton() };
        // The navigation bar counts as a cover only while it is shown.
        if (!navigation->isNavigationBarHidden())
            covers << navigation->navigationBar();
        for (const QWidget *cover : covers)
            visible -= QRect(cover->mapTo(&window, QPoint(0, 0)), cover->size());
        return visible;
    }
};

// A WGS-84 position whose correction lands on the map point.
MapCoordinate rawPositionOf(const MapPoint &point)
{
    // Undoes the correction by fixed-point iteration. Each round corrects the current guess and
    // adds what is still missing to reach the wanted coordinate. The loop always runs four rounds
    // and has no tolerance check.
    const MapCoordinate wanted = MapGeometry::coordinateForMapPoint(point);
    MapCoordinate raw = wanted;
    for (int i = 0; i < 4; ++i) {
        const MapCoordinate c = corrected(raw.latitude, raw.longitude);
        raw.latitude += wanted.latitude - c.latitude;
        raw.longitude += wanted.longitude - c.longitude;
    }
    return raw;
}

// The grid of the fleet map's clustering in a window of the screen size in
// force, at the first zoom or at a zoom level (below 13) around the default
// centre: cells per map point, and the cell that holds the default centre.
struct Grid
{
    // Grid cells per map point. Dividing a map point by this value and flooring gives a cell
    // index.
    double k = 0;
    double column = 0;
    double row = 0;
};

Grid gridOf(double zoom)
{
    // An empty FleetWindow gives a map of the same size as the test's own window, because both are
    // built under the screen size in force.
    FleetWindow empty({}, {});
    MapView *map = empty.screen->mapView();
    if (zoom > 0)
        map->setCenterCoordinate(VEMGroupCarView::defaultCenter, zoom, false);
    // The cases' zoom levels are all below 13, where a cell is 64 points.
    const double cell = 64;
    Grid grid;
    // Points per map point divided by 64. For example, a map 320 points wide showing 1,280,000 map
    // points gives 320 / 1,280,000 / 64, so each cell spans 256,000 map points.
    grid.k = map->width() / map->visibleMapRect().size.width / cell;
    const MapPoint centre = MapGeometry::mapPointForCoordinate(VEMGroupCarView::defaultCenter);
    // The column and row of the cell that holds the default centre. Vehicles placed inside it fall
    // into a single cluster.
    grid.column = std::floor(centre.x * grid.k);
    grid.row = std::floor(centre.y * grid.k);
    return grid;
}

QRegion rectIn(const QWidget *widget, const QRect &rect, const QWidget *window)
{
    // Moves a rectangle from the widget's own coordinates into the window's. Callers pass the
    // parent widget with a child's geometry.
    return QRegion(rect.translated(widget->mapTo(window, QPoint(0, 0))));
}
} // namespace

class TestVEMGroupCarView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void setUpOnLoad();
    void markerFromFrame_data();
    void markerFromFrame();
    void mergesAndSplitsAsTheZoomChanges();
    void unchangedClusterStays();
    void calloutSuspendsReclustering();
    void removedCalloutNoLongerHoldsReclusteringBack();
    void clusterTapShowsItsVehicles();
    void clusterClickShowsEveryMemberClearOfTheButtons_data();
    void clusterClickShowsEveryMemberClearOfTheButtons();
    void rollCallAsksEveryVehicleInOrder();
    void showCarsReturnsToTheFirstZoom();
    void liveUpdateRebuilds();
    void reportBeforeTheLoadIsDrawnAtTheLoad();
    void staleClusteringIsDropped();
    void vehicleWithoutPositionIsLeftOut();
    void frameShorterThanItsBodyShowsNoVehicle();
    void vehicleWithoutFrameFromTheWebService();
    void reportOfAnotherVehicleKeepsTheMap();
    void bounceEndsWhereItBegan();
};

void TestVEMGroupCarView::init()
{
    // Clears the multi-car flag and the shared long press, so each test begins without another's
    // state.
    AppMemoryData::sharedInstance().setIsForMutiCar(false);
    MapTypeLongPress::resetShared();
}

void TestVEMGroupCarView::cleanup()
{
    // Restores the tall screen after rows of clusterClickShowsEveryMemberClearOfTheButtons change
    // it. Waiting on the pool and running events lets no worker or queued result reach the next
    // test.
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    Background::pool().waitForDone();
    QCoreApplication::processEvents();
}

void TestVEMGroupCarView::setUpOnLoad()
{
    // The flag is set before the screen opens. Loading the screen clears it, as checked below.
    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    Fleet fleet;
    auto screen = openScreen(fleet.cars, fleet.frames);
    MapView *map = screen->mapView();
    QVERIFY(map);
    QVERIFY(screen->coordinateQuadTree() && screen->coordinateQuadTree()->root());
    QCOMPARE(screen->coordinateQuadTree()->pointCount(), 3);
    QVERIFY(!AppMemoryData::sharedInstance().isForMutiCar());
    // The first zoom shows most of China; it is kept for "显示车辆".
    QVERIFY(screen->fistZoomLevel() > 3 && screen->fistZoomLevel() < 6);
    QCOMPARE(screen->showCarsButton()->text(), QStringLiteral("显示车辆"));
    QCOMPARE(screen->rollCallButton()->text(), QStringLiteral("车辆点名"));
    // Both buttons sit 80 points above the bottom of the 504-point screen, at y = 424, 75 by 30.
    // The second one starts at 5 + 75 + 5 = 85.
    QCOMPARE(screen->showCarsButton()->geometry(), QRect(5, 504 - 80, 75, 30));
    QCOMPARE(screen->rollCallButton()->geometry(), QRect(85, 504 - 80, 75, 30));
    QVERIFY(screen->mapTypeLongPress());
    QCOMPARE(screen->mapTypeLongPress()->scope(), MapTypeLongPress::Scope::Shared);
    QCOMPARE(screen->longPress(), screen->mapTypeLongPress()->recognizer());
    // At the first zoom all three share one cell.
    const auto clusters = clustersOn(map);
    QCOMPARE(clusters.size(), 1);
    QCOMPARE(clusters.first()->count(), 3);
}

void TestVEMGroupCarView::markerFromFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("image");
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("time");
    const QString id = QStringLiteral("13900000001");
    // Speed column values are km/h after the screen reads tenths. 10 and 11 tenths both give 1.0
    // and keep the standing image. Only the 2.0 km/h row gets map_car_2.png.
    QTest::newRow("1.0 km/h") << positionFrame(id, 31.86, 117.27, 10) << true << "map_car_3.png" << 1.0f
                              << "2014-05-06 14:37:12";
    QTest::newRow("1.1 km/h") << positionFrame(id, 31.86, 117.27, 11) << true << "map_car_3.png" << 1.0f
                              << "2014-05-06 14:37:12";
    QTest::newRow("2.0 km/h") << positionFrame(id, 31.86, 117.27, 20) << true << "map_car_2.png" << 2.0f
                              << "2014-05-06 14:37:12";
    QTest::newRow("standing") << positionFrame(id, 31.86, 117.27, 0) << true << "map_car_3.png" << 0.0f
                              << "2014-05-06 14:37:12";
    // An all-zero BCD time still yields a marker, but with an empty time text.
    QTest::newRow("zero time") << positionFrame(id, 31.86, 117.27, 0, 0, QByteArray(6, 0)) << true << "map_car_3.png"
                               << 0.0f << "";
    QTest::newRow("0/0") << positionFrame(id, 0, 0) << false << "" << 0.0f << "";
    QTest::newRow("no latitude") << positionFrame(id, 0, 117.27) << false << "" << 0.0f << "";
    QByteArray shortBody = positionFrame(id, 31.86, 117.27);
    // Byte 4 is the low byte of the declared body length. Declaring 20 bytes, fewer than the
    // 30-byte record, rejects the frame.
    shortBody[4] = char(20);
    QTest::newRow("body under 30 bytes") << shortBody << false << "" << 0.0f << "";
    QTest::newRow("cut short") << positionFrame(id, 31.86, 117.27).left(30) << false << "" << 0.0f << "";
    // 30 body bytes are there, the header declares 40.
    QByteArray longerThanReceived = positionFrame(id, 31.86, 117.27);
    longerThanReceived[4] = char(40);
    QTest::newRow("body shorter than declared") << longerThanReceived << false << "" << 0.0f << "";
    QByteArray trailing = positionFrame(id, 31.86, 117.27);
    // Ten extra body bytes go before the final zero and 0x7E, and the declared length becomes 40.
    // The record is then read from the first 30 bytes and the rest is ignored.
    trailing.insert(trailing.size() - 2, QByteArray(10, 0));
    trailing[4] = char(40);
    QTest::newRow("declared body with more than the record")
        << trailing << true << "map_car_3.png" << 0.0f << "2014-05-06 14:37:12";
    QTest::newRow("empty") << QByteArray() << false << "" << 0.0f << "";
}

void TestVEMGroupCarView::markerFromFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, usable);
    QFETCH(QString, image);
    QFETCH(float, speed);
    QFETCH(QString, time);
    // Parses one frame without opening a screen. A rejected frame yields an empty result, and then
    // the remaining columns are not compared.
    const auto marker = VEMGroupCarView::markerFromFrame(frame, QStringLiteral("皖A00001"));
    QCOMPARE(bool(marker), usable);
    if (!marker)
        return;
    QCOMPARE(marker->imageName(), std::optional<QString>(image));
    QCOMPARE(marker->speed(), speed);
    QCOMPARE(marker->GPSTime(), std::optional<QString>(time));
    QCOMPARE(marker->vehicleNO(), std::optional<QString>(QStringLiteral("皖A00001")));
    const MapCoordinate c = corrected(31.86, 117.27);
    QCOMPARE(marker->coordinate().latitude, c.latitude);
    QCOMPARE(marker->coordinate().longitude, c.longitude);
}

void TestVEMGroupCarView::mergesAndSplitsAsTheZoomChanges()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 12);
    QCOMPARE(clustersOn(map).size(), 1);
    QCOMPARE(clustersOn(map).first()->count(), 2);
    // The cluster's title text and its view's label both come from the member count, here 2.
    QCOMPARE(clustersOn(map).first()->title(), std::optional<QString>(QStringLiteral("2 results here.")));
    auto *clusterView = qobject_cast<ClusterAnnotationView *>(map->viewForAnnotation(clustersOn(map).first()));
    QVERIFY(clusterView);
    QCOMPARE(clusterView->count(), 2u);
    QCOMPARE(clusterView->countLabel()->text(), QStringLiteral("2"));

    // At zoom 19 the pair's grid cells differ, so the cluster becomes two arrow markers, each
    // labelled with its plate and turned by its direction.
    lookAtThePair(*screen, 19);
    QVERIFY(clustersOn(map).isEmpty());
    QCOMPARE(platesOn(map), (QStringList { QStringLiteral("皖A00001"), QStringLiteral("皖A00002") }));
    for (const MapAnnotationPtr &a : map->annotations()) {
        auto *arrow = qobject_cast<ArrowAnnotationView *>(map->viewForAnnotation(a));
        QVERIFY(arrow);
        const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(a);
        QVERIFY(arrow->hasLabel());
        QCOMPARE(arrow->label()->text(), detail->vehicleNO().value());
        QCOMPARE(arrow->direction(), float(detail->direction()));
        // The moving vehicle shows the moving car.
        QCOMPARE(detail->imageName().value(),
                 detail->speed() > 1 ? QStringLiteral("map_car_2.png") : QStringLiteral("map_car_3.png"));
    }

    // Zooming back out merges the pair again and leaves no single markers.
    lookAtThePair(*screen, 12);
    QCOMPARE(clustersOn(map).size(), 1);
    QVERIFY(platesOn(map).isEmpty());
}

void TestVEMGroupCarView::unchangedClusterStays()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 12);
    const auto before = clustersOn(map);
    QCOMPARE(before.size(), 1);
    ClusterAnnotationView *view = qobject_cast<ClusterAnnotationView *>(map->viewForAnnotation(before.first()));
    // A small pan: same cell, same mean, same count.
    const MapPoint centre = map->centerMapPoint();
    // A 30-map-point move at zoom 12 stays within the same cell. Reclustering must keep both the
    // existing annotation object and its view, not replace them with equal ones.
    map->setCenterMapPoint({ centre.x + 30, centre.y + 30 });
    screen->regionDidChangeAnimated(map, false);
    settle(*screen);
    const auto after = clustersOn(map);
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().get(), before.first().get());
    QCOMPARE(map->viewForAnnotation(after.first()), view);
}

void TestVEMGroupCarView::calloutSuspendsReclustering()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 19);
    QCOMPARE(platesOn(map).size(), 2);
    MapAnnotationPtr marker = map->annotations().first();
    const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(marker);
    // Selecting a marker adds a callout annotation for the same vehicle, which platesOn leaves
    // out.
    screen->didSelectAnnotationView(map, map->viewForAnnotation(marker));
    const auto callout = screen->calloutAnnotation();
    QVERIFY(callout);
    QVERIFY(callout->isForDetail());
    QCOMPARE(callout->vehicleNO(), detail->vehicleNO());
    QVERIFY(map->containsAnnotation(callout));
    auto *bubble = qobject_cast<CalloutAnnotationView *>(map->viewForAnnotation(callout));
    QVERIFY(bubble);
    // Zooming out would merge the pair: not while the callout is open.
    map->setZoomLevel(12);
    screen->regionDidChangeAnimated(map, false);
    settle(*screen);
    QVERIFY(clustersOn(map).isEmpty());
    QCOMPARE(platesOn(map).size(), 2);
    // Selecting the same vehicle again keeps the same callout.
    screen->didSelectAnnotationView(map, map->viewForAnnotation(marker));
    QCOMPARE(screen->calloutAnnotation(), callout);

    // Deselecting removes the callout, and the next region change clusters as usual.
    screen->didDeselectAnnotationView(map, map->viewForAnnotation(marker));
    QVERIFY(!screen->calloutAnnotation());
    QVERIFY(!map->containsAnnotation(callout));
    screen->regionDidChangeAnimated(map, false);
    settle(*screen);
    QCOMPARE(clustersOn(map).size(), 1);
}

void TestVEMGroupCarView::removedCalloutNoLongerHoldsReclusteringBack()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 19);
    screen->didSelectAnnotationView(map, map->viewForAnnotation(map->annotations().first()));
    QVERIFY(screen->calloutAnnotation());
    // Everything leaves the map (as a cluster tap or a live update does).
    map->removeAllAnnotations();
    map->setZoomLevel(12);
    screen->regionDidChangeAnimated(map, false);
    settle(*screen);
    QVERIFY(!screen->calloutAnnotation());
    QCOMPARE(clustersOn(map).size(), 1);
}

void TestVEMGroupCarView::clusterTapShowsItsVehicles()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars, fleet.frames);
    MapView *map = screen->mapView();
    const auto clusters = clustersOn(map);
    QCOMPARE(clusters.size(), 1);
    // At the first zoom the three vehicles form one cluster. Selecting it replaces the cluster
    // with the three markers and fits the map around them.
    screen->didSelectAnnotationView(map, map->viewForAnnotation(clusters.first()));
    QCoreApplication::processEvents();
    QCOMPARE(platesOn(map),
             (QStringList { QStringLiteral("皖A00001"), QStringLiteral("皖A00002"), QStringLiteral("皖A00003") }));
    // The map fits them: every one of them is in view.
    const MapRect visible = map->visibleMapRect();
    for (const MapAnnotationPtr &a : map->annotations()) {
        const MapPoint p = MapGeometry::mapPointForCoordinate(a->coordinate());
        QVERIFY(p.x >= visible.minX() && p.x <= visible.maxX() && p.y >= visible.minY() && p.y <= visible.maxY());
    }
}

void TestVEMGroupCarView::clusterClickShowsEveryMemberClearOfTheButtons_data()
{
    QTest::addColumn<QSize>("screenSize");
    // 0: the first zoom; else the zoom level the user went to before the click.
    QTest::addColumn<double>("zoom");
    // The members' places in their grid cell, 0..1 from its west and north edges.
    QTest::addColumn<QList<QPointF>>("places");
    // Each point is a member's place inside one grid cell, as a fraction of the cell from its west
    // and north edges. For example, { 0.5, 0.5 } is the cell's centre.
    const QList<QPointF> eastWest { { 0.02, 0.5 }, { 0.26, 0.5 }, { 0.5, 0.5 }, { 0.74, 0.5 }, { 0.98, 0.5 } };
    const QList<QPointF> northSouth { { 0.5, 0.02 }, { 0.5, 0.26 }, { 0.5, 0.5 }, { 0.5, 0.74 }, { 0.5, 0.98 } };
    // From south-west to north-east, a little taller than wide.
    const QList<QPointF> diagonal { { 0.02, 0.98 }, { 0.21, 0.74 }, { 0.4, 0.5 }, { 0.59, 0.26 }, { 0.78, 0.02 } };
    const QList<QPointF> corners { { 0.02, 0.02 }, { 0.98, 0.02 }, { 0.5, 0.5 }, { 0.02, 0.98 }, { 0.98, 0.98 } };
    // Along the cell's west and south edges.
    const QList<QPointF> southWestEdges { { 0.02, 0.02 }, { 0.02, 0.5 }, { 0.02, 0.98 }, { 0.4, 0.98 }, { 0.8, 0.98 } };
    // Each pattern runs on both screen sizes, and the diagonal pattern also runs after zooming to
    // 11.
    for (const QSize size : { ScreenMetrics::tallScreen, ScreenMetrics::shortScreen }) {
        const QByteArray h = size == ScreenMetrics::tallScreen ? " tall" : " short";
        QTest::newRow("east-west" + h) << size << 0.0 << eastWest;
        QTest::newRow("north-south" + h) << size << 0.0 << northSouth;
        QTest::newRow("diagonal" + h) << size << 0.0 << diagonal;
        QTest::newRow("cell corners" + h) << size << 0.0 << corners;
        QTest::newRow("south-west edges" + h) << size << 0.0 << southWestEdges;
        QTest::newRow("diagonal zoomed in" + h) << size << 11.0 << diagonal;
    }
}

void TestVEMGroupCarView::clusterClickShowsEveryMemberClearOfTheButtons()
{
    QFETCH(QSize, screenSize);
    QFETCH(double, zoom);
    QFETCH(QList<QPointF>, places);
    // The size is set before gridOf, so the grid is measured in a window the same size as the one
    // the test opens.
    ScreenMetrics::setScreenSize(screenSize);
    const Grid grid = gridOf(zoom);
    QList<CarMsgEntity> cars;
    QVariantMap frames;
    for (const QPointF &place : places) {
        // Ids and plates are numbered from the list's length, giving 13900000001 to 13900000005
        // and 皖A00001 to 皖A00005.
        const QString id = QStringLiteral("1390000000%1").arg(cars.size() + 1);
        cars << car(id, QStringLiteral("皖A0000%1").arg(cars.size() + 1));
        const MapCoordinate raw
            = rawPositionOf({ (grid.column + place.x()) / grid.k, (grid.row + place.y()) / grid.k });
        frames.insert(id, positionFrame(id, raw.latitude, raw.longitude, 0, 45));
    }
    FleetWindow fleet(cars, frames);
    VEMGroupCarView *screen = fleet.screen;
    MapView *map = screen->mapView();
    QCOMPARE(fleet.window.size(), screenSize);
    if (zoom > 0) {
        map->setCenterCoordinate(VEMGroupCarView::defaultCenter, zoom, false);
        settle(*screen);
    }
    const auto clusters = clustersOn(map);
    QCOMPARE(clusters.size(), 1);
    QCOMPARE(clusters.first()->count(), qint64(places.size()));
    QList<MapCoordinate> members;
    // The members' coordinates are saved before the click, because the click removes the cluster.
    for (const VEMPioPtr &pio : clusters.first()->pois())
        members << pio->coordinate();

    MapAnnotationView *clusterView = map->viewForAnnotation(clusters.first());
    QVERIFY(clusterView);
    // A real mouse click at the view's centre, not a direct call to the selection handler, so the
    // path from the view is exercised too.
    QTest::mouseClick(clusterView, Qt::LeftButton, {}, clusterView->rect().center());
    QCoreApplication::processEvents();
    settle(*screen);

    const QRegion visible = fleet.visiblePart();
    for (const MapCoordinate &member : members) {
        // Each member must map into the part of the map that no bar or button covers.
        const QPointF p = map->convertCoordinate(member, &fleet.window);
        QVERIFY2(visible.contains(p.toPoint()),
                 qPrintable(QStringLiteral("member at %1,%2 is not in view (zoom %3)")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(map->zoomLevel())));
    }
    // Each vehicle is on the map, alone or in a cluster, and no marker is cut
    // by an edge or hidden under a button, image or plate.
    QStringList shown;
    for (const MapAnnotationPtr &a : map->annotations()) {
        if (const auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(a)) {
            for (const VEMPioPtr &pio : cluster->pois())
                shown << pio->vehicleNO();
            continue;
        }
        const auto marker = std::dynamic_pointer_cast<DetailAnnotation>(a);
        QVERIFY(marker);
        shown << marker->vehicleNO().value_or(QString());
        auto *arrow = qobject_cast<ArrowAnnotationView *>(map->viewForAnnotation(a));
        QVERIFY(arrow);
        QVERIFY(arrow->hasLabel());
        const QRegion image = rectIn(arrow->parentWidget(), arrow->geometry(), &fleet.window);
        const QRegion plate = rectIn(arrow->label()->parentWidget(), arrow->label()->geometry(), &fleet.window);
        // A marker's image and its plate label must both lie wholly within the uncovered part of
        // the map.
        QVERIFY2((image - visible).isEmpty(),
                 qPrintable(QStringLiteral("the image of %1 is cut").arg(marker->vehicleNO().value_or(QString()))));
        QVERIFY2((plate - visible).isEmpty(),
                 qPrintable(QStringLiteral("the plate of %1 is cut").arg(marker->vehicleNO().value_or(QString()))));
    }
    shown.sort();
    QStringList plates;
    for (const CarMsgEntity &c : cars)
        plates << c.VehicleNO;
    // The plates are built in id order, which is also sorted order. Any missing or repeated
    // vehicle makes the two lists differ.
    QCOMPARE(shown, plates);
}

void TestVEMGroupCarView::rollCallAsksEveryVehicleInOrder()
{
    Fleet fleet;
    QList<CarMsgEntity> four = fleet.cars;
    // The fourth car has no frame in the fleet's map, yet it is still asked for.
    four << car(QStringLiteral("13900000004"), QStringLiteral("皖A00004"));
    auto screen = openScreen(four, fleet.frames);
    QStringList asked;
    // Replaces the real query, so the test records which ids are asked and in what order.
    screen->setPositionQuery([&](const QString &id) { asked << id; });
    // The button acts as the finger goes down.
    QTest::mousePress(screen->rollCallButton(), Qt::LeftButton);
    QCOMPARE(asked,
             (QStringList { QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003"),
                            QStringLiteral("13900000004") }));
    QVERIFY(AppMemoryData::sharedInstance().isForMutiCar());
    ProgressOverlay *notice = ProgressOverlay::find(screen.get());
    QVERIFY(notice);
    QCOMPARE(notice->labelText(), QStringLiteral("监控车辆定位信息已发出"));
    // Ends the press begun above, leaving the button released.
    QTest::mouseRelease(screen->rollCallButton(), Qt::LeftButton);
}

void TestVEMGroupCarView::showCarsReturnsToTheFirstZoom()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 19);
    QCOMPARE(platesOn(map).size(), 2);
    QTest::mousePress(screen->showCarsButton(), Qt::LeftButton);
    // The zoom returns to the first zoom as soon as the button is pressed, before settle.
    QCOMPARE(map->zoomLevel(), screen->fistZoomLevel());
    settle(*screen);
    QTest::mouseRelease(screen->showCarsButton(), Qt::LeftButton);
}

void TestVEMGroupCarView::liveUpdateRebuilds()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 19);
    const QList<MapAnnotationPtr> before = map->annotations();
    // The flag is set before the report, and handling the report clears it.
    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    const QVariantMap moved = reportSecondMoved(fleet);
    QVERIFY(!AppMemoryData::sharedInstance().isForMutiCar());
    // The map keeps its own vehicles' frames only.
    QCOMPARE(screen->datas().keys(), (QStringList { QStringLiteral("13900000001"), QStringLiteral("13900000002") }));
    QCOMPARE(screen->datas().value(QStringLiteral("13900000002")), moved.value(QStringLiteral("13900000002")));
    settle(*screen);
    QCOMPARE(platesOn(map).size(), 2);
    // The update rebuilds every annotation: none of the objects from before stays on the map.
    for (const MapAnnotationPtr &a : map->annotations())
        QVERIFY(!before.contains(a));
    const MapCoordinate c = corrected(31.8600, 117.2702);
    bool found = false;
    for (const MapAnnotationPtr &a : map->annotations()) {
        const auto d = std::dynamic_pointer_cast<DetailAnnotation>(a);
        if (d && d->vehicleNO() == QStringLiteral("皖A00002")) {
            found = true;
            QCOMPARE(d->coordinate().longitude, c.longitude);
            QCOMPARE(d->imageName().value(), QStringLiteral("map_car_2.png"));
            QCOMPARE(d->direction(), 45);
        }
    }
    QVERIFY(found);
}

void TestVEMGroupCarView::reportBeforeTheLoadIsDrawnAtTheLoad()
{
    // The fleet screen reports on while the map it made waits to be pushed
    // (its own slide still running): those frames are the ones to draw.
    Fleet fleet;
    // The screen is built but never shown or loaded, so the report reaches a screen with no map
    // yet.
    auto screen = std::make_unique<VEMGroupCarView>(fleet.cars.mid(0, 2), fleet.frames);
    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    const QVariantMap moved = reportSecondMoved(fleet);
    QVERIFY(!screen->isViewLoaded());
    QVERIFY(!AppMemoryData::sharedInstance().isForMutiCar());
    QCOMPARE(screen->datas().value(QStringLiteral("13900000002")), moved.value(QStringLiteral("13900000002")));

    screen->resize(320, 504);
    screen->show();
    screen->loadViewIfNeeded();
    settle(*screen);
    // Loading must build the quad tree from the stored report, so the second car is at its moved
    // position and heading.
    QCOMPARE(screen->coordinateQuadTree()->pointCount(), 2);
    const MapCoordinate c = corrected(31.8600, 117.2702);
    bool found = false;
    for (const VEMPioPtr &record : screen->coordinateQuadTree()->records()) {
        if (record->vehicleNO() != QStringLiteral("皖A00002"))
            continue;
        found = true;
        QCOMPARE(record->coordinate().longitude, c.longitude);
        QCOMPARE(record->fdirection(), 45);
    }
    QVERIFY(found);
}

void TestVEMGroupCarView::staleClusteringIsDropped()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 12);
    QCOMPARE(clustersOn(map).size(), 1);
    // A clustering for zoom 12 finishes on its worker; its result waits in the queue...
    screen->regionDidChangeAnimated(map, false);
    Background::pool().waitForDone();
    // ...while the map moves on to zoom 19 and is clustered for it at once.
    const MapCoordinate a = corrected(31.8600, 117.2700);
    // With the delegate unset, moving the map to zoom 19 starts no other clustering. Only the
    // direct call below clusters for the new zoom.
    map->setDelegate(nullptr);
    map->setCenterCoordinate(a, 19, false);
    map->setDelegate(screen.get());
    screen->addAnnotationsToMapView();
    QCOMPARE(platesOn(map).size(), 2);
    // The late result of zoom 12 is dropped, not drawn.
    QCoreApplication::processEvents();
    QVERIFY(!screen->isBusy());
    QVERIFY(clustersOn(map).isEmpty());
    QCOMPARE(platesOn(map).size(), 2);
}

void TestVEMGroupCarView::vehicleWithoutPositionIsLeftOut()
{
    Fleet fleet;
    QVariantMap frames = fleet.frames;
    frames.insert(QStringLiteral("13900000002"), positionFrame(QStringLiteral("13900000002"), 0, 0));
    // Vehicle 2 sits at 0/0, and vehicle 3's frame is cut to 20 bytes. Both are left out.
    frames.insert(QStringLiteral("13900000003"), positionFrame(QStringLiteral("13900000003"), 31, 117).left(20));
    auto screen = openScreen(fleet.cars, frames);
    QCOMPARE(screen->coordinateQuadTree()->pointCount(), 1);
    QCOMPARE(platesOn(screen->mapView()), QStringList { QStringLiteral("皖A00001") });
    // Nothing near 0/0: the map went to the one vehicle.
    QVERIFY(screen->mapView()->centerCoordinate().latitude > 20);
}

void TestVEMGroupCarView::frameShorterThanItsBodyShowsNoVehicle()
{
    Fleet fleet;
    QVariantMap frames = fleet.frames;
    // The whole position record is there, but the header declares a longer body.
    QByteArray cut = positionFrame(QStringLiteral("13900000003"), 32.1000, 117.4000, 15, 0);
    // The whole 30-byte record is present, but the header declares 31 bytes, so the frame is
    // rejected.
    cut[4] = char(31);
    frames.insert(QStringLiteral("13900000003"), cut);
    auto screen = openScreen(fleet.cars, frames);
    QCOMPARE(screen->coordinateQuadTree()->pointCount(), 2);
    for (const VEMPioPtr &r : screen->coordinateQuadTree()->records())
        QVERIFY(r->vehicleNO() != QStringLiteral("皖A00003"));

    // The same vehicle's next, whole frame puts it on the map.
    frames.insert(QStringLiteral("13900000003"), positionFrame(QStringLiteral("13900000003"), 32.1000, 117.4000));
    // Calls the update handler directly, with no posted notification and no multi-car flag.
    screen->updateMuticarInfo(frames);
    settle(*screen);
    QCOMPARE(screen->coordinateQuadTree()->pointCount(), 3);
}

void TestVEMGroupCarView::vehicleWithoutFrameFromTheWebService()
{
    QTemporaryDir root;
    // A temporary root, reachability forced on and a local fake web service let the screen ask for
    // missing positions without leaving the machine.
    AppPaths::setRoot(root.path());
    Reachability::setOverride(true);
    FakeWebService web;
    QVERIFY(web.listenLocal());
    FakeVehicle known;
    known.plate = QStringLiteral("皖A00002");
    known.terminalId = QStringLiteral("13900000002");
    // The fake service stores millionths of a degree: 31870000 is 31.87°.
    known.latitude = 31870000;
    known.longitude = 117280000;
    known.speed = 50;
    known.direction = 90;
    known.gpsTime = QStringLiteral("2026-01-01 07:59:00");
    web.addVehicle(known);
    SettingManager &settings = SettingManager::sharedInstance();
    settings.resetForTest();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), web.httpBaseUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             SettingManager::standardGroupText());

    Fleet fleet;
    QList<CarMsgEntity> cars = fleet.cars;
    for (CarMsgEntity &c : cars)
        c.DBHost = QStringLiteral("127.0.0.1");
    // Vehicle 2 has no frame: the web service knows it. Vehicle 3 has none and is unknown there.
    const QVariantMap frames { { cars.at(0).TerminalID, fleet.frames.value(cars.at(0).TerminalID) } };
    auto screen = openScreen(cars, frames);
    QCOMPARE(screen->coordinateQuadTree()->pointCount(), 2);
    std::shared_ptr<const VEMPio> fromWeb;
    for (const VEMPioPtr &r : screen->coordinateQuadTree()->records()) {
        if (r->vehicleNO() == QStringLiteral("皖A00002"))
            fromWeb = r;
    }
    QVERIFY(fromWeb);
    // A position from the web service is always shown standing.
    QCOMPARE(fromWeb->imageName(), QStringLiteral("map_car_3.png"));
    // Although the service reports 50 and 90, speed and direction become 0. The GPS time is kept
    // as the service gives it.
    QCOMPARE(fromWeb->speed(), 0.0f);
    QCOMPARE(fromWeb->fdirection(), 0);
    QCOMPARE(fromWeb->GPSTime(), std::optional<QString>(QStringLiteral("2026-01-01 07:59:00")));
    const MapCoordinate c = corrected(31.87, 117.28);
    QCOMPARE(fromWeb->coordinate().latitude, c.latitude);
    QCOMPARE(fromWeb->coordinate().longitude, c.longitude);
    // The screen is destroyed first, then the settings, reachability override and root are put
    // back for later tests.
    screen.reset();
    settings.resetForTest();
    Reachability::setOverride(std::nullopt);
    AppPaths::setRoot(QString());
}

void TestVEMGroupCarView::reportOfAnotherVehicleKeepsTheMap()
{
    Fleet fleet;
    auto screen = openScreen(fleet.cars.mid(0, 2), fleet.frames);
    MapView *map = screen->mapView();
    lookAtThePair(*screen, 19);
    const QList<MapAnnotationPtr> before = map->annotations();
    QVariantMap frames = fleet.frames;
    // The report carries an id the screen does not hold, and vehicle 3, which this two-car screen
    // does not hold either. The frames of the screen's own two cars stay the same.
    frames.insert(QStringLiteral("13911111111"), positionFrame(QStringLiteral("13911111111"), 30, 120));
    frames.insert(QStringLiteral("13900000003"), positionFrame(QStringLiteral("13900000003"), 30, 121));
    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    screen->updateMuticarInfo(frames);
    // The update is taken (the flag goes) but draws nothing new.
    QVERIFY(!AppMemoryData::sharedInstance().isForMutiCar());
    QVERIFY(!screen->isBusy());
    // The same annotation objects, in the same order, stay on the map.
    QCOMPARE(map->annotations(), before);
}

void TestVEMGroupCarView::bounceEndsWhereItBegan()
{
    QWidget parent;
    auto *view = new QWidget(&parent);
    view->setGeometry(100, 100, 40, 40);
    // The result is checked straight after the call, with no events run: the flag is set and the
    // geometry and scale are back where they began.
    VEMGroupCarView::addBounceAnnimationToView(view);
    QCOMPARE(view->property("bounce").toBool(), true);
    QCOMPARE(view->geometry(), QRect(100, 100, 40, 40));
    QCOMPARE(view->property("bounceScale").toDouble(), 1.0);
}

QUONDA_TEST(TestVEMGroupCarView)
#include "tst_VEMGroupCarView.moc"
