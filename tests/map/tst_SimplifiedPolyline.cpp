#include "TestRegistry.h"

#include "map/SimplifiedPolyline.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {
const MapPoint centre { 220000000, 110000000 };

MapViewport viewportAt(double zoom)
{
    MapViewport vp;
    vp.center = centre;
    vp.scale = MapGeometry::pointsPerMapPoint(zoom);
    vp.size = QSizeF(320, 480);
    return vp;
}

// A zigzag of n points eastwards through the centre, 100 map points a step.
QList<MapPoint> zigzag(int n)
{
    QList<MapPoint> points;
    for (int i = 0; i < n; ++i)
        points.append({ centre.x + (i - n / 2) * 100.0, centre.y + (i % 2) * 30.0 });
    return points;
}

int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}
} // namespace

class TestSimplifiedPolyline : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsWhatIsInView();
    void thinsToTheZoomLevel();
    void growsWhileOnTheMap();
    void aStretchOfNoLengthIsADot();
};

void TestSimplifiedPolyline::drawsWhatIsInView()
{
    auto line = std::make_shared<SimplifiedPolyline>(zigzag(2000));
    SimplifiedPolylineRenderer renderer(line);
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.draw(painter, viewportAt(18));
    painter.end();
    QVERIFY(paintedPixels(image) > 300);
    // At zoom 18 the view is 1280 map points wide: only its part is handed over.
    QVERIFY2(renderer.lastPointCount() < 40, qPrintable(QString::number(renderer.lastPointCount())));

    // Far away: nothing.
    auto far = std::make_shared<SimplifiedPolyline>(QList<MapPoint> { { 1000, 1000 }, { 2000, 1500 } });
    SimplifiedPolylineRenderer farRenderer(far);
    QImage empty(320, 480, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter farPainter(&empty);
    farRenderer.draw(farPainter, viewportAt(18));
    farPainter.end();
    QCOMPARE(farRenderer.lastPointCount(), 0);
    QCOMPARE(paintedPixels(empty), 0);
}

void TestSimplifiedPolyline::thinsToTheZoomLevel()
{
    auto line = std::make_shared<SimplifiedPolyline>(zigzag(2000));
    SimplifiedPolylineRenderer renderer(line);
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Zoomed out the whole zigzag is a few points wide: its ends are enough.
    renderer.draw(painter, viewportAt(10));
    QVERIFY2(renderer.lastPointCount() <= 4, qPrintable(QString::number(renderer.lastPointCount())));
    renderer.draw(painter, viewportAt(16));
    // In view at zoom 16: about 50 steps, each of them kept.
    QVERIFY(renderer.lastPointCount() > 40);
}

void TestSimplifiedPolyline::growsWhileOnTheMap()
{
    SimplifiedPolyline line;
    line.append(centre);
    QCOMPARE(line.boundingMapRect(), (MapRect { centre, {} }));
    line.append(MapPoint { centre.x + 50, centre.y - 20 });
    QCOMPARE(line.boundingMapRect(), (MapRect { { centre.x, centre.y - 20 }, { 50, 20 } }));
    QCOMPARE(line.line().indicesForZoom(20), QList<int>({ 0, 1 }));
}

void TestSimplifiedPolyline::aStretchOfNoLengthIsADot()
{
    auto line = std::make_shared<SimplifiedPolyline>(QList<MapPoint> { centre, centre });
    SimplifiedPolylineRenderer renderer(line);
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.draw(painter, viewportAt(18));
    painter.end();
    QVERIFY(paintedPixels(image) > 0);
}

QUONDA_TEST(TestSimplifiedPolyline)
#include "tst_SimplifiedPolyline.moc"
