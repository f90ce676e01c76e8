/*
 * Tests TracePolyline, which stores an appended line in stretches of up to stretchLength points,
 * and TracePolylineRenderer, which draws only the stretches that reach the viewport. zigzagPoint
 * gives a fixed point for each index, viewportAt builds a 320x480 viewport around a centre at a
 * given zoom, and drawn paints the renderer onto a transparent image of that size. The renderer
 * reports how many stretches and points it handed over in its last draw.
 */
#include "TestRegistry.h"

#include "map/TracePolyline.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
const MapPoint start { 220000000, 110000000 };

// A zigzag eastwards from the start, 100 map points a step.
MapPoint zigzagPoint(int i)
{
    return { start.x + i * 100.0, start.y + (i % 2) * 30.0 };
}

MapViewport viewportAt(const MapPoint &centre, double zoom)
{
    MapViewport vp;
    vp.center = centre;
    vp.scale = MapGeometry::pointsPerMapPoint(zoom);
    vp.size = QSizeF(320, 480);
    return vp;
}

QImage drawn(const TracePolylineRenderer &renderer, const MapViewport &vp)
{
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.draw(painter, vp);
    return image;
}
} // namespace

class TestTracePolyline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void growsPointByPoint_data();
    void growsPointByPoint();
    void drawsOnlyTheStretchesInView();
};

void TestTracePolyline::growsPointByPoint_data()
{
    QTest::addColumn<int>("count");
    constexpr int stretch = TracePolyline::stretchLength;
    // These counts fall on both sides of the first and second stretch boundaries, where a new
    // stretch begins.
    for (int count : { 1, 2, stretch, stretch + 1, stretch + 2, 2 * stretch + 1, 2 * stretch + 2, 1000 })
        QTest::addRow("%d points", count) << count;
}

void TestTracePolyline::growsPointByPoint()
{
    QFETCH(int, count);
    TracePolyline line;
    QList<MapPoint> expected;
    for (int i = 0; i < count; ++i) {
        line.append(zigzagPoint(i));
        expected.append(zigzagPoint(i));
    }
    // One line through the points in order, whatever stretches hold them.
    QCOMPARE(line.size(), qsizetype(count));
    // points() returns each point once in appended order, so the point two stretches share is not
    // repeated.
    QCOMPARE(line.points(), expected);
    QCOMPARE(line.boundingMapRect(), MapGeometry::boundingMapRect(expected));
    // Neighbouring stretches meet at a shared point.
    const QList<TracePolyline::Stretch> &stretches = line.stretches();
    // Each stretch begins at the last point of the one before, so the drawn pieces join with no
    // gap.
    for (qsizetype s = 1; s < stretches.size(); ++s)
        QCOMPARE(stretches[s].line.points().first(), stretches[s - 1].line.points().last());
    // Example: with 2*stretchLength+1 points there are at most three stretches.
    QVERIFY(stretches.size() <= 1 + count / TracePolyline::stretchLength);
}

void TestTracePolyline::drawsOnlyTheStretchesInView()
{
    auto line = std::make_shared<TracePolyline>();
    for (int i = 0; i < 5000; ++i)
        line->append(zigzagPoint(i));
    TracePolylineRenderer renderer(line);
    renderer.setLineWidth(2);
    renderer.setStrokeColor(Qt::blue);

    // Zoomed in on the middle: a stretch or two, and the line across the view.
    const MapViewport near = viewportAt(zigzagPoint(2500), 18);
    QImage image = drawn(renderer, near);
    QVERIFY(renderer.lastStretchCount() >= 1 && renderer.lastStretchCount() <= 2);
    int columns = 0;
    // Tests every 8th column, 40 in all across 320 pixels, and each must hold a painted pixel, so
    // the line crosses the whole view.
    for (int x = 0; x < 320; x += 8) {
        bool any = false;
        for (int y = 0; y < 480 && !any; ++y)
            any = qAlpha(image.pixel(x, y)) > 0;
        columns += any ? 1 : 0;
    }
    QCOMPARE(columns, 40);

    // The whole line in view: every stretch, thinned.
    const MapViewport whole = viewportAt({ (zigzagPoint(0).x + zigzagPoint(4999).x) / 2, start.y }, 9);
    image = drawn(renderer, whole);
    QCOMPARE(renderer.lastStretchCount(), int(line->stretches().size()));
    QVERIFY(renderer.lastPointCount() < 5000 / 10);

    // Far away: nothing.
    image = drawn(renderer, viewportAt({ start.x, start.y + 1e6 }, 18));
    QCOMPARE(renderer.lastStretchCount(), 0);
    QCOMPARE(renderer.lastPointCount(), 0);
}

QUONDA_TEST(TestTracePolyline)
#include "tst_TracePolyline.moc"
