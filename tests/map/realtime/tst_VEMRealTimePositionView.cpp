/*
 * Drives the real-time position tab through a Fixture that opens it online or offline, scripts the
 * fake web service and geocoder, hands it position frames and advances a test clock. Each test
 * then checks the tab's labels, its detail markers keyed by positionKey of the corrected
 * coordinate, the map's annotations, overlays and centre, the shared AppMemoryData, and any open
 * callout bubble. The helpers in the anonymous namespace build marker keys, find bubble views,
 * place a coordinate at a chosen point of the tab, and list whatever hides the bubble or the car
 * marker. Tests that change the screen size set it back to the tall screen at their end, so later
 * tests start from the tall layout.
 */
#include "RealtimeFixture.h"
#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/util/LooseValue.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "map/ArrowAnnotationView.h"
#include "map/CalloutAnnotationView.h"
#include "map/LocationInfoCell.h"
#include "map/TracePolyline.h"
#include "platform/ui/Images.h"
#include "platform/ui/MapOverlay.h"
#include "platform/ui/Toast.h"

#include <QLabel>

using namespace RealtimeTest;

namespace {
QString keyOf(const Position &p)
{
    // Markers and cached addresses are stored under the key of the corrected coordinate, not of
    // the raw frame position, so the key goes through correctedOf first; a key built from the raw
    // position would find none of the entries the tests look up.
    return VEMRealTimePositionView::positionKey(correctedOf(p));
}

bool samePlaceAs(const MapCoordinate &a, const MapCoordinate &b)
{
    // Exact equality, for a bubble copy that must sit on the very coordinate of its marker; near()
    // is the tolerant check for coordinates that go through the map's point conversions.
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

bool near(const MapCoordinate &a, const MapCoordinate &b)
{
    // Each axis is checked on its own against 1e-9 degree, so tiny floating-point differences from
    // recentring still pass while any real move fails.
    return std::abs(a.latitude - b.latitude) < 1e-9 && std::abs(a.longitude - b.longitude) < 1e-9;
}

CalloutAnnotationView *bubbleOf(VEMRealTimePositionView *screen, const MapAnnotationPtr &annotation)
{
    // Yields null when the map has no view for the annotation, or when that view is not a
    // CalloutAnnotationView, so a missing bubble shows up as a null pointer.
    return qobject_cast<CalloutAnnotationView *>(screen->mapView()->viewForAnnotation(annotation));
}

QString imageOf(const std::shared_ptr<DetailAnnotation> &marker)
{
    // Tells a missing marker apart from a marker without an image name: a null pointer gives "(no
    // marker)" and an unnamed marker gives an empty string, so a failing QCOMPARE shows which case
    // it was.
    return marker ? marker->imageName().value_or(QString()) : QStringLiteral("(no marker)");
}

// The labels of a bubble that show, each within the bubble's content.
QStringList labelsOutsideTheContent(CalloutAnnotationView *bubble)
{
    // Collects one description for each visible label whose rectangle is not wholly inside the
    // content view; an empty list means every shown line fits.
    QStringList outside;
    QWidget *content = bubble->contentView();
    for (QLabel *label : bubble->busInfoView()->findChildren<QLabel *>()) {
        // Labels hidden for the bubble's kind are skipped, because the phone bubble hides some of
        // its labels and their geometry says nothing about the layout.
        if (!label->isVisibleTo(bubble))
            continue;
        // The label's origin is mapped into the content view's coordinates, so labels nested at
        // any depth inside busInfoView are measured against one rectangle.
        const QRect area(label->mapTo(content, QPoint(0, 0)), label->size());
        // A failure names the text, position and size of the label and the size of the content,
        // for example "速度: at 5,80 215x19 in 225x58", so the offender is clear from the log alone.
        if (!content->rect().contains(area))
            outside << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                           .arg(label->text())
                           .arg(area.x())
                           .arg(area.y())
                           .arg(area.width())
                           .arg(area.height())
                           .arg(content->width())
                           .arg(content->height());
    }
    return outside;
}

// Where the vehicle's marker is drawn, in the tab's points.
QRectF carArea(VEMRealTimePositionView *screen)
{
    // The car is the marker stored at the tab's current location; when no marker is stored there,
    // car is null and the size falls back to an empty image name and direction 0.
    const auto car = screen->detailAnnotations().value(VEMRealTimePositionView::positionKey(screen->location()));
    // The drawn size is taken from the marker's own image and direction rather than from a fixed
    // box, so the area matches what the map really shows.
    const QSizeF size = ArrowAnnotationView::markerSize(car ? car->imageName().value_or(QString()) : QString(),
                                                        car ? car->direction() : 0);
    // Converted into the tab's coordinates, the frame that hiddenParts and the bubble rectangle
    // also use.
    const QPointF at = screen->mapView()->convertCoordinate(screen->location(), screen);
    // The rectangle is centred on the coordinate's point: a 30 x 30 marker at (100, 200) spans x
    // 85 to 115 and y 185 to 215.
    return QRectF(at - QPointF(size.width() / 2, size.height() / 2), size);
}

// What keeps an open bubble or the car from the user's sight: a cover, the
// map's edge, or the bubble over the car. Empty when both are in full sight.
QStringList bubbleOrCarHidden(VEMRealTimePositionView *screen, CalloutAnnotationView *bubble)
{
    // The bubble's rectangle in tab coordinates: its origin mapped into the tab, with its own
    // size.
    const QRect shown(bubble->mapTo(screen, QPoint(0, 0)), bubble->size());
    QStringList hidden;
    // hiddenParts names each thing that covers the rectangle or the map edge it crosses; the
    // if-with-initializer keeps each parts list local to its own check.
    if (const QStringList parts = hiddenParts(screen, shown); !parts.isEmpty())
        hidden << QStringLiteral("bubble under ") + parts.join(u", ");
    if (const QStringList parts = hiddenParts(screen, carArea(screen)); !parts.isEmpty())
        hidden << QStringLiteral("car under ") + parts.join(u", ");
    // toAlignedRect rounds the car's rectangle outward to whole pixels, so even a partial-pixel
    // overlap with the bubble counts as hiding the car.
    if (shown.intersects(carArea(screen).toAlignedRect()))
        hidden << QStringLiteral("car under the bubble");
    return hidden;
}

// Puts a coordinate at a point of the tab by moving the map.
void moveMapSoThat(VEMRealTimePositionView *screen, const MapCoordinate &coordinate, const QPointF &at)
{
    MapView *map = screen->mapView();
    // Centring on the coordinate first fixes where it lands, which is the map's middle as seen
    // from the tab.
    map->setCenterCoordinate(coordinate);
    // centre is the tab point of the map's middle, found by converting the coordinate that is now
    // centred.
    const QPointF centre = map->convertCoordinate(coordinate, screen);
    // The new centre is the old one mirrored about the wanted point. With the middle at (160, 236)
    // and at = (135, 260), the offset is (-25, 24), so the map centres on the coordinate under
    // (185, 212) and the target shifts 25 left and 24 down to (135, 260); recentringBoundary
    // checks this landing to 1e-4.
    map->setCenterCoordinate(map->convertPoint(centre - (at - centre), screen));
}
} // namespace

// Each private slot is a QtTest case; a slot ending in _data fills the rows that the same-named
// case reads with QFETCH, and the case runs once per row.
class TestVEMRealTimePositionView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appearanceBranches_data();
    void appearanceBranches();
    void leftBeforeTheAnswerAsksAgain();
    void framesDrawnOrIgnored_data();
    void framesDrawnOrIgnored();
    void traceOverThreeFrames_data();
    void traceOverThreeFrames();
    void markersThatStayKeepTheirViews();
    void manyMarkersAreDrawnByTheMap();
    void placeVisitedAgain_data();
    void placeVisitedAgain();
    void aBubbleOnTheCarGoesWithIt_data();
    void aBubbleOnTheCarGoesWithIt();
    void aBubbleOnAPlaceLeftBehindStaysWhileBothFit_data();
    void aBubbleOnAPlaceLeftBehindStaysWhileBothFit();
    void speedAndCarImage_data();
    void speedAndCarImage();
    void timeLabel_data();
    void timeLabel();
    void recentringBoundary_data();
    void recentringBoundary();
    void vehicleDrivesClearOfTheCovers_data();
    void vehicleDrivesClearOfTheCovers();
    void bubbleOpensClearOfTheCovers_data();
    void bubbleOpensClearOfTheCovers();
    void lateAddressRelabelsOnlyTheCurrentPosition();
    void callouts_data();
    void callouts();
    void calloutCacheAndReplacement();
    void staleLookupDropped();
    void offlineWithoutAnswerShowsNoCallout();
    void panelToggles();
    void backButtonShownOnEachDisplay();
    void onlineStateAndPositionQuery();
    void longPressSwitchesMapTypeOnce();
    void renderLiveVehicle();
};

