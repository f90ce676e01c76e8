/*
 * Tests the real-time tab's tracking mode, where the position-show setting is "1" and the tab
 * draws the phone's position from a recording source next to the vehicle's last known position.
 * Most tests build a Tracking fixture, which opens the tab online and waits for background work to
 * end. They then deliver phone positions and advance the virtual clock. Finally they check the
 * markers, the three centring buttons' images, the bubble and panel geometry, and the toasts. The
 * refusal tests use a plain Fixture instead, because the location world must be set up before the
 * tab is opened. The helpers correct a phone coordinate the same way the tab does, compare
 * coordinates to rounding, and check that a centred marker's open bubble lies in full sight.
 */
#include "RealtimeFixture.h"
#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/MapAnnotationView.h"
#include "platform/ui/Toast.h"

using namespace RealtimeTest;

namespace {
// Where the phone is: a few hundred metres from the vehicle.
const QGeoCoordinate phoneAt(31.8561, 117.2655);

// Applies the same correction as correctedOf in the fixture, with the same flags in the same
// order, but from degrees in a QGeoCoordinate rather than from the terminal's millionths.
MapCoordinate correctedPhone(const QGeoCoordinate &at)
{
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(at.latitude(), at.longitude(), 1),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(at.latitude(), at.longitude(), 0) };
}

// Passes only when both coordinates differ by less than 1e-9 degrees, far below any visible
// distance, so it in effect demands the same computed value with only rounding allowed.
bool near(const MapCoordinate &a, const MapCoordinate &b)
{
    return std::abs(a.latitude - b.latitude) < 1e-9 && std::abs(a.longitude - b.longitude) < 1e-9;
}

// A marker a centring button chose: about the middle of the map, moved aside
// only as far as its open bubble needs to lie clear of what covers the map.
QStringList notCentredOn(VEMRealTimePositionView *screen, const std::shared_ptr<DetailAnnotation> &marker)
{
    // Collects every problem found and returns them as a list that is empty when the marker is
    // accepted.
    MapView *map = screen->mapView();
    QStringList wrong;
    const QPointF at = map->convertCoordinate(marker->coordinate());
    const QPointF middle = QRectF(map->rect()).center();
    // The marker may sit up to 40 points off the middle on each axis. For example, on a
    // 320-point-wide map the middle x is 160, so a marker at x 190 passes and one at x 210 is
    // reported.
    if (std::abs(at.x() - middle.x()) > 40 || std::abs(at.y() - middle.y()) > 40)
        wrong << QStringLiteral("marker at %1,%2").arg(at.x()).arg(at.y());
    // The bubble is looked up through the tab's callout annotation. Without one there is nothing
    // to check for covers, so "no bubble" is returned at once.
    const MapAnnotationView *bubble
        = screen->calloutAnnotation() ? map->viewForAnnotation(screen->calloutAnnotation()) : nullptr;
    if (!bubble)
        return wrong << QStringLiteral("no bubble");
    // The bubble's rectangle is mapped into the tab's points, because hiddenParts measures the
    // covers and the map in those.
    return wrong + hiddenParts(screen, QRectF(bubble->mapTo(screen, QPoint(0, 0)), bubble->size()));
}

// The tab in tracking mode, on display, with the vehicle's last position known.
struct Tracking : Fixture
{
    // The setting is written before open(), so the tab is already in tracking mode on its first
    // display, as noFixDrawsNothing checks.
    explicit Tracking(bool online = true)
    {
        SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingPositionShow),
                                                         QStringLiteral("1"));
        open(online);
        // Lets the lookups started by the web service's answer finish and be taken in before a
        // test delivers anything.
        settle();
    }

    // Skips annotations flagged isForDetail. A marker without an image still counts, as an empty
    // string, so it stays visible in the comparison.
    QStringList imagesOn() const
    {
        QStringList images;
        for (const auto &d : detailsOnMap()) {
            if (!d->isForDetail())
                images << d->imageName().value_or(QString());
        }
        return images;
    }

    // Gives "image/background" for the all, start and destination buttons in that order. The
    // chosen button shows its "2" image over new_header.png, as the data rows of centringChoices
    // spell out.
    QStringList buttonLooks() const
    {
        QStringList looks;
        for (ImageButton *b : { screen->allButton(), screen->startButton(), screen->destinationButton() })
            looks << b->imageName() + QLatin1Char('/') + b->backgroundImageName();
        return looks;
    }
};
} // namespace

