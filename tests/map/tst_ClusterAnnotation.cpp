/*
 * Checks ClusterAnnotation's text key, equality and hash, the empty DetailAnnotation, and how
 * ClusterAnnotationView sizes itself. A key is the latitude and the longitude, each printed to
 * five decimals, followed by the count. Equality and hash follow that key. The static isEqual
 * compares other annotations by pointer. A view's side is the diameter for its count plus 30, and
 * on a MapView whose delegate builds the views, a view keeps its centre when its count changes.
 */
#include "map/ClusterAnnotation.h"
#include "map/ClusterAnnotationView.h"
#include "map/DetailAnnotation.h"
#include "platform/ui/MapView.h"
#include "platform/ui/MapViewDelegate.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

class TestClusterAnnotation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyText_data();
    void keyText();
    void equalityComparesKeys_data();
    void equalityComparesKeys();
    void otherAnnotationsByIdentity();
    void newDetailAnnotationIsEmpty();
    void diameterByCount_data();
    void diameterByCount();
    void viewSizesFollowTheCount();
    void viewOnTheMapStaysCentred();
};

void TestClusterAnnotation::keyText_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("key");
    // 31.123456 prints as 31.12346 and 117.654321 as 117.65432, and the count 2 follows with no
    // separator.
    QTest::newRow("example") << 31.123456 << 117.654321 << qint64(2) << "31.12346117.654322";
    QTest::newRow("negative") << -33.5 << -70.25 << qint64(5) << "-33.50000-70.250005";
    // Exact halves at the last digit round to even, as C's printf does.
    QTest::newRow("half at the last digit") << 31.5 << 117.203125 << qint64(2) << "31.50000117.203122";
    // 3/64 is 0.046875, where the trailing 5 lifts the odd 7 to 8. 1/64 is 0.015625, where the 2
    // is already even and stays. The key is therefore 0.04688, then 0.01562, then 3.
    QTest::newRow("half rounding up to even") << 3.0 / 64 << 1.0 / 64 << qint64(3) << "0.046880.015623";
    // The count is printed in full even past 32 bits.
    QTest::newRow("large count") << 0.0 << 0.0 << qint64(12345678901) << "0.000000.0000012345678901";
}

void TestClusterAnnotation::keyText()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(qint64, count);
    QFETCH(QString, key);
    QCOMPARE(ClusterAnnotation({ latitude, longitude }, count).key(), key);
}

void TestClusterAnnotation::equalityComparesKeys_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("equal");
    // 31.123459 and 117.654318 round to the same 31.12346 and 117.65432 as the reference, so the
    // keys match although the numbers differ.
    QTest::newRow("same to five decimals") << 31.123459 << 117.654318 << qint64(2) << true;
    QTest::newRow("another size") << 31.123456 << 117.654321 << qint64(3) << false;
    // 31.12347 keeps a different fifth decimal, so the key differs and the annotations are
    // unequal.
    QTest::newRow("moved in the fifth decimal") << 31.12347 << 117.654321 << qint64(2) << false;
    QTest::newRow("rounded alike") << 31.12346 << 117.65432 << qint64(2) << true;
}

void TestClusterAnnotation::equalityComparesKeys()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(qint64, count);
    QFETCH(bool, equal);
    const ClusterAnnotation a({ 31.123456, 117.654321 }, 2);
    const ClusterAnnotation b({ latitude, longitude }, count);
    QCOMPARE(a == b, equal);
    QCOMPARE(a.isEqual(b), equal);
    // The hash is checked only for equal pairs, because unequal keys may still share a hash.
    if (equal)
        QCOMPARE(a.hash(), b.hash());
    auto pa = std::make_shared<ClusterAnnotation>(a);
    auto pb = std::make_shared<ClusterAnnotation>(b);
    // The static overload that takes shared pointers must agree with the member comparison when
    // both sides are clusters.
    QCOMPARE(ClusterAnnotation::isEqual(pa, pb), equal);
}

void TestClusterAnnotation::otherAnnotationsByIdentity()
{
    auto d1 = std::make_shared<DetailAnnotation>();
    auto d2 = std::make_shared<DetailAnnotation>();
    auto cluster = std::make_shared<ClusterAnnotation>(MapCoordinate { 0, 0 }, 0);
    // When the two annotations are not both clusters, the static isEqual compares pointers. The
    // same object is equal to itself, two fresh DetailAnnotations are not equal, and two nulls
    // count as equal while a single null does not.
    QVERIFY(ClusterAnnotation::isEqual(d1, d1));
    QVERIFY(!ClusterAnnotation::isEqual(d1, d2));
    QVERIFY(!ClusterAnnotation::isEqual(d1, cluster));
    QVERIFY(!ClusterAnnotation::isEqual(cluster, nullptr));
    QVERIFY(ClusterAnnotation::isEqual(nullptr, nullptr));
}

