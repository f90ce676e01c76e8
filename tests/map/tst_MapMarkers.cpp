/*
 * Checks the map marker views with Qt Test: how ArrowAnnotationView keeps its point by kind, sizes
 * its image and turns with a direction; how CalloutAnnotationView sizes, offsets and outlines its
 * bubble for each kind of point; and how the info cells show text. vehicleAt builds the detail
 * point most tests hand to the views, and image names are looked up among the program's resources,
 * where a missing name gives a null image of size 0. Every slot builds its own views.
 */
#include "map/ArrowAnnotationView.h"
#include "map/CalloutAnnotationView.h"
#include "map/CharWrapLabel.h"
#include "map/LocationInfoCell.h"
#include "map/PositionInfoCell.h"
#include "platform/ui/MapPointAnnotation.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

#include <cmath>

namespace {
// Every vehicle sits at the same coordinate; only the image name differs between calls.
std::shared_ptr<DetailAnnotation> vehicleAt(const QString &image)
{
    auto a = std::make_shared<DetailAnnotation>();
    a->setCoordinate({ 31.8596, 117.271 });
    a->setImageName(image);
    return a;
}
} // namespace

class TestMapMarkers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arrowKeepsThePointByKind();
    void arrowTakesTheImageOfItsPoint_data();
    void arrowTakesTheImageOfItsPoint();
    void arrowTurnsByTheDirection();
    void markerSizeIsTheSizeTheMarkerTakes_data();
    void markerSizeIsTheSizeTheMarkerTakes();
    void bubbleSizeByPoint_data();
    void bubbleSizeByPoint();
    void bubbleOutline();
    void infoViewsShowPlainText();
};

void TestMapMarkers::arrowKeepsThePointByKind()
{
    const auto vehicle = vehicleAt(QStringLiteral("map_car_2.png"));
    ArrowAnnotationView view(nullptr, QStringLiteral("pointReuseIdentifier"));
    view.setAnnotation(vehicle);
    // A detail point fills detailAnnotation and leaves positionAnnotation empty; a position point
    // does the reverse and clears the earlier detail point.
    QCOMPARE(view.detailAnnotation(), vehicle);
    QVERIFY(!view.positionAnnotation());

    auto step = std::make_shared<PositionAnnotation>();
    step->setImageNames(QStringLiteral("location_marker.png"));
    view.setAnnotation(step);
    QCOMPARE(view.positionAnnotation(), step);
    QVERIFY(!view.detailAnnotation());
    // The position point's image, location_marker.png, sets the view's size to 14 by 14.
    QCOMPARE(view.image().size(), QSize(14, 14));

    // Another kind of point changes neither, and the image stays.
    const auto other = std::make_shared<MapPointAnnotation>(MapCoordinate { 1, 2 });
    view.setAnnotation(other);
    // The shared pointer is converted so both sides of QCOMPARE have the same type.
    QCOMPARE(view.annotation(), MapAnnotationPtr(other));
    QCOMPARE(view.positionAnnotation(), step);
    QCOMPARE(view.size(), QSize(14, 14));
    QCOMPARE(view.centerOffset(), QPointF(0, 0));
}

void TestMapMarkers::arrowTakesTheImageOfItsPoint_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("size");
    QTest::newRow("moving") << "map_car_2.png" << QSize(26, 40);
    QTest::newRow("standing") << "map_car_3.png" << QSize(26, 40);
    QTest::newRow("trace point") << "location_marker.png" << QSize(14, 14);
    QTest::newRow("phone") << "start.png" << QSize(24, 34);
    QTest::newRow("not in the resources") << "no_such_image.png" << QSize(0, 0);
}

