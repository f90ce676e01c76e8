/*
 * Tests the point quadtree built by the QuadTree functions and the CoordinateQuadTree that builds
 * one from vehicle records. A node stores points up to its capacity and then gains four quarters
 * that take the later points. Searches treat boxes as closed. CoordinateQuadTree drops records
 * without a usable position and holds references to the rest. It clusters the records inside a map
 * rect into square cells whose size depends on the zoom, returning single vehicles as
 * DetailAnnotation and groups as ClusterAnnotation. Helpers turn results into plate strings and
 * vehicle totals for comparison.
 */
#include "map/ClusterAnnotation.h"
#include "map/CoordinateQuadTree.h"
#include "map/DetailAnnotation.h"
#include "map/QuadTreeNode.h"

#include "TestRegistry.h"

#include <QTest>
#include <QtConcurrent>

#include <cmath>

namespace {
// Location and coordinate start equal, and the plate defaults to an empty string.
VEMPioPtr record(double latitude, double longitude, const QString &plate = QString())
{
    auto pio = std::make_shared<VEMPio>();
    pio->setLocation({ latitude, longitude });
    pio->setCoordinate({ latitude, longitude });
    pio->setVehicleNO(plate);
    return pio;
}

QuadTreeNodeData point(double x, double y)
{
    // x is the latitude and y the longitude, matching how records are fed to the tree elsewhere.
    return { x, y, record(x, y) };
}

// A node keeps its own points after it gains children, so the count adds this node's points to
// those of every node below it.
int countPoints(const QuadTreeNode &node)
{
    int n = node.count();
    for (const QuadTreeNode *child : node.children())
        n += countPoints(*child);
    return n;
}

int deepest(const QuadTreeNode &node)
{
    int d = node.depth;
    for (const QuadTreeNode *child : node.children())
        d = std::max(d, deepest(*child));
    return d;
}

// Points and clusters of a result, as "plate" for single vehicles and
// "n:plate,plate" for clusters, in result order.
QStringList describe(const QList<MapAnnotationPtr> &annotations)
{
    QStringList out;
    for (const MapAnnotationPtr &a : annotations) {
        if (auto detail = std::dynamic_pointer_cast<DetailAnnotation>(a)) {
            // A single vehicle without a plate shows as ?.
            out << detail->vehicleNO().value_or(QStringLiteral("?"));
        } else if (auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(a)) {
            QStringList plates;
            // Cluster plates follow the order of pois(), so comparing strings also checks record
            // order.
            for (const VEMPioPtr &pio : cluster->pois())
                plates << pio->vehicleNO();
            out << QStringLiteral("%1:%2").arg(cluster->count()).arg(plates.join(QLatin1Char(',')));
        }
    }
    return out;
}

qint64 totalVehicles(const QList<MapAnnotationPtr> &annotations)
{
    qint64 n = 0;
    for (const MapAnnotationPtr &a : annotations) {
        // A cluster counts as its count and any other annotation as one vehicle.
        if (auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(a))
            n += cluster->count();
        else
            ++n;
    }
    return n;
}

// Zoom 16: a cell is 16 screen points, 256 map points.
constexpr double zoom16 = 16;
// exp2(16 - 20) is 1/16.
const double scale16 = std::exp2(zoom16 - 20);
constexpr double cell16 = 256;

// A record at a map point; x is exact for longitudes of whole map points.
VEMPioPtr recordAt(double x, double y, const QString &plate)
{
    const MapCoordinate c = MapGeometry::coordinateForMapPoint({ x, y });
    return record(c.latitude, c.longitude, plate);
}
} // namespace

class TestCoordinateQuadTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fifthPointSubdividesTheRoot();
    void pointsOnSharedEdgesGoToTheEarlierQuarter_data();
    void pointsOnSharedEdgesGoToTheEarlierQuarter();
    void searchTouchingAnEdgeFindsItsPoints();
    void pointsOutsideTheBoxAreRefused();
    void manyIdenticalPointsAllFit_data();
    void manyIdenticalPointsAllFit();
    void buildingReplacesAndEmptyListKeeps();
    void cleaningReleasesTheRecords();
    void cellSizeByZoomLevel_data();
    void cellSizeByZoomLevel();
    void twoVehiclesTenPointsApart_data();
    void twoVehiclesTenPointsApart();
    void pointsOnCellEdgesCountOnce_data();
    void pointsOnCellEdgesCountOnce();
    void singleVehicleCopiesItsRecord();
    void nothingToClusterOrBadScale();
    void sharedTreeClustersOnSeveralThreads();
};