void TestClusterAnnotation::newDetailAnnotationIsEmpty()
{
    const DetailAnnotation a;
    QCOMPARE(a.coordinate(), MapCoordinate {});
    QCOMPARE(a.speed(), 0.0f);
    QCOMPARE(a.direction(), 0);
    QVERIFY(!a.isForDetail());
    // The optional text fields start unset rather than holding empty strings.
    QVERIFY(!a.address() && !a.imageName() && !a.vehicleNO() && !a.GPSTime() && !a.title() && !a.subtitle());
}

void TestClusterAnnotation::diameterByCount_data()
{
    QTest::addColumn<quint64>("count");
    QTest::addColumn<float>("diameter");
    // The expected diameters rise fast for small counts and then slowly: 1 gives 25, 10 gives 30,
    // 100 gives 38 and a million gives 44, while 4 and 5 share 28.
    const QList<QPair<quint64, float>> rows { { 0, 22 }, { 1, 25 },  { 2, 26 },  { 3, 27 },   { 4, 28 },      { 5, 28 },
                                              { 6, 29 }, { 10, 30 }, { 20, 32 }, { 100, 38 }, { 1000000, 44 } };
    for (const auto &row : rows)
        QTest::addRow("%llu", row.first) << row.first << row.second;
}

void TestClusterAnnotation::diameterByCount()
{
    QFETCH(quint64, count);
    QFETCH(float, diameter);
    QCOMPARE(ClusterAnnotationView::diameterForCount(count), diameter);
}

void TestClusterAnnotation::viewSizesFollowTheCount()
{
    ClusterAnnotationView view(std::make_shared<ClusterAnnotation>(MapCoordinate { 31, 117 }, 3), QStringLiteral("c"));
    // The view's own count starts at 1 whatever the annotation holds (here 3), and only setCount
    // changes it.
    QCOMPARE(view.count(), quint64(1));
    QCOMPARE(view.countLabel()->text(), QStringLiteral("1"));
    // The side is the diameter plus 30: 25 + 30 = 55 for a count of one, and 38 + 30 = 68 for a
    // hundred.
    QCOMPARE(view.size(), QSize(55, 55));
    view.setCount(100);
    QCOMPARE(view.size(), QSize(68, 68));
    QCOMPARE(view.countLabel()->text(), QStringLiteral("100"));
    // t = 38 / 1.3; the inner square starts at d/2 - t/2 and is t + 30 wide.
    const double t = 38 / 1.3;
    // With d = 38, d/2 is 19 and t is about 29.23, so the label starts near 4.38 and is about
    // 59.23 wide before toRect rounds it to whole pixels.
    QCOMPARE(view.countLabel()->geometry(), QRectF(19 - t / 2, 19 - t / 2, t + 30, t + 30).toRect());
    // The image lies under the label in the same rectangle and must have a pixmap loaded.
    QCOMPARE(view.imageView()->geometry(), view.countLabel()->geometry());
    QVERIFY(!view.imageView()->pixmap().isNull());
    // Plain text stops the count from being read as rich text.
    QCOMPARE(view.countLabel()->textFormat(), Qt::PlainText);
}

void TestClusterAnnotation::viewOnTheMapStaysCentred()
{
    MapView map;
    map.setTileLoader(nullptr);
    map.resize(320, 480);
    map.show();
    // The map is centred on the cluster's own coordinate, so the cluster's view should sit at the
    // widget's middle, (160, 240) in a 320 by 480 map.
    map.setCenterCoordinate({ 31, 117 });
    map.setZoomLevel(12);
    struct Delegate : MapViewDelegate
    {
        // The delegate builds each view and copies the cluster's count into it, since a new view
        // starts at 1. The static cast relies on every annotation added in this test being a
        // ClusterAnnotation.
        MapAnnotationView *viewForAnnotation(MapView *, const MapAnnotationPtr &annotation) override
        {
            auto *view = new ClusterAnnotationView(annotation, QStringLiteral("AnnotatioViewReuseID"));
            view->setCount(std::static_pointer_cast<ClusterAnnotation>(annotation)->count());
            return view;
        }
    } delegate;
    map.setDelegate(&delegate);
    auto cluster = std::make_shared<ClusterAnnotation>(MapCoordinate { 31, 117 }, 20);
    map.addAnnotation(cluster);
    auto *view = qobject_cast<ClusterAnnotationView *>(map.viewForAnnotation(cluster));
    QVERIFY(view);
    // A count of 20 gives diameter 32, so 62. After setCount(2) the side is 26 + 30 = 56, and the
    // view must shrink about its centre rather than its corner.
    QCOMPARE(view->size(), QSize(62, 62));
    QCOMPARE(QRectF(view->geometry()).center(), QPointF(160, 240));
    view->setCount(2);
    QCOMPARE(view->size(), QSize(56, 56));
    QCOMPARE(QRectF(view->geometry()).center(), QPointF(160, 240));
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QUONDA_TEST(TestClusterAnnotation)
#include "tst_ClusterAnnotation.moc"
