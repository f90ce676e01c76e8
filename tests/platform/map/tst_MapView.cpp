/*
 * Exercises a MapView through the Qt Test framework: before each test slot, init builds a fresh
 * 320×480 map centred on hefei at zoom 15, and cleanup destroys it afterwards. Time is moved by
 * hand through a VirtualClock, so animated camera changes finish only when a test calls advance. A
 * RecordingDelegate is attached last and logs selection, region-change and view-creation events
 * plus counters that the tests compare against expected lists. The slots cover coordinate
 * conversion, camera setters and clamping, region-change notifications, annotation view reuse and
 * selection, fitting sets of annotations, overlay drawing order, and marker labels.
 */
#include "platform/VirtualClock.h"
#include "platform/ui/MapCalloutBubble.h"
#include "platform/ui/MapPinAnnotationView.h"
#include "platform/ui/MapPointAnnotation.h"
#include "platform/ui/MapPolyline.h"
#include "platform/ui/MapPolylineRenderer.h"

#include "MapTestSupport.h"
#include "TestRegistry.h"

#include <QTest>

#include <cmath>

namespace {
// Test centre; with init's camera it lands exactly on the widget centre (160, 240), which several
// tests use as the tap or pixel position of a marker placed here.
constexpr MapCoordinate hefei { 31.8596, 117.271 };

// Inclusive absolute-difference check; a tolerance of 0 still accepts exact equality.
bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// Records the order in which overlays are drawn.
class RecordingRenderer : public MapOverlayRenderer
{
public:
    // The log pointer is borrowed, not owned; the renderer only appends to it.
    RecordingRenderer(MapOverlayPtr overlay, QString name, QStringList *log)
        : MapOverlayRenderer(std::move(overlay))
        , m_name(std::move(name))
        , m_log(log)
    { }
    // Paints nothing and only records its name, so the log's order is the order in which the map
    // asked its renderers to draw.
    void draw(QPainter &, const MapViewport &) const override { *m_log << m_name; }

private:
    QString m_name;
    // Borrowed list shared by every renderer one test creates.
    QStringList *m_log;
};
} // namespace

// QtTest runs init before and cleanup after every private slot; each foo_data slot supplies the
// rows that its foo slot reads with QFETCH.
class TestMapView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void widgetPointRoundTrip_data();
    void widgetPointRoundTrip();
    void conversionToOtherWidgets();
    void destroyedWhileSlidingCallsNobody();
    void zoomCentreAndVisibleRect();
    void fleetMapRectangle();
    void regionFitsAndReadsBack_data();
    void regionFitsAndReadsBack();
    void badValuesAreIgnoredOrClamped();

    void regionDidChangeOncePerChange_data();
    void regionDidChangeOncePerChange();
    void dragAndWheelFollowTheSwitches();

    void viewsAreReusedByIdentifier();
    void onlyNearbyAnnotationsHaveViews();
    void addingTwiceAddsOnce();
    void selectionRules();
    void tapSelectsTopmostView();
    void removingTheSelectedAnnotationDeselects();
    void delegateChangesAnnotationsWhileSelecting();
    void kitCalloutFollowsTheSwitch();
    void annotationsAddedBackKeepTheirViews_data();
    void annotationsAddedBackKeepTheirViews();
    void manyMarkersAreDrawnWithoutViews();
    void reloadShowsTheNewLook_data();
    void reloadShowsTheNewLook();
    void showAnnotationsFitsTheSet();
    void showAnnotationsOfOnePoint();
    void showAnnotationsKeepsClearOfThePadding_data();
    void showAnnotationsKeepsClearOfThePadding();

    void overlaysDrawInOrderBelowAnnotations();
    void longSegmentsFarOutsideStillDraw();
    void labelLiesOutsideTheView();

private:
    // Created before the map in init and reset after it in cleanup, so the map never outlives the
    // clock its animations are timed by.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<MapView> m_map;
    // A value member reused across slots; init reassigns it so events and counters start empty for
    // each test.
    RecordingDelegate m_delegate;
};

// The camera is set before the delegate is attached, so the setup's own centre and zoom changes
// never appear in m_delegate.events.
void TestMapView::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_delegate = RecordingDelegate();
    m_map = std::make_unique<MapView>();
    // The map runs with no tile loader.
    m_map->setTileLoader(nullptr);
    // Size set before show so the first layout already uses 320×480, the dimensions the tests'
    // pixel numbers assume.
    m_map->resize(320, 480);
    m_map->show();
    m_map->setCenterCoordinate(hefei);
    m_map->setZoomLevel(15);
    m_map->setDelegate(&m_delegate);
}

void TestMapView::cleanup()
{
    // Reverse of creation order: the map goes while the clock still exists.
    m_map.reset();
    m_clock.reset();
}

// Rows pair each zoom with the centre, the top-left corner and a point just inside the
// bottom-right pixel, plus two points far beyond the widget at high zoom.
void TestMapView::widgetPointRoundTrip_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("point");
    for (double zoom : { 3.0, 10.5, 18.0, 25.9 }) {
        // Row names are built from the zoom, e.g. "top-left @10.5".
        const QByteArray z = QByteArray::number(zoom);
        QTest::newRow("centre @" + z) << zoom << QPointF(160, 240);
        QTest::newRow("top-left @" + z) << zoom << QPointF(0, 0);
        QTest::newRow("bottom-right @" + z) << zoom << QPointF(319.5, 479.5);
    }
    QTest::newRow("far outside @18") << 18.0 << QPointF(-250000, 400000);
    QTest::newRow("far outside @25.9") << 25.9 << QPointF(1e7, -1e7);
}

// Checks both conversion paths: widget point to coordinate and back within 1e-3, and widget point
// to map point and back within the tighter 1e-5.
void TestMapView::widgetPointRoundTrip()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, point);
    m_map->setZoomLevel(zoom);
    const MapCoordinate coordinate = m_map->convertPoint(point);
    const QPointF back = m_map->convertCoordinate(coordinate);
    QVERIFY2(near(back.x(), point.x(), 1e-3) && near(back.y(), point.y(), 1e-3),
             qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));
    const QPointF viaMapPoint = m_map->convertMapPoint(m_map->mapPointForPoint(point));
    QVERIFY(near(viaMapPoint.x(), point.x(), 1e-5) && near(viaMapPoint.y(), point.y(), 1e-5));
}