void TestCoordinateQuadTree::fifthPointSubdividesTheRoot()
{
    // Four corner points fill the root to capacity. The fifth, at the centre, lies on every shared
    // edge and goes to lowXLowY.
    const auto built
        = QuadTree::buildTree({ point(30, 120), point(30, 121), point(31, 120), point(31, 121), point(30.5, 120.5) },
                              { 30, 120, 31, 121 }, 4);
    const QuadTreeNode *root = built.get();
    QVERIFY(root);
    // Boxes read {low x, low y, high x, high y}. The root keeps its four points, and its quarters
    // split it at 30.5 and 120.5.
    QCOMPARE(root->box, (BoundingBox { 30, 120, 31, 121 }));
    QCOMPARE(root->count(), 4);
    QCOMPARE(root->capacity, 4);
    QVERIFY(root->hasChildren());
    QCOMPARE(root->lowXLowY->box, (BoundingBox { 30, 120, 30.5, 120.5 }));
    QCOMPARE(root->lowXLowY->count(), 1);
    QCOMPARE(root->lowXLowY->points.first().x, 30.5);
    QCOMPARE(root->highXLowY->box, (BoundingBox { 30.5, 120, 31, 120.5 }));
    QCOMPARE(root->lowXHighY->box, (BoundingBox { 30, 120.5, 30.5, 121 }));
    QCOMPARE(root->highXHighY->box, (BoundingBox { 30.5, 120.5, 31, 121 }));
    QCOMPARE(root->highXLowY->count() + root->lowXHighY->count() + root->highXHighY->count(), 0);
}

void TestCoordinateQuadTree::pointsOnSharedEdgesGoToTheEarlierQuarter_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("quarter");
    QTest::newRow("inside highXLowY") << 30.8 << 120.2 << "highXLowY";
    // A point on the x midline goes to the low-x side, and a point on the y midline goes to the
    // low-y side.
    QTest::newRow("x edge, low y") << 30.5 << 120.2 << "lowXLowY";
    QTest::newRow("x edge, high y") << 30.5 << 120.75 << "lowXHighY";
    QTest::newRow("y edge, high x") << 30.8 << 120.5 << "highXLowY";
    QTest::newRow("inside highXHighY") << 30.8 << 120.8 << "highXHighY";
    // The root's outer corner belongs to highXHighY, so the box is closed on its high edges.
    QTest::newRow("outer corner") << 31.0 << 121.0 << "highXHighY";
}

void TestCoordinateQuadTree::pointsOnSharedEdgesGoToTheEarlierQuarter()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, quarter);
    // The four corners fill the root, so the tested point must go into a quarter.
    auto root = QuadTree::buildTree({ point(30, 120), point(30, 121), point(31, 120), point(31, 121) },
                                    { 30, 120, 31, 121 }, 4);
    QVERIFY(QuadTree::insertPoint(*root, point(x, y)));
    const QHash<QString, const QuadTreeNode *> quarters { { QStringLiteral("lowXLowY"), root->lowXLowY.get() },
                                                          { QStringLiteral("highXLowY"), root->highXLowY.get() },
                                                          { QStringLiteral("lowXHighY"), root->lowXHighY.get() },
                                                          { QStringLiteral("highXHighY"), root->highXHighY.get() } };
    for (auto it = quarters.cbegin(); it != quarters.cend(); ++it)
        QCOMPARE(it.value()->count(), it.key() == quarter ? 1 : 0);
}