void TestVEMRealTimePositionView::appearanceBranches_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("answer"); // "" = the service's own
    QTest::addColumn<bool>("failing");
    QTest::addColumn<QString>("vehicleLabel");
    QTest::addColumn<QString>("velocityLabel");
    QTest::addColumn<QString>("dateLabel");
    QTest::addColumn<bool>("atDefaultCentre");
    QTest::addColumn<QString>("carImage");
    QTest::addColumn<bool>("looksUp");

    // The service's own answer with the vehicle online: the label says online, the speed of 35
    // km/h and the time are shown, the car gets its moving image, and an address lookup follows.
    QTest::newRow("online") << true << QString() << false << QStringLiteral("当前车辆:皖A12345 (在线)")
                            << QStringLiteral("速度:35公里/小时") << QStringLiteral("2025-12-31 09:30:05") << false
                            << QStringLiteral("map_car_2.png") << true;
    // The same answer with the vehicle offline changes only the vehicle label; position, speed,
    // time, image and lookup stay as in the online row.
    QTest::newRow("offline") << false << QString() << false << QStringLiteral("当前车辆:皖A12345 (不在线)")
                             << QStringLiteral("速度:35公里/小时") << QStringLiteral("2025-12-31 09:30:05") << false
                             << QStringLiteral("map_car_2.png") << true;
    // A dropped connection leaves no position: empty speed and date, the map at the default
    // centre, the standing car image and no lookup.
    QTest::newRow("no answer") << true << QString() << true << QStringLiteral("当前车辆:皖A12345 (在线)")
                               << QStringLiteral("速度:") << QString() << true << QStringLiteral("map_car_3.png")
                               << false;
    // An answer with a zero latitude is treated like no answer at all, so even its GPSTime is not
    // shown and the map stays at the default centre.
    QTest::newRow("latitude 0")
        << true
        << QStringLiteral(
               R"([{"GPSTime":"2025-12-31 09:30:05","Latitude":0,"Longitude":117271000,"Speed":0,"Direction":0}])")
        << false << QStringLiteral("当前车辆:皖A12345 (在线)") << QStringLiteral("速度:") << QString() << true
        << QStringLiteral("map_car_3.png") << false;
    // Without a Speed field the position and time are still taken, but the speed label stays bare,
    // the car shows its standing image and no lookup is made.
    QTest::newRow("no speed")
        << true
        << QStringLiteral(
               R"([{"GPSTime":"2025-12-31 09:30:05","Latitude":31859600,"Longitude":117271000,"Direction":10}])")
        << false << QStringLiteral("当前车辆:皖A12345 (在线)") << QStringLiteral("速度:")
        << QStringLiteral("2025-12-31 09:30:05") << false << QStringLiteral("map_car_3.png") << false;
}

void TestVEMRealTimePositionView::appearanceBranches()
{
    QFETCH(bool, online);
    QFETCH(QString, answer);
    QFETCH(bool, failing);
    QFETCH(QString, vehicleLabel);
    QFETCH(QString, velocityLabel);
    QFETCH(QString, dateLabel);
    QFETCH(bool, atDefaultCentre);
    QFETCH(QString, carImage);
    QFETCH(bool, looksUp);

    Fixture f;
    // An empty answer column keeps the fake service's default reply for getLastGps.
    if (!answer.isEmpty())
        f.web.setResult(FakeWebService::Dialect::Http, QStringLiteral("getLastGps"), answer);
    if (failing)
        f.web.script(FakeWebService::Dialect::Http, QStringLiteral("getLastGps")).dropConnection = true;
    VEMRealTimePositionView *screen = f.open(online);
    // settle lets the reply and any geocoder answer arrive before the checks.
    Fixture::settle();

    QCOMPARE(screen->currentVehicleLabel()->text(), vehicleLabel);
    QCOMPARE(screen->currentVelocityLabel()->text(), velocityLabel);
    QCOMPARE(screen->dateLbl()->text(), dateLabel);
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // The shared memory's last time follows the date label, including the empty text when no
    // position was accepted.
    QCOMPARE(memory.lastTime(), dateLabel);
    const MapCoordinate expected = atDefaultCentre ? BaseMapViewController::defaultCenter
                                                   : correctedOf(Position { hefeiLatitude, hefeiLongitude });
    QVERIFY(near(screen->location(), expected));
    QVERIFY(near(screen->mapView()->centerCoordinate(), expected));
    // The default centre is no position of the vehicle's.
    QCOMPARE(memory.lastLatitude(), atDefaultCentre ? 0.0 : expected.latitude);
    // realTimeDic holds a value only when a real position was taken from the answer.
    QCOMPARE(screen->realTimeDic().has_value(), !atDefaultCentre);

    const QList<std::shared_ptr<DetailAnnotation>> markers = f.detailsOnMap();
    // A single marker is on the map in every row; without a position it stands at the default
    // centre with the standing image.
    QCOMPARE(markers.size(), 1);
    QCOMPARE(markers.first()->imageName().value_or(QString()), carImage);
    QVERIFY(near(markers.first()->coordinate(), expected));
    // The memory keeps the very marker object that is on the map, so pointer equality is compared,
    // not just content.
    QCOMPARE(std::static_pointer_cast<DetailAnnotation>(memory.lastAnnotation()), markers.first());

    // In these rows a lookup is made only where the answer carried a speed and a usable position:
    // the online and offline rows.
    QCOMPARE(f.geocoderRequests() > 0, looksUp);
    if (looksUp) {
        QVERIFY2(screen->currentLocationLabel()->text().contains(QStringLiteral("长江西路")),
                 qPrintable(screen->currentLocationLabel()->text()));
        // mid(3) drops the three-character "地址:" prefix, so the memory holds the bare address the
        // label shows.
        QCOMPARE(memory.lastAdress(), screen->currentLocationLabel()->text().mid(3));
    } else {
        QCOMPARE(screen->currentLocationLabel()->text(), QStringLiteral("地址:"));
        // isNull, not just isEmpty: the address was never set at all.
        QVERIFY(memory.lastAdress().isNull());
    }
    // After a completed first display the first-in, leave and background flags are all cleared.
    QVERIFY(!screen->isFirstIn());
    QVERIFY(!screen->isLeaveView());
    QVERIFY(!screen->isBackGroup());
}

void TestVEMRealTimePositionView::leftBeforeTheAnswerAsksAgain()
{
    Fixture f;
    // The 200 ms delay keeps the first answer from arriving before the tab is hidden again.
    f.web.script(FakeWebService::Dialect::Http, QStringLiteral("getLastGps")).delayMs = 200;
    // make builds the tab without the full open sequence, so it can be shown and hidden at once by
    // hand.
    VEMRealTimePositionView *screen = f.make(true);
    screen->show();
    screen->hide();
    QVERIFY(screen->isLeaveView());
    Fixture::settle();
    // Waiting until the web service has seen at least two calls covers both the first request and
    // the one made after leaving.
    QTRY_VERIFY_WITH_TIMEOUT(f.web.calls().size() >= 2, patienceMs);
    Fixture::settle();
    // The answer came for a tab no longer on display: not taken in.
    QCOMPARE(f.lastPositions->count(), 0);
    QVERIFY(screen->isBackGroup());
    QVERIFY(f.detailsOnMap().isEmpty());

    f.web.clearCalls();
    // Clearing the calls and scripts makes the next request answer at once and start its count
    // from zero.
    f.web.clearScripts();
    screen->show();
    QVERIFY(f.waitForLastPosition());
    // Showing the tab again sends exactly one request, and its answer draws exactly one marker.
    QCOMPARE(f.web.calls().size(), 1);
    QCOMPARE(f.detailsOnMap().size(), 1);
}

void TestVEMRealTimePositionView::framesDrawnOrIgnored_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("tracePoints");
    QTest::addColumn<bool>("marker");

    // positionBody({}) encodes the default Position; the rows below cut or damage copies of it.
    const QByteArray body = positionBody({});
    QTest::newRow("position") << frameOf(body) << true << 1 << true;
    // Offline, the frame still adds a trace point but draws no marker.
    QTest::newRow("offline: trace only") << frameOf(body) << false << 1 << false;
    // A body cut short is rejected whole: no trace point and no marker.
    QTest::newRow("short body") << frameOf(body.left(29)) << true << 0 << false;
    QTest::newRow("empty body") << frameOf(QByteArray()) << true << 0 << false;
    QByteArray truncated = frameOf(body);
    // Removing bytes from inside the frame leaves fewer bytes than its header declares, which must
    // also be rejected.
    truncated.remove(20, 12);
    QTest::newRow("fewer bytes than declared") << truncated << true << 0 << false;
    // A frame without a fix (both coordinates zero) is ignored.
    QTest::newRow("no fix") << positionFrame({ 0, 0 }) << true << 0 << false;
    // A zero latitude alone is enough for the frame to be ignored, as in the web answer's case.
    QTest::newRow("latitude 0") << positionFrame({ 0, hefeiLongitude }) << true << 0 << false;
}