void TestMapMarkers::arrowTakesTheImageOfItsPoint()
{
    QFETCH(QString, image);
    QFETCH(QSize, size);
    // The view starts with map_car_3.png, so each row checks replacing an existing image,
    // including with a missing one.
    ArrowAnnotationView view(vehicleAt(QStringLiteral("map_car_3.png")), QStringLiteral("pointReuseIdentifier"));
    view.setAnnotation(vehicleAt(image));
    QCOMPARE(view.size(), size);
    // The image is null exactly when the expected size is empty.
    QCOMPARE(view.image().isNull(), size.isEmpty());
}

void TestMapMarkers::arrowTurnsByTheDirection()
{
    ArrowAnnotationView view(nullptr, QStringLiteral("pointReuseIdentifier"));
    view.setAnnotation(vehicleAt(QStringLiteral("map_car_2.png")));
    QCOMPARE(view.rotation(), 0.0);
    view.setDirection(90);
    QCOMPARE(view.direction(), 90.0f);
    QCOMPARE(view.rotation(), 90.0);
    // A quarter turn clockwise: the upright car lies across.
    QCOMPARE(view.size(), QSize(40, 26));
    view.setDirection(90);
    // Setting 90 again leaves the rotation at 90, so the direction sets the rotation rather than
    // adding to it.
    QCOMPARE(view.rotation(), 90.0);
    view.setDirection(0);
    QCOMPARE(view.rotation(), 0.0);
    QCOMPARE(view.size(), QSize(26, 40));
    // A reused marker gets its new point before its direction.
    view.setAnnotation(vehicleAt(QStringLiteral("map_car_3.png")));
    view.setDirection(180);
    // A half turn keeps the upright outline, so the size stays 26 by 40.
    QCOMPARE(view.size(), QSize(26, 40));
    QCOMPARE(view.rotation(), 180.0);
}

void TestMapMarkers::markerSizeIsTheSizeTheMarkerTakes_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<float>("direction");
    // Three images times six directions give 18 rows, with names such as "map_car_2.png 45"; 30,
    // 45 and 359 lie between the quarter turns.
    for (const char *image : { "map_car_2.png", "location_marker.png", "no_such_image.png" }) {
        for (const float direction : { 0.0f, 30.0f, 45.0f, 90.0f, 200.0f, 359.0f })
            QTest::addRow("%s %g", image, double(direction)) << QString::fromLatin1(image) << direction;
    }
}

// What a screen reckons a marker's reach with is what the marker takes.
void TestMapMarkers::markerSizeIsTheSizeTheMarkerTakes()
{
    QFETCH(QString, image);
    QFETCH(float, direction);
    ArrowAnnotationView view(nullptr, QStringLiteral("pointReuseIdentifier"));
    view.setAnnotation(vehicleAt(image));
    view.setDirection(direction);
    // The static markerSize must give the same size as a live view, without building one,
    // including for an image that cannot be found.
    QCOMPARE(ArrowAnnotationView::markerSize(image, direction), view.size());
}

void TestMapMarkers::bubbleSizeByPoint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("offset");
    // Kind 0 is a detail point with start.png, which gets the short 70-pixel bubble; kinds 1 and
    // 2, a detail point with end.png and a position point, both get 120 pixels.
    QTest::newRow("phone's position") << 0 << QSize(240, 70) << QPointF(0, -55);
    QTest::newRow("vehicle") << 1 << QSize(240, 120) << QPointF(0, -75);
    QTest::newRow("route step") << 2 << QSize(240, 120) << QPointF(0, -75);
}

void TestMapMarkers::bubbleSizeByPoint()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(QPointF, offset);
    MapAnnotationPtr point;
    if (kind == 0)
        point = vehicleAt(QStringLiteral("start.png"));
    else if (kind == 1)
        point = vehicleAt(QStringLiteral("end.png"));
    else
        point = std::make_shared<PositionAnnotation>();
    CalloutAnnotationView bubble(point, QStringLiteral("calloutReuseIdentifier"));
    QCOMPARE(bubble.size(), size);
    QCOMPARE(bubble.centerOffset(), offset);
    QVERIFY(!bubble.canShowCallout());
    // The content view sits 5 pixels in from the left and top edges, is 225 wide, and is 15
    // shorter than the bubble: 55 for a 70-high bubble, 105 for a 120-high one.
    QCOMPARE(bubble.contentView()->geometry(), QRect(5, 5, 225, size.height() - 15));
    // Neither info view exists right after construction.
    QVERIFY(!bubble.busInfoView() && !bubble.positionInfoView());
}