void TestCoordinateQuadTree::searchTouchingAnEdgeFindsItsPoints()
{
    auto root
        = QuadTree::buildTree({ point(30, 120), point(30, 121), point(31, 120), point(31, 121), point(30.5, 120.5) },
                              { 30, 120, 31, 121 }, 4);
    QList<QPointF> found;
    auto collect = [&](const QuadTreeNodeData &p) { found << QPointF(p.x, p.y); };
    // Touches the root only along its high-x edge.
    QuadTree::collectPointsInBox(*root, { 31, 119, 32, 122 }, collect);
    // Because boxes are closed, a search that shares only the edge x = 31 with the root still
    // finds the two points on that edge.
    QCOMPARE(found, (QList<QPointF> { { 31, 120 }, { 31, 121 } }));
    // Touches only the corner.
    found.clear();
    QuadTree::collectPointsInBox(*root, { 29, 119, 30, 120 }, collect);
    QCOMPARE(found, QList<QPointF> { QPointF(30, 120) });
    // Misses by a hair.
    found.clear();
    QuadTree::collectPointsInBox(*root, { 31.000001, 119, 32, 122 }, collect);
    QVERIFY(found.isEmpty());
    // Everything, root's points first, then the children's in visiting order.
    found.clear();
    QuadTree::collectPointsInBox(*root, { 0, 0, 90, 180 }, collect);
    QCOMPARE(found.size(), 5);
    // The centre point is stored in a quarter, so it comes last.
    QCOMPARE(found.last(), QPointF(30.5, 120.5));
}

void TestCoordinateQuadTree::pointsOutsideTheBoxAreRefused()
{
    auto root = QuadTree::makeNode({ 30, 120, 31, 121 }, 4);
    // Points outside the box, or with a NaN coordinate, are refused and nothing is stored.
    QVERIFY(!QuadTree::insertPoint(*root, point(29.9, 120.5)));
    QVERIFY(!QuadTree::insertPoint(*root, point(30.5, 121.1)));
    QVERIFY(!QuadTree::insertPoint(*root, point(std::nan(""), 120.5)));
    QCOMPARE(root->count(), 0);
}

void TestCoordinateQuadTree::manyIdenticalPointsAllFit_data()
{
    QTest::addColumn<int>("identical");
    QTest::addColumn<bool>("withOthers");
    QTest::newRow("5 at one point") << 5 << false;
    QTest::newRow("5 at one point among others") << 5 << true;
    QTest::newRow("1000 at one point") << 1000 << true;
}

void TestCoordinateQuadTree::manyIdenticalPointsAllFit()
{
    QFETCH(int, identical);
    QFETCH(bool, withOthers);
    QList<VEMPioPtr> records;
    for (int i = 0; i < identical; ++i)
        records << record(0, 0, QStringLiteral("same%1").arg(i));
    if (withOthers) {
        records << record(31.2, 117.3, QStringLiteral("a")) << record(31.9, 118.1, QStringLiteral("b"));
        // c lies 0.00001 degrees east of the identical points. The point search at (0, 0) must
        // skip it, but the zoom-16 clustering counts it with them.
        records << record(0, 0.00001, QStringLiteral("c"));
    }
    QList<QuadTreeNodeData> points;
    for (const VEMPioPtr &r : records)
        points.append({ r->location().latitude, r->location().longitude, r });
    // The box reaches from the origin to the farthest record. Splitting cannot separate identical
    // points, so depth must stay within maxDepth while every point is still stored.
    const auto plain = QuadTree::buildTree(points, { 0, 0, 31.9, 118.1 }, 4);
    QCOMPARE(countPoints(*plain), int(records.size()));
    QVERIFY(deepest(*plain) <= QuadTree::maxDepth);
    int found = 0;
    // A zero-size box still finds points lying exactly on it, by the closed-box rule.
    QuadTree::collectPointsInBox(*plain, { 0, 0, 0, 0 }, [&](const QuadTreeNodeData &) { ++found; });
    CoordinateQuadTree tree;
    tree.buildTreeWithPOIs(records);
    QVERIFY(tree.root());
    QCOMPARE(tree.pointCount(), records.size());
    QCOMPARE(found, identical);
    // Clustered at a zoom where they share a cell: one cluster holds them all.
    const MapPoint p = MapGeometry::mapPointForCoordinate({ 0, 0 });
    const auto result
        = tree.clusteredAnnotationsWithinMapRect({ { p.x - 1000, p.y - 1000 }, { 2000, 2000 } }, scale16, zoom16);
    // a and b lie far outside the 2000-point square, so only the identical records and c are
    // counted.
    QCOMPARE(totalVehicles(result), qint64(identical + (withOthers ? 1 : 0)));
}

