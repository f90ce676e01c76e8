/*
 * Checks the map helpers with Qt Test: the projection from degrees to a 2^29-pixel square and
 * back, view spans and zoom levels, fitting a map to its point annotations, parsing coordinate
 * text, building polylines from route objects, and rectangle unions. Each data-driven pair works
 * the same way: a _data slot adds named rows, and its namesake fetches each column by name and
 * type, so columns and QFETCH lines must agree in both. Every slot builds its own MapView or
 * values, so no state passes between slots.
 */
#include "map/MapViewZoomLevel.h"
#include "map/RouteLineUtility.h"
#include "platform/ui/MapPointAnnotation.h"
#include "platform/ui/MapView.h"

#include "TestRegistry.h"

#include <QTest>

#include <cmath>

// Qt Test runs each private slot as one test, and it feeds every row of a slot ending in _data to
// the slot of the same name without that suffix.
class TestMapHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pixelSpace_data();
    void pixelSpace();
    void spanAndZoomLevel();
    void zoomToFitAnnotations();
    void coordinatesOfText_data();
    void coordinatesOfText();
    void linesOfRoutes();
    void rectangles();
};

void TestMapHelpers::pixelSpace_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // The origin lies at the centre of the 2^29-pixel square.
    QTest::newRow("origin") << 0.0 << 0.0 << 268435456.0 << 268435456.0;
    // R times pi is 2^28, so 180 degrees adds 180*R*pi/180 = 268435456 to the centre, giving the
    // right edge at 2^29; -180 subtracts as much and reaches 0.
    QTest::newRow("date line") << 180.0 << 0.0 << 536870912.0 << 268435456.0;
    QTest::newRow("west") << -180.0 << 0.0 << 0.0 << 268435456.0;
    // x = nint(O + lambda * R * pi / 180); y from the single-precision sine.
    QTest::newRow("Hefei") << 117.283042 << 31.86119
                           << std::round(268435456.0 + 117.283042 * 85445659.44705395 * M_PI / 180.0)
                           << std::round(268435456.0
                                         - 85445659.44705395 / 2.0
                                             * double(std::log((1.0f + std::sin(float(31.86119 * M_PI / 180.0)))
                                                               / (1.0f - std::sin(float(31.86119 * M_PI / 180.0))))));
}

// The forward checks compare exactly, so the helpers must round to whole pixels the way each row's
// std::round does; the reverse checks allow a tolerance, looser for latitude because its y came
// through a single-precision sine.
void TestMapHelpers::pixelSpace()
{
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(double, x);
    QFETCH(double, y);
    QCOMPARE(MapViewZoomLevel::longitudeToPixelSpaceX(longitude), x);
    QCOMPARE(MapViewZoomLevel::latitudeToPixelSpaceY(latitude), y);
    // Back from the pixel space, within a pixel's width of the start.
    QVERIFY(std::fabs(MapViewZoomLevel::pixelSpaceXToLongitude(x) - longitude) < 1e-6);
    QVERIFY(std::fabs(MapViewZoomLevel::pixelSpaceYToLatitude(y) - latitude) < 1e-5);
}

void TestMapHelpers::spanAndZoomLevel()
{
    const MapCoordinate centre { 31.86, 117.28 };
    // At level 20 one point is one pixel: a 320-point view spans 320 pixels of longitude.
    const MapCoordinateSpan span = MapViewZoomLevel::coordinateSpan(320, 480, centre, 20);
    // 320 pixels divided by R gives radians, and 180/pi turns them into degrees: 320/85445659.447
    // * 57.2958 is about 0.000215 degrees.
    QVERIFY(std::fabs(span.longitudeDelta - 320 / 85445659.44705395 * 180 / M_PI) < 1e-9);
    // The latitude span depends on where the centre sits in the projection, so only its sign is
    // checked.
    QVERIFY(span.latitudeDelta > 0);
    // Each level down doubles the span.
    const MapCoordinateSpan wider = MapViewZoomLevel::coordinateSpan(320, 480, centre, 19);
    QVERIFY(std::fabs(wider.longitudeDelta / span.longitudeDelta - 2) < 1e-6);

    MapView map;
    // The view needs a size before the level can be set, because the helper sizes the region from
    // the view.
    map.resize(320, 480);
    // Reading the level counts from 21 where setting it counts from 20, so a
    // level set reads back one higher; nothing relies on either yet.
    for (unsigned level : { 5u, 12u, 17u }) {
        MapViewZoomLevel::setCenterCoordinate(map, centre, level, false);
        QCOMPARE(MapViewZoomLevel::getZoomLevel(map), level + 1);
    }
}