void TestVEMRealTimePositionView::framesDrawnOrIgnored()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, online);
    QFETCH(int, tracePoints);
    QFETCH(bool, marker);

    Fixture f;
    VEMRealTimePositionView *screen = f.open(online);
    Fixture::settle();
    const QString velocity = screen->currentVelocityLabel()->text();
    // The speed label and annotation list are captured so an ignored frame can be shown to have
    // changed neither.
    const QList<MapAnnotationPtr> before = screen->mapView()->annotations();

    // The address is handed with the frame, so no geocoder lookup is needed for it.
    f.hand(frame, QStringLiteral("长江西路100号"));
    QCOMPARE(screen->traceLocationDatas().size(), tracePoints);
    QCOMPARE(screen->detailAnnotations().size(), marker ? 1 : 0);
    if (!marker) {
        // Nothing drawn and no label touched.
        QCOMPARE(screen->mapView()->annotations(), before);
        QCOMPARE(screen->currentVelocityLabel()->text(), velocity);
        return;
    }
    QCOMPARE(screen->currentVelocityLabel()->text(), QStringLiteral("速度:35公里/小时"));
    QCOMPARE(screen->currentLocationLabel()->text(), QStringLiteral("地址:长江西路100号"));
    // The handed address also fills the address cache under the key of the frame's place.
    QCOMPARE(screen->addressCache().value(keyOf({})), QStringLiteral("长江西路100号"));
    const QList<std::shared_ptr<DetailAnnotation>> markers = f.detailsOnMap();
    QCOMPARE(markers.size(), 1);
    // Direction 90 and 35 km/h are the default Position's values, decoded from the frame.
    QCOMPARE(markers.first()->direction(), 90);
    QCOMPARE(markers.first()->speed(), 35.0f);
    QCOMPARE(markers.first()->imageName().value_or(QString()), QStringLiteral("map_car_2.png"));
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // The memory keeps the speed as text with six decimals and the direction as integer text.
    QCOMPARE(memory.lastSpeed(), QStringLiteral("35.000000"));
    QCOMPARE(memory.lastDirection(), QStringLiteral("90"));
    QCOMPARE(memory.lastAdress(), QStringLiteral("长江西路100号"));
}

void TestVEMRealTimePositionView::traceOverThreeFrames_data()
{
    QTest::addColumn<QString>("lineSetting");
    QTest::addColumn<bool>("line");
    QTest::newRow("line display") << QStringLiteral("0") << true;
    QTest::newRow("markers only") << QStringLiteral("1") << false;
}

void TestVEMRealTimePositionView::traceOverThreeFrames()
{
    QFETCH(QString, lineSetting);
    QFETCH(bool, line);

    Fixture f;
    // Setting "0" draws the trace as a line, "1" as markers only; the value is set before the tab
    // opens.
    SettingManager::sharedInstance().setSettingValue(
        QLatin1String(SettingManager::kSettingCoursePlaybackStyleLineOnKey), lineSetting);
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();

    const Position first;
    Position second;
    // The second position lies 900 millionths of a degree north of the first.
    second.latitude += 900;
    f.hand(positionFrame(first));
    // The same position handed twice adds only one trace point.
    f.hand(positionFrame(first));
    QCOMPARE(screen->traceLocationDatas().size(), 1);
    f.hand(positionFrame(second));
    QCOMPARE(screen->traceLocationDatas().size(), 2);

    const auto firstMarker = screen->detailAnnotations().value(keyOf(first));
    const auto secondMarker = screen->detailAnnotations().value(keyOf(second));
    QVERIFY(firstMarker && secondMarker);
    // Once a newer report arrives, the older marker turns into a trace marker and the newest
    // carries the moving car image.
    QCOMPARE(firstMarker->imageName().value_or(QString()), QStringLiteral("location_marker.png"));
    QCOMPARE(secondMarker->imageName().value_or(QString()), QStringLiteral("map_car_2.png"));
    QCOMPARE(f.detailsOnMap().size(), 2);

    const QList<MapOverlayPtr> overlays = screen->mapView()->overlays();
    // The trace line exists only with the line setting; with markers only no overlay is added.
    QCOMPARE(overlays.size(), line ? 1 : 0);
    if (line) {
        const auto polyline = std::dynamic_pointer_cast<TracePolyline>(overlays.first());
        QVERIFY(polyline);
        const QList<MapCoordinate> points = polyline->coordinates();
        QCOMPARE(points.size(), 2);
        QVERIFY(std::abs(points[0].latitude - correctedOf(first).latitude) < 1e-6);
        QVERIFY(std::abs(points[1].latitude - correctedOf(second).latitude) < 1e-6);
        const auto renderer
            = std::dynamic_pointer_cast<TracePolylineRenderer>(screen->mapView()->rendererForOverlay(overlays.first()));
        QVERIFY(renderer);
        QCOMPARE(renderer->lineWidth(), 2.0);
        QCOMPARE(renderer->strokeColor(), QColor(0, 0, 255));
    }

    // Leaving the tab forgets the trace; the next display starts afresh.
    screen->hide();
    screen->show();
    // Showing again after hiding starts with an empty trace and no markers.
    QVERIFY(screen->traceLocationDatas().isEmpty());
    QVERIFY(screen->detailAnnotations().isEmpty());
}

void TestVEMRealTimePositionView::markersThatStayKeepTheirViews()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    MapView *map = screen->mapView();
    QList<Position> frames;
    for (int i = 0; i < 4; ++i) {
        Position p;
        // Reports 40 millionths of a degree apart, all heading 0, so the markers differ only in
        // place.
        p.latitude += 40 * i;
        p.direction = 0;
        frames << p;
    }
    for (int i = 0; i < 3; ++i)
        f.hand(positionFrame(frames[i]));
    QList<MapAnnotationView *> views;
    for (int i = 0; i < 3; ++i) {
        // The views of the first three markers are kept to check that the fourth report reuses
        // them.
        views << map->viewForAnnotation(screen->detailAnnotations().value(keyOf(frames[i])));
        QVERIFY(views.last());
    }

    f.hand(positionFrame(frames[3]));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(map->viewForAnnotation(screen->detailAnnotations().value(keyOf(frames[i]))), views[i]);
    // The marker that showed the car shows the trace's image now, the new
    // one the car.
    auto *before = qobject_cast<ArrowAnnotationView *>(views[2]);
    QVERIFY(before);
    // The pixmap's cacheKey shows that the former car view now shows the trace marker image
    // itself, not just an image of the same look.
    QCOMPARE(before->image().cacheKey(), Images::pixmap(QStringLiteral("location_marker.png")).cacheKey());
    auto *last = qobject_cast<ArrowAnnotationView *>(
        map->viewForAnnotation(screen->detailAnnotations().value(keyOf(frames[3]))));
    QVERIFY(last && last->isVisible());
    QCOMPARE(last->image().cacheKey(), Images::pixmap(QStringLiteral("map_car_2.png")).cacheKey());
    // Four reports at four places give four annotations.
    QCOMPARE(map->annotations().size(), 4);
}