void TestMapView::conversionToOtherWidgets()
{
    // A parent standing in for a screen, so conversions to and from other widgets can be checked.
    QWidget screen;
    screen.resize(320, 568);
    m_map->setParent(&screen);
    // The map sits 64 points down inside the screen widget.
    m_map->move(0, 64);
    screen.show();
    QWidget panel(&screen);
    panel.setGeometry(10, 20, 100, 50);
    const QPointF inMap = m_map->convertCoordinate(hefei);
    QCOMPARE(inMap, QPointF(160, 240));
    // Map-local (160, 240) plus the map's offset (0, 64) gives (160, 304) in screen coordinates.
    QCOMPARE(m_map->convertCoordinate(hefei, &screen), QPointF(160, 304));
    // The panel sits at (10, 20) in the screen, so (160, 304) becomes (150, 284) in panel
    // coordinates; converting that point back from the panel must yield hefei.
    QCOMPARE(m_map->convertCoordinate(hefei, &panel), QPointF(150, 284));
    const MapCoordinate back = m_map->convertPoint(QPointF(150, 284), &panel);
    QVERIFY(near(back.latitude, hefei.latitude, 1e-9) && near(back.longitude, hefei.longitude, 1e-9));
    // Detaches the map before screen, a stack object, is destroyed; otherwise screen would delete
    // its child and m_map would delete it a second time in cleanup.
    m_map->setParent(nullptr);
}

void TestMapView::zoomCentreAndVisibleRect()
{
    // World map point of the centre; the expected rectangle is built around it.
    const MapPoint centre = MapGeometry::mapPointForCoordinate(hefei);
    QCOMPARE(m_map->zoomLevel(), 15.0);
    // One screen point covers 2^(20 - 15) = 32 map points.
    QCOMPARE(m_map->visibleMapRect(),
             (MapRect { { centre.x - 160 * 32, centre.y - 240 * 32 }, { 320 * 32, 480 * 32 } }));
    QVERIFY(near(m_map->centerCoordinate().latitude, hefei.latitude, 1e-9));

    // The visible rectangle set back gives the same camera.
    const MapRect r = m_map->visibleMapRect();
    // Zoom moved away first so that setVisibleMapRect must restore zoom 15 by itself.
    m_map->setZoomLevel(8);
    m_map->setVisibleMapRect(r);
    QVERIFY(near(m_map->zoomLevel(), 15, 1e-9));
    QVERIFY(near(m_map->centerMapPoint().x, centre.x, 1e-6));

    // The region's corners are the widget's corners.
    const MapCoordinateRegion region = m_map->region();
    // Latitude falls downward on screen, so the span's latitude delta is top minus bottom, while
    // longitude grows to the right.
    const MapCoordinate topLeft = m_map->convertPoint(QPointF(0, 0));
    const MapCoordinate bottomRight = m_map->convertPoint(QPointF(320, 480));
    QVERIFY(near(region.span.latitudeDelta, topLeft.latitude - bottomRight.latitude, 1e-12));
    QVERIFY(near(region.span.longitudeDelta, bottomRight.longitude - topLeft.longitude, 1e-12));
    QVERIFY(near(region.center.latitude, hefei.latitude, 1e-9));
}

void TestMapView::fleetMapRectangle()
{
    // A square rectangle on a view that is taller than wide, so the width decides the fit.
    const MapRect wanted { { 220880104, 101476980 }, { 18000000, 18000000 } };
    m_map->setVisibleMapRect(wanted);
    // 18,000,000 map points across 320 screen points.
    QVERIFY(near(m_map->zoomLevel(), 20 - std::log2(18000000.0 / 320), 1e-9));
    const MapRect shown = m_map->visibleMapRect();
    QVERIFY(near(shown.size.width, 18000000, 1e-3));
    // With width fixed at 18,000,000, the 480-point height shows 18,000,000 × 480 / 320 =
    // 27,000,000 map points; the centre stays that of the wanted rectangle.
    QVERIFY(near(shown.size.height, 27000000, 1e-3));
    QVERIFY(near(shown.midX(), wanted.midX(), 1e-3) && near(shown.midY(), wanted.midY(), 1e-3));
    // mapRectThatFits must return the same rectangle that setVisibleMapRect ends up showing.
    QCOMPARE(m_map->mapRectThatFits(wanted), shown);
}

void TestMapView::regionFitsAndReadsBack_data()
{
    QTest::addColumn<double>("latitudeDelta");
    QTest::addColumn<double>("longitudeDelta");
    // Spans that are narrow in one direction, equal, or continent-sized, all centred on hefei.
    QTest::newRow("tall") << 0.5 << 0.01;
    QTest::newRow("wide") << 0.01 << 0.5;
    QTest::newRow("square") << 0.1 << 0.1;
    QTest::newRow("large") << 20.0 << 30.0;
}