void TestCoordinateQuadTree::buildingReplacesAndEmptyListKeeps()
{
    CoordinateQuadTree tree;
    QVERIFY(!tree.root());
    tree.buildTreeWithPOIs({});
    QVERIFY(!tree.root());
    tree.buildTreeWithPOIs({ record(30, 120), record(31, 121) });
    const CoordinateQuadTree::Node *first = tree.root();
    QVERIFY(first);
    // An empty list keeps the existing tree rather than clearing it; only clean() removes the
    // tree.
    tree.buildTreeWithPOIs({});
    QCOMPARE(tree.root(), first);
    // Records without a usable position stay out; the rest builds.
    tree.buildTreeWithPOIs(
        { record(std::nan(""), 1), nullptr, record(10, 20), record(11, std::numeric_limits<double>::infinity()) });
    QVERIFY(tree.root());
    QCOMPARE(tree.pointCount(), 1);
    QCOMPARE(tree.records().first()->location().latitude, 10.0);
    tree.clean();
    QVERIFY(!tree.root());
}

void TestCoordinateQuadTree::cleaningReleasesTheRecords()
{
    std::weak_ptr<const VEMPio> watched;
    {
        auto tree = std::make_unique<CoordinateQuadTree>();
        {
            auto r = record(30, 120);
            watched = r;
            tree->buildTreeWithPOIs({ r, record(31, 121) });
        }
        // The tree holds its own references, so the record outlives the local pointer until a
        // rebuild replaces the tree.
        QVERIFY(!watched.expired());
        tree->buildTreeWithPOIs({ record(1, 2) });
        QVERIFY(watched.expired());
    }
    {
        auto r = record(30, 120);
        watched = r;
        // treeWithPOIs returns an owning pointer, and the record is released together with it.
        auto tree = CoordinateQuadTree::treeWithPOIs({ r });
        r.reset();
        QVERIFY(!watched.expired());
        tree.reset();
        QVERIFY(watched.expired());
    }
}

void TestCoordinateQuadTree::cellSizeByZoomLevel_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("cell");
    // Cell sizes are in screen points: 64 below zoom 13, 32 from 13, 16 from 15, 8 from 18, and 64
    // again from 20. A fractional zoom takes the size of the band it falls in.
    QTest::newRow("3") << 3.0 << 64;
    QTest::newRow("12.9") << 12.9 << 64;
    QTest::newRow("13") << 13.0 << 32;
    QTest::newRow("14.99") << 14.99 << 32;
    QTest::newRow("15") << 15.0 << 16;
    QTest::newRow("17.99") << 17.99 << 16;
    QTest::newRow("18") << 18.0 << 8;
    QTest::newRow("19.99") << 19.99 << 8;
    QTest::newRow("20") << 20.0 << 64;
    QTest::newRow("25") << 25.0 << 64;
}

void TestCoordinateQuadTree::cellSizeByZoomLevel()
{
    QFETCH(double, zoom);
    QFETCH(int, cell);
    QCOMPARE(CoordinateQuadTree::cellSizeForZoomLevel(zoom), cell);
}

void TestCoordinateQuadTree::twoVehiclesTenPointsApart_data()
{
    QTest::addColumn<double>("firstX");
    QTest::addColumn<QStringList>("expected");
    // 10 screen points are 160 map points at zoom 16; a cell is 256.
    const double edge = 214000 * cell16;
    // With the edge at 214000 cells, edge + 20 and edge + 180 share a cell, while edge - 80 and
    // edge + 80 straddle the edge. For edge - 160 the second vehicle lands exactly on the edge,
    // which belongs to the cell to the east. edge and edge + 160 share the cell that starts at the
    // edge.
    QTest::newRow("same cell") << edge + 20 << QStringList { "2:a,b" };
    QTest::newRow("across a cell edge") << edge - 80 << QStringList { "a", "b" };
    QTest::newRow("second on the edge") << edge - 160 << QStringList { "a", "b" };
    QTest::newRow("first on the edge") << edge << QStringList { "2:a,b" };
}

