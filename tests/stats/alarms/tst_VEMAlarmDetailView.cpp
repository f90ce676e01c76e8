/*
 * Drives VEMAlarmDetailView through AlarmScreensFixture, which supplies a primary and a fallback
 * fake geocoder, a navigation stack and the shared alarm archive. Most tests build an alarm with
 * makeAlarm and hand it to setData, either directly or by pushing the view with openDetail. They
 * then wait until lookupsAnswered catches up with lookupsStarted, so no address lookup is left
 * pending when the test ends. Expected positions come from MapAdjustClass's corrected coordinates,
 * except for a zero position, which is shown uncorrected. Other tests cover the whole-number speed
 * rule, marking archived alarms read, the long-press map-type switch under a VirtualClock, and the
 * sliding info panel.
 */
#include "stats/alarms/VEMAlarmDetailView.h"

#include "AlarmScreensFixture.h"
#include "TestRegistry.h"

#include "core/geo/MapAdjustClass.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationNames.h"
#include "map/MapTypeLongPress.h"
#include "peers/FakeGeocoder.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapAnnotationView.h"
#include "platform/ui/MapView.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Default alarm position. placeAtCentre puts fake places at its corrected form, so an alarm built
// from these values finds them.
constexpr double lat = 31.8596;
constexpr double lon = 117.271;
const QString district = QStringLiteral("安徽省合肥市蜀山区");

// Builds a new alarm object on each call with a fixed vehicle, content and date. Tests change
// single fields afterwards, so two calls give equal fields but distinct objects.
AlarmPtr makeAlarm(float latitude = float(lat), float longitude = float(lon), float speed = 60.5f)
{
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = QStringLiteral("皖A12345");
    alarm->content = QStringLiteral("紧急报警");
    alarm->latitude = latitude;
    alarm->longitude = longitude;
    alarm->speed = speed;
    alarm->date = QDateTime(QDate(2026, 1, 1), QTime(9, 5, 7));
    return alarm;
}

// Posts the alarm-receive notification with the alarm under the user-info key. The archive tests
// use it to get alarms into AlarmManager::allAlarms before opening the detail.
void receive(const AlarmPtr &alarm)
{
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), {},
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(alarm) } });
}

// Returns the corrected pair with x as latitude (flag 1) and y as longitude (flag 0). The map
// centre, the annotation and the location text are all checked against this pair.
QPointF corrected(double latitude, double longitude)
{
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0) };
}

// A place known to the geocoders at the corrected default centre.
FakePlace placeAtCentre(const QString &street, const QString &formatted)
{
    const QPointF at = corrected(lat, lon);
    // Each place carries three geocoder entries in the district: the bare street, the street plus
    // a suffix with an extra argument of 50, and a numbered street. It also carries the formatted
    // address the fallback geocoder answers with.
    return FakePlace { at.x(),
                       at.y(),
                       FakeGeocoder::entry(1, district, street),
                       FakeGeocoder::entry(1, district, street + QStringLiteral("口"), 50),
                       FakeGeocoder::entry(1, district, street + QStringLiteral("8号")),
                       formatted };
}

// Sends a synthetic event at a fixed point. The button that changed is always LeftButton, while
// buttons gives the state after the change, so a release passes NoButton.
void mouse(QWidget *target, QEvent::Type type, Qt::MouseButtons buttons)
{
    const QPointF at(160, 300);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Tests that open the view this way leave its deletion to the fixture, while tests that only call
// setData delete it themselves.
VEMAlarmDetailView *openDetail(AlarmScreensFixture &f, const AlarmPtr &alarm)
{
    auto *detail = new VEMAlarmDetailView;
    detail->setData(alarm);
    f.push(detail);
    return detail;
}
} // namespace

class TestVEMAlarmDetailView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheAlarmOnTheMap();
    void addressLookup_data();
    void addressLookup();
    void newestLookupOnly();
    void wholeSpeed_data();
    void wholeSpeed();
    void positionWithoutCorrection();
    void marksTheArchivedAlarmRead();
    void alarmNotInTheArchiveLeavesItAlone();
    void appearingAgainLooksUpAndMarksAgain();
    void longPressSwitchesTheMapOnce_data();
    void longPressSwitchesTheMapOnce();
    void panelSlidesAwayAndBack();
};

