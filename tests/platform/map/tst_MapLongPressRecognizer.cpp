/*
 * Tests the long-press recognizer with a VirtualClock in place of real time. Mouse events are sent
 * with the MapTestSupport helpers, the clock is advanced by hand, and each pressed signal is
 * logged by its state name. A press on the map inside the watched widget must report Began once
 * held for 0.3 s, Changed on later moves and Ended on release. A press on another widget must
 * start nothing, and disabling the recognizer mid-press must report Cancelled.
 */
#include "platform/VirtualClock.h"
#include "platform/ui/MapLongPressRecognizer.h"

#include "MapTestSupport.h"
#include "TestRegistry.h"

#include <QMetaEnum>
#include <QTest>

class TestMapLongPressRecognizer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pressesOnTheMapInsideTheView_data();
    void pressesOnTheMapInsideTheView();
    void pressesElsewhereAreNotSeen();
    void disablingCancels();
};

namespace {
QString stateName(MapLongPressRecognizer::State state)
{
    // Turns the state into its enum key text, such as "Began", for comparison with the data rows.
    return QString::fromLatin1(QMetaEnum::fromType<MapLongPressRecognizer::State>().valueToKey(state));
}
} // namespace

void TestMapLongPressRecognizer::pressesOnTheMapInsideTheView_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("moveBefore");
    QTest::addColumn<int>("moveAfter");
    QTest::addColumn<QStringList>("reported");
    // A hold of exactly the minimum duration already begins.
    QTest::newRow("held 0.3 s exactly") << 300 << 0 << 0 << QStringList { "Began", "Ended" };
    QTest::newRow("held 3 s") << 3000 << 0 << 0 << QStringList { "Began", "Ended" };
    QTest::newRow("released after 0.29 s") << 290 << 0 << 0 << QStringList {};
    // A move of 8 points before the hold ends is tolerated, while one of 30 stops the press from
    // beginning.
    QTest::newRow("small tremble allowed") << 500 << 8 << 0 << QStringList { "Began", "Ended" };
    QTest::newRow("moved away before") << 500 << 30 << 0 << QStringList {};
    QTest::newRow("moved after it began") << 500 << 0 << 40 << QStringList { "Began", "Changed", "Ended" };
}

void TestMapLongPressRecognizer::pressesOnTheMapInsideTheView()
{
    QFETCH(int, holdMs);
    QFETCH(int, moveBefore);
    QFETCH(int, moveAfter);
    QFETCH(QStringList, reported);
    VirtualClock clock;
    QWidget screen;
    screen.resize(320, 568);
    auto *map = new MapView(&screen);
    map->setTileLoader(nullptr);
    // The map sits 44 points below the top of the screen widget, so map-local positions are screen
    // positions minus (0, 44).
    map->setGeometry(0, 44, 320, 480);
    screen.show();
    // The recognizer watches the screen widget, while the presses are delivered to the map beneath
    // it.
    auto *recognizer = new MapLongPressRecognizer(&screen);
    recognizer->setMinimumPressDuration(0.3);
    QStringList seen;
    QList<QPointF> where;
    connect(recognizer, &MapLongPressRecognizer::pressed, this, [&](MapLongPressRecognizer *r) {
        seen << stateName(r->state());
        where << r->location();
    });

    const QPointF start(100, 100);
    press(&screen, start);
    if (moveBefore) {
        clock.advance(50);
        moveTo(map, start - QPointF(0, 44) + QPointF(moveBefore, 0));
    }
    // The 50 ms spent before the move counts toward the hold, so the total is holdMs either way.
    clock.advance(holdMs - (moveBefore ? 50 : 0));
    // The hold timer fires during advance with no new events, so the state is already past
    // Possible exactly when Began is expected.
    QCOMPARE(recognizer->state() != MapLongPressRecognizer::Possible, reported.contains(QStringLiteral("Began")));
    if (moveAfter)
        moveTo(map, start - QPointF(0, 44) + QPointF(moveAfter, 0));
    release(map, start - QPointF(0, 44));
    QCOMPARE(seen, reported);
    QCOMPARE(recognizer->state(), MapLongPressRecognizer::Possible);
    // Locations are in screen coordinates, at the point where the hold began.
    if (!where.isEmpty())
        QCOMPARE(where.first(), start + QPointF(moveBefore, 0));
    // Nothing is left running.
    clock.advance(5000);
    QCOMPARE(seen, reported);
}

void TestMapLongPressRecognizer::pressesElsewhereAreNotSeen()
{
    VirtualClock clock;
    QWidget window;
    auto *screen = new QWidget(&window);
    auto *other = new QWidget(&window);
    screen->setGeometry(0, 0, 320, 200);
    other->setGeometry(0, 200, 320, 200);
    window.show();
    auto *recognizer = new MapLongPressRecognizer(screen);
    recognizer->setMinimumPressDuration(0.3);
    int reports = 0;
    connect(recognizer, &MapLongPressRecognizer::pressed, this, [&] { ++reports; });
    press(other, QPointF(10, 10));
    clock.advance(1000);
    release(other, QPointF(10, 10));
    QCOMPARE(reports, 0);
    // The press on the sibling widget left no timer running.
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestMapLongPressRecognizer::disablingCancels()
{
    VirtualClock clock;
    QWidget screen;
    screen.resize(100, 100);
    screen.show();
    auto *recognizer = new MapLongPressRecognizer(&screen);
    QStringList seen;
    connect(recognizer, &MapLongPressRecognizer::pressed, this,
            [&](MapLongPressRecognizer *r) { seen << stateName(r->state()); });
    press(&screen, QPointF(10, 10));
    clock.advance(600);
    recognizer->setEnabled(false);
    // The release after disabling adds no Ended, and a new press while disabled reports nothing.
    release(&screen, QPointF(10, 10));
    QCOMPARE(seen, (QStringList { "Began", "Cancelled" }));
    press(&screen, QPointF(10, 10));
    clock.advance(600);
    QCOMPARE(seen.size(), 2);
}

QUONDA_TEST(TestMapLongPressRecognizer)
#include "tst_MapLongPressRecognizer.moc"