void TestVEMRealTimePositionView::manyMarkersAreDrawnByTheMap()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    MapView *map = screen->mapView();
    // Sixty reports some 2 m apart, all in view at zoom 18.
    QList<Position> frames;
    for (int i = 0; i < 60; ++i) {
        Position p;
        p.latitude += 20 * i;
        // Only the last report stands still, so the car image at the end is the standing one.
        p.speedTenths = i == 59 ? 0 : 350;
        frames << p;
        f.hand(positionFrame(p));
    }
    QCOMPARE(map->annotations().size(), 60);
    // With sixty close markers the map draws at least fifty of them itself, without a view each.
    QVERIFY(map->drawnWithoutViewCount() >= 50);
    for (int i = 0; i < 60; ++i) {
        QCOMPARE(imageOf(screen->detailAnnotations().value(keyOf(frames[i]))),
                 i == 59 ? QStringLiteral("map_car_3.png") : QStringLiteral("location_marker.png"));
    }
    const auto line = std::dynamic_pointer_cast<TracePolyline>(map->overlays().value(0));
    QVERIFY(line);
    const QList<MapCoordinate> points = line->coordinates();
    QCOMPARE(points.size(), 60);
    for (int i = 0; i < 60; ++i)
        QVERIFY(std::abs(points[i].latitude - correctedOf(frames[i]).latitude) < 1e-6);

    // A click on a marker the map draws (the car, on top) opens its bubble.
    const auto marker = screen->detailAnnotations().value(keyOf(frames[59]));
    // The selection animation time passes first, so the check for a missing view is made when the
    // map is at rest.
    f.clock.advance(MapView::animationMs);
    QVERIFY(!map->viewForAnnotation(marker));
    // The click lands on where the map draws the car, which has no view, and must still select it.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->convertCoordinate(marker->coordinate()).toPoint());
    QCOMPARE(map->selectedAnnotations(), QList<MapAnnotationPtr> { marker });
    QVERIFY(screen->calloutAnnotation());
    // The bubble's copy sits on the exact coordinate of the car's marker.
    QVERIFY(samePlaceAs(screen->calloutAnnotation()->coordinate(), marker->coordinate()));
    QVERIFY(bubbleOf(screen, screen->calloutAnnotation()));
}

void TestVEMRealTimePositionView::placeVisitedAgain_data()
{
    QTest::addColumn<bool>("firstPassOnline");
    QTest::newRow("online throughout") << true;
    QTest::newRow("first pass offline") << false;
}

void TestVEMRealTimePositionView::placeVisitedAgain()
{
    QFETCH(bool, firstPassOnline);
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    Position a;
    Position b;
    b.latitude += 400;
    // The first pass at place a may be offline, which adds a trace point but no marker.
    screen->updateRealtimeOnLineState(firstPassOnline);
    f.hand(positionFrame(a));
    screen->updateRealtimeOnLineState(true);
    // Back online for place b, so from here on every report draws a marker.
    f.hand(positionFrame(b));
    const auto first = screen->detailAnnotations().value(keyOf(a));
    // Returning to a adds a third trace point and replaces a's marker with a new object.
    f.hand(positionFrame(a));

    QCOMPARE(screen->traceLocationDatas().size(), 3);
    QCOMPARE(screen->detailAnnotations().size(), 2);
    const auto again = screen->detailAnnotations().value(keyOf(a));
    const auto middle = screen->detailAnnotations().value(keyOf(b));
    QVERIFY(again && again != first);
    // The markers in the order of the trace, each place once, the newest
    // marker of a place standing for it.
    QCOMPARE(screen->mapView()->annotations(), (QList<MapAnnotationPtr> { again, middle }));
    QCOMPARE(imageOf(again), QStringLiteral("map_car_2.png"));
    QCOMPARE(imageOf(middle), QStringLiteral("location_marker.png"));
    const auto line = std::dynamic_pointer_cast<TracePolyline>(screen->mapView()->overlays().value(0));
    QVERIFY(line);
    // The line keeps all three points, the return to a included, even though only two markers
    // stand.
    QCOMPARE(line->size(), 3);
}

void TestVEMRealTimePositionView::aBubbleOnTheCarGoesWithIt_data()
{
    QTest::addColumn<bool>("tall");
    // Millionths of a degree per report (5 s), north and east: 150 is some
    // 17 m, 700 a car at 55 km/h.
    QTest::addColumn<int>("north");
    QTest::addColumn<int>("east");
    // Every direction runs on both the tall and the short screen.
    for (const bool tall : { true, false }) {
        const QByteArray name = tall ? "tall, " : "short, ";
        QTest::newRow(name + "north") << tall << 150 << 0;
        QTest::newRow(name + "north, fast") << tall << 700 << 0;
        QTest::newRow(name + "south") << tall << -150 << 0;
        QTest::newRow(name + "south, fast") << tall << -700 << 0;
        QTest::newRow(name + "east into the zoom buttons") << tall << 0 << 300;
        QTest::newRow(name + "east, fast") << tall << 0 << 650;
        QTest::newRow(name + "west") << tall << 0 << -300;
        QTest::newRow(name + "north-east") << tall << 400 << 400;
        // The place's marker is made anew at every report: the bubble goes
        // over to the new one, with its texts.
        QTest::newRow(name + "standing still") << tall << 0 << 0;
    }
}