void TestMapView::regionFitsAndReadsBack()
{
    QFETCH(double, latitudeDelta);
    QFETCH(double, longitudeDelta);
    const MapCoordinateRegion wanted { hefei, { latitudeDelta, longitudeDelta } };
    // Asked before setRegion, so it is computed from the initial camera; its span must still match
    // what setRegion then shows.
    const MapCoordinateRegion fits = m_map->regionThatFits(wanted);
    m_map->setRegion(wanted);
    const MapCoordinateRegion shown = m_map->region();
    QVERIFY(near(shown.center.latitude, hefei.latitude, 1e-9));
    QVERIFY(near(shown.center.longitude, hefei.longitude, 1e-9));
    // The shown span may be larger than asked in either direction but never smaller, give or take
    // 1e-9.
    QVERIFY(shown.span.latitudeDelta >= latitudeDelta - 1e-9);
    QVERIFY(shown.span.longitudeDelta >= longitudeDelta - 1e-9);
    // One way or the other it fits tightly: the whole region, and no more.
    QVERIFY(near(shown.span.longitudeDelta, longitudeDelta, 1e-9) || shown.span.latitudeDelta < latitudeDelta * 1.2);
    QVERIFY(near(fits.span.latitudeDelta, shown.span.latitudeDelta, 1e-9));
    QVERIFY(near(fits.span.longitudeDelta, shown.span.longitudeDelta, 1e-9));
    // Every corner of the region lies inside the widget.
    for (double dy : { -0.5, 0.5 }) {
        for (double dx : { -0.5, 0.5 }) {
            const QPointF p = m_map->convertCoordinate(
                { hefei.latitude + dy * latitudeDelta, hefei.longitude + dx * longitudeDelta });
            QVERIFY2(p.x() >= -1e-6 && p.x() <= 320 + 1e-6 && p.y() >= -1e-6 && p.y() <= 480 + 1e-6,
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        }
    }
}

void TestMapView::badValuesAreIgnoredOrClamped()
{
    // Out-of-range zooms clamp to the limits; NaN ends up at the minimum.
    m_map->setZoomLevel(40);
    QCOMPARE(m_map->zoomLevel(), MapView::maxZoomLevel);
    m_map->setZoomLevel(-2);
    QCOMPARE(m_map->zoomLevel(), MapView::minZoomLevel);
    m_map->setZoomLevel(std::nan(""));
    QCOMPARE(m_map->zoomLevel(), MapView::minZoomLevel);
    m_map->setZoomLevel(12);
    // Camera reference for the invalid inputs below, each of which must leave centre and zoom
    // untouched: latitude 200, a NaN latitude, a negative latitude span, and a NaN map-rect
    // origin.
    const MapPoint centre = m_map->centerMapPoint();
    m_map->setCenterCoordinate({ 200, 10 });
    m_map->setCenterCoordinate({ std::nan(""), 10 });
    m_map->setRegion({ { 10, 10 }, { -1, 2 } });
    m_map->setVisibleMapRect({ { std::nan(""), 0 }, { 1, 1 } });
    QCOMPARE(m_map->centerMapPoint(), centre);
    QCOMPARE(m_map->zoomLevel(), 12.0);
    // The map never shows beyond the poles while the world is taller than the view.
    m_map->setCenterCoordinate({ 85, 10 });
    QVERIFY(m_map->visibleMapRect().minY() >= 0);
    QVERIFY(m_map->convertPoint(QPointF(160, 0)).latitude <= MapGeometry::maxLatitude);
}

// Each row names an action and the delegate events expected straight after it and after a further
// 1000 ms; the ":animated" suffix marks an animated change.
void TestMapView::regionDidChangeOncePerChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("afterwards");
    // An unchanged centre, even animated, must produce no events at all.
    const QStringList none;
    QTest::newRow("centre") << "centre" << QStringList { "will", "did" } << QStringList { "will", "did" };
    QTest::newRow("centre animated") << "centre animated" << QStringList { "will:animated" }
                                     << QStringList { "will:animated", "did:animated" };
    QTest::newRow("zoom animated") << "zoom animated" << QStringList { "will:animated" }
                                   << QStringList { "will:animated", "did:animated" };
    QTest::newRow("region animated") << "region animated" << QStringList { "will:animated" }
                                     << QStringList { "will:animated", "did:animated" };
    QTest::newRow("same centre") << "same centre" << none << none;
    // A second animation started mid-flight ends the first with its did event before the new will.
    QTest::newRow("animation superseded")
        << "superseded" << QStringList { "will:animated", "did:animated", "will:animated" }
        << QStringList { "will:animated", "did:animated", "will:animated", "did:animated" };
    // An immediate change during an animation also ends the animation first, then reports itself
    // as an unanimated will/did pair.
    QTest::newRow("animation then at once")
        << "animated then not" << QStringList { "will:animated", "did:animated", "will", "did" }
        << QStringList { "will:animated", "did:animated", "will", "did" };
    QTest::newRow("drag") << "drag" << QStringList { "will", "did" } << QStringList { "will", "did" };
    // Three wheel steps 100 ms apart give one will at once; the matching did arrives only once the
    // wheel has settled.
    QTest::newRow("three wheel steps") << "wheel" << QStringList { "will" } << QStringList { "will", "did" };
}

void TestMapView::destroyedWhileSlidingCallsNobody()
{
    // An annotation is on the map so the destructor has views and annotations to tear down while
    // animating.
    auto here = std::make_shared<MapPointAnnotation>();
    here->setCoordinate(m_map->centerCoordinate());
    m_map->addAnnotation(here);
    m_map->setCenterCoordinate({ 31.2, 121.5 }, true);
    // 100 ms into the animated move, so the map is destroyed mid-animation.
    m_clock->advance(100);
    QVERIFY(m_map->isAnimating());
    int changes = 0;
    // Connected only now, so any regionDidChange counted here could only come from the
    // destruction.
    connect(m_map.get(), &MapView::regionDidChange, this, [&changes] { ++changes; });
    // Snapshot of everything logged so far; destruction must add nothing.
    const QStringList before = m_delegate.events;
    // The owner goes first, as a screen does: nothing may reach it any more.
    m_map.reset();
    QCOMPARE(changes, 0);
    QCOMPARE(m_delegate.events, before);
}

void TestMapView::regionDidChangeOncePerChange()
{
    QFETCH(QString, action);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, afterwards);
    const MapCoordinate elsewhere { 31.2, 121.5 };
    // Dispatch on the row's action string; an action matching no branch does nothing.
    if (action == QLatin1String("centre")) {
        m_map->setCenterCoordinate(elsewhere);
    } else if (action == QLatin1String("centre animated")) {
        m_map->setCenterCoordinate(elsewhere, true);
    } else if (action == QLatin1String("zoom animated")) {
        m_map->setZoomLevel(17.5, true);
    } else if (action == QLatin1String("region animated")) {
        m_map->setRegion({ elsewhere, { 0.3, 0.3 } }, true);
    } else if (action == QLatin1String("same centre")) {
        m_map->setCenterCoordinate(m_map->centerCoordinate(), true);
    } else if (action == QLatin1String("superseded")) {
        m_map->setCenterCoordinate(elsewhere, true);
        m_clock->advance(100);
        m_map->setZoomLevel(10, true);
    } else if (action == QLatin1String("animated then not")) {
        m_map->setCenterCoordinate(elsewhere, true);
        m_clock->advance(100);
        m_map->setZoomLevel(10);
    } else if (action == QLatin1String("drag")) {
        // A drag of ten moves of (5, 3) each, ending at (150, 130).
        press(m_map.get(), QPointF(100, 100));
        for (int i = 1; i <= 10; ++i)
            moveTo(m_map.get(), QPointF(100 + 5 * i, 100 + 3 * i));
        release(m_map.get(), QPointF(150, 130));
    } else if (action == QLatin1String("wheel")) {
        for (int i = 0; i < 3; ++i) {
            // A delta of 120 is one wheel notch; the clock moves 100 ms between steps.
            wheel(m_map.get(), QPointF(160, 240), 120);
            m_clock->advance(100);
        }
    }
    QCOMPARE(m_delegate.events, atOnce);
    // 1000 ms is enough for every row's animation or settling to finish, which the final
    // isAnimating check confirms.
    m_clock->advance(1000);
    QCOMPARE(m_delegate.events, afterwards);
    QVERIFY(!m_map->isAnimating());
}

