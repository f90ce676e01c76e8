#include "TestRegistry.h"

#include "map/SimplifiedPolyline.h"

#include <QImage>
#include <QPainter>
#include <QPen>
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

// The whole line drawn on the image at the viewport, with the pen of a trace;
// answers the number of points handed to the painter.
int drawLine(QImage &image, const MapViewport &viewport, QList<MapPoint> points)
{
    constexpr double lineWidth = 2;
    const PolylineSimplifier line(std::move(points));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 255), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return SimplifiedPolyline::draw(painter, viewport, line, 0, int(line.size() - 1), lineWidth);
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
    void aStretchOfNoLengthIsADot();
};

void TestSimplifiedPolyline::drawsWhatIsInView()
{
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int count = drawLine(image, viewportAt(18), zigzag(2000));
    QVERIFY(paintedPixels(image) > 300);
    // At zoom 18 the view is 1280 map points wide: only its part is handed over.
    QVERIFY2(count < 40, qPrintable(QString::number(count)));

    // Far away: nothing.
    QImage empty(320, 480, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QCOMPARE(drawLine(empty, viewportAt(18), { { 1000, 1000 }, { 2000, 1500 } }), 0);
    QCOMPARE(paintedPixels(empty), 0);
}

void TestSimplifiedPolyline::thinsToTheZoomLevel()
{
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    // Zoomed out the whole zigzag is a few points wide: its ends are enough.
    const int far = drawLine(image, viewportAt(10), zigzag(2000));
    QVERIFY2(far <= 4, qPrintable(QString::number(far)));
    // In view at zoom 16: about 50 steps, each of them kept.
    QVERIFY(drawLine(image, viewportAt(16), zigzag(2000)) > 40);
}

void TestSimplifiedPolyline::aStretchOfNoLengthIsADot()
{
    QImage image(320, 480, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    drawLine(image, viewportAt(18), { centre, centre });
    QVERIFY(paintedPixels(image) > 0);
}

QUONDA_TEST(TestSimplifiedPolyline)
#include "tst_SimplifiedPolyline.moc"
