/*
 * Exercises BaseMapViewController through a real MapView: how it sets up the map on load, how its
 * zoom buttons step and where they sit, how covering widgets shrink the usable map area, how
 * points are scrolled into that area, which annotation view each kind of point gets, and what the
 * bubble shows. Each test builds its own screen, sizes it, and calls loadViewIfNeeded before
 * reading any subview. ScreenMetrics and Deployment are process-wide, so cleanup resets both after
 * every test function. PlateScreen supplies the plate text that bubbles show, and position builds
 * the vehicle points the marker and bubble tests add.
 */
#include "core/util/Deployment.h"
#include "map/ArrowAnnotationView.h"
#include "map/BaseMapViewController.h"
#include "map/CalloutAnnotationView.h"
#include "map/CharWrapLabel.h"
#include "map/LocationInfoCell.h"
#include "map/customAnoView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapPointAnnotation.h"
#include "platform/ui/MapPolyline.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Toast.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

namespace {
// A map screen that shows a plate in its bubbles, as the playback screen does.
class PlateScreen : public BaseMapViewController
{
public:
    // Lower-case on purpose: the expected bubble texts show it upper-cased, so these tests also
    // check that conversion.
    QString plate = QStringLiteral("皖a12345");

protected:
    QString calloutVehicleNO(const DetailAnnotation &) const override { return plate; }
};

// Builds a vehicle point with a fixed car image and a readable GPS time; callers change the time,
// address or detail flag afterwards to pick the case under test.
std::shared_ptr<DetailAnnotation> position(const MapCoordinate &at, float speed, int direction)
{
    auto a = std::make_shared<DetailAnnotation>();
    a->setCoordinate(at);
    a->setSpeed(speed);
    // The direction becomes the arrow view's rotation and the bubble's direction line, so tests
    // pass distinct values to tell them apart.
    a->setDirection(direction);
    a->setImageName(QStringLiteral("map_car_2.png"));
    a->setGPSTime(QStringLiteral("2014-05-06 14:37:12"));
    return a;
}
} // namespace

class TestBaseMapViewController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void setUpOnLoad();
    void zoomButtonsStepWithinLimits_data();
    void zoomButtonsStepWithinLimits();
    void zoomButtonsByScreenHeight_data();
    void zoomButtonsByScreenHeight();
    void coversTakeTheCheapestBand_data();
    void coversTakeTheCheapestBand();
    void noticeCoversTheMapWhileItShows();
    void broughtIntoTheUncoveredPart_data();
    void broughtIntoTheUncoveredPart();
    void standardMarkerViews();
    void bubbleTexts_data();
    void bubbleTexts();
    void bubbleTextStaysWithinTheContent();
    void clearMapView();
};

// Qt calls this after every test function. It puts the global screen size back to tall so a
// short-screen row cannot change the layout of later tests.
void TestBaseMapViewController::cleanup()
{
    Deployment::clearOverrides();
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
}