class TestTrackingMode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noFixDrawsNothing();
    void bothButtonBeforeAnythingIsDrawn();
    void drawsPhoneAndVehicle();
    void centringChoices_data();
    void centringChoices();
    void redrawOnVehicleChoiceKeepsPanel();
    void oneRedrawPerPeriod();
    void noVehiclePositionDrawsNothing();
    void deniedShowsTheVehicleAloneAndSaysSoOnce_data();
    void deniedShowsTheVehicleAloneAndSaysSoOnce();
    void noSourceSaysSoOnce();
    void locationOnlyWhileOnDisplay();
};

// Before any phone fix arrives, the source must already be updating with best accuracy and no
// distance filter. Its calls must open with requestAlways, requestWhenInUse, stop, and a start
// must come later, yet nothing is drawn.
void TestTrackingMode::noFixDrawsNothing()
{
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    QVERIFY(screen->isTrackingMode());
    RecordingLocationSource *source = t.location.current();
    QVERIFY(source);
    QCOMPARE(screen->locationManager(), source);
    QVERIFY(source->isUpdatingLocation());
    QCOMPARE(
        t.location.world().calls.mid(0, 3),
        QStringList({ QStringLiteral("requestAlways"), QStringLiteral("requestWhenInUse"), QStringLiteral("stop") }));
    QVERIFY(t.location.world().calls.contains(QStringLiteral("start")));
    QCOMPARE(source->desiredAccuracy(), PhoneLocationSource::accuracyBest);
    QCOMPARE(source->distanceFilter(), PhoneLocationSource::distanceFilterNone);
    // In tracking mode an online vehicle gets no trace marker of its own.
    QVERIFY(t.imagesOn().isEmpty());
    QVERIFY(!screen->isPosition());
    QVERIFY(!screen->allButton()->isVisibleTo(screen));
}

// With nothing drawn yet, both the button click and the posted notification must leave the
// annotations and the centre untouched while still recording the "both" choice.
void TestTrackingMode::bothButtonBeforeAnythingIsDrawn()
{
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    const QList<MapAnnotationPtr> before = screen->mapView()->annotations();
    const MapCoordinate centre = screen->mapView()->centerCoordinate();
    screen->allButton()->click();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::allButtonAction));
    QCOMPARE(screen->mapView()->annotations(), before);
    QVERIFY(near(screen->mapView()->centerCoordinate(), centre));
    QCOMPARE(screen->isChooseButton(), int(VEMRealTimePositionView::ChooseBoth));
}

void TestTrackingMode::drawsPhoneAndVehicle()
{
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    // The clock starts at 08:00 in the fixture, so advancing 5000 ms makes the phone marker's time
    // read 08:00:05, distinct from the vehicle's 2025 time.
    t.clock.advance(5000);
    QVERIFY(t.location.current()->deliver(phoneAt));

    QCOMPARE(t.imagesOn(), QStringList({ QStringLiteral("start.png"), QStringLiteral("end.png") }));
    const auto phone = screen->startAnnotation2();
    const auto vehicle = screen->destinationAnnotation2();
    QVERIFY(near(phone->coordinate(), correctedPhone(phoneAt)));
    // The phone's time is the phone's clock, not the vehicle's.
    QCOMPARE(phone->GPSTime().value_or(QString()), QStringLiteral("2026-01-01 08:00:05"));
    QCOMPARE(phone->speed(), 0.0f);
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    QVERIFY(near(vehicle->coordinate(), { memory.lastLatitude(), memory.lastLongitude() }));
    QCOMPARE(vehicle->GPSTime().value_or(QString()), memory.lastTime());
    QCOMPARE(vehicle->speed(), 35.0f);
    // The web service's heading, for the vehicle's bubble.
    QCOMPARE(memory.lastDirection(), QStringLiteral("45"));
    // The phone marker comes first and the vehicle second, matching the start/end image order.
    QCOMPARE(screen->positionAnnotations2(), QList<MapAnnotationPtr>({ phone, vehicle }));

    // Both in view, the buttons shown with "both" chosen.
    for (const MapCoordinate &at : { phone->coordinate(), vehicle->coordinate() })
        QVERIFY(screen->mapView()->rect().contains(screen->mapView()->convertCoordinate(at).toPoint()));
    QVERIFY(screen->isPosition());
    QVERIFY(screen->allButton()->isVisibleTo(screen));
    // The buttons are 40 points square and sit 50 points above the tab's bottom edge, so on a
    // 472-point-high tab their top lies at y 422.
    QCOMPARE(screen->allButton()->geometry(), QRect(20, screen->height() - 50, 40, 40));
    QCOMPARE(screen->destinationButton()->geometry(), QRect(120, screen->height() - 50, 40, 40));
    QCOMPARE(t.buttonLooks(),
             QStringList({ QStringLiteral("center_map_all2.png/new_header.png"),
                           QStringLiteral("center_map_start.png/"), QStringLiteral("center_map_end.png/") }));
    // The clock is advanced by the animation time so that the shot shows the map after it has
    // re-centred, not midway.
    t.clock.advance(MapView::animationMs);
    QVERIFY(RenderShot::save(t.window->grab().toImage(), QStringLiteral("tracking_both.png")));
    QTest::mouseClick(screen->destinationButton(), Qt::LeftButton);
    // After the click, pending work must end before the clock moves, or the second shot could show
    // a map that has not re-centred.
    Fixture::settle();
    t.clock.advance(MapView::animationMs);
    QVERIFY(RenderShot::save(t.window->grab().toImage(), QStringLiteral("tracking_vehicle.png")));
}

