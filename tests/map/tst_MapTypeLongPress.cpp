/*
 * Checks that holding a press on a map switches its map type once, through MapTypeLongPress and a
 * VirtualClock that the tests advance by hand. Each test builds MapScreen objects, presses and
 * releases at one point, moves the clock, and then checks the map type, the count of
 * mapTypeChanged signals and whether a timer is still held. With the Shared scope, presses on
 * different screens share one timer, so only one press is timed at a time. With the Own scope,
 * each screen times its own press. init and cleanup reset the shared state, so a press left timed
 * in one test cannot reach the next.
 */
#include "map/MapTypeLongPress.h"
#include "platform/Timer.h"
#include "platform/VirtualClock.h"
#include "platform/ui/MapLongPressRecognizer.h"
#include "platform/ui/MapView.h"

#include "TestRegistry.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace {
// A screen's view with a map filling it.
struct MapScreen
{
    // Destroying a MapScreen destroys the view and, as its child, the map; timerGoesWithItsView
    // depends on this teardown to free the shared timer.
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    MapView *map = new MapView(view.get());
    // Set in the constructor's init list, which runs after view and map get their default values
    // because both are declared first, so both exist when MapTypeLongPress is built.
    MapTypeLongPress *press;

    explicit MapScreen(MapTypeLongPress::Scope scope)
        : press(new MapTypeLongPress(view.get(), map, scope))
    {
        view->resize(320, 480);
        map->setGeometry(0, 0, 320, 480);
        // The view must be shown for presses to be handled; hiddenMidPressIsAbandoned hides it to
        // cut a press short.
        view->show();
    }
    // Press and release use the same point, so the press never moves.
    void down() { QTest::mousePress(map, Qt::LeftButton, {}, QPoint(100, 200)); }
    void up() { QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(100, 200)); }
};
} // namespace

class TestMapTypeLongPress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Without this, a press still timed under the Shared scope would carry over into the next
    // test.
    void init() { MapTypeLongPress::resetShared(); }
    void cleanup() { MapTypeLongPress::resetShared(); }
    void onePressSwitchesOnce_data();
    void onePressSwitchesOnce();
    void switchesBackAndForth();
    void sharedScopeTimesOnePressAtATime();
    void ownScopesAreIndependent();
    void timerGoesWithItsView();
    void hiddenMidPressIsAbandoned();
};

// The scope is stored as an int because the columns are int. The rows set the limits of the
// switch: a 1200 ms hold gives none, 1400 ms gives one, and holds up to 10 s still give exactly
// one, in both scopes.
void TestMapTypeLongPress::onePressSwitchesOnce_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("switches");
    for (const auto scope : { MapTypeLongPress::Scope::Shared, MapTypeLongPress::Scope::Own }) {
        const QByteArray name = scope == MapTypeLongPress::Scope::Shared ? "shared " : "own ";
        QTest::newRow(name + "0.2 s: not recognised") << int(scope) << 200 << 0;
        QTest::newRow(name + "0.5 s: released before the tick") << int(scope) << 500 << 0;
        QTest::newRow(name + "1.2 s: released before the tick") << int(scope) << 1200 << 0;
        QTest::newRow(name + "1.4 s: one tick while held") << int(scope) << 1400 << 1;
        QTest::newRow(name + "3 s: exactly one") << int(scope) << 3000 << 1;
        QTest::newRow(name + "10 s: exactly one") << int(scope) << 10000 << 1;
    }
}