void TestCoordinateQuadTree::twoVehiclesTenPointsApart()
{
    QFETCH(double, firstX);
    QFETCH(QStringList, expected);
    // y sits 100 map points into a row of cells, so only x decides which cells the vehicles fall
    // in.
    const double y = 105000 * cell16 + 100;
    CoordinateQuadTree tree;
    tree.buildTreeWithPOIs(
        { recordAt(firstX, y, QStringLiteral("a")), recordAt(firstX + 160, y, QStringLiteral("b")) });
    // The rect starts 2000 and 3000 map points before the first vehicle and spans 5120 by 7680, so
    // both vehicles are inside it.
    const MapRect visible { { firstX - 2000, y - 3000 }, { 320 / scale16, 480 / scale16 } };
    const auto result = tree.clusteredAnnotationsWithinMapRect(visible, scale16, zoom16);
    QCOMPARE(describe(result), expected);
    if (auto cluster = std::dynamic_pointer_cast<ClusterAnnotation>(result.first())) {
        // A cluster's title carries its count, and its subtitle is unset.
        QCOMPARE(cluster->title(), std::optional<QString>(QStringLiteral("2 results here.")));
        QVERIFY(!cluster->subtitle());
        const MapCoordinate a = MapGeometry::coordinateForMapPoint({ firstX, y });
        const MapCoordinate b = MapGeometry::coordinateForMapPoint({ firstX + 160, y });
        // The cluster's position is the mean of its members' latitudes and longitudes.
        QCOMPARE(cluster->coordinate().latitude, (a.latitude + b.latitude) / 2);
        QCOMPARE(cluster->coordinate().longitude, (a.longitude + b.longitude) / 2);
    }
}

void TestCoordinateQuadTree::pointsOnCellEdgesCountOnce_data()
{
    QTest::addColumn<QList<QPointF>>("cellOffsets");
    // Offsets in cells from a cell corner; whole numbers lie on edges.
    QTest::newRow("vertical edge") << QList<QPointF> { { 1, 0.5 }, { 0.5, 0.5 }, { 1.5, 0.5 } };
    QTest::newRow("horizontal edge") << QList<QPointF> { { 0.5, 1 }, { 0.5, 0.5 }, { 0.5, 1.5 } };
    QTest::newRow("corner of four cells")
        << QList<QPointF> { { 1, 1 }, { 0.5, 0.5 }, { 1.5, 1.5 }, { 0.5, 1.5 }, { 1.5, 0.5 } };
    QTest::newRow("row of edges") << QList<QPointF> { { 0, 0.2 }, { 1, 0.2 }, { 2, 0.2 }, { 3, 0.2 }, { 4, 0.2 } };
}

void TestCoordinateQuadTree::pointsOnCellEdgesCountOnce()
{
    QFETCH(QList<QPointF>, cellOffsets);
    // The corner is a cell corner at zoom 16, and each offset is scaled by 256 map points per
    // cell.
    const MapPoint corner { 214000 * cell16, 105000 * cell16 };
    QList<VEMPioPtr> records;
    for (int i = 0; i < cellOffsets.size(); ++i) {
        const QPointF o = cellOffsets.at(i);
        records << recordAt(corner.x + o.x() * cell16, corner.y + o.y() * cell16, QString::number(i));
    }
    CoordinateQuadTree tree;
    tree.buildTreeWithPOIs(records);
    // The rect runs from two cells before the corner to eight cells after it, covering every
    // offset.
    const MapRect visible { { corner.x - 2 * cell16, corner.y - 2 * cell16 }, { 10 * cell16, 10 * cell16 } };
    const auto result = tree.clusteredAnnotationsWithinMapRect(visible, scale16, zoom16);
    QCOMPARE(totalVehicles(result), qint64(records.size()));
    QStringList seen;
    for (const QString &entry : describe(result))
        seen << entry.section(QLatin1Char(':'), -1).split(QLatin1Char(','));
    seen.sort();
    QStringList all;
    for (int i = 0; i < records.size(); ++i)
        all << QString::number(i);
    QCOMPARE(seen, all);
    if (QTest::currentDataTag() == QByteArray("vertical edge")) {
        // A point on a vertical edge is in the cell to its east (exact in x).
        QCOMPARE(describe(result), (QStringList { "1", "2:0,2" }));
    }
}