// A bubble opened by a click on the car stays open for two minutes of
// reports, always over the car with the newest report's texts, and neither
// it nor the car is ever hidden by a cover, by the map's edge or by each
// other once the map has moved.
void TestVEMRealTimePositionView::aBubbleOnTheCarGoesWithIt()
{
    QFETCH(bool, tall);
    QFETCH(int, north);
    QFETCH(int, east);
    Fixture f;
    // The screen size is set before the tab opens, so its layout is built for that size.
    ScreenMetrics::setScreenSize(tall ? ScreenMetrics::tallScreen : ScreenMetrics::shortScreen);
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    MapView *map = screen->mapView();
    Position p;
    f.hand(positionFrame(p), QStringLiteral("长江西路100号"));
    // The click on the car opens its bubble; the animation is let run before the bubble is
    // checked.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->convertCoordinate(screen->location()).toPoint());
    f.clock.advance(MapView::animationMs);
    QVERIFY(screen->calloutAnnotation());

    int moved = 0;
    for (int report = 1; report <= 24; ++report) {
        // The sum is taken in qint64 so a negative step subtracts, and the result is stored back
        // as quint32.
        p.latitude = quint32(qint64(p.latitude) + north);
        p.longitude = quint32(qint64(p.longitude) + east);
        p.time = p.time.addSecs(5);
        // Speeds of 300 to 309 tenths all read as 30 km/h, so the label check holds at every
        // report.
        p.speedTenths = quint16(300 + report % 10);
        // The centre before the report is kept, to count the reports after which the map followed.
        const MapPoint centre = map->centerMapPoint();
        f.hand(positionFrame(p), QStringLiteral("长江西路100号"));
        // mapAtRest lets any recentring animation finish before the checks.
        f.mapAtRest();
        moved += map->centerMapPoint() == centre ? 0 : 1;
        const QString at = QStringLiteral("report %1: ").arg(report);

        const auto car = screen->detailAnnotations().value(keyOf(p));
        QVERIFY(car);
        // Selection has moved to the marker of the newest report; the earlier car marker is no
        // longer selected.
        QCOMPARE(map->selectedAnnotations(), QList<MapAnnotationPtr> { car });
        const auto open = screen->calloutAnnotation();
        QVERIFY2(open && map->containsAnnotation(open), qPrintable(at + QStringLiteral("the bubble closed")));
        QVERIFY(samePlaceAs(open->coordinate(), screen->location()));
        // The bubble's GPSTime matches the newest marker, so its texts follow each report.
        QCOMPARE(open->GPSTime(), car->GPSTime());
        CalloutAnnotationView *bubble = bubbleOf(screen, open);
        QVERIFY(bubble && bubble->isVisible());
        // The label drops the tenths: 309 tenths of km/h read as 30.
        QCOMPARE(bubble->busInfoView()->speedLabel()->text(), QStringLiteral("速度:30 公里/小时"));
        QCOMPARE(bubble->busInfoView()->GPSTimeLabel()->text(),
                 QStringLiteral("卫星时间:") + p.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(bubble->busInfoView()->addressLabel()->text(), QStringLiteral("地址:长江西路100号"));

        const QStringList hidden = bubbleOrCarHidden(screen, bubble);
        QVERIFY2(hidden.isEmpty(), qPrintable(at + hidden.join(u"; ")));
        // The bubble points at the car.
        const QRect shown(bubble->mapTo(screen, QPoint(0, 0)), bubble->size());
        const QPointF carAt = map->convertCoordinate(screen->location(), screen);
        // Pointing at the car means centred within one point horizontally with the bubble wholly
        // above the car.
        QVERIFY(std::abs(QRectF(shown).center().x() - carAt.x()) <= 1 && shown.bottom() < carAt.y());
    }
    // The drives were long enough to need the map to follow, bubble and all.
    QCOMPARE(moved > 0, north != 0 || east != 0);
    // The tall screen is put back so later tests start from the tall layout.
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestVEMRealTimePositionView::aBubbleOnAPlaceLeftBehindStaysWhileBothFit_data()
{
    QTest::addColumn<bool>("tall");
    QTest::addColumn<int>("north");
    // How many reports the car has driven on from the place when its marker
    // is clicked.
    QTest::addColumn<int>("behind");
    // Whether the bubble must close at the next report: the car drives under it.
    QTest::addColumn<bool>("closesAtOnce");
    for (const bool tall : { true, false }) {
        const QByteArray name = tall ? "tall, " : "short, ";
        QTest::newRow(name + "driving north, far ahead") << tall << 150 << 5 << false;
        QTest::newRow(name + "driving south") << tall << -150 << 1 << false;
        QTest::newRow(name + "driving north, just ahead, under it") << tall << 150 << 1 << true;
    }
}

// A bubble opened on a place the car has left stays on that place while the
// map can show it and the car clear of the covers and of each other; once it
// cannot, it closes, and the map follows the car alone.
void TestVEMRealTimePositionView::aBubbleOnAPlaceLeftBehindStaysWhileBothFit()
{
    QFETCH(bool, tall);
    QFETCH(int, north);
    QFETCH(int, behind);
    QFETCH(bool, closesAtOnce);
    Fixture f;
    ScreenMetrics::setScreenSize(tall ? ScreenMetrics::tallScreen : ScreenMetrics::shortScreen);
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    MapView *map = screen->mapView();
    const Position place;
    Position p = place;
    // Each drive step moves the car north by the row's step, adds 5 s, hands the frame with a
    // second address and waits for the map to come to rest.
    const auto drive = [&] {
        p.latitude = quint32(qint64(p.latitude) + north);
        p.time = p.time.addSecs(5);
        f.hand(positionFrame(p), QStringLiteral("长江西路200号"));
        f.mapAtRest();
    };
    // The first report is at the place itself, with its own address.
    f.hand(positionFrame(p), QStringLiteral("长江西路100号"));
    for (int report = 0; report < behind; ++report)
        drive();
    const auto placeMarker = screen->detailAnnotations().value(keyOf(place));
    // By now the car has left, so the place shows the trace marker.
    QCOMPARE(imageOf(placeMarker), QStringLiteral("location_marker.png"));
    // The user finds the place on the map first.
    moveMapSoThat(screen, placeMarker->coordinate(), QPointF(160, tall ? 400 : 320));
    // The click opens the bubble of the trace marker at the place, not of the car.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->convertCoordinate(placeMarker->coordinate()).toPoint());
    f.clock.advance(MapView::animationMs);
    const auto copy = screen->calloutAnnotation();
    // The copy sits on the place's corrected coordinate.
    QVERIFY(copy && samePlaceAs(copy->coordinate(), correctedOf(place)));

    int keptFor = 0;
    // At most 40 more reports, stopping as soon as the bubble has closed.
    for (int report = 1; report <= 40 && screen->calloutAnnotation(); ++report) {
        drive();
        const QString at = QStringLiteral("report %1: ").arg(report);
        // The car must be clear of every cover at each report, whether the bubble stays or not.
        QVERIFY2(hiddenParts(screen, carArea(screen)).isEmpty(),
                 qPrintable(at + QStringLiteral("car ") + hiddenParts(screen, carArea(screen)).join(u", ")));
        if (!screen->calloutAnnotation()) {
            // Closing the bubble also clears the map's selection.
            QVERIFY(map->selectedAnnotations().isEmpty());
            break;
        }
        ++keptFor;
        // While it stays, the bubble remains the same copy on the place.
        QCOMPARE(screen->calloutAnnotation(), copy);
        CalloutAnnotationView *bubble = bubbleOf(screen, copy);
        QVERIFY(bubble && bubble->isVisible());
        const QStringList hidden = bubbleOrCarHidden(screen, bubble);
        QVERIFY2(hidden.isEmpty(), qPrintable(at + hidden.join(u"; ")));
    }
    // Read for a while unless the car drove under it, then closed once the
    // two no longer fitted.
    QCOMPARE(keptFor == 0, closesAtOnce);
    QVERIFY(!screen->calloutAnnotation());
    // The closed bubble's copy is taken off the map as well.
    QVERIFY(!map->containsAnnotation(copy));
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestVEMRealTimePositionView::speedAndCarImage_data()
{
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("image");
    // Speeds come in tenths of km/h and are truncated for display: 9 is 0.9 and reads 0 with the
    // standing image, while 10 reads 1 with the moving image.
    QTest::newRow("0.9 km/h") << 9 << QStringLiteral("速度:0公里/小时") << QStringLiteral("map_car_3.png");
    QTest::newRow("1.0 km/h") << 10 << QStringLiteral("速度:1公里/小时") << QStringLiteral("map_car_2.png");
    QTest::newRow("standing") << 0 << QStringLiteral("速度:0公里/小时") << QStringLiteral("map_car_3.png");
}

void TestVEMRealTimePositionView::speedAndCarImage()
{
    QFETCH(int, raw);
    QFETCH(QString, label);
    QFETCH(QString, image);
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    Position p;
    p.speedTenths = quint16(raw);
    f.hand(positionFrame(p));
    QCOMPARE(screen->currentVelocityLabel()->text(), label);
    QCOMPARE(screen->detailAnnotations().value(keyOf(p))->imageName().value_or(QString()), image);
}

void TestVEMRealTimePositionView::timeLabel_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("markerTime");
    // The clock stands at 2026-01-01 08:00.
    QTest::newRow("long ago") << QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59)) << true
                              << QStringLiteral("2019-12-31 23:59:59");
    // A time later on the same day is still accepted and shown.
    QTest::newRow("later today") << QDateTime(QDate(2026, 1, 1), QTime(20, 0)) << true
                                 << QStringLiteral("2026-01-01 20:00:00");
    // A time one day ahead is not shown on the label.
    QTest::newRow("a day ahead") << QDateTime(QDate(2026, 1, 2), QTime(8, 0)) << false
                                 << QStringLiteral("2026-01-02 08:00:00");
    QTest::newRow("years ahead") << QDateTime(QDate(2030, 6, 1), QTime(8, 0)) << false
                                 << QStringLiteral("2030-06-01 08:00:00");
    // Without a time nothing is shown, and the marker carries an empty time.
    QTest::newRow("no time") << QDateTime() << false << QString();
}

void TestVEMRealTimePositionView::timeLabel()
{
    QFETCH(QDateTime, time);
    QFETCH(bool, shown);
    QFETCH(QString, markerTime);
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    // The label before the report is kept, to show that a rejected time leaves it as it was.
    const QString before = screen->dateLbl()->text();
    Position p;
    p.time = time;
    f.hand(positionFrame(p));
    QCOMPARE(screen->dateLbl()->text(), shown ? markerTime : before);
    QCOMPARE(AppMemoryData::sharedInstance().lastTime(), shown ? markerTime : before);
    // The marker carries the formatted time in every row, including the ones the label refuses.
    QCOMPARE(screen->detailAnnotations().value(keyOf(p))->GPSTime().value_or(QStringLiteral("?")), markerTime);
}

void TestVEMRealTimePositionView::recentringBoundary_data()
{
    QTest::addColumn<bool>("tall");
    QTest::addColumn<QPointF>("at");
    // Where the vehicle lands: nowhere new (null), or the middle of what the
    // panel, its button and the zoom buttons leave of the map.
    QTest::addColumn<QPointF>("landing");
    // Tall: the map is 320 x 472, its covers reach 125 down from the top, 50
    // in from the right (the zoom buttons' column) and 60 up from the bottom
    // (the - button). Short: 320 x 384, the zoom buttons sit higher, beside
    // the map's middle, and the bottom is free.
    const QPointF tallMiddle(135, 268.5);
    // Both middles are midpoints of the free area: tall x is (0 + 270) / 2 = 135 and y (125 + 412)
    // / 2 = 268.5; short y is (125 + 384) / 2 = 254.5, since its bottom is free.
    const QPointF shortMiddle(135, 254.5);
    for (const bool tall : { true, false }) {
        const QByteArray name = tall ? "tall: " : "short: ";
        const QPointF middle = tall ? tallMiddle : shortMiddle;
        const double bottom = tall ? 472 : 384;
        QTest::newRow(name + "in sight") << tall << QPointF(135, 260) << QPointF();
        // 30 from the left edge leaves room for the whole marker, so the map stays put.
        QTest::newRow(name + "a marker's width from the left edge") << tall << QPointF(30, 260) << QPointF();
        QTest::newRow(name + "under the panel") << tall << QPointF(160, 50) << middle;
        QTest::newRow(name + "under the panel's button") << tall << QPointF(165, 112) << middle;
        // At 5 from the edge part of the marker is off the map, which already triggers recentring.
        QTest::newRow(name + "at the left edge") << tall << QPointF(5, 260) << middle;
        QTest::newRow(name + "half off the bottom") << tall << QPointF(135, bottom - 5) << middle;
        QTest::newRow(name + "off the map to the right") << tall << QPointF(330, 260) << middle;
    }
    // On the tall screen, left of the zoom buttons' column and above the - button, nothing covers
    // the car.
    QTest::newRow("tall: above the - button") << true << QPointF(200, 380) << QPointF();
    QTest::newRow("tall: under the + button") << true << QPointF(290, 392) << tallMiddle;
    QTest::newRow("tall: under the - button") << true << QPointF(290, 432) << tallMiddle;
    // On the short screen the bottom is free, so a position near it needs no recentring.
    QTest::newRow("short: near the bottom") << false << QPointF(135, 360) << QPointF();
    QTest::newRow("short: under the + button") << false << QPointF(290, 204) << shortMiddle;
    QTest::newRow("short: under the - button") << false << QPointF(290, 244) << shortMiddle;
}