void TestMapView::dragAndWheelFollowTheSwitches()
{
    const MapPoint centre = m_map->centerMapPoint();
    // A drag moves the map with the pointer.
    press(m_map.get(), QPointF(100, 100));
    moveTo(m_map.get(), QPointF(120, 100));
    moveTo(m_map.get(), QPointF(140, 130));
    release(m_map.get(), QPointF(140, 130));
    // The pointer moved by (40, 30) screen points; at zoom 15 that is 40 × 32 = 1280 and 30 × 32 =
    // 960 map points, and the centre moves the opposite way because the map follows the pointer.
    QVERIFY(near(m_map->centerMapPoint().x, centre.x - 40 * 32, 1e-6));
    QVERIFY(near(m_map->centerMapPoint().y, centre.y - 30 * 32, 1e-6));

    // The wheel zooms about the pointer: the point under it stays.
    const QPointF pointer(60, 70);
    const MapPoint under = m_map->mapPointForPoint(pointer);
    // Two notches (240) raise the zoom from 15 to exactly 16.
    wheel(m_map.get(), pointer, 240);
    QCOMPARE(m_map->zoomLevel(), 16.0);
    const QPointF after = m_map->convertMapPoint(under);
    QVERIFY(near(after.x(), pointer.x(), 1e-6) && near(after.y(), pointer.y(), 1e-6));
    // Lets the wheel settle before the switches are turned off, so its did event cannot land in
    // the cleared log.
    m_clock->advance(1000);

    // With both switches off, the drag, the wheel and the double-click must leave centre and zoom
    // as they are and start no region change.
    m_map->setScrollEnabled(false);
    m_map->setZoomEnabled(false);
    m_delegate.events.clear();
    const MapPoint fixed = m_map->centerMapPoint();
    press(m_map.get(), QPointF(100, 100));
    moveTo(m_map.get(), QPointF(200, 200));
    release(m_map.get(), QPointF(200, 200));
    wheel(m_map.get(), pointer, 120);
    QTest::mouseDClick(m_map.get(), Qt::LeftButton, {}, QPoint(100, 100));
    m_clock->advance(1000);
    QCOMPARE(m_map->centerMapPoint(), fixed);
    QCOMPARE(m_map->zoomLevel(), 16.0);
    QCOMPARE(m_delegate.count(QStringLiteral("will")), 0);
}

void TestMapView::viewsAreReusedByIdentifier()
{
    QList<MapAnnotationPtr> first;
    for (int i = 0; i < 3; ++i)
        first << namedAnnotation(QStringLiteral("a%1").arg(i), { hefei.latitude + 0.001 * i, hefei.longitude });
    m_map->addAnnotations(first);
    QCOMPARE(m_delegate.created, 3);
    QList<MapAnnotationView *> views;
    for (const auto &a : first)
        views << m_map->viewForAnnotation(a);
    QVERIFY(!views.contains(nullptr));
    // Removed views go to the reuse pool rather than being destroyed.
    m_map->removeAnnotations(first);
    QVERIFY(m_map->annotations().isEmpty());

    QList<MapAnnotationPtr> second;
    for (int i = 0; i < 3; ++i)
        second << namedAnnotation(QStringLiteral("b%1").arg(i), { hefei.latitude, hefei.longitude + 0.001 * i });
    m_map->addAnnotations(second);
    // The second batch creates nothing: all three views come from the pool and are rebound to the
    // new annotations.
    QCOMPARE(m_delegate.created, 3);
    QCOMPARE(m_delegate.reused, 3);
    for (const auto &b : second) {
        QVERIFY(views.contains(m_map->viewForAnnotation(b)));
        QCOMPARE(m_map->viewForAnnotation(b)->annotation(), b);
    }

    // Another identifier has its own pool.
    m_map->removeAnnotations(second);
    // Views under "other" come from a separate pool, so the three "pin" views left from the second
    // batch cannot serve it and a fourth is created.
    m_delegate.reuseIdentifier = QStringLiteral("other");
    m_map->addAnnotation(namedAnnotation(QStringLiteral("c"), hefei));
    QCOMPARE(m_delegate.created, 4);
    // The "pin" pool still holds views; an identifier never used has an empty pool and yields
    // null.
    QVERIFY(m_map->dequeueReusableAnnotationView(QStringLiteral("pin")));
    QVERIFY(!m_map->dequeueReusableAnnotationView(QStringLiteral("nothing")));
}

void TestMapView::onlyNearbyAnnotationsHaveViews()
{
    const auto here = namedAnnotation(QStringLiteral("here"), hefei);
    // Far outside the visible area, so it gets no view.
    const auto there = namedAnnotation(QStringLiteral("there"), { 39.9, 116.4 });
    m_map->addAnnotations({ here, there });
    QVERIFY(m_map->viewForAnnotation(here));
    QVERIFY(!m_map->viewForAnnotation(there));
    MapAnnotationView *view = m_map->viewForAnnotation(here);
    // Its point plus the centre offset is the view's centre.
    view->setCenterOffset(QPointF(0, -10));
    QCOMPARE(view->geometry(), QRect(150, 220, 20, 20));

    // Moving to there frees here's view, and there takes the same widget from the pool: one view
    // created, one reused in total.
    m_map->setCenterCoordinate({ 39.9, 116.4 });
    QVERIFY(!m_map->viewForAnnotation(here));
    QCOMPARE(m_map->viewForAnnotation(there), view);
    QCOMPARE(m_delegate.created, 1);
    QCOMPARE(m_delegate.reused, 1);

    // The selected one keeps its view wherever it is.
    m_map->selectAnnotation(there);
    m_map->setCenterCoordinate(hefei);
    QVERIFY(m_map->viewForAnnotation(there));
    QVERIFY(m_map->viewForAnnotation(here));
}

void TestMapView::addingTwiceAddsOnce()
{
    const auto a = namedAnnotation(QStringLiteral("a"), hefei);
    m_map->addAnnotation(a);
    m_map->addAnnotation(a);
    // Repeats and nullptr entries are ignored, so the delegate is asked for a view once.
    m_map->addAnnotations({ a, nullptr, a });
    QCOMPARE(m_map->annotations().size(), 1);
    QCOMPARE(m_delegate.created, 1);
    // Removing nullptr or an annotation never added changes nothing.
    m_map->removeAnnotation(nullptr);
    m_map->removeAnnotation(namedAnnotation(QStringLiteral("stranger"), hefei));
    QCOMPARE(m_map->annotations().size(), 1);
}