// Checks what loading sets up: a map filling the screen with the screen as its delegate, the
// default zoom and centre, no scale, compass or user location, and a search object holding the
// deployment's map key.
void TestBaseMapViewController::setUpOnLoad()
{
    // The key is set before the screen exists, since the test expects the search object to hold
    // this value after load.
    Deployment::setValue(Deployment::MapKey, QStringLiteral("0123456789abcdef0123456789abcdef"));
    BaseMapViewController screen;
    screen.resize(320, 504);
    screen.show();
    screen.loadViewIfNeeded();
    MapView *map = screen.mapView();
    QVERIFY(map);
    QCOMPARE(map->parentWidget(), &screen);
    QCOMPARE(map->geometry(), QRect(0, 0, 320, 504));
    QCOMPARE(map->delegate(), static_cast<MapViewDelegate *>(&screen));
    QCOMPARE(map->zoomLevel(), 18.0);
    QVERIFY(std::abs(map->centerCoordinate().latitude - 31.8596) < 1e-9);
    QVERIFY(std::abs(map->centerCoordinate().longitude - 117.271) < 1e-9);
    QVERIFY(map->isZoomEnabled() && map->isScrollEnabled());
    QVERIFY(!map->showsScale() && !map->showsCompass() && !map->showsUserLocation());
    QCOMPARE(screen.search()->searchKey(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(screen.search()->delegate(), static_cast<PlaceSearchDelegate *>(&screen));
    // No long-press recogniser is installed by default.
    QVERIFY(!screen.longPress());
    // The map resizes with the screen; the buttons keep their place.
    const QPoint zoomIn = screen.zoomInButton()->pos();
    screen.resize(320, 416);
    QCOMPARE(map->geometry(), QRect(0, 0, 320, 416));
    // The buttons are children of the map and keep their position, so shrinking the map does not
    // move them.
    QCOMPARE(screen.zoomInButton()->pos(), zoomIn);
    QCOMPARE(screen.zoomInButton()->parentWidget(), map);
}

// The buttons step by 0.5 only while the level is below 24.5 (in) or above 5.5 (out). The result
// may pass those bounds: 24.4 goes to 24.9 and 5.6 goes to 5.1. A level already at or beyond the
// bound is left alone.
void TestBaseMapViewController::zoomButtonsStepWithinLimits_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("in");
    QTest::addColumn<double>("expected");
    QTest::newRow("18 in") << 18.0 << true << 18.5;
    QTest::newRow("24.4 in") << 24.4 << true << 24.9;
    QTest::newRow("24.5 in stays") << 24.5 << true << 24.5;
    QTest::newRow("24.9 in stays") << 24.9 << true << 24.9;
    QTest::newRow("18 out") << 18.0 << false << 17.5;
    QTest::newRow("5.6 out") << 5.6 << false << 5.1;
    QTest::newRow("5.5 out stays") << 5.5 << false << 5.5;
    QTest::newRow("4 out stays") << 4.0 << false << 4.0;
}

void TestBaseMapViewController::zoomButtonsStepWithinLimits()
{
    QFETCH(double, start);
    QFETCH(bool, in);
    QFETCH(double, expected);
    BaseMapViewController screen;
    screen.resize(320, 504);
    screen.loadViewIfNeeded();
    screen.mapView()->setZoomLevel(start);
    (in ? screen.zoomInButton() : screen.zoomOutButton())->click();
    QCOMPARE(screen.mapView()->zoomLevel(), expected);
}

// Button offsets are measured up from the map's bottom edge. On the short screen both buttons sit
// 100 points higher than on the tall one.
void TestBaseMapViewController::zoomButtonsByScreenHeight_data()
{
    QTest::addColumn<QSize>("screenSize");
    QTest::addColumn<int>("inAbove");
    QTest::addColumn<int>("outAbove");
    QTest::newRow("480 high") << ScreenMetrics::shortScreen << 200 << 160;
    QTest::newRow("568 high") << ScreenMetrics::tallScreen << 100 << 60;
}

void TestBaseMapViewController::zoomButtonsByScreenHeight()
{
    QFETCH(QSize, screenSize);
    QFETCH(int, inAbove);
    QFETCH(int, outAbove);
    ScreenMetrics::setScreenSize(screenSize);
    BaseMapViewController screen;
    // The 64 subtracted stands for the bars above the screen. The offsets are taken from the map's
    // real height, so the test does not depend on that figure.
    screen.resize(320, screenSize.height() - 64);
    screen.loadViewIfNeeded();
    const int bottom = screen.mapView()->height();
    // x = 270 with width 40 leaves 10 points at the right of the 320-wide map. This column is the
    // 50-point right margin seen in the cover tests.
    QCOMPARE(screen.zoomInButton()->geometry(), QRect(270, bottom - inAbove, 40, 40));
    QCOMPARE(screen.zoomOutButton()->geometry(), QRect(270, bottom - outAbove, 40, 40));
    QCOMPARE(screen.zoomInButton()->imageName(ImageButton::State::Normal),
             QStringLiteral("default_main_zoombar_zoomin_normal.png"));
    QCOMPARE(screen.zoomOutButton()->imageName(ImageButton::State::Highlighted),
             QStringLiteral("default_main_zoombar_zoomout_highlighted.png"));
}

// Each row gives the margin per side that coveredMapMargins should report. Every cover is moved
// into the cheapest edge band that holds it, and the zoom column always takes the right 50.
void TestBaseMapViewController::coversTakeTheCheapestBand_data()
{
    QTest::addColumn<QSize>("screenSize");
    // A cover over the map, in the screen's points; an invalid one adds none.
    QTest::addColumn<QRect>("cover");
    QTest::addColumn<bool>("coverShown");
    QTest::addColumn<QMarginsF>("margins");
    for (const QSize size : { ScreenMetrics::tallScreen, ScreenMetrics::shortScreen }) {
        const bool tall = size == ScreenMetrics::tallScreen;
        // 44 matches the height subtracted in the test body, so h is the map height and h - 80
        // puts a cover 80 above the bottom.
        const int h = size.height() - 44;
        const QByteArray name = tall ? " tall" : " short";
        // The zoom buttons alone: the band of their column at the right; on
        // the tall screen the lower one sits so low that the band under its
        // top loses less.
        const double zoomBottom = tall ? 60 : 0;
        // With no cover the result comes from the buttons alone. On the short screen the out
        // button sits 160 above the bottom, so only the right band is used and the bottom margin
        // is 0.
        QTest::newRow("zoom buttons" + name) << size << QRect() << true << QMarginsF(0, 0, 50, zoomBottom);
        QTest::newRow("buttons at the bottom" + name)
            << size << QRect(5, h - 80, 155, 30) << true << QMarginsF(0, 0, 50, 80);
        QTest::newRow("hidden buttons" + name)
            << size << QRect(5, h - 80, 155, 30) << false << QMarginsF(0, 0, 50, zoomBottom);
        QTest::newRow("panel at the top" + name)
            << size << QRect(0, 0, 320, 60) << true << QMarginsF(0, 60, 50, zoomBottom);
        QTest::newRow("strip at the left" + name)
            << size << QRect(0, 0, 30, h) << true << QMarginsF(30, 0, 50, zoomBottom);
        // Clipped to the map, this cover reaches only 40 up from the bottom. On the tall screen
        // the buttons' 60 is larger and wins.
        QTest::newRow("partly off the map" + name)
            << size << QRect(-20, h - 40, 100, 100) << true << QMarginsF(0, 0, 50, std::max(40.0, zoomBottom));
    }
}

void TestBaseMapViewController::coversTakeTheCheapestBand()
{
    QFETCH(QSize, screenSize);
    QFETCH(QRect, cover);
    QFETCH(bool, coverShown);
    QFETCH(QMarginsF, margins);
    ScreenMetrics::setScreenSize(screenSize);
    BaseMapViewController screen;
    screen.resize(320, screenSize.height() - 44);
    screen.show();
    screen.loadViewIfNeeded();
    // An invalid rect means the row tests the zoom buttons alone, so no panel is added.
    if (cover.isValid()) {
        auto *panel = new QWidget(&screen);
        panel->setGeometry(cover);
        panel->setVisible(coverShown);
        // The panel is a child of the screen and is shown or hidden before it is registered, so
        // the margins reflect its current visibility.
        screen.addMapCover(panel);
    }
    QCOMPARE(screen.coveredMapMargins(), margins);
}

// A notice over the screen and the alarm banner of the vehicle's screen that
// holds it count as covers while they show, and only then.
void TestBaseMapViewController::noticeCoversTheMapWhileItShows()
{
    BaseMapViewController screen;
    screen.resize(320, 472);
    screen.show();
    screen.loadViewIfNeeded();
    // Baseline without the notice, used to show that dismissing it removes its cover completely.
    const QMarginsF alone = screen.coveredMapMargins();

    Toast *toast = Toast::showOn(&screen, QStringLiteral("下载了10个"), false, false);
    QVERIFY(toast);
    // QRect::bottom() is inclusive, so the top margin is one more than it: the first row below the
    // notice.
    QCOMPARE(screen.coveredMapMargins().top(), double(toast->geometry().bottom() + 1));
    toast->dismiss();
    QCOMPARE(screen.coveredMapMargins(), alone);
}

// In every shifted row the point lands 4 points clear of the reach. For example, a marker under
// the panel ends at 100 + 20 + 4 = 124, and one under the buttons at 270 - 13 - 4 = 253.
void TestBaseMapViewController::broughtIntoTheUncoveredPart_data()
{
    // The map is 320 x 472 under a panel 100 high; the zoom buttons take the
    // right 50 and the - button the bottom 60, so the uncovered part runs
    // from (0, 100) to (270, 412), with its middle at (135, 256).
    QTest::addColumn<QPointF>("at");
    // Reach is how far the drawn view extends from its point on each side. The whole extent, not
    // just the point, must fit.
    QTest::addColumn<QMarginsF>("reach");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("inSight");
    QTest::addColumn<QPointF>("landing");
    const QMarginsF marker(13, 20, 13, 20);
    // A bubble of 240 x 120 above its point, over a marker.
    const QMarginsF bubble(120, 135, 120, 20);
    QTest::newRow("in sight stays") << QPointF(100, 300) << marker << false << true << QPointF(100, 300);
    QTest::newRow("under the panel: just below it")
        << QPointF(100, 50) << marker << false << false << QPointF(100, 124);
    QTest::newRow("under the zoom buttons: just beside them")
        << QPointF(290, 300) << marker << false << false << QPointF(253, 300);
    QTest::newRow("centred") << QPointF(100, 50) << marker << true << false << QPointF(135, 256);
    QTest::newRow("centred bubble, whole") << QPointF(100, 300) << bubble << true << false << QPointF(135, 256);
    // The bubble's top must clear the panel: 100 + 135 + 4 = 239. x is already the middle, so it
    // stays.
    QTest::newRow("bubble under the panel") << QPointF(135, 150) << bubble << false << false << QPointF(135, 239);
    QTest::newRow("too tall: its top in sight")
        << QPointF(100, 300) << QMarginsF(13, 400, 13, 20) << false << false << QPointF(100, 504);
    // A tab at the left edge beside the bubble's lower corner: the bands at
    // both sides leave too little width, yet right of the tab and above the
    // zoom buttons the bubble lies clear of both.
    QTest::newRow("between a tab and the zoom buttons")
        << QPointF(150, 300) << bubble << false << false << QPointF(174, 300);
}

void TestBaseMapViewController::broughtIntoTheUncoveredPart()
{
    QFETCH(QPointF, at);
    QFETCH(QMarginsF, reach);
    QFETCH(bool, centre);
    QFETCH(bool, inSight);
    QFETCH(QPointF, landing);
    BaseMapViewController screen;
    screen.resize(320, 472);
    screen.show();
    screen.loadViewIfNeeded();
    auto *panel = new QWidget(&screen);
    panel->setGeometry(0, 0, 320, 100);
    panel->show();
    screen.addMapCover(panel);
    // Checked before any tab is added, so this rect is the same for every row.
    QCOMPARE(screen.uncoveredMapRect(), QRectF(0, 100, 270, 312));
    // Only the row whose tag starts with "between" adds the left tab.
    if (QByteArray(QTest::currentDataTag()).startsWith("between")) {
        auto *tab = new QWidget(&screen);
        tab->setGeometry(0, 200, 50, 60);
        tab->show();
        screen.addMapCover(tab);
    }
    MapView *map = screen.mapView();
    // The test goes through a coordinate so it can read back where the same spot is drawn after
    // the map moves.
    const MapCoordinate point = map->convertPoint(at);

    // Checked before moving, because this is the state bringIntoUncoveredPart starts from.
    QCOMPARE(screen.liesInUncoveredPart(point, reach), inSight);
    screen.bringIntoUncoveredPart(point, reach, centre, false);
    const QPointF now = map->convertCoordinate(point);
    QVERIFY2(std::abs(now.x() - landing.x()) < 1e-3 && std::abs(now.y() - landing.y()) < 1e-3,
             qPrintable(QStringLiteral("%1,%2").arg(now.x()).arg(now.y())));
}

// Each kind of point gets its own view class and reuse identifier. Views are kept in pools per
// identifier and handed out again after removal.
void TestBaseMapViewController::standardMarkerViews()
{
    PlateScreen screen;
    screen.resize(320, 504);
    screen.show();
    screen.loadViewIfNeeded();
    MapView *map = screen.mapView();
    const MapCoordinate centre = BaseMapViewController::defaultCenter;

    const auto vehicle = position(centre, 20, 90);
    map->addAnnotation(vehicle);
    auto *arrow = qobject_cast<ArrowAnnotationView *>(map->viewForAnnotation(vehicle));
    QVERIFY(arrow);
    QCOMPARE(arrow->reuseIdentifier(), QStringLiteral("pointReuseIdentifier"));
    QCOMPARE(arrow->mapView(), map);
    QCOMPARE(arrow->detailAnnotation(), vehicle);
    // The arrow's rotation is the point's direction in degrees.
    QCOMPARE(arrow->rotation(), 90.0);

    auto copy = position(centre, 20, 90);
    // The flag alone makes the same kind of point use the bubble view instead of the arrow.
    copy->setIsForDetail(true);
    map->addAnnotation(copy);
    auto *bubble = qobject_cast<CalloutAnnotationView *>(map->viewForAnnotation(copy));
    QVERIFY(bubble);
    QCOMPARE(bubble->reuseIdentifier(), QStringLiteral("calloutReuseIdentifier"));
    QVERIFY(bubble->busInfoView());
    // The info cell lives inside the bubble's content view. The bubble tests read its labels from
    // there.
    QCOMPARE(bubble->busInfoView()->parentWidget(), bubble->contentView());

    const auto other = std::make_shared<MapPointAnnotation>(centre);
    map->addAnnotation(other);
    // Any annotation that is not a detail point falls back to this view.
    auto *fallback = qobject_cast<customAnoView *>(map->viewForAnnotation(other));
    QVERIFY(fallback);
    // The identifier differs from the arrow's, so fallback views and arrows sit in separate pools.
    QCOMPARE(fallback->reuseIdentifier(), QStringLiteral("pointReuseIndetifier"));
    QCOMPARE(fallback->image().size(), QSize(26, 40));
    QVERIFY(fallback->canShowCallout() && fallback->animatesDrop() && fallback->isDraggable());

    // Views go back to their own pools and come out again for new points.
    map->removeAllAnnotations();
    const auto next = position(centre, 0, 180);
    next->setImageName(QStringLiteral("map_car_3.png"));
    const auto nextOther = std::make_shared<MapPointAnnotation>(centre);
    map->addAnnotations({ next, nextOther });
    // The same arrow object comes back and is rebound, taking the new point and its 180-degree
    // direction.
    QCOMPARE(map->viewForAnnotation(next), static_cast<MapAnnotationView *>(arrow));
    QCOMPARE(arrow->detailAnnotation(), next);
    QCOMPARE(arrow->rotation(), 180.0);
    QCOMPARE(map->viewForAnnotation(nextOther), static_cast<MapAnnotationView *>(fallback));
    QCOMPARE(fallback->annotation(), MapAnnotationPtr(nextOther));
}

// Speed is cut down to a whole number rather than rounded, so 35.9 shows 35. A time that cannot be
// read shows nothing after its prefix. With no address set, the address line keeps only its
// prefix.
void TestBaseMapViewController::bubbleTexts_data()
{
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("speed cut down, no address") << 35.9f << "2014-05-06 14:37:12" << QString()
                                                << QStringList { "卫星时间:2014-05-06 14:37:12", "速度:35 公里/小时",
                                                                 "地址:", "方向:270", "当前车辆:皖A12345" };
    QTest::newRow("with address") << 0.0f << "2019-12-31 23:59:59"
                                  << "安徽省合肥市"
                                  << QStringList { "卫星时间:2019-12-31 23:59:59", "速度:0 公里/小时",
                                                   "地址:安徽省合肥市", "方向:270", "当前车辆:皖A12345" };
    QTest::newRow("unreadable time") << 12.0f << "yesterday"
                                     << "x"
                                     << QStringList { "卫星时间:", "速度:12 公里/小时", "地址:x", "方向:270",
                                                      "当前车辆:皖A12345" };
}

void TestBaseMapViewController::bubbleTexts()
{
    QFETCH(float, speed);
    QFETCH(QString, time);
    QFETCH(QString, address);
    QFETCH(QStringList, texts);
    PlateScreen screen;
    screen.resize(320, 504);
    screen.loadViewIfNeeded();
    auto copy = position(BaseMapViewController::defaultCenter, speed, 270);
    copy->setIsForDetail(true);
    copy->setGPSTime(time);
    // A null address means the row leaves the address unset instead of setting an empty string.
    if (!address.isNull())
        copy->setAddress(address);
    screen.mapView()->addAnnotation(copy);
    auto *bubble = qobject_cast<CalloutAnnotationView *>(screen.mapView()->viewForAnnotation(copy));
    QVERIFY(bubble);
    const LocationInfoCell *cell = bubble->busInfoView();
    QCOMPARE((QStringList { cell->GPSTimeLabel()->text(), cell->speedLabel()->text(), cell->addressLabel()->text(),
                            cell->direction()->text(), cell->currentVehicle()->text() }),
             texts);
}

// clearMapView removes annotations and overlays, detaches the map delegate and turns off user
// location. clearSearch separately detaches the search delegate.
void TestBaseMapViewController::clearMapView()
{
    BaseMapViewController screen;
    screen.resize(320, 504);
    screen.loadViewIfNeeded();
    MapView *map = screen.mapView();
    map->setShowsUserLocation(true);
    map->addAnnotation(position(BaseMapViewController::defaultCenter, 1, 1));
    map->addOverlay(MapPolyline::polylineWithCoordinates({ { 31, 117 }, { 32, 118 } }));
    screen.clearMapView();
    QVERIFY(map->annotations().isEmpty());
    QVERIFY(map->overlays().isEmpty());
    QVERIFY(!map->delegate());
    QVERIFY(!map->showsUserLocation());
    screen.clearSearch();
    QVERIFY(!screen.search()->delegate());
}

// A long address must not push any label outside the bubble's content.
void TestBaseMapViewController::bubbleTextStaysWithinTheContent()
{
    PlateScreen screen;
    screen.resize(320, 504);
    screen.show();
    screen.loadViewIfNeeded();
    auto copy = position(BaseMapViewController::defaultCenter, 35, 90);
    copy->setIsForDetail(true);
    copy->setGPSTime(QStringLiteral("2014-05-06 14:37:12"));
    copy->setAddress(QStringLiteral("安徽省合肥市蜀山区长江西路与潜山路交口东南角大蜀山森林公园南门停车场东侧路"));
    screen.mapView()->addAnnotation(copy);
    auto *bubble = qobject_cast<CalloutAnnotationView *>(screen.mapView()->viewForAnnotation(copy));
    QVERIFY(bubble);
    QWidget *content = bubble->contentView();
    const LocationInfoCell *cell = bubble->busInfoView();
    for (const QLabel *label : cell->findChildren<QLabel *>()) {
        // Label positions are mapped into the content view's coordinates, so labels nested inside
        // the cell are compared on the same axes.
        const QRect area(label->mapTo(content, QPoint(0, 0)), label->size());
        QVERIFY2(content->rect().contains(area), qPrintable(label->text()));
    }
    // The whole address, wrapped anywhere at the size it is drawn with,
    // takes no more room than its label has.
    auto *address = qobject_cast<CharWrapLabel *>(cell->addressLabel());
    QVERIFY(address);
    // The label may shrink its font to fit, so the bound is measured with the pixel size it
    // reports it fitted, not its nominal font.
    QFont font = address->font();
    font.setPixelSize(address->fittedPixelSize());
    // TextWrapAnywhere allows breaks between any characters. This suits an address written without
    // spaces.
    const QRect text = QFontMetrics(font).boundingRect(address->contentsRect(), Qt::TextWrapAnywhere, address->text());
    QVERIFY(address->contentsRect().contains(text));
}

QUONDA_TEST(TestBaseMapViewController)
#include "tst_BaseMapViewController.moc"