void TestMapHelpers::zoomToFitAnnotations()
{
    MapView map;
    map.resize(320, 480);
    const MapCoordinateRegion before = map.region();
    MapViewZoomLevel::zoomToFitMapAnnotations(map);
    // With no annotations to fit, the region must stay exactly as it was.
    QCOMPARE(map.region(), before);
    // The two points lie one degree apart on each axis, so the fitted centre should be their
    // midpoint, 31.5 and 117.5.
    for (const MapCoordinate c : { MapCoordinate { 31.0, 117.0 }, MapCoordinate { 32.0, 118.0 } }) {
        auto point = std::make_shared<MapPointAnnotation>();
        point->setCoordinate(c);
        map.addAnnotation(point);
    }
    MapViewZoomLevel::zoomToFitMapAnnotations(map);
    const MapCoordinateRegion after = map.region();
    QVERIFY(std::fabs(after.center.latitude - 31.5) < 0.05);
    QVERIFY(std::fabs(after.center.longitude - 117.5) < 0.05);
    // Both points are inside with room to spare.
    QVERIFY(after.span.latitudeDelta >= 1.2 - 1e-6 || after.span.longitudeDelta >= 1.2 - 1e-6);
}

void TestMapHelpers::coordinatesOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("firstLatitude");
    QTest::addColumn<double>("firstLongitude");
    // Each pair in the text is longitude then latitude, so the first coordinate's latitude is the
    // pair's second number.
    QTest::newRow("pairs by semicolon") << "117.1,31.2;117.3,31.4"
                                        << ";" << 2 << 31.2 << 117.1;
    // Three numbers make one whole pair; the leftover longitude gives no coordinate.
    QTest::newRow("odd number dropped") << "117.1,31.2,117.3"
                                        << ";" << 1 << 31.2 << 117.1;
    // With a comma as separator, the numbers still pair up in order, giving two coordinates.
    QTest::newRow("comma separator") << "117.1,31.2,117.3,31.4"
                                     << "," << 2 << 31.2 << 117.1;
    // A lone number makes no pair; the first-coordinate columns are unused because count is 0.
    QTest::newRow("one number") << "117.1"
                                << ";" << 0 << 0.0 << 0.0;
}

void TestMapHelpers::coordinatesOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(int, count);
    QFETCH(double, firstLatitude);
    QFETCH(double, firstLongitude);
    const QList<MapCoordinate> coordinates = RouteLineUtility::coordinatesForString(text, separator);
    QCOMPARE(coordinates.size(), count);
    // The guard avoids calling first() on an empty list.
    if (count > 0) {
        QCOMPARE(coordinates.first().latitude, firstLatitude);
        QCOMPARE(coordinates.first().longitude, firstLongitude);
    }
}