// Checks the map setup and the single draggable marker at the corrected centre. It then checks the
// text labels and the panel layout, and finally the address once the lookups settle. A primary hit
// means the fallback geocoder is never asked.
void TestVEMAlarmDetailView::showsTheAlarmOnTheMap()
{
    AlarmScreensFixture f;
    f.primary.addPlace(placeAtCentre(QStringLiteral("长江西路"), QString()));
    VEMAlarmDetailView *detail = openDetail(f, makeAlarm());
    QCOMPARE(detail->title(), QStringLiteral("Quonda北斗"));
    MapView *map = detail->alarmMapView();
    QCOMPARE(map->geometry(), detail->rect());
    QCOMPARE(map->zoomLevel(), 18.0);
    QVERIFY(!map->showsScale());
    QVERIFY(map->isZoomEnabled() && map->isScrollEnabled());
    // The alarm holds float coordinates, so the expected correction starts from the same
    // float-rounded values rather than the double constants.
    const QPointF at = corrected(float(lat), float(lon));
    QCOMPARE(map->centerCoordinate().latitude, at.x());
    QCOMPARE(map->centerCoordinate().longitude, at.y());
    QCOMPARE(map->annotations().size(), 1);
    QCOMPARE(map->annotations().first()->coordinate().latitude, at.x());
    MapAnnotationView *marker = map->viewForAnnotation(map->annotations().first());
    QVERIFY(marker);
    QCOMPARE(marker->reuseIdentifier(), QStringLiteral("reuse_identifier"));
    QCOMPARE(marker->image().size(), QSize(26, 40));
    QVERIFY(!marker->canShowCallout());
    QVERIFY(marker->isDraggable());

    QCOMPARE(detail->alarmCarLabel()->text(), QStringLiteral("报警车辆:皖A12345"));
    QCOMPARE(detail->alarmContentLabel()->text(), QStringLiteral("报警类型:紧急报警"));
    QCOMPARE(detail->alarmTimeLabel()->text(), QStringLiteral("报警时间:2026-01-01 09:05:07"));
    // The 60.5 from makeAlarm shows as 60 because the speed is cut to a whole number; see
    // wholeSpeed.
    QCOMPARE(detail->alarmSpeedLabel()->text(), QStringLiteral("报警速度:60公里/小时"));
    // The 141-high panel sits at the top. The 40-wide toggle button sits right under it, centred:
    // 140 + 40/2 = 160, half of 320.
    QCOMPARE(detail->subBackgroundView()->geometry(), QRect(0, 0, 320, 141));
    QCOMPARE(detail->textInfoButton()->geometry(), QRect(140, 141, 40, 30));
    QCOMPARE(detail->alarmCarLabel()->palette().color(QPalette::WindowText), QColor(0x0E, 0x74, 0xC1));

    // Waits for every lookup started, including one from appearing, rather than for a fixed count.
    QTRY_COMPARE(detail->lookupsAnswered(), detail->lookupsStarted());
    // Longitude comes first in the text, although the corrected pair holds latitude in x.
    QCOMPARE(detail->alarmLocation()->text(),
             QStringLiteral("经度:%1  纬度:%2").arg(LooseValue::formatF(at.y()), LooseValue::formatF(at.x())));
    QVERIFY2(detail->alarmAddressLabel()->text().startsWith(QStringLiteral("报警位置:"))
                 && detail->alarmAddressLabel()->text().contains(QStringLiteral("长江西路")),
             qPrintable(detail->alarmAddressLabel()->text()));
    // Plain text format keeps geocoder strings from being interpreted as rich text.
    QCOMPARE(detail->alarmAddressLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(f.fallback.requests().size(), 0);
}

// In the primary row, the primary geocoder finds a street, so that street is shown and the
// fallback is never asked. In the fallback row, the primary is empty, so the fallback's formatted
// address is shown, here without its two leading characters. In the neither row, no place exists,
// so the label keeps only its prefix. The fallback is asked once whenever the primary fails.
void TestVEMAlarmDetailView::addressLookup_data()
{
    QTest::addColumn<QString>("street");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("fallbackAsked");
    QTest::newRow("primary") << QStringLiteral("黄山路") << QStringLiteral("中国安徽省") << QStringLiteral("黄山路")
                             << 0;
    QTest::newRow("fallback") << QString() << QStringLiteral("中国安徽省合肥市蜀山区黄山路")
                              << QStringLiteral("安徽省合肥市蜀山区黄山路") << 1;
    QTest::newRow("neither") << QString() << QString() << QString() << 1;
}

void TestVEMAlarmDetailView::addressLookup()
{
    QFETCH(QString, street);
    QFETCH(QString, formatted);
    QFETCH(QString, expected);
    QFETCH(int, fallbackAsked);
    AlarmScreensFixture f;
    if (!street.isEmpty())
        f.primary.addPlace(placeAtCentre(street, formatted));
    // The fallback place uses a dummy street, so only its formatted text can show up in the label.
    if (!formatted.isEmpty())
        f.fallback.addPlace(placeAtCentre(QStringLiteral("x"), formatted));
    auto *detail = new VEMAlarmDetailView;
    detail->setData(makeAlarm());
    // Before any answer arrives, the address label already shows just its prefix, set
    // synchronously by setData.
    QCOMPARE(detail->alarmAddressLabel()->text(), QStringLiteral("报警位置:"));
    // A view that is never pushed runs exactly one lookup, started by setData.
    QTRY_COMPARE(detail->lookupsAnswered(), 1);
    const QString shown = detail->alarmAddressLabel()->text();
    if (expected.isEmpty())
        QCOMPARE(shown, QStringLiteral("报警位置:"));
    else
        QVERIFY2(shown.startsWith(QStringLiteral("报警位置:")) && shown.contains(expected), qPrintable(shown));
    // The coordinates are written whatever the lookup found.
    QVERIFY(detail->alarmLocation()->text().startsWith(QStringLiteral("经度:117.")));
    QCOMPARE(f.fallback.requests().size(), fallbackAsked);
    delete detail;
}

// Calls setData twice on one view. The first lookup is held back 400 ms so that its answer arrives
// after the second's, and only the second answer may reach the labels.
void TestVEMAlarmDetailView::newestLookupOnly()
{
    AlarmScreensFixture f;
    f.primary.addPlace(placeAtCentre(QStringLiteral("黄山路"), QString()));
    auto *detail = new VEMAlarmDetailView;
    // The first alarm's answer is slow and comes after the second's.
    f.primary.script(f.primary.route()).delayMs = 400;
    detail->setData(makeAlarm());
    QTRY_COMPARE(f.primary.requests().size(), 1);
    f.primary.script(f.primary.route()).delayMs = 0;
    // This position is far from the only known place, so the newer lookup finds nothing. A street
    // in the label would mean the stale answer had been shown.
    const AlarmPtr far = makeAlarm(40.0f, 100.0f);
    detail->setData(far);
    QTRY_COMPARE(detail->lookupsAnswered(), 2);
    // Far from every known place: nothing found, and the older answer is not shown.
    QCOMPARE(detail->alarmAddressLabel()->text(), QStringLiteral("报警位置:"));
    QVERIFY(detail->alarmLocation()->text().contains(QStringLiteral("纬度:40.")));
    delete detail;
}

// NaN and infinity give 0, and values beyond int range clamp to the int maximum. Finite values in
// range are truncated toward zero, so 59.9 gives 59.
void TestVEMAlarmDetailView::wholeSpeed_data()
{
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("expected");
    QTest::newRow("59.9") << 59.9f << 59;
    QTest::newRow("0") << 0.0f << 0;
    QTest::newRow("60") << 60.0f << 60;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0;
    QTest::newRow("beyond an int") << 1e20f << std::numeric_limits<int>::max();
}

void TestVEMAlarmDetailView::wholeSpeed()
{
    QFETCH(float, speed);
    QFETCH(int, expected);
    QCOMPARE(VEMAlarmDetailView::wholeSpeed(speed), expected);
}

// A zero position skips the correction: the centre stays at 0, 0 and the location text shows zeros
// with six decimals.
void TestVEMAlarmDetailView::positionWithoutCorrection()
{
    AlarmScreensFixture f;
    auto *detail = new VEMAlarmDetailView;
    detail->setData(makeAlarm(0, 0, 0));
    QCOMPARE(detail->alarmMapView()->centerCoordinate().latitude, 0.0);
    QCOMPARE(detail->alarmMapView()->centerCoordinate().longitude, 0.0);
    QCOMPARE(detail->alarmMapView()->annotations().size(), 1);
    QCOMPARE(detail->alarmSpeedLabel()->text(), QStringLiteral("报警速度:0公里/小时"));
    QTRY_COMPARE(detail->lookupsAnswered(), 1);
    QCOMPARE(detail->alarmLocation()->text(), QStringLiteral("经度:0.000000  纬度:0.000000"));
    // Without a date the time stays empty.
    auto undated = makeAlarm();
    undated->date = QDateTime();
    // Reuses the same view: setData rewrites the labels and starts a second lookup, which the test
    // waits for.
    detail->setData(undated);
    QCOMPARE(detail->alarmTimeLabel()->text(), QStringLiteral("报警时间:"));
    QTRY_COMPARE(detail->lookupsAnswered(), 2);
    delete detail;
}

// Two alarms are archived. Opening the older one sets only its state to 1 and posts at least one
// change notification. allAlarms lists the newest first.
void TestVEMAlarmDetailView::marksTheArchivedAlarmRead()
{
    AlarmScreensFixture f;
    AlarmManager &archive = AlarmManager::globalAlarmManager();
    const AlarmPtr older = makeAlarm();
    const AlarmPtr newer = makeAlarm();
    newer->content = QStringLiteral("超速报警");
    receive(older);
    receive(newer);
    int changes = 0;
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_change_notification), [&](const Notification &) { ++changes; });

    VEMAlarmDetailView *detail = openDetail(f, older);
    QCOMPARE(older->state, 1);
    QCOMPARE(newer->state, 0);
    QVERIFY(changes >= 1);
    QCOMPARE(archive.allAlarms(), (QList<AlarmPtr> { newer, older }));
    QTRY_COMPARE(detail->lookupsAnswered(), detail->lookupsStarted());

    // What the file holds after a restart.
    archive.resetForTest();
    const QList<AlarmPtr> reread = archive.allAlarms();
    QCOMPARE(reread.size(), 2);
    QCOMPARE(reread.at(0)->state, 0);
    QCOMPARE(reread.at(1)->state, 1);
    QCOMPARE(reread.at(1)->content, QStringLiteral("紧急报警"));
}