// A live position re-centres the map once the vehicle's marker reaches what
// covers the map, not once it has left the whole view; the vehicle then lies
// in the middle of what is left, clear of every cover.
void TestVEMRealTimePositionView::recentringBoundary()
{
    QFETCH(bool, tall);
    QFETCH(QPointF, at);
    QFETCH(QPointF, landing);
    Fixture f;
    ScreenMetrics::setScreenSize(tall ? ScreenMetrics::tallScreen : ScreenMetrics::shortScreen);
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    MapView *map = screen->mapView();
    // The target is the corrected default position, which the default frame handed below reports.
    const MapCoordinate target = correctedOf({});
    moveMapSoThat(screen, target, at);
    const QPointF landed = map->convertCoordinate(target, screen);
    // Checks that moveMapSoThat really placed the target at the wanted point before the report
    // arrives.
    QVERIFY2(std::abs(landed.x() - at.x()) < 1e-4 && std::abs(landed.y() - at.y()) < 1e-4,
             qPrintable(QStringLiteral("%1,%2").arg(landed.x()).arg(landed.y())));
    const MapCoordinate before = map->centerCoordinate();
    f.hand(positionFrame());
    // The recentring animation is let run before the landing is measured.
    f.clock.advance(MapView::animationMs);
    const QPointF now = map->convertCoordinate(target, screen);
    if (landing.isNull()) {
        // A null landing means the map must keep its centre.
        QVERIFY(near(map->centerCoordinate(), before));
    } else {
        QVERIFY2(std::abs(now.x() - landing.x()) < 1e-3 && std::abs(now.y() - landing.y()) < 1e-3,
                 qPrintable(QStringLiteral("%1,%2").arg(now.x()).arg(now.y())));
        // After recentring, the car's drawn area must be clear of every cover.
        QCOMPARE(hiddenParts(screen, carArea(screen)), QStringList());
    }
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestVEMRealTimePositionView::vehicleDrivesClearOfTheCovers_data()
{
    QTest::addColumn<bool>("tall");
    // Millionths of a degree per report, north and east.
    QTest::addColumn<int>("north");
    QTest::addColumn<int>("east");
    // The vehicle screen shows an alarm banner across the middle meanwhile.
    QTest::addColumn<bool>("banner");
    for (const bool tall : { true, false }) {
        const QByteArray name = tall ? "tall, " : "short, ";
        QTest::newRow(name + "north into the panel") << tall << 45 << 0 << false;
        QTest::newRow(name + "east into the zoom buttons") << tall << 0 << 45 << false;
        QTest::newRow(name + "south") << tall << -45 << 0 << false;
        QTest::newRow(name + "west") << tall << 0 << -45 << false;
        QTest::newRow(name + "north-east") << tall << 35 << 35 << false;
        QTest::newRow(name + "south under an alarm banner") << tall << -45 << 0 << true;
        QTest::newRow(name + "north under an alarm banner") << tall << 45 << 0 << true;
    }
}

// A vehicle that drives on and on is never drawn under the panel, its
// button, the zoom buttons or the vehicle screen's alarm banner, nor past the
// map's edge, at any report.
void TestVEMRealTimePositionView::vehicleDrivesClearOfTheCovers()
{
    QFETCH(bool, tall);
    QFETCH(int, north);
    QFETCH(int, east);
    QFETCH(bool, banner);
    Fixture f;
    ScreenMetrics::setScreenSize(tall ? ScreenMetrics::tallScreen : ScreenMetrics::shortScreen);
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    if (banner) {
        // Where the vehicle screen puts its banner: across its middle.
        auto *card = new QLabel(QStringLiteral("皖A12345 超速报警"), f.window.get());
        // 240 wide and 50 tall, centred vertically: on a 472 high window its top is at 211.
        card->setGeometry(40, f.window->height() / 2 - 25, 240, 50);
        card->show();
        f.host.banner = card;
    }
    MapView *map = screen->mapView();
    Position p;
    int recentred = 0;
    // 80 reports of 45 millionths of a degree each, long enough to reach a cover from the start.
    for (int report = 0; report < 80; ++report) {
        p.latitude = quint32(qint64(p.latitude) + north);
        p.longitude = quint32(qint64(p.longitude) + east);
        p.time = p.time.addSecs(5);
        const MapPoint centre = map->centerMapPoint();
        f.hand(positionFrame(p));
        f.clock.advance(MapView::animationMs);
        // Counts the reports after which the map's centre changed.
        recentred += map->centerMapPoint() == centre ? 0 : 1;
        const QStringList hidden = hiddenParts(screen, carArea(screen));
        // Each report is checked, so a single frame under a cover fails the row.
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("report %1: %2").arg(report).arg(hidden.join(u", "))));
    }
    // The road was long enough to need the map to follow.
    QVERIFY(recentred > 0);
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestVEMRealTimePositionView::bubbleOpensClearOfTheCovers_data()
{
    QTest::addColumn<bool>("tall");
    // Where the vehicle is on the tab when it is clicked.
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<bool>("panelShown");
    for (const bool tall : { true, false }) {
        const QByteArray name = tall ? "tall, " : "short, ";
        const double bottom = tall ? 472 : 384;
        QTest::newRow(name + "vehicle in the middle") << tall << QPointF(160, bottom / 2) << true;
        QTest::newRow(name + "vehicle just below the panel") << tall << QPointF(100, 150) << true;
        QTest::newRow(name + "vehicle near the bottom") << tall << QPointF(60, bottom - 30) << true;
        QTest::newRow(name + "vehicle beside the zoom buttons") << tall << QPointF(250, bottom - 90) << true;
        QTest::newRow(name + "panel folded") << tall << QPointF(160, 60) << false;
    }
}

// A click on the vehicle opens its bubble where nothing covers any of it.
void TestVEMRealTimePositionView::bubbleOpensClearOfTheCovers()
{
    QFETCH(bool, tall);
    QFETCH(QPointF, at);
    QFETCH(bool, panelShown);
    Fixture f;
    ScreenMetrics::setScreenSize(tall ? ScreenMetrics::tallScreen : ScreenMetrics::shortScreen);
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    if (!panelShown) {
        // The panel is folded first, so the bubble opens with the panel out of the way.
        QTest::mouseClick(screen->hidenInfoTextButton(), Qt::LeftButton);
        // 50 ms beyond the panel animation make sure it has ended before its frame is compared.
        f.clock.advance(VEMRealTimePositionView::panelAnimationMs + 50);
        QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelHiddenFrame);
    }
    f.hand(positionFrame(), QStringLiteral("长江西路100号"));
    MapView *map = screen->mapView();
    // The vehicle is placed at the row's point of the tab before the click.
    moveMapSoThat(screen, screen->location(), at);
    f.clock.advance(MapView::animationMs);
    QTest::mouseClick(map, Qt::LeftButton, {}, map->convertCoordinate(screen->location()).toPoint());
    // The bubble's opening may move the map; that animation ends before the checks.
    f.clock.advance(MapView::animationMs);
    const auto copy = screen->calloutAnnotation();
    QVERIFY(copy);
    CalloutAnnotationView *bubble = bubbleOf(screen, copy);
    QVERIFY(bubble && bubble->isVisible());
    QCOMPARE(bubbleOrCarHidden(screen, bubble), QStringList());
    // The bubble points at the vehicle.
    const QRect shown(bubble->mapTo(screen, QPoint(0, 0)), bubble->size());
    const QPointF car = map->convertCoordinate(screen->location(), screen);
    QVERIFY(std::abs(shown.center().x() - car.x()) <= 1 && shown.bottom() < car.y());
    if (!panelShown) {
        // The panel let down over the bubble moves the map for it.
        QTest::mouseClick(screen->hidenInfoTextButton(), Qt::LeftButton);
        // Waiting for both the panel and the map animation lets the map finish moving for the
        // bubble.
        f.clock.advance(VEMRealTimePositionView::panelAnimationMs + MapView::animationMs + 50);
        QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelShownFrame);
        // With the panel down again, bubble and car must still be clear of it.
        QCOMPARE(bubbleOrCarHidden(screen, bubble), QStringList());
    }
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