void TestTrackingMode::centringChoices_data()
{
    // The choice codes are 1 for the phone (start button), 2 for the vehicle (destination button)
    // and 0 for both, the same values isChooseButton reports.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("looks");
    QTest::newRow("phone") << 1
                           << QStringList({ QStringLiteral("center_map_all.png/"),
                                            QStringLiteral("center_map_start2.png/new_header.png"),
                                            QStringLiteral("center_map_end.png/") });
    QTest::newRow("vehicle") << 2
                             << QStringList({ QStringLiteral("center_map_all.png/"),
                                              QStringLiteral("center_map_start.png/"),
                                              QStringLiteral("center_map_end2.png/new_header.png") });
    QTest::newRow("both") << 0
                          << QStringList({ QStringLiteral("center_map_all2.png/new_header.png"),
                                           QStringLiteral("center_map_start.png/"),
                                           QStringLiteral("center_map_end.png/") });
}

void TestTrackingMode::centringChoices()
{
    QFETCH(int, choice);
    QFETCH(QStringList, looks);
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    QVERIFY(t.location.current()->deliver(phoneAt));
    MapView *map = screen->mapView();

    // "Both" is already chosen after the first drawing, so the row first picks the phone and then
    // returns to both with the all button.
    if (choice == 0) {
        // From a single marker back to both.
        QTest::mouseClick(screen->startButton(), Qt::LeftButton);
        QTest::mouseClick(screen->allButton(), Qt::LeftButton);
        QCOMPARE(screen->isChooseButton(), 0);
        QCOMPARE(t.imagesOn(), QStringList({ QStringLiteral("start.png"), QStringLiteral("end.png") }));
        for (const auto &marker : { screen->startAnnotation2(), screen->destinationAnnotation2() })
            QVERIFY(map->rect().contains(map->convertCoordinate(marker->coordinate()).toPoint()));
        QCOMPARE(t.buttonLooks(), looks);
        return;
    }
    QTest::mouseClick(choice == 1 ? screen->startButton() : screen->destinationButton(), Qt::LeftButton);
    QCOMPARE(screen->isChooseButton(), choice);
    QCOMPARE(t.buttonLooks(), looks);
    QCOMPARE(map->zoomLevel(), VEMRealTimePositionView::singleMarkerZoomLevel);
    const auto marker = choice == 1 ? screen->startAnnotation2() : screen->destinationAnnotation2();
    // The map animates to the marker, so the position and the bubble are checked only once the
    // animation time has passed.
    t.clock.advance(MapView::animationMs);
    QCOMPARE(notCentredOn(screen, marker), QStringList());
    QCOMPARE(map->selectedAnnotations(), QList<MapAnnotationPtr>({ marker }));
    // A button's selection hides the panel and opens the marker's bubble.
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelHiddenFrame);
    QVERIFY(!screen->isPositionClick());
    QVERIFY(screen->calloutAnnotation());
    QCOMPARE(screen->calloutAnnotation()->imageName(), marker->imageName());
}