void TestMapView::selectionRules()
{
    const auto a = namedAnnotation(QStringLiteral("a"), hefei);
    const auto b = namedAnnotation(QStringLiteral("b"), { hefei.latitude + 0.002, hefei.longitude });
    // Same coordinate as a but never added to the map.
    const auto stranger = namedAnnotation(QStringLiteral("stranger"), hefei);
    m_map->addAnnotations({ a, b });
    m_map->selectAnnotation(a);
    QCOMPARE(m_delegate.events, QStringList { "select:a" });
    QVERIFY(m_map->viewForAnnotation(a)->isSelected());
    // Selecting the already selected annotation, or one that is not on the map, logs nothing and
    // keeps the selection.
    m_map->selectAnnotation(a);
    m_map->selectAnnotation(stranger);
    QCOMPARE(m_map->selectedAnnotations(), QList<MapAnnotationPtr> { a });
    // Only one annotation is selected at a time: selecting b deselects a first.
    m_map->selectAnnotation(b);
    QCOMPARE(m_delegate.events, (QStringList { "select:a", "deselect:a", "select:b" }));
    QVERIFY(!m_map->viewForAnnotation(a)->isSelected());
    // Deselecting an annotation that is not selected logs nothing.
    m_map->deselectAnnotation(a);
    QCOMPARE(m_delegate.events.size(), 3);
    m_map->deselectAnnotation(b);
    QCOMPARE(m_delegate.events.last(), QStringLiteral("deselect:b"));
    QVERIFY(m_map->selectedAnnotations().isEmpty());
}

void TestMapView::tapSelectsTopmostView()
{
    // Both sit at hefei, so their views overlap; the one added later lies on top.
    const auto under = namedAnnotation(QStringLiteral("under"), hefei);
    const auto over = namedAnnotation(QStringLiteral("over"), hefei);
    m_map->addAnnotations({ under, over });
    // A tap slightly off the point still lands inside the topmost 20×20 view.
    tap(m_map.get(), QPointF(162, 238));
    QCOMPARE(m_delegate.events, QStringList { "select:over" });
    // Tapping the selected view again changes nothing.
    tap(m_map.get(), QPointF(160, 240));
    QCOMPARE(m_delegate.events, QStringList { "select:over" });
    // The empty map deselects.
    tap(m_map.get(), QPointF(20, 20));
    QCOMPARE(m_delegate.events, (QStringList { "select:over", "deselect:over" }));
    tap(m_map.get(), QPointF(20, 20));
    QCOMPARE(m_delegate.events.size(), 2);

    // A button that a screen puts on the map keeps its own clicks.
    auto *button = new QWidget(m_map.get());
    button->setGeometry(150, 230, 20, 20);
    button->show();
    tap(m_map.get(), QPointF(160, 240));
    QCOMPARE(m_delegate.events.last(), QStringLiteral("select:over"));
    delete button;

    // A disabled view takes no selection.
    m_map->deselectAnnotation(over);
    m_map->viewForAnnotation(over)->setEnabled(false);
    m_map->viewForAnnotation(under)->setEnabled(false);
    m_delegate.events.clear();
    tap(m_map.get(), QPointF(160, 240));
    QVERIFY(m_delegate.events.isEmpty());
}

// Only the selected annotation's removal produces a deselect event; removing an unselected one is
// silent.
void TestMapView::removingTheSelectedAnnotationDeselects()
{
    const auto a = namedAnnotation(QStringLiteral("a"), hefei);
    const auto b = namedAnnotation(QStringLiteral("b"), hefei);
    m_map->addAnnotations({ a, b });
    m_map->selectAnnotation(a);
    m_map->removeAnnotation(b);
    QCOMPARE(m_delegate.events, QStringList { "select:a" });
    m_map->removeAnnotations({ a });
    QCOMPARE(m_delegate.events, (QStringList { "select:a", "deselect:a" }));
    QVERIFY(m_map->selectedAnnotations().isEmpty());
    // A removed annotation has no view, even while its widget may sit in the pool.
    QVERIFY(!m_map->viewForAnnotation(a));
    m_map->addAnnotation(a);
    m_map->selectAnnotation(a);
    // removeAllAnnotations also deselects the selected one.
    m_map->removeAllAnnotations();
    QCOMPARE(m_delegate.events.last(), QStringLiteral("deselect:a"));
}

void TestMapView::delegateChangesAnnotationsWhileSelecting()
{
    // The screens add a copy of a selected marker for its bubble and take it
    // away on deselection; a tap on that copy must not select a removed point.
    MapAnnotationPtr copy;
    // The copy sits 40 points above the marker at (160, 200); selecting the copy itself does
    // nothing, so the handler never adds a copy of a copy.
    m_delegate.onSelect = [&](MapView *map, MapAnnotationView *view) {
        if (RecordingDelegate::nameOf(view->annotation()) == QLatin1String("copy"))
            return;
        copy = namedAnnotation(QStringLiteral("copy"), view->annotation()->coordinate());
        map->addAnnotation(copy);
        // Bubbles stand above their marker.
        map->viewForAnnotation(copy)->setCenterOffset(QPointF(0, -40));
    };
    // Removing the copy inside the deselect callback changes the annotation list while the map is
    // still processing the tap.
    m_delegate.onDeselect = [&](MapView *map, MapAnnotationView *) {
        map->removeAnnotation(copy);
        copy.reset();
    };
    const auto marker = namedAnnotation(QStringLiteral("marker"), hefei);
    m_map->addAnnotation(marker);
    tap(m_map.get(), QPointF(160, 240));
    QVERIFY(copy);
    QCOMPARE(m_map->annotations().size(), 2);
    // A tap on the copy's spot deselects the marker, and the copy, removed by onDeselect, is never
    // selected: the log holds no "select:copy".
    tap(m_map.get(), QPointF(160, 200));
    QCOMPARE(m_delegate.events, (QStringList { "select:marker", "deselect:marker" }));
    QCOMPARE(m_map->annotations(), QList<MapAnnotationPtr> { marker });
    QVERIFY(m_map->selectedAnnotations().isEmpty());

    // A delegate that removes everything while being told of a selection.
    m_delegate.onSelect = [](MapView *map, MapAnnotationView *) { map->removeAllAnnotations(); };
    m_delegate.onDeselect = nullptr;
    m_map->selectAnnotation(marker);
    QVERIFY(m_map->annotations().isEmpty());
    QVERIFY(m_map->selectedAnnotations().isEmpty());
}