void TestVEMRealTimePositionView::lateAddressRelabelsOnlyTheCurrentPosition()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    // The dispatch hands over the address of the frame before.
    f.hand(positionFrame(), QStringLiteral("上一个地址"));
    QCOMPARE(screen->currentLocationLabel()->text(), QStringLiteral("地址:上一个地址"));
    // The car's bubble is open.
    MapView *map = screen->mapView();
    QTest::mouseClick(map, Qt::LeftButton, {}, map->convertCoordinate(screen->location()).toPoint());
    f.clock.advance(MapView::animationMs);
    const auto bubble = screen->calloutAnnotation();
    QVERIFY(bubble);
    // The bubble first shows the address handed with the frame.
    QCOMPARE(bubbleOf(screen, bubble)->busInfoView()->addressLabel()->text(), QStringLiteral("地址:上一个地址"));
    const QList<MapAnnotationPtr> drawn = screen->mapView()->annotations();
    // Annotations and centre are kept, to show that the late address redraws nothing and moves
    // nothing.
    const MapCoordinate centre = screen->mapView()->centerCoordinate();

    // The status tab's lookup for this frame ends.
    screen->refreshWithAddress(QStringLiteral("长江西路100号"));
    // The late address replaces the label, the memory, the cache entry and the open bubble's text
    // at once.
    QCOMPARE(screen->currentLocationLabel()->text(), QStringLiteral("地址:长江西路100号"));
    QCOMPARE(AppMemoryData::sharedInstance().lastAdress(), QStringLiteral("长江西路100号"));
    QCOMPARE(screen->addressCache().value(keyOf({})), QStringLiteral("长江西路100号"));
    QCOMPARE(bubbleOf(screen, bubble)->busInfoView()->addressLabel()->text(), QStringLiteral("地址:长江西路100号"));
    // No trace point is added: the late address only relabels the position already shown.
    QCOMPARE(screen->traceLocationDatas().size(), 1);
    QCOMPARE(screen->mapView()->annotations(), drawn);
    QVERIFY(near(screen->mapView()->centerCoordinate(), centre));

    // Offline, a late address changes nothing.
    screen->updateRealtimeOnLineState(false);
    screen->refreshWithAddress(QStringLiteral("别处"));
    // The label keeps the online address; the offline state blocks the late one.
    QCOMPARE(screen->currentLocationLabel()->text(), QStringLiteral("地址:长江西路100号"));
}

void TestVEMRealTimePositionView::callouts_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("bubble");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("directionText");
    QTest::addColumn<bool>("allLabels");
    QTest::addColumn<QRect>("timeFrame");

    // The cell fills the bubble's content, 225 wide, its labels 5 in from
    // either side.
    QTest::newRow("phone") << QStringLiteral("start.png") << QSize(240, 70) << QSize(225, 58)
                           << QStringLiteral("定位时间:2026-01-01 08:00:00") << QStringLiteral("方向:7") << false
                           << QRect(5, 0, 215, 19);
    // The end image gives the full vehicle bubble, whose direction comes from the memory's last
    // direction, 270, not from the marker's 7.
    QTest::newRow("vehicle beside the phone") << QStringLiteral("end.png") << QSize(240, 120) << QSize(225, 108)
                                              << QStringLiteral("卫星时间:2026-01-01 08:00:00")
                                              << QStringLiteral("方向:270") << true << QRect(5, 21, 215, 19);
    // A trace marker gives the full bubble with the marker's own direction, 7.
    QTest::newRow("trace") << QStringLiteral("map_car_2.png") << QSize(240, 120) << QSize(225, 108)
                           << QStringLiteral("卫星时间:2026-01-01 08:00:00") << QStringLiteral("方向:7") << true
                           << QRect(5, 21, 215, 19);
}

void TestVEMRealTimePositionView::callouts()
{
    QFETCH(QString, image);
    QFETCH(QSize, bubble);
    QFETCH(QSize, cell);
    QFETCH(QString, timeText);
    QFETCH(QString, directionText);
    QFETCH(bool, allLabels);
    QFETCH(QRect, timeFrame);

    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    // The memory's direction is set to 270 so the rows can tell whether a bubble takes its
    // direction from the memory or from the marker.
    AppMemoryData::sharedInstance().setLastDirection(QStringLiteral("270"));
    // The marker is built by hand and added straight to the map, without a frame, so each image
    // kind can be tested.
    auto marker = std::make_shared<DetailAnnotation>();
    marker->setCoordinate(correctedOf({}));
    marker->setImageName(image);
    marker->setGPSTime(QStringLiteral("2026-01-01 08:00:00"));
    marker->setDirection(7);
    marker->setSpeed(12.7f);
    screen->mapView()->addAnnotation(marker);
    // Selecting the marker makes the tab build the copy that carries the bubble.
    screen->mapView()->selectAnnotation(marker);

    const auto copy = screen->calloutAnnotation();
    // isForDetail marks the copy as a bubble's annotation rather than a plain marker.
    QVERIFY(copy && copy->isForDetail());
    QCOMPARE(copy->imageName().value_or(QString()), image);
    CalloutAnnotationView *view = bubbleOf(screen, copy);
    QVERIFY(view);
    QCOMPARE(view->size(), bubble);
    LocationInfoCell *info = view->busInfoView();
    QVERIFY(info);
    QCOMPARE(info->size(), cell);
    QCOMPARE(info->GPSTimeLabel()->text(), timeText);
    QCOMPARE(info->GPSTimeLabel()->geometry(), timeFrame);
    QCOMPARE(info->direction()->text(), directionText);
    QCOMPARE(info->speedLabel()->isVisibleTo(info), allLabels);
    QCOMPARE(info->currentVehicle()->isVisibleTo(info), allLabels);
    QCOMPARE(info->currentVehicle()->text(), QStringLiteral("当前车辆:皖A12345"));
    // 12.7 km/h reads 12: the tenths are dropped.
    QCOMPARE(info->speedLabel()->text(), QStringLiteral("速度:12 公里/小时"));
    // The address follows from the lookup.
    QTRY_VERIFY_WITH_TIMEOUT(info->addressLabel()->text().contains(QStringLiteral("长江西路")), patienceMs);
    // No line of text runs past the bubble's content.
    QCOMPARE(labelsOutsideTheContent(view), QStringList());
    // The answer fills both the marker and its copy, and the cache holds it under the marker's
    // key.
    QCOMPARE(marker->address(), copy->address());
    QVERIFY(screen->addressCache().contains(VEMRealTimePositionView::positionKey(marker->coordinate())));
}

void TestVEMRealTimePositionView::calloutCacheAndReplacement()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    Position a;
    Position b;
    b.latitude += 900;
    f.hand(positionFrame(a), QStringLiteral("甲地"));
    f.hand(positionFrame(b), QStringLiteral("乙地"));
    Fixture::settle();
    // The geocoder count is taken after both frames, to show later that the bubbles asked for
    // nothing.
    const int requests = f.geocoderRequests();
    const auto markerA = screen->detailAnnotations().value(keyOf(a));
    const auto markerB = screen->detailAnnotations().value(keyOf(b));

    // Both addresses came with their frames: the bubbles need no lookup.
    screen->mapView()->selectAnnotation(markerA);
    const auto copyA = screen->calloutAnnotation();
    QVERIFY(copyA);
    QCOMPARE(copyA->address(), std::optional<QString>(QStringLiteral("甲地")));
    QCOMPARE(bubbleOf(screen, copyA)->busInfoView()->addressLabel()->text(), QStringLiteral("地址:甲地"));
    // Selecting it again keeps the one copy.
    screen->didSelectAnnotationView(screen->mapView(), screen->mapView()->viewForAnnotation(markerA));
    QCOMPARE(screen->calloutAnnotation(), copyA);
    int copies = 0;
    // Counting the copies among the details on the map shows that none was added twice.
    for (const auto &d : f.detailsOnMap())
        copies += d->isForDetail() ? 1 : 0;
    QCOMPARE(copies, 1);

    // Another marker replaces it.
    screen->mapView()->selectAnnotation(markerB);
    const auto copyB = screen->calloutAnnotation();
    QVERIFY(copyB && copyB != copyA);
    // The old copy leaves the map as the new marker's copy takes its place.
    QVERIFY(!screen->mapView()->containsAnnotation(copyA));
    QCOMPARE(copyB->address(), std::optional<QString>(QStringLiteral("乙地")));
    // Both addresses came from the cache, so the geocoder count is unchanged.
    QCOMPARE(f.geocoderRequests(), requests);

    // Deselecting removes it.
    screen->mapView()->deselectAnnotation(markerB);
    QVERIFY(!screen->calloutAnnotation());
    QVERIFY(!screen->mapView()->containsAnnotation(copyB));
}