// An alarm equal in every field to the archived one, but a different object, must not be marked.
// No change is posted, the archived state stays 0 and the saved file stays byte-for-byte the same.
void TestVEMAlarmDetailView::alarmNotInTheArchiveLeavesItAlone()
{
    AlarmScreensFixture f;
    AlarmManager &archive = AlarmManager::globalAlarmManager();
    const AlarmPtr kept = makeAlarm();
    receive(kept);
    // Waits for the save of the received alarm, so the snapshot already holds it.
    archive.waitForSaved();
    QFile file(AlarmManager::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    int changes = 0;
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_change_notification), [&](const Notification &) { ++changes; });

    // A row of the alarm query: never archived.
    auto *detail = new VEMAlarmDetailView;
    detail->setData(makeAlarm());
    QCOMPARE(changes, 0);
    QCOMPARE(archive.allAlarms(), QList<AlarmPtr> { kept });
    QCOMPARE(kept->state, 0);
    // Waits again, so any save caused by setData would be on disk before the bytes are compared.
    archive.waitForSaved();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QTRY_COMPARE(detail->lookupsAnswered(), 1);
    delete detail;
}

// Appearing again re-runs the lookup and re-marks the alarm read, which shows because the state is
// first cleared to 0. For an alarm with an empty vehicle, viewWillAppear starts nothing.
void TestVEMAlarmDetailView::appearingAgainLooksUpAndMarksAgain()
{
    AlarmScreensFixture f;
    const AlarmPtr alarm = makeAlarm();
    receive(alarm);
    VEMAlarmDetailView *detail = openDetail(f, alarm);
    const int lookups = detail->lookupsStarted();
    QVERIFY(lookups >= 1);
    alarm->state = 0;
    detail->viewWillAppear(false);
    QCOMPARE(detail->lookupsStarted(), lookups + 1);
    QCOMPARE(alarm->state, 1);
    // An alarm that names no vehicle is not shown again on appearing.
    const AlarmPtr anonymous = makeAlarm();
    anonymous->vehicle.clear();
    detail->setData(anonymous);
    const int after = detail->lookupsStarted();
    detail->viewWillAppear(false);
    QCOMPARE(detail->lookupsStarted(), after);
    QTRY_COMPARE(detail->lookupsAnswered(), detail->lookupsStarted());
}