void TestMapMarkers::bubbleOutline()
{
    CalloutAnnotationView bubble(vehicleAt(QStringLiteral("map_car_2.png")), QStringLiteral("calloutReuseIdentifier"));
    const QPainterPath path = bubble.getDrawPath();
    const QRectF bounds = path.boundingRect();
    QVERIFY(std::abs(bounds.left()) < 1e-9 && std::abs(bounds.top()) < 1e-9);
    // The outline fills the bubble's 240 by 120 box exactly, from the origin.
    QVERIFY(std::abs(bounds.right() - 240) < 1e-9 && std::abs(bounds.bottom() - 120) < 1e-9);
    QVERIFY(path.contains(QPointF(120, 60)));
    QVERIFY(path.contains(QPointF(3, 60)));
    // The arrow below the middle, nothing else below the rectangle.
    QVERIFY(path.contains(QPointF(120, 117)));
    // At y 117 only the middle x of 120 is inside, so the arrow there is narrower than 10 pixels
    // on each side.
    QVERIFY(!path.contains(QPointF(110, 117)));
    QVERIFY(!path.contains(QPointF(10, 117)));
    // Rounded corners.
    QVERIFY(!path.contains(QPointF(0.5, 0.5)));
    QVERIFY(!path.contains(QPointF(239.5, 113.5)));
    // A point 6 pixels in from the corner is inside, so each rounded corner cuts off less than
    // that.
    QVERIFY(path.contains(QPointF(6, 6)));
}

void TestMapMarkers::infoViewsShowPlainText()
{
    LocationInfoCell cell(QRect(0, 0, 230, 108));
    QCOMPARE(cell.size(), QSize(230, 108));
    for (QLabel *label :
         { cell.GPSTimeLabel(), cell.speedLabel(), cell.addressLabel(), cell.direction(), cell.currentVehicle() })
        QCOMPARE(label->textFormat(), Qt::PlainText);
    PositionInfoCell step;
    for (QLabel *label : { step.instructionLabel(), step.orientationLabel(), step.roadLabel(), step.distanceLable(),
                           step.tollRoadLable(), step.durationLable() })
        QCOMPARE(label->textFormat(), Qt::PlainText);

    PositionAnnotation route;
    route.setInstruction(QStringLiteral("沿长江西路向东行驶"));
    route.setDistances(QStringLiteral("350"));
    step.fillWithAnnotation(route);
    QCOMPARE((QStringList { step.instructionLabel()->text(), step.roadLabel()->text(), step.distanceLable()->text(),
                            step.durationLable()->text() }),
             (QStringList { "行驶指示:沿长江西路向东行驶", "道路名称:无", "行驶距离:350米", "此段预计耗时:无秒" }));

    // A long address breaks anywhere and gets a smaller font to fit its two lines.
    auto *address = qobject_cast<CharWrapLabel *>(cell.addressLabel());
    // qobject_cast gives null if the address label is not a CharWrapLabel, which this check
    // catches.
    QVERIFY(address);
    address->setText(QStringLiteral("地址:安徽省合肥市蜀山区长江西路与潜山路交口西南角科学大道一百零八号某某大厦"));
    QVERIFY(address->fittedPixelSize() < 12);
    address->setText(QStringLiteral("地址:合肥"));
    // 12 is the size a short text keeps, so the long text above must have been shrunk to fit.
    QCOMPARE(address->fittedPixelSize(), 12);
}

QUONDA_TEST(TestMapMarkers)
#include "tst_MapMarkers.moc"