void TestVEMRealTimePositionView::staleLookupDropped()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    // Not where the web service put the vehicle: that address is known already.
    Position hefei;
    // 1500 millionths of a degree north moves the car off the place the web service reported,
    // whose address is already known.
    hefei.latitude += 1500;
    Position feixi { feixiLatitude, feixiLongitude };
    f.hand(positionFrame(hefei));
    f.hand(positionFrame(feixi));
    const auto markerA = screen->detailAnnotations().value(keyOf(hefei));
    const auto markerB = screen->detailAnnotations().value(keyOf(feixi));
    // The new place has no cached address, so selecting it needs a lookup.
    QVERIFY(!screen->addressCache().contains(keyOf(hefei)));

    // Hefei's lookup answers first, after the bubble has moved to Feixi.
    f.addresses->clear();
    const int asked = f.geocoderRequests();
    // The first lookup gets a 300 ms delay and the second 900 ms, so the first answers first.
    f.primary.script(f.primary.route()).delayMs = 300;
    screen->mapView()->selectAnnotation(markerA);
    // The delay is changed only once the first request is out, so it keeps its 300 ms.
    QTRY_VERIFY_WITH_TIMEOUT(f.geocoderRequests() > asked, patienceMs);
    f.primary.script(f.primary.route()).delayMs = 900;
    screen->mapView()->selectAnnotation(markerB);
    const auto copyB = screen->calloutAnnotation();
    // The map moves there.
    f.clock.advance(MapView::animationMs);
    QTRY_VERIFY_WITH_TIMEOUT(f.addresses->count() >= 1, patienceMs);
    // The first answer is for the Hefei place, whose bubble is no longer open.
    QCOMPARE(f.addresses->first().first().toString(), keyOf(hefei));
    // The stale answer is applied neither to the open copy nor to its own marker, and the bubble's
    // label stays bare.
    QVERIFY(!copyB->address());
    QVERIFY(!markerA->address());
    QCOMPARE(bubbleOf(screen, copyB)->busInfoView()->addressLabel()->text(), QStringLiteral("地址:"));

    QTRY_VERIFY_WITH_TIMEOUT(f.addresses->count() >= 2, patienceMs);
    // The second answer, for Feixi, fills the open copy and its label.
    QVERIFY2(copyB->address().value_or(QString()).contains(QStringLiteral("巢湖路")),
             qPrintable(copyB->address().value_or(QString())));
    QCOMPARE(bubbleOf(screen, copyB)->busInfoView()->addressLabel()->text(),
             QStringLiteral("地址:") + *copyB->address());
    // The dropped answer still fills the cache: it is the address of its place.
    QVERIFY(screen->addressCache().value(keyOf(hefei)).contains(QStringLiteral("长江西路")));
}

void TestVEMRealTimePositionView::offlineWithoutAnswerShowsNoCallout()
{
    Fixture f;
    // An empty array means the web service knows no position for the vehicle.
    f.web.setResult(FakeWebService::Dialect::Http, QStringLiteral("getLastGps"), QStringLiteral("[]"));
    VEMRealTimePositionView *screen = f.open(false);
    Fixture::settle();
    const QList<std::shared_ptr<DetailAnnotation>> markers = f.detailsOnMap();
    // Even without a position a single marker is on the map.
    QCOMPARE(markers.size(), 1);
    screen->mapView()->selectAnnotation(markers.first());
    // Selecting that marker builds no copy and adds nothing to the map.
    QVERIFY(!screen->calloutAnnotation());
    QCOMPARE(f.detailsOnMap().size(), 1);
    // Its view is set not to show a callout at all.
    QVERIFY(!screen->mapView()->viewForAnnotation(markers.first())->canShowCallout());
}

void TestVEMRealTimePositionView::panelToggles()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelShownFrame);
    QCOMPARE(screen->hidenInfoTextButton()->geometry(), VEMRealTimePositionView::hideButtonFrame);
    // With animation off the click moves the panel at once.
    screen->hidenInfoTextButton()->click();
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelHiddenFrame);
    // The button follows the panel's lower edge: y 0 with the panel folded, 91 with it shown.
    QCOMPARE(screen->hidenInfoTextButton()->geometry(), QRect(145, 0, 40, 30));
    screen->hidenInfoTextButton()->click();
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelShownFrame);
    QCOMPARE(screen->hidenInfoTextButton()->geometry(), QRect(145, 91, 40, 30));

    // Animated, it takes 0.8 s on the clock.
    TimedAnimation::setEnabled(true);
    screen->hidenInfoTextButton()->click();
    f.clock.advance(400);
    QVERIFY(screen->subbackgroundView()->y() < 0 && screen->subbackgroundView()->y() > -91);
    f.clock.advance(400);
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelHiddenFrame);
    // Animation is turned off again so the other tests see instant moves.
    TimedAnimation::setEnabled(false);

    // Each display that starts afresh puts the panel back.
    screen->hide();
    screen->show();
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelShownFrame);
    QCOMPARE(screen->hidenInfoTextButton()->geometry(), VEMRealTimePositionView::hideButtonFrame);
}

void TestVEMRealTimePositionView::backButtonShownOnEachDisplay()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    QVERIFY(f.host.back->isVisibleTo(f.window.get()));
    screen->hide();
    // The back button is hidden while the tab is away; showing the tab again must bring it back.
    f.host.back->hide();
    screen->show();
    QVERIFY(f.host.back->isVisibleTo(f.window.get()));
}

void TestVEMRealTimePositionView::onlineStateAndPositionQuery()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(false);
    int queries = 0;
    // The observer counts every position query posted.
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::sendPositionInformationQuery), [&](const Notification &) { ++queries; });
    // Offline, sendPositionInfo posts no query.
    screen->sendPositionInfo();
    QCOMPARE(queries, 0);

    const QVariantMap state { { QLatin1String(NotificationKeys::isOnLine), true } };
    // Posting an online-state change flips the tab's state and its vehicle label.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), state, state);
    QVERIFY(screen->isOnLine());
    QCOMPARE(screen->currentVehicleLabel()->text(), QStringLiteral("当前车辆:皖A12345 (在线)"));
    screen->sendPositionInfo();
    // Online, each sendPositionInfo posts one query.
    QCOMPARE(queries, 1);

    // focus centres the map on the vehicle.
    screen->mapView()->setCenterCoordinate({ 30, 120 });
    screen->focus();
    QVERIFY(near(screen->mapView()->centerCoordinate(), screen->location()));
}

void TestVEMRealTimePositionView::longPressSwitchesMapTypeOnce()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    // The long press uses the shared scope, and the tab's longPress is that object's recognizer.
    QCOMPARE(screen->mapTypeLongPress()->scope(), MapTypeLongPress::Scope::Shared);
    QCOMPARE(screen->longPress(), screen->mapTypeLongPress()->recognizer());
    MapView *map = screen->mapView();
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(160, 300));
    // A 3 s hold triggers the long press.
    f.clock.advance(3000);
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(160, 300));
    // One more second after release, the map is on satellite and the timer is gone, so the type
    // switched once and will not switch again.
    f.clock.advance(1000);
    QCOMPARE(map->mapType(), int(MapView::Satellite));
    QVERIFY(!screen->mapTypeLongPress()->timer());
    // A fresh display shows the standard map again.
    screen->hide();
    screen->show();
    // Hiding and showing puts the map back to the standard type.
    QCOMPARE(map->mapType(), int(MapView::Standard));
}

void TestVEMRealTimePositionView::renderLiveVehicle()
{
    Fixture f;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    Position p;
    // Four reports moving north-east, heading 40, leave a trace behind the car.
    for (int i = 0; i < 4; ++i) {
        p.latitude += 250;
        p.longitude += 320;
        p.direction = 40;
        f.hand(positionFrame(p), QStringLiteral("安徽省合肥市蜀山区长江西路100号"));
    }
    // Selecting the newest marker opens the car's bubble for the picture.
    screen->mapView()->selectAnnotation(screen->detailAnnotations().value(keyOf(p)));
    Fixture::settle();
    f.clock.advance(MapView::animationMs);
    // The window's grab is saved as an image; the test checks only that saving succeeds.
    QVERIFY(RenderShot::save(f.window->grab().toImage(), QStringLiteral("realtime_tab.png")));
}

QUONDA_TEST(TestVEMRealTimePositionView)
#include "tst_VEMRealTimePositionView.moc"
