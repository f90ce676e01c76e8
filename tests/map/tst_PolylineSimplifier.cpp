/*
 * Tests PolylineSimplifier: how a zoom maps to a level and a tolerance, which point indices each
 * zoom keeps, that finer levels contain the coarser ones, that the ranking is redone after append
 * and clear, and how it handles lines of zero or one point. distanceToSegment gives the reference
 * distance used to check dropped points, and wander builds a repeatable random line from a seed.
 */
#include "TestRegistry.h"

#include "map/PolylineSimplifier.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {
double distanceToSegment(const MapPoint &p, const MapPoint &a, const MapPoint &b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // t is where p projects onto ab, as a fraction of ab. A zero-length segment gets t = 0, which
    // avoids dividing by zero. Example: a=(0,0), b=(10,0), p=(15,3) gives t=1.5, clamped to 1, so
    // the foot is (10,0) and the distance is hypot(5,3)≈5.83.
    double t = dx == 0 && dy == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A wandering line of n points, a few hundred map points per step.
QList<MapPoint> wander(int n, quint32 randomStart)
{
    // Seeded, so the same n and seed always give the same points. The heading drifts by at most
    // ±0.3 rad per step of 300 map points.
    QRandomGenerator random(randomStart);
    QList<MapPoint> points;
    MapPoint p { 220000000, 110000000 };
    double heading = 0;
    for (int i = 0; i < n; ++i) {
        points.append(p);
        heading += (random.generateDouble() - 0.5) * 0.6;
        p.x += std::cos(heading) * 300;
        p.y += std::sin(heading) * 300;
    }
    return points;
}
} // namespace

class TestPolylineSimplifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void levels_data();
    void levels();
    void keepsTheEndsAndDropsStraightRuns();
    void everyDroppedPointLiesNearTheKeptLine_data();
    void everyDroppedPointLiesNearTheKeptLine();
    void finerLevelsHoldTheCoarserOnes();
    void growingLineIsRankedAgain();
    void smallLines();
};

void TestPolylineSimplifier::levels_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("level");
    QTest::newRow("whole") << 15.0 << 15;
    // A fractional zoom goes to the next finer level, 15.2 becomes 16; zooms outside the range are
    // clamped to 0 and to maxLevel.
    QTest::newRow("between: the finer one") << 15.2 << 16;
    QTest::newRow("below 0") << -3.0 << 0;
    QTest::newRow("above the deepest") << 40.0 << PolylineSimplifier::maxLevel;
}

void TestPolylineSimplifier::levels()
{
    QFETCH(double, zoom);
    QFETCH(int, level);
    QCOMPARE(PolylineSimplifier::levelForZoom(zoom), level);
    // Half a screen point at level 20, where a screen point is a map point.
    QCOMPARE(PolylineSimplifier::toleranceForLevel(20), 0.5);
}

void TestPolylineSimplifier::keepsTheEndsAndDropsStraightRuns()
{
    // Points 1 and 2 lie on the straight run from 0 to 3 and are dropped. Point 3 is the corner.
    // Point 4 has the same position as the last point, so it lies on segment 3→5 at distance 0 and
    // is dropped.
    const PolylineSimplifier line({ { 0, 0 }, { 100, 0 }, { 200, 0 }, { 300, 0 }, { 300, 400 }, { 300, 400 } });
    QCOMPARE(line.indicesForZoom(20), QList<int>({ 0, 3, 5 }));
}

void TestPolylineSimplifier::everyDroppedPointLiesNearTheKeptLine_data()
{
    QTest::addColumn<double>("zoom");
    for (double zoom : { 8.0, 12.0, 15.0, 18.0 })
        QTest::addRow("zoom %g", zoom) << zoom;
}

// Every point between two neighbouring kept indices must lie within the level's tolerance of the
// segment joining them. The extra 1e-6 absorbs floating-point rounding.
void TestPolylineSimplifier::everyDroppedPointLiesNearTheKeptLine()
{
    QFETCH(double, zoom);
    const PolylineSimplifier line(wander(5000, 7));
    const QList<int> &kept = line.indicesForZoom(zoom);
    const double tolerance = PolylineSimplifier::toleranceForLevel(PolylineSimplifier::levelForZoom(zoom));
    QCOMPARE(kept.first(), 0);
    QCOMPARE(kept.last(), 4999);
    QVERIFY(std::is_sorted(kept.cbegin(), kept.cend()));
    for (int k = 1; k < kept.size(); ++k) {
        for (int i = kept[k - 1] + 1; i < kept[k]; ++i)
            QVERIFY(distanceToSegment(line.points()[i], line.points()[kept[k - 1]], line.points()[kept[k]])
                    <= tolerance + 1e-6);
    }
    // Zoomed out, a long line keeps few points.
    if (zoom <= 8)
        QVERIFY2(kept.size() < 500, qPrintable(QString::number(kept.size())));
}

void TestPolylineSimplifier::finerLevelsHoldTheCoarserOnes()
{
    const PolylineSimplifier line(wander(3000, 11));
    for (int level = 1; level <= PolylineSimplifier::maxLevel; ++level) {
        const QList<int> &coarse = line.indicesForZoom(level - 1);
        const QList<int> &fine = line.indicesForZoom(level);
        QVERIFY(fine.size() >= coarse.size());
        // std::includes works here because both lists are sorted; it checks that zooming in only
        // adds points and never swaps them.
        QVERIFY(std::includes(fine.cbegin(), fine.cend(), coarse.cbegin(), coarse.cend()));
    }
}

void TestPolylineSimplifier::growingLineIsRankedAgain()
{
    PolylineSimplifier line({ { 0, 0 }, { 100, 0 } });
    QCOMPARE(line.indicesForZoom(20), QList<int>({ 0, 1 }));
    // The new point makes a corner at index 1, so all three points are kept.
    line.append({ 100, 100 });
    QCOMPARE(line.indicesForZoom(20), QList<int>({ 0, 1, 2 }));
    line.clear();
    QVERIFY(line.indicesForZoom(20).isEmpty());
}

void TestPolylineSimplifier::smallLines()
{
    QVERIFY(PolylineSimplifier().indicesForZoom(10).isEmpty());
    // A single point is kept; an empty line keeps nothing.
    QCOMPARE(PolylineSimplifier({ { 5, 5 } }).indicesForZoom(10), QList<int>({ 0 }));
}

QUONDA_TEST(TestPolylineSimplifier)
#include "tst_PolylineSimplifier.moc"