// A redraw while the vehicle is chosen restores the single-marker zoom and re-centres on the
// vehicle. Unlike a button click, it must leave the panel the user reopened in its shown frame.
void TestTrackingMode::redrawOnVehicleChoiceKeepsPanel()
{
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    QVERIFY(t.location.current()->deliver(phoneAt));
    QTest::mouseClick(screen->destinationButton(), Qt::LeftButton);
    screen->showSubView();
    screen->mapView()->setZoomLevel(12);

    // After one full upload interval, the next delivery counts as a redraw.
    t.clock.advance(VEMRealTimePositionView::uploadTrackIntervalMs);
    QVERIFY(screen->uploadTrack());
    // 0.001 degree north, roughly 110 metres, enough to move the phone marker.
    const QGeoCoordinate moved(phoneAt.latitude() + 0.001, phoneAt.longitude());
    QVERIFY(t.location.current()->deliver(moved));
    QVERIFY(near(screen->startAnnotation2()->coordinate(), correctedPhone(moved)));
    QCOMPARE(screen->mapView()->zoomLevel(), VEMRealTimePositionView::singleMarkerZoomLevel);
    t.clock.advance(MapView::animationMs);
    QCOMPARE(notCentredOn(screen, screen->destinationAnnotation2()), QStringList());
    QCOMPARE(screen->mapView()->selectedAnnotations(), QList<MapAnnotationPtr>({ screen->destinationAnnotation2() }));
    QCOMPARE(screen->subbackgroundView()->geometry(), VEMRealTimePositionView::panelShownFrame);
}

// Delivering a position right after the first drawing must not start a new period, and the period
// boundary is exact. At the interval minus 1 ms uploadTrack is still false, and at the full
// interval it turns true.
void TestTrackingMode::oneRedrawPerPeriod()
{
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    RecordingLocationSource *source = t.location.current();
    QVERIFY(source->deliver(phoneAt));
    const auto first = screen->startAnnotation2();
    QVERIFY(!screen->uploadTrack());

    // Updates between two ticks of the refresh timer leave the markers alone.
    QVERIFY(source->deliver(QGeoCoordinate(phoneAt.latitude() + 0.002, phoneAt.longitude())));
    QCOMPARE(screen->startAnnotation2(), first);
    t.clock.advance(VEMRealTimePositionView::uploadTrackIntervalMs - 1);
    QVERIFY(!screen->uploadTrack());
    t.clock.advance(1);
    QVERIFY(screen->uploadTrack());
    QVERIFY(source->deliver(QGeoCoordinate(phoneAt.latitude() + 0.003, phoneAt.longitude())));
    // The redraw replaces the phone marker with a new annotation object, so a pointer comparison
    // detects it.
    QVERIFY(screen->startAnnotation2() != first);
}

void TestTrackingMode::noVehiclePositionDrawsNothing()
{
    Tracking t(false);
    VEMRealTimePositionView *screen = t.screen;
    // A zero latitude stands here for no known vehicle position, so a phone position alone draws
    // nothing.
    AppMemoryData::sharedInstance().setLastLatitude(0);
    const QList<MapAnnotationPtr> before = screen->mapView()->annotations();
    screen->showLocation(phoneAt);
    QCOMPARE(screen->mapView()->annotations(), before);
    QVERIFY(!screen->isPosition());
    // Nor does a phone position that corrects to nothing.
    AppMemoryData::sharedInstance().setLastLatitude(31.86);
    screen->showLocation(QGeoCoordinate(0, 0));
    QCOMPARE(screen->mapView()->annotations(), before);
}

void TestTrackingMode::deniedShowsTheVehicleAloneAndSaysSoOnce_data()
{
    QTest::addColumn<bool>("refusedBefore");
    QTest::newRow("refused before the tab asks") << true;
    // As the desktop's position service does: it refuses (an access error)
    // once the updates have started.
    QTest::newRow("refused when the updates start") << false;
}