void TestMapView::annotationsAddedBackKeepTheirViews_data()
{
    // What the map is handed after every annotation was removed: the
    // annotations by their index among five that were on the map, -1 for a new one.
    QTest::addColumn<QList<int>>("again");
    // asked is the number of views the delegate should be asked for on re-adding: one per -1
    // entry, e.g. { 0, 2, 4, -1 } gives 1 and { -1, -1 } gives 2.
    QTest::addColumn<int>("asked");
    QTest::newRow("the same and one more") << QList<int> { 0, 1, 2, 3, 4, -1 } << 1;
    QTest::newRow("the last replaced") << QList<int> { 0, 1, 2, 3, -1 } << 1;
    QTest::newRow("another order") << QList<int> { 4, 0, 2, 1, 3 } << 0;
    QTest::newRow("two dropped, one new") << QList<int> { 0, 2, 4, -1 } << 1;
    QTest::newRow("none again") << QList<int> { -1, -1 } << 2;
}

void TestMapView::annotationsAddedBackKeepTheirViews()
{
    QFETCH(QList<int>, again);
    QFETCH(int, asked);
    QList<MapAnnotationPtr> before;
    for (int i = 0; i < 5; ++i)
        before << namedAnnotation(QStringLiteral("a%1").arg(i), { hefei.latitude + 0.0005 * i, hefei.longitude });
    m_map->addAnnotations(before);
    QList<MapAnnotationView *> views;
    for (const MapAnnotationPtr &a : before)
        views << m_map->viewForAnnotation(a);
    // Baseline, so only requests made by the re-adding are counted.
    const int askedBefore = m_delegate.asked();

    m_map->removeAllAnnotations();
    QVERIFY(m_map->annotations().isEmpty());
    // Right after removeAllAnnotations none of them has a view any more.
    QVERIFY(!m_map->viewForAnnotation(before.first()));
    QList<MapAnnotationPtr> after;
    for (int index : again)
        after << (index >= 0 ? before.at(index)
                             : namedAnnotation(QStringLiteral("new"), { hefei.latitude, hefei.longitude + 0.001 }));
    m_map->addAnnotations(after);

    // The map keeps the annotations in the order they were handed over.
    QCOMPARE(m_map->annotations(), after);
    // Only the new ones were asked for; the others show in their own views.
    QCOMPARE(m_delegate.asked() - askedBefore, asked);
    for (int k = 0; k < after.size(); ++k) {
        MapAnnotationView *view = m_map->viewForAnnotation(after.at(k));
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->annotation(), after.at(k));
        // A re-added annotation gets back the very widget it had before, e.g. in "another order"
        // index 4 comes first yet still shows in views[4].
        if (again.at(k) >= 0)
            QCOMPARE(view, views.at(again.at(k)));
    }
    // Those not added again have left: their views are free for others.
    QCoreApplication::processEvents();
    for (int i = 0; i < before.size(); ++i) {
        if (!again.contains(i))
            QVERIFY(!m_map->containsAnnotation(before.at(i)));
    }
    // Later annotations lie over earlier ones.
    QWidget *layer = m_map->annotationLayer();
    for (int k = 1; k < after.size(); ++k) {
        const qsizetype below = layer->children().indexOf(m_map->viewForAnnotation(after.at(k - 1)));
        const qsizetype above = layer->children().indexOf(m_map->viewForAnnotation(after.at(k)));
        QVERIFY2(below < above, qPrintable(QStringLiteral("%1 over %2").arg(k - 1).arg(k)));
    }
}

void TestMapView::manyMarkersAreDrawnWithoutViews()
{
    // Makes the delegate's views drawable by the map, which lets it paint markers itself instead
    // of keeping one widget per marker.
    m_delegate.drawable = true;
    m_map->setZoomLevel(18);
    // A trace of 100 points across the view, 2 points apart.
    QList<MapAnnotationPtr> trace;
    // Points from x 60 to 60 + 2 × 99 = 258 along y 240, so markers overlap heavily.
    for (int i = 0; i < 100; ++i)
        trace << namedAnnotation(QStringLiteral("p%1").arg(i), m_map->convertPoint(QPointF(60 + 2 * i, 240)));
    m_map->addAnnotations(trace);
    QCOMPARE(m_map->drawnWithoutViewCount(), 100);
    QVERIFY(!m_map->viewForAnnotation(trace.first()));
    const int asked = m_delegate.asked();
    // One widget serves them all, through the pool.
    QCOMPARE(m_delegate.created, 1);
    QImage image = m_map->grab().toImage();
    QCOMPARE(image.pixelColor(60, 240), QColor(Qt::blue));
    // The first marker at x 60 and the last at x 258 are painted blue; (160, 200) lies 40 points
    // above the row, clear of any marker.
    QCOMPARE(image.pixelColor(258, 240), QColor(Qt::blue));
    QVERIFY(image.pixelColor(160, 200) != QColor(Qt::blue));

    // A report: everything again with one more; only the new one is asked for.
    trace << namedAnnotation(QStringLiteral("p100"), m_map->convertPoint(QPointF(270, 240)));
    // Everything is removed and handed back with p100 added; the map still asks for a view only
    // for p100.
    m_map->removeAllAnnotations();
    m_map->addAnnotations(trace);
    QCOMPARE(m_delegate.asked(), asked + 1);
    QCOMPARE(m_map->drawnWithoutViewCount(), 101);

    // A tap on a drawn marker selects the topmost one there, in a view of its own.
    m_delegate.events.clear();
    // p100 at x 270 lies past the rest, so the tap hits it alone; selected, it gets a widget of
    // its own and leaves the drawn count.
    tap(m_map.get(), QPointF(270, 240));
    QCOMPARE(m_delegate.events, QStringList { QStringLiteral("select:p100") });
    MapAnnotationView *selected = m_map->viewForAnnotation(trace.last());
    QVERIFY(selected && selected->isVisible() && selected->isSelected());
    QCOMPARE(m_map->drawnWithoutViewCount(), 100);
    // A tap at (160, 400), far below the row, deselects and returns p100 to being drawn.
    tap(m_map.get(), QPointF(160, 400));
    QCOMPARE(m_delegate.events.last(), QStringLiteral("deselect:p100"));
    QCOMPARE(m_map->drawnWithoutViewCount(), 101);

    // Moved far away, nothing is drawn; with few in view they have views again.
    m_map->setCenterCoordinate({ 39.9, 116.4 });
    QCOMPARE(m_map->drawnWithoutViewCount(), 0);
    // Keeps only the first ten, few enough that each gets a widget again when in view.
    m_map->removeAnnotations(trace.mid(10));
    m_map->setCenterCoordinate(trace.first()->coordinate());
    QCOMPARE(m_map->drawnWithoutViewCount(), 0);
    for (const MapAnnotationPtr &a : trace.first(10))
        QVERIFY(m_map->viewForAnnotation(a));
}