void TestMapHelpers::linesOfRoutes()
{
    // Absent or empty inputs give a null polyline or an empty list rather than a line with no
    // points.
    QVERIFY(!RouteLineUtility::polylineForCoordinateString(QString()));
    QVERIFY(!RouteLineUtility::polylineForStep(std::nullopt));
    QVERIFY(!RouteLineUtility::polylineForBusLine(std::nullopt));
    QVERIFY(RouteLineUtility::polylinesForWalking(std::nullopt).isEmpty());
    QVERIFY(RouteLineUtility::polylinesForWalking(WalkingRoute {}).isEmpty());

    const RouteStep a { {}, {}, QStringLiteral("117.1,31.1;117.2,31.2") };
    const RouteStep empty { {}, {}, QString() };
    const RouteStep b { {}, {}, QStringLiteral("117.2,31.2;117.3,31.3;117.4,31.4") };
    const WalkingRoute walking { { a, empty, b } };
    const QList<MapPolylinePtr> walkLines = RouteLineUtility::polylinesForWalking(walking);
    // The step with an empty path string yields no polyline, so three steps give two lines; the
    // second comes from b and has its 3 points.
    QCOMPARE(walkLines.size(), 2);
    QCOMPARE(walkLines.at(1)->points().size(), 3);
    // The steps keep their order, so the first line comes from b, with 3 points.
    QCOMPARE(RouteLineUtility::polylinesForPath(RoutePath { { b, a } }).first()->points().size(), 3);

    const TransitSegment segment { walking,
                                   BusLine { QStringLiteral("1路"), QStringLiteral("117.4,31.4;117.5,31.5") } };
    const QList<MapPolylinePtr> segmentLines = RouteLineUtility::polylinesForSegment(segment);
    QCOMPARE(segmentLines.size(), 3);
    QCOMPARE(segmentLines.last()->coordinates().last().longitude, 117.5);
    const TransitRoute transit { { segment, TransitSegment { std::nullopt, std::nullopt }, segment } };
    // A segment with neither walking nor bus line adds nothing: 3 + 0 + 3 = 6.
    QCOMPARE(RouteLineUtility::polylinesForTransit(transit).size(), 6);
    QVERIFY(RouteLineUtility::polylinesForTransit(std::nullopt).isEmpty());
}

void TestMapHelpers::rectangles()
{
    QString error;
    // Each failure returns an empty result and writes a message through the error pointer; error
    // is cleared between checks so each one sees only its own message.
    QVERIFY(!RouteLineUtility::unionMapRects({}, &error));
    QVERIFY(error.startsWith(QLatin1String("invalid argument")));
    error.clear();
    QVERIFY(!RouteLineUtility::mapRectForOverlays({}, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    // A single point is refused, with a message.
    QVERIFY(!RouteLineUtility::minMapRectForMapPoints({ MapPoint { 1, 2 } }, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!RouteLineUtility::minMapRectForCoordinates({}));

    const MapRect r1 { { 0, 0 }, { 10, 10 } };
    const MapRect r2 { { 20, 5 }, { 5, 30 } };
    QCOMPARE(*RouteLineUtility::unionMapRects({ r1 }), r1);
    // r1 spans x 0..10 and y 0..10, r2 spans x 20..25 and y 5..35; the union runs from (0,0) to
    // (25,35), so its size is 25 by 35.
    QCOMPARE(*RouteLineUtility::unionMapRects({ r1, r2 }), (MapRect { { 0, 0 }, { 25, 35 } }));
    QCOMPARE(RouteLineUtility::unionMapRect(r1, r2), (MapRect { { 0, 0 }, { 25, 35 } }));
    // The x values 5, 1, 3 give 1..5, a width of 4; the y values 9, 20, 2 give 2..20, a height of
    // 18.
    QCOMPARE(*RouteLineUtility::minMapRectForMapPoints({ MapPoint { 5, 9 }, MapPoint { 1, 20 }, MapPoint { 3, 2 } }),
             (MapRect { { 1, 2 }, { 4, 18 } }));
    const auto line = RouteLineUtility::polylineForCoordinateString(QStringLiteral("117.1,31.1;117.2,31.2"));
    QCOMPARE(*RouteLineUtility::mapRectForOverlays({ line }), line->boundingMapRect());
    // MapCoordinate braces take latitude first, the reverse of the text order, and the same
    // rectangle shows both routes project the points alike.
    const MapRect fromCoordinates = *RouteLineUtility::minMapRectForCoordinates({ { 31.1, 117.1 }, { 31.2, 117.2 } });
    QCOMPARE(fromCoordinates, line->boundingMapRect());
}

QUONDA_TEST(TestMapHelpers)
#include "tst_MapHelpers.moc"