void TestMapTypeLongPress::onePressSwitchesOnce()
{
    QFETCH(int, scope);
    QFETCH(int, holdMs);
    QFETCH(int, switches);
    VirtualClock clock;
    MapScreen screen { static_cast<MapTypeLongPress::Scope>(scope) };
    int changes = 0;
    QObject::connect(screen.map, &MapView::mapTypeChanged, screen.map, [&changes] { ++changes; });

    screen.down();
    clock.advance(holdMs);
    screen.up();
    // Five more seconds after release let any pending tick fire, so the checks below see where the
    // timer finally settles.
    clock.advance(5000);
    QCOMPARE(changes, switches);
    // The map starts as Standard; one switch makes it Satellite.
    QCOMPARE(screen.map->mapType(), switches ? int(MapView::Satellite) : int(MapView::Standard));
    // The timer stopped at the first tick after the press ended.
    QVERIFY(!screen.press->timer());
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestMapTypeLongPress::switchesBackAndForth()
{
    VirtualClock clock;
    MapScreen screen(MapTypeLongPress::Scope::Shared);
    // Each 2000 ms press toggles the type, so three presses give Satellite, Standard, Satellite.
    // The 1000 ms after each release lets the timer stop before the next press.
    for (const int expected : { int(MapView::Satellite), int(MapView::Standard), int(MapView::Satellite) }) {
        screen.down();
        clock.advance(2000);
        screen.up();
        clock.advance(1000);
        QCOMPARE(screen.map->mapType(), expected);
    }
}

void TestMapTypeLongPress::sharedScopeTimesOnePressAtATime()
{
    VirtualClock clock;
    MapScreen realtime(MapTypeLongPress::Scope::Shared);
    MapScreen fleet(MapTypeLongPress::Scope::Shared);
    realtime.down();
    clock.advance(400);
    QVERIFY(realtime.press->timer());
    // Both Shared screens report the same timer object.
    QCOMPARE(fleet.press->timer(), realtime.press->timer());
    // A press on the other map while the first is timed is not taken up.
    fleet.down();
    clock.advance(2000);
    fleet.up();
    realtime.up();
    clock.advance(1000);
    QCOMPARE(realtime.map->mapType(), int(MapView::Satellite));
    // The fleet press made while the realtime press was timed is ignored, so fleet keeps Standard.
    QCOMPARE(fleet.map->mapType(), int(MapView::Standard));
    QVERIFY(!fleet.press->timer());
}

void TestMapTypeLongPress::ownScopesAreIndependent()
{
    VirtualClock clock;
    MapScreen player(MapTypeLongPress::Scope::Own);
    MapScreen alarm(MapTypeLongPress::Scope::Own);
    player.down();
    // Two Own presses overlap in time, and each still switches its own map.
    alarm.down();
    clock.advance(2000);
    player.up();
    alarm.up();
    clock.advance(1000);
    QCOMPARE(player.map->mapType(), int(MapView::Satellite));
    QCOMPARE(alarm.map->mapType(), int(MapView::Satellite));
}

void TestMapTypeLongPress::timerGoesWithItsView()
{
    VirtualClock clock;
    // Held in a unique_ptr so the screen can be destroyed while its press is timed.
    auto realtime = std::make_unique<MapScreen>(MapTypeLongPress::Scope::Shared);
    MapScreen fleet(MapTypeLongPress::Scope::Shared);
    realtime->down();
    clock.advance(400);
    QVERIFY(fleet.press->timer());
    // The screen whose press is timed goes away mid-press: the next press
    // elsewhere is timed again.
    realtime.reset();
    // Destroying the timed screen also clears the timer the other screen sees.
    QVERIFY(!fleet.press->timer());
    fleet.down();
    clock.advance(2000);
    fleet.up();
    clock.advance(1000);
    QCOMPARE(fleet.map->mapType(), int(MapView::Satellite));
}

void TestMapTypeLongPress::hiddenMidPressIsAbandoned()
{
    VirtualClock clock;
    MapScreen realtime(MapTypeLongPress::Scope::Shared);
    MapScreen fleet(MapTypeLongPress::Scope::Shared);
    realtime.down();
    clock.advance(400);
    QVERIFY(realtime.press->timer());
    // Another tab is shown before the press is released: no release comes.
    realtime.view->hide();
    QVERIFY(!realtime.press->timer());
    // The recognizer returns to Possible, ready for a new press.
    QCOMPARE(realtime.press->recognizer()->state(), MapLongPressRecognizer::Possible);
    clock.advance(3000);
    QCOMPARE(realtime.map->mapType(), int(MapView::Standard));

    // The other map takes presses again.
    fleet.down();
    clock.advance(2000);
    fleet.up();
    clock.advance(1000);
    QCOMPARE(fleet.map->mapType(), int(MapView::Satellite));
    // No timer is left running once both presses are over.
    QCOMPARE(clock.activeTimerCount(), 0);
}

QUONDA_TEST(TestMapTypeLongPress)
#include "tst_MapTypeLongPress.moc"