void TestMapView::reloadShowsTheNewLook_data()
{
    QTest::addColumn<int>("count");
    // One marker is shown in a widget; sixty make the map draw them itself.
    QTest::newRow("a view") << 1;
    QTest::newRow("drawn by the map") << 60;
}

void TestMapView::reloadShowsTheNewLook()
{
    QFETCH(int, count);
    m_delegate.drawable = true;
    QList<MapAnnotationPtr> markers;
    for (int i = 0; i < count; ++i)
        markers << namedAnnotation(QStringLiteral("m%1").arg(i), m_map->convertPoint(QPointF(20 + 4 * i, 100)));
    m_map->addAnnotations(markers);
    const MapAnnotationPtr last = markers.last();
    const QPoint at = m_map->convertCoordinate(last->coordinate()).toPoint();
    QCOMPARE(m_map->grab().toImage().pixelColor(at), QColor(Qt::blue));

    // Changing the delegate's colour alone repaints nothing: the marker stays blue until it is
    // reloaded.
    m_delegate.viewColor = Qt::red;
    QCOMPARE(m_map->grab().toImage().pixelColor(at), QColor(Qt::blue));
    const int asked = m_delegate.asked();
    // Reloading asks the delegate once, for this annotation only; other markers keep their old
    // look.
    m_map->reloadAnnotationView(last);
    QCOMPARE(m_delegate.asked(), asked + 1);
    const QImage image = m_map->grab().toImage();
    QCOMPARE(image.pixelColor(at), QColor(Qt::red));
    if (count > 1)
        QCOMPARE(image.pixelColor(m_map->convertCoordinate(markers.first()->coordinate()).toPoint()), QColor(Qt::blue));
}

void TestMapView::kitCalloutFollowsTheSwitch()
{
    // Without a delegate the map supplies its own pin view.
    m_map->setDelegate(nullptr);
    const auto titled = namedAnnotation(QStringLiteral("站点"), hefei);
    m_map->addAnnotation(titled);
    auto *pin = qobject_cast<MapPinAnnotationView *>(m_map->viewForAnnotation(titled));
    QVERIFY(pin);
    // The pin's tip stands on the point.
    QCOMPARE(pin->geometry().bottom() + 1, 240);
    m_map->selectAnnotation(titled);
    auto *bubble = m_map->findChild<MapCalloutBubble *>();
    QVERIFY(bubble && bubble->isVisible());
    QCOMPARE(bubble->title(), QStringLiteral("站点"));
    // The bubble shows the annotation's title and sits entirely above the pin.
    QVERIFY(bubble->geometry().bottom() <= pin->geometry().top());
    m_map->deselectAnnotation(titled);
    QVERIFY(!bubble->isVisible());
    // Turning off the pin's callout means the next selection shows no bubble.
    pin->setCanShowCallout(false);
    m_map->selectAnnotation(titled);
    QVERIFY(!bubble->isVisible());
}

void TestMapView::showAnnotationsFitsTheSet()
{
    const QList<MapAnnotationPtr> set { namedAnnotation(QStringLiteral("hf"), hefei),
                                        namedAnnotation(QStringLiteral("nj"), { 32.06, 118.80 }),
                                        namedAnnotation(QStringLiteral("sh"), { 31.23, 121.47 }) };
    m_map->setZoomLevel(17);
    m_delegate.events.clear();
    // Animated from zoom 17, so the fit runs as one animated region change that the clock then
    // finishes.
    m_map->showAnnotations(set, true);
    m_clock->advance(1000);
    QCOMPARE(m_delegate.events, (QStringList { "will:animated", "did:animated" }));
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const auto &a : set) {
        const QPointF p = m_map->convertCoordinate(a->coordinate());
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // All points lie at least 40 points inside each edge, a 240×400 room.
    QVERIFY(left >= 40 - 1e-6 && right <= 280 + 1e-6 && top >= 40 - 1e-6 && bottom <= 440 + 1e-6);
    // Tight: the set spans the room in one direction.
    QVERIFY(near(right - left, 240, 1e-6) || near(bottom - top, 400, 1e-6));
    QVERIFY(near((left + right) / 2, 160, 1e-6) && near((top + bottom) / 2, 240, 1e-6));
}

void TestMapView::showAnnotationsOfOnePoint()
{
    m_map->setZoomLevel(6);
    // A single annotation far from the current camera.
    const MapCoordinate far { 39.9, 116.4 };
    m_map->showAnnotations({ namedAnnotation(QStringLiteral("one"), far) });
    // Zooming in on one point stops at 18, and the point ends up centred horizontally.
    QCOMPARE(m_map->zoomLevel(), 18.0);
    QVERIFY(near(m_map->convertCoordinate(far).x(), 160, 1e-6));
    m_delegate.events.clear();
    // An empty list leaves the camera alone and notifies nothing.
    m_map->showAnnotations({});
    QVERIFY(m_delegate.events.isEmpty());
}

void TestMapView::showAnnotationsKeepsClearOfThePadding_data()
{
    QTest::addColumn<QSize>("size");
    // Margins in QMarginsF's order: left, top, right, bottom.
    QTest::addColumn<QMarginsF>("padding");
    // Latitude and longitude.
    QTest::addColumn<QList<QPointF>>("points");
    const QList<QPointF> wide { { 31.8596, 117.271 }, { 31.86, 117.40 }, { 31.90, 117.33 } };
    const QList<QPointF> tall { { 31.8596, 117.271 }, { 32.00, 117.28 }, { 31.93, 117.26 } };
    const QList<QPointF> square { { 31.80, 117.20 }, { 31.80, 117.30 }, { 31.885, 117.20 }, { 31.885, 117.30 } };
    // Two heights of the same width, each running the same paddings and point sets.
    for (const QSize size : { QSize(320, 524), QSize(320, 436) }) {
        const QByteArray h = " " + QByteArray::number(size.height());
        QTest::newRow("even" + h) << size << QMarginsF(40, 40, 40, 40) << square;
        QTest::newRow("buttons below, wide set" + h) << size << QMarginsF(39, 24, 67, 123) << wide;
        QTest::newRow("buttons below, tall set" + h) << size << QMarginsF(39, 24, 67, 123) << tall;
        QTest::newRow("buttons below, square set" + h) << size << QMarginsF(39, 24, 67, 123) << square;
        QTest::newRow("panel on top" + h) << size << QMarginsF(4, 150, 4, 4) << tall;
        QTest::newRow("panel at the left" + h) << size << QMarginsF(200, 4, 4, 4) << wide;
    }
}

