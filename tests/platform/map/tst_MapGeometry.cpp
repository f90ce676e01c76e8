/*
 * Checks the projection between latitude/longitude and map points in MapGeometry. It covers fixed
 * points of the square world grid, round trips with clamping at the poles, and the zoom-to-scale
 * formula. It also covers the map rect of a coordinate region, MapRect union and intersection, and
 * a viewport converting between map points and widget points.
 */
#include "platform/ui/MapGeometry.h"

#include "TestRegistry.h"

#include <QTest>

#include <cmath>

class TestMapGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownMapPoints_data();
    void knownMapPoints();
    void coordinateRoundTrip_data();
    void coordinateRoundTrip();
    void zoomScale();
    void regionRect();
    void viewportBothWays();
};

void TestMapGeometry::knownMapPoints_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // worldSize is the grid's width and height; by the zoom check below it is 256 × 2^20 map
    // points.
    const double w = MapGeometry::worldSize;
    QTest::newRow("origin of the grid") << 0.0 << 0.0 << w / 2 << w / 2;
    QTest::newRow("north-west corner") << MapGeometry::maxLatitude << -180.0 << 0.0 << 0.0;
    QTest::newRow("south-east corner") << -MapGeometry::maxLatitude << 180.0 << w << w;
    // Latitudes beyond maxLatitude are clamped to it, landing on the top or bottom edge.
    QTest::newRow("north pole clamped") << 90.0 << 0.0 << w / 2 << 0.0;
    // Longitude 90 lies three quarters of the way from -180 to 180.
    QTest::newRow("south pole clamped") << -90.0 << 90.0 << w * 3 / 4 << w;
    QTest::newRow("beyond the pole clamped") << 1000.0 << -90.0 << w / 4 << 0.0;
}

void TestMapGeometry::knownMapPoints()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, x);
    QFETCH(double, y);
    const MapPoint p = MapGeometry::mapPointForCoordinate({ latitude, longitude });
    QVERIFY2(std::abs(p.x - x) < 1e-3, qPrintable(QString::number(p.x, 'f', 6)));
    QVERIFY2(std::abs(p.y - y) < 1e-3, qPrintable(QString::number(p.y, 'f', 6)));
}

void TestMapGeometry::coordinateRoundTrip_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("expectedLatitude");
    QTest::newRow("Hefei") << 31.8596 << 117.271 << 31.8596;
    QTest::newRow("southern hemisphere") << -33.8688 << 151.2093 << -33.8688;
    QTest::newRow("date line west") << 0.5 << -180.0 << 0.5;
    QTest::newRow("date line east") << -0.5 << 180.0 << -0.5;
    QTest::newRow("near the limit") << 85.0 << 10.0 << 85.0;
    // Poles are clamped on the way in, so they come back as ±maxLatitude.
    QTest::newRow("north pole") << 90.0 << 10.0 << MapGeometry::maxLatitude;
    QTest::newRow("south pole") << -90.0 << -10.0 << -MapGeometry::maxLatitude;
}

void TestMapGeometry::coordinateRoundTrip()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, expectedLatitude);
    const MapCoordinate back
        = MapGeometry::coordinateForMapPoint(MapGeometry::mapPointForCoordinate({ latitude, longitude }));
    QVERIFY2(std::abs(back.latitude - expectedLatitude) < 1e-9, qPrintable(QString::number(back.latitude, 'f', 12)));
    QVERIFY2(std::abs(back.longitude - longitude) < 1e-9, qPrintable(QString::number(back.longitude, 'f', 12)));
}

void TestMapGeometry::zoomScale()
{
    // The scale doubles with each zoom level and is 1 at zoom 20: zoom 18 gives 2^-2 = 0.25, and
    // 21.5 gives 2^1.5.
    QCOMPARE(MapGeometry::pointsPerMapPoint(20), 1.0);
    QCOMPARE(MapGeometry::pointsPerMapPoint(18), 0.25);
    QCOMPARE(MapGeometry::pointsPerMapPoint(21.5), std::exp2(1.5));
    QCOMPARE(MapGeometry::zoomLevelForPointsPerMapPoint(0.25), 18.0);
    // At zoom 0 the world is 256 points wide: one tile.
    QCOMPARE(MapGeometry::worldSize * MapGeometry::pointsPerMapPoint(0), 256.0);
    // About 0.15 m per map point at the equator.
    QVERIFY(std::abs(MapGeometry::metersPerMapPointAtLatitude(0) - 0.149291) < 1e-5);
}

void TestMapGeometry::regionRect()
{
    // The region has a centre plus a span of 0.2° in latitude and 0.4° in longitude, so the
    // corners lie 0.1° and 0.2° from the centre, as the checks below expect.
    const MapCoordinateRegion region { { 31.8596, 117.271 }, { 0.2, 0.4 } };
    const MapRect rect = MapGeometry::mapRectForRegion(region);
    const MapCoordinate topLeft = MapGeometry::coordinateForMapPoint(rect.origin);
    const MapCoordinate bottomRight = MapGeometry::coordinateForMapPoint({ rect.maxX(), rect.maxY() });
    QVERIFY(std::abs(topLeft.latitude - 31.9596) < 1e-9);
    QVERIFY(std::abs(topLeft.longitude - 117.071) < 1e-9);
    QVERIFY(std::abs(bottomRight.latitude - 31.7596) < 1e-9);
    QVERIFY(std::abs(bottomRight.longitude - 117.471) < 1e-9);

    // a covers x 10 to 15 and y 20 to 25, while b covers x -5 to -4 and y 22 to 52. Their union is
    // x -5 to 15 and y 20 to 52, so it is 20 wide and 32 high.
    const MapRect a { { 10, 20 }, { 5, 5 } }, b { { -5, 22 }, { 1, 30 } };
    QCOMPARE(a.united(b), (MapRect { { -5, 20 }, { 20, 32 } }));
    // The small rect at (15, 25) only touches a's corner, yet it counts as intersecting; moved to
    // 15.5, it does not.
    QVERIFY(a.intersects(MapRect { { 15, 25 }, { 1, 1 } }));
    QVERIFY(!a.intersects(MapRect { { 15.5, 25 }, { 1, 1 } }));
}

void TestMapGeometry::viewportBothWays()
{
    // Centre (1000, 2000) at 0.5 points per map point in a 320×480 widget. The centre lands at
    // (160, 240), and the visible rect is 640×960 map points starting at (680, 1520).
    const MapViewport vp { { 1000, 2000 }, 0.5, QSizeF(320, 480) };
    QCOMPARE(vp.toWidget({ 1000, 2000 }), QPointF(160, 240));
    QCOMPARE(vp.toWidget({ 1000 - 320, 2000 - 480 }), QPointF(0, 0));
    // A point far outside the widget must survive the round trip exactly.
    const QPointF far(-1e6, 3e6);
    const MapPoint p = vp.toMapPoint(far);
    QCOMPARE(vp.toWidget(p), far);
    QCOMPARE(vp.mapRect(), (MapRect { { 680, 1520 }, { 640, 960 } }));
}

QUONDA_TEST(TestMapGeometry)
#include "tst_MapGeometry.moc"