void TestCoordinateQuadTree::singleVehicleCopiesItsRecord()
{
    auto pio = std::make_shared<VEMPio>();
    pio->setLocation({ 31.5, 117.5 });
    // The coordinate is set slightly off the location, so the check below shows the annotation
    // copies the coordinate field.
    pio->setCoordinate({ 31.5000001, 117.5000001 });
    pio->setGPSTime(QStringLiteral("2014-05-06 14:37:12"));
    pio->setSpeed(42);
    pio->setFdirection(270);
    pio->setImageName(QStringLiteral("map_car_2.png"));
    pio->setVehicleNO(QStringLiteral("皖A12345"));
    CoordinateQuadTree tree;
    tree.buildTreeWithPOIs({ pio });
    const MapPoint p = MapGeometry::mapPointForCoordinate({ 31.5, 117.5 });
    const auto result
        = tree.clusteredAnnotationsWithinMapRect({ { p.x - 5000, p.y - 5000 }, { 10000, 10000 } }, scale16, zoom16);
    QCOMPARE(result.size(), 1);
    auto detail = std::dynamic_pointer_cast<DetailAnnotation>(result.first());
    QVERIFY(detail);
    QCOMPARE(detail->coordinate(), pio->coordinate());
    QCOMPARE(detail->GPSTime(), pio->GPSTime());
    QCOMPARE(detail->speed(), 42.0f);
    QCOMPARE(detail->direction(), 270);
    QCOMPARE(detail->imageName(), std::optional<QString>(QStringLiteral("map_car_2.png")));
    QCOMPARE(detail->vehicleNO(), std::optional<QString>(QStringLiteral("皖A12345")));
    // The copied annotation is not for detail and leaves the address and title unset.
    QVERIFY(!detail->isForDetail());
    QVERIFY(!detail->address());
    QVERIFY(!detail->title());
}

void TestCoordinateQuadTree::nothingToClusterOrBadScale()
{
    CoordinateQuadTree empty;
    // An empty tree returns nothing.
    QVERIFY(empty.clusteredAnnotationsWithinMapRect({ { 0, 0 }, { 1e6, 1e6 } }, scale16, zoom16).isEmpty());
    CoordinateQuadTree tree;
    tree.buildTreeWithPOIs({ record(31, 117) });
    const MapRect everywhere { { 0, 0 }, { MapGeometry::worldSize, MapGeometry::worldSize } };
    // Zero, negative, NaN and infinite scales return nothing.
    for (double scale : { 0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity() })
        QVERIFY(tree.clusteredAnnotationsWithinMapRect(everywhere, scale, zoom16).isEmpty());
    // A scale that would make millions of cells is refused rather than run.
    QVERIFY(tree.clusteredAnnotationsWithinMapRect(everywhere, 1.0, 25).isEmpty());
    // A rect with a negative width returns nothing.
    QVERIFY(tree.clusteredAnnotationsWithinMapRect({ { 0, 0 }, { -5, 10 } }, scale16, zoom16).isEmpty());
    // The whole world at the lowest zoom is fine.
    QCOMPARE(tree.clusteredAnnotationsWithinMapRect(everywhere, std::exp2(3 - 20), 3).size(), 1);
}

void TestCoordinateQuadTree::sharedTreeClustersOnSeveralThreads()
{
    QList<VEMPioPtr> records;
    for (int i = 0; i < 200; ++i)
        records << record(31 + (i % 20) * 0.01, 117 + (i / 20) * 0.01, QString::number(i));
    const std::shared_ptr<const CoordinateQuadTree> tree
        = QtConcurrent::run([records] { return CoordinateQuadTree::treeWithPOIs(records); }).result();
    const MapPoint p = MapGeometry::mapPointForCoordinate({ 31.1, 117.05 });
    const MapRect visible { { p.x - 400000, p.y - 400000 }, { 800000, 800000 } };
    const double scale = std::exp2(12 - 20.0);
    const QStringList expected = describe(tree->clusteredAnnotationsWithinMapRect(visible, scale, 12));
    // More than one annotation makes the order part of the comparison.
    QVERIFY(expected.size() > 1);
    const QList<int> runs { 0, 1, 2, 3, 4, 5, 6, 7 };
    // Eight concurrent queries on the same tree must each give the result of the single-threaded
    // query.
    const QList<QStringList> results = QtConcurrent::blockingMapped(runs, [tree, visible, scale](int) {
        return describe(tree->clusteredAnnotationsWithinMapRect(visible, scale, 12));
    });
    for (const QStringList &r : results)
        QCOMPARE(r, expected);
}

QUONDA_TEST(TestCoordinateQuadTree)
#include "tst_CoordinateQuadTree.moc"