void TestMapView::showAnnotationsKeepsClearOfThePadding()
{
    QFETCH(QSize, size);
    QFETCH(QMarginsF, padding);
    QFETCH(QList<QPointF>, points);
    // The widget size of this row replaces init's 320×480; zoom 5 starts well away from the fitted
    // result.
    m_map->resize(size);
    m_map->setZoomLevel(5);
    QList<MapAnnotationPtr> set;
    for (const QPointF &c : points)
        set << namedAnnotation(QString::number(set.size()), { c.x(), c.y() });
    // Unanimated, so the camera is final as soon as the call returns.
    m_map->showAnnotations(set, padding, false);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const MapAnnotationPtr &a : set) {
        const QPointF p = m_map->convertCoordinate(a->coordinate());
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // The widget rectangle minus the padding; e.g. 320×524 with (39, 24, 67, 123) leaves x 39 to
    // 253 and y 24 to 401, 214 by 377.
    const QRectF room = QRectF(QPointF(0, 0), QSizeF(size)).marginsRemoved(padding);
    const QString where = QStringLiteral("points %1..%2 x %3..%4, room %5..%6 x %7..%8")
                              .arg(left)
                              .arg(right)
                              .arg(top)
                              .arg(bottom)
                              .arg(room.left())
                              .arg(room.right())
                              .arg(room.top())
                              .arg(room.bottom());
    QVERIFY2(left >= room.left() - 1e-6 && right <= room.right() + 1e-6 && top >= room.top() - 1e-6
                 && bottom <= room.bottom() + 1e-6,
             qPrintable(where));
    // Centred in the room, and as large as it allows in one direction.
    QVERIFY2(near((left + right) / 2, room.center().x(), 1e-6) && near((top + bottom) / 2, room.center().y(), 1e-6),
             qPrintable(where));
    QVERIFY2(near(right - left, room.width(), 1e-6) || near(bottom - top, room.height(), 1e-6), qPrintable(where));
}

void TestMapView::overlaysDrawInOrderBelowAnnotations()
{
    QStringList drawn;
    int asked = 0;
    // Every call is counted; the fourth returns no renderer, so that overlay stays on the map
    // without one.
    m_delegate.renderer = [&](const MapOverlayPtr &overlay) -> MapOverlayRendererPtr {
        ++asked;
        if (asked == 4)
            return nullptr;
        return std::make_shared<RecordingRenderer>(overlay, QStringLiteral("o%1").arg(asked), &drawn);
    };
    QList<MapOverlayPtr> lines;
    for (int i = 0; i < 4; ++i)
        lines << MapPolyline::polylineWithCoordinates({ hefei, { hefei.latitude + i, hefei.longitude } });
    m_map->addOverlays(lines);
    // Adding an overlay already on the map asks for no renderer and leaves the list unchanged.
    m_map->addOverlay(lines.first());
    QCOMPARE(asked, 4);
    QCOMPARE(m_map->overlays(), lines);
    QVERIFY(!m_map->rendererForOverlay(lines.at(3)));
    // With o2's overlay removed and the fourth lacking a renderer, only o1 and o3 draw, in the
    // order added.
    m_map->removeOverlay(lines.at(1));
    m_map->grab();
    QCOMPARE(drawn, (QStringList { "o1", "o3" }));

    // A red line under a blue marker: the marker covers the line.
    m_map->removeAllOverlays();
    m_delegate.renderer = [](const MapOverlayPtr &overlay) -> MapOverlayRendererPtr {
        // The overlays here are all polylines, so the downcast matches what was added.
        auto renderer = std::make_shared<MapPolylineRenderer>(std::static_pointer_cast<MapPolyline>(overlay));
        renderer->setLineWidth(6);
        renderer->setStrokeColor(Qt::red);
        return renderer;
    };
    const MapCoordinate west = m_map->convertPoint(QPointF(20, 240));
    const MapCoordinate east = m_map->convertPoint(QPointF(300, 240));
    m_map->addOverlay(MapPolyline::polylineWithCoordinates({ west, east }));
    m_map->addAnnotation(namedAnnotation(QStringLiteral("marker"), hefei));
    const QImage image = m_map->grab().toImage();
    // Where the marker at the centre covers the line the pixel is blue; at x 60 the line shows
    // red.
    QCOMPARE(image.pixelColor(160, 240), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(60, 240), QColor(Qt::red));
}

void TestMapView::longSegmentsFarOutsideStillDraw()
{
    // At zoom 25 both ends lie far beyond the widget, yet the vertical line through the centre
    // must still reach pixels above and below it.
    m_map->setZoomLevel(25);
    m_delegate.renderer = [](const MapOverlayPtr &overlay) -> MapOverlayRendererPtr {
        auto renderer = std::make_shared<MapPolylineRenderer>(std::static_pointer_cast<MapPolyline>(overlay));
        renderer->setLineWidth(4);
        renderer->setStrokeColor(Qt::red);
        return renderer;
    };
    // Ends thousands of kilometres away, millions of points outside the widget.
    const MapCoordinate north { hefei.latitude + 20, hefei.longitude };
    const MapCoordinate south { hefei.latitude - 20, hefei.longitude };
    m_map->addOverlay(MapPolyline::polylineWithCoordinates({ north, south }));
    const QImage image = m_map->grab().toImage();
    QCOMPARE(image.pixelColor(160, 100), QColor(Qt::red));
    QCOMPARE(image.pixelColor(160, 400), QColor(Qt::red));
}

void TestMapView::labelLiesOutsideTheView()
{
    const auto a = namedAnnotation(QStringLiteral("a"), hefei);
    m_map->addAnnotation(a);
    MapAnnotationView *view = m_map->viewForAnnotation(a);
    view->label()->setText(QStringLiteral("皖A12345"));
    // Label geometry is given relative to the view's top-left corner and may extend outside the
    // view.
    view->setLabelGeometry(QRect(-20, -30, 60, 18));
    QVERIFY(view->label()->isVisible());
    // The label's geometry is in the same parent coordinates as the view, offset by (-20, -30).
    QCOMPARE(view->label()->geometry(), QRect(view->geometry().topLeft() + QPoint(-20, -30), QSize(60, 18)));
    // After the map moves, the label keeps its offset from the view.
    m_map->setCenterCoordinate({ hefei.latitude + 0.001, hefei.longitude });
    QCOMPARE(view->label()->geometry().topLeft(), view->geometry().topLeft() + QPoint(-20, -30));
    // Removing the annotation hides its label.
    m_map->removeAnnotation(a);
    QVERIFY(!view->label()->isVisible());
}

QUONDA_TEST(TestMapView)
#include "tst_MapView.moc"