// A source that refuses the position is told as one that is missing: the
// vehicle alone, and the notice once.
void TestTrackingMode::deniedShowsTheVehicleAloneAndSaysSoOnce()
{
    QFETCH(bool, refusedBefore);
    // A plain Fixture is used because Tracking would open the tab before the refusal could be
    // arranged.
    Fixture f;
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingPositionShow),
                                                     QStringLiteral("1"));
    if (refusedBefore) {
        // Setting Denied and refusing grants before open() makes the tab's very first request
        // fail.
        f.location.world().status = PhoneLocationSource::Denied;
        f.location.world().grantsOnRequest = false;
    }
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    // In this row, updates must start and no notice may show until the source refuses afterwards.
    if (!refusedBefore) {
        QVERIFY(f.location.current()->isUpdatingLocation());
        QVERIFY(!Toast::find(screen));
        f.location.current()->deny();
    }
    QStringList images;
    for (const auto &d : f.detailsOnMap())
        images << d->imageName().value_or(QString());
    // Only the vehicle's marker is drawn, and the map centres on its last position from the web
    // service.
    QCOMPARE(images, QStringList({ QStringLiteral("end.png") }));
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    QVERIFY(near(screen->mapView()->centerCoordinate(), { memory.lastLatitude(), memory.lastLongitude() }));
    QVERIFY(!screen->allButton()->isVisibleTo(screen));
    Toast *toast = Toast::find(screen);
    QVERIFY(toast);
    QCOMPARE(toast->text(), QStringLiteral("本机无法定位，只显示车辆的位置"));

    // Once: later positions, a new display and a refusal again go without a word.
    f.clock.advance(Toast::visibleMs + 2 * Toast::slideMs + 100);
    QCoreApplication::processEvents();
    // By now the toast's visible time, two slide times and 100 ms of margin have passed, so it
    // must be gone.
    QVERIFY(!Toast::find(screen));
    f.hand(positionFrame());
    screen->hide();
    screen->show();
    Fixture::settle();
    // A source may not exist after the new display, so a second refusal is sent only when there is
    // one.
    if (RecordingLocationSource *source = f.location.current())
        source->deny();
    QVERIFY(!Toast::find(screen));
}

void TestTrackingMode::noSourceSaysSoOnce()
{
    Fixture f;
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingPositionShow),
                                                     QStringLiteral("1"));
    // Turning location services off leaves the tab with no position source at all, which must be
    // told once, like a refusal.
    f.location.world().servicesEnabled = false;
    VEMRealTimePositionView *screen = f.open(true);
    Fixture::settle();
    Toast *toast = Toast::find(screen);
    QVERIFY(toast);
    QStringList images;
    for (const auto &d : f.detailsOnMap())
        images << d->imageName().value_or(QString());
    QCOMPARE(images, QStringList({ QStringLiteral("end.png") }));

    // Once: later positions of the vehicle move it without a word.
    f.clock.advance(Toast::visibleMs + 2 * Toast::slideMs + 100);
    QCoreApplication::processEvents();
    QVERIFY(!Toast::find(screen));
    // A later vehicle frame must move the vehicle without raising the notice again.
    f.hand(positionFrame());
    QVERIFY(!Toast::find(screen));
    screen->hide();
    screen->show();
    Fixture::settle();
    QVERIFY(!Toast::find(screen));
}

void TestTrackingMode::locationOnlyWhileOnDisplay()
{
    Tracking t;
    VEMRealTimePositionView *screen = t.screen;
    // QPointer lets the test see the source destroyed when the tab is hidden.
    QPointer<RecordingLocationSource> source = t.location.current();
    QVERIFY(screen->timeTimer());
    screen->hide();
    QVERIFY(!source);
    QCOMPARE(t.location.world().calls.last(), QStringLiteral("stop"));
    QVERIFY(!screen->locationManager());
    // Hiding also drops the refresh timer, so no redraw period runs while the tab is off display.
    QVERIFY(!screen->timeTimer());
    // A live position while the tab is not on display asks for nothing.
    const int made = t.location.world().made;
    t.hand(positionFrame());
    // The made counter is unchanged, so a frame handed in while the tab is hidden did not create a
    // location source.
    QCOMPARE(t.location.world().made, made);

    screen->show();
    Fixture::settle();
    // Showing the tab again creates exactly one new source, and it is already updating.
    QCOMPARE(t.location.world().made, made + 1);
    QVERIFY(t.location.current()->isUpdatingLocation());
}

QUONDA_TEST(TestTrackingMode)
#include "tst_TrackingMode.moc"