// Presses are held in 100 ms steps on the virtual clock. One press of 1.3 s or 5 s switches the
// map to satellite, and 0.5 s does not. Two long presses switch the map back, and a short press
// after a long one leaves it switched.
void TestVEMAlarmDetailView::longPressSwitchesTheMapOnce_data()
{
    QTest::addColumn<QList<int>>("pressesMs");
    QTest::addColumn<int>("mapType");
    QTest::newRow("0.5 s") << QList<int> { 500 } << int(MapView::Standard);
    QTest::newRow("1.3 s") << QList<int> { 1300 } << int(MapView::Satellite);
    QTest::newRow("5 s") << QList<int> { 5000 } << int(MapView::Satellite);
    QTest::newRow("1.3 s twice") << QList<int> { 1300, 1300 } << int(MapView::Standard);
    QTest::newRow("5 s, then 0.5 s") << QList<int> { 5000, 500 } << int(MapView::Satellite);
}

void TestVEMAlarmDetailView::longPressSwitchesTheMapOnce()
{
    QFETCH(QList<int>, pressesMs);
    QFETCH(int, mapType);
    VirtualClock clock;
    AlarmScreensFixture f;
    VEMAlarmDetailView *detail = openDetail(f, makeAlarm());
    QCOMPARE(detail->longPress()->scope(), MapTypeLongPress::Scope::Own);
    MapView *map = detail->alarmMapView();
    QCOMPARE(map->mapType(), int(MapView::Standard));
    for (int ms : pressesMs) {
        mouse(map, QEvent::MouseButtonPress, Qt::LeftButton);
        // Each step advances the virtual clock while the button is still down, so the long-press
        // timer sees the hold time pass.
        for (int held = 0; held < ms; held += 100)
            clock.advance(100);
        mouse(map, QEvent::MouseButtonRelease, Qt::NoButton);
        // The timer goes at its next tick after the press.
        clock.advance(MapTypeLongPress::tickMs);
        // One tick after each release the timer is gone, so a single press switches the map at
        // most once, however long it is held.
        QVERIFY(!detail->longPress()->timer());
    }
    QCOMPARE(map->mapType(), mapType);
    QTRY_COMPARE(detail->lookupsAnswered(), detail->lookupsStarted());
}

// The first click moves the 141-high panel fully above the top (y -141) and lifts the button to y
// 0. A second click restores both.
void TestVEMAlarmDetailView::panelSlidesAwayAndBack()
{
    AlarmScreensFixture f;
    VEMAlarmDetailView *detail = openDetail(f, makeAlarm());
    QVERIFY(!detail->isHiddenSubView());
    QTest::mouseClick(detail->textInfoButton(), Qt::LeftButton);
    QVERIFY(detail->isHiddenSubView());
    QCOMPARE(detail->subBackgroundView()->geometry(), QRect(0, -141, 320, 141));
    QCOMPARE(detail->textInfoButton()->geometry(), QRect(140, 0, 40, 30));
    QTest::mouseClick(detail->textInfoButton(), Qt::LeftButton);
    QVERIFY(!detail->isHiddenSubView());
    QCOMPARE(detail->subBackgroundView()->geometry(), QRect(0, 0, 320, 141));
    QCOMPARE(detail->textInfoButton()->geometry(), QRect(140, 141, 40, 30));
    QTRY_COMPARE(detail->lookupsAnswered(), detail->lookupsStarted());
}

QUONDA_TEST(TestVEMAlarmDetailView)
#include "tst_VEMAlarmDetailView.moc"
