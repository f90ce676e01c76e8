// The fast clustering of CoordinateQuadTree against the plain one over the
// point quadtree: random sets, random views of every zoom level, the same
// clusters (keys, counts, positions, records) in the same order.

#include "map/ClusterAnnotation.h"
#include "map/CoordinateQuadTree.h"
#include "map/DetailAnnotation.h"
#include "map/PlainClustering.h"

#include "TestRegistry.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>

namespace {
// Location and coordinate are set to the same point, and the vehicle number is the index, so
// single vehicles can be matched across both results.
VEMPioPtr record(double latitude, double longitude, int n)
{
    auto pio = std::make_shared<VEMPio>();
    pio->setLocation({ latitude, longitude });
    pio->setCoordinate({ latitude, longitude });
    pio->setVehicleNO(QString::number(n));
    return pio;
}

// The plain tree as the application first built it: the points' own box, capacity 4.
std::unique_ptr<QuadTreeNode> plainTree(const QList<VEMPioPtr> &records)
{
    QList<QuadTreeNodeData> points;
    // The box is seeded from the first record, so records must not be empty. Latitude is x and
    // longitude is y. With one record the box has zero size.
    BoundingBox box { records.first()->location().latitude, records.first()->location().longitude,
                      records.first()->location().latitude, records.first()->location().longitude };
    for (const VEMPioPtr &r : records) {
        const MapCoordinate c = r->location();
        points.append({ c.latitude, c.longitude, r });
        box.xMin = std::min(box.xMin, c.latitude);
        box.xMax = std::max(box.xMax, c.latitude);
        box.yMin = std::min(box.yMin, c.longitude);
        box.yMax = std::max(box.yMax, c.longitude);
    }
    return QuadTree::buildTree(points, box, 4);
}

enum class Layout { Uniform, Cities, Duplicates, GridEdges };

QList<VEMPioPtr> makeSet(Layout layout, int n, QRandomGenerator &random)
{
    QList<VEMPioPtr> records;
    QList<MapCoordinate> cities;
    // The six centres are drawn for every layout, so each seed uses the same draws before the
    // points are made.
    for (int i = 0; i < 6; ++i)
        cities.append({ 22 + random.bounded(20.0), 100 + random.bounded(20.0) });
    for (int i = 0; i < n; ++i) {
        switch (layout) {
        case Layout::Uniform:
            records << record(18 + random.bounded(35.0), 73 + random.bounded(62.0), i);
            break;
        case Layout::Cities: {
            const MapCoordinate c = cities.at(random.bounded(int(cities.size())));
            // Each point lies within 0.1 degrees of its centre in both directions.
            records << record(c.latitude + random.bounded(0.2) - 0.1, c.longitude + random.bounded(0.2) - 0.1, i);
            break;
        }
        case Layout::Duplicates:
            // Only 16 positions exist, four steps of 0.01 degrees each way, so 500 records share
            // them about 31 to a position.
            records << record(31 + random.bounded(4) * 0.01, 117 + random.bounded(4) * 0.01, i);
            break;
        case Layout::GridEdges: {
            // Whole map points at multiples of 256: on cell edges at zoom 16 and below.
            const double x = (214000 + random.bounded(40)) * 256.0;
            const double y = (105000 + random.bounded(40)) * 256.0;
            const MapCoordinate c = MapGeometry::coordinateForMapPoint({ x, y });
            records << record(c.latitude, c.longitude, i);
            break;
        }
        }
    }
    return records;
}

QSet<const VEMPio *> identities(const QList<VEMPioPtr> &records)
{
    QSet<const VEMPio *> out;
    for (const VEMPioPtr &r : records)
        out.insert(r.get());
    return out;
}
} // namespace

class TestClusteringEquivalence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameClustersAsThePlainAlgorithm_data();
    void sameClustersAsThePlainAlgorithm();
    void clusterRecordsComeWhenAsked();
};

void TestClusteringEquivalence::sameClustersAsThePlainAlgorithm_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("points");
    QTest::addColumn<quint32>("randomStart");
    // Each row has its own seed, so its set and its views repeat from run to run.
    QTest::newRow("uniform 3000") << int(Layout::Uniform) << 3000 << 1u;
    QTest::newRow("uniform 20") << int(Layout::Uniform) << 20 << 2u;
    QTest::newRow("cities 3000") << int(Layout::Cities) << 3000 << 3u;
    QTest::newRow("duplicates 500") << int(Layout::Duplicates) << 500 << 4u;
    QTest::newRow("grid edges 800") << int(Layout::GridEdges) << 800 << 5u;
    // A single record makes the plain tree's box a point.
    QTest::newRow("one point") << int(Layout::Uniform) << 1 << 6u;
}

void TestClusteringEquivalence::sameClustersAsThePlainAlgorithm()
{
    QFETCH(int, layout);
    QFETCH(int, points);
    QFETCH(quint32, randomStart);
    QRandomGenerator random(randomStart);
    const QList<VEMPioPtr> records = makeSet(Layout(layout), points, random);
    const auto plain = plainTree(records);
    auto fast = CoordinateQuadTree::treeWithPOIs(records);
    // Every record has a usable position, so none is dropped.
    QCOMPARE(fast->pointCount(), records.size());

    int compared = 0;
    for (int view = 0; view < 60; ++view) {
        // Views of 320 x 480 points around a random record, at any zoom.
        const double zoom = view < 16 ? 3 + view : 3 + random.bounded(17.0);
        // scale is screen points per map point: 1 at zoom 20 and 1/16 at zoom 16.
        const double scale = std::exp2(zoom - 20);
        const MapPoint centre
            = MapGeometry::mapPointForCoordinate(records.at(random.bounded(int(records.size())))->location());
        // The rect is 320 by 480 screen points turned into map points. Its corner is shifted by up
        // to 100 screen points, so the chosen record does not always land at the same place.
        const MapRect rect { { centre.x - 160 / scale + random.bounded(100.0) / scale,
                               centre.y - 240 / scale + random.bounded(100.0) / scale },
                             { 320 / scale, 480 / scale } };
        // Both algorithms get the same rect, scale and zoom, and their results must match in
        // order, not only as sets.
        const auto expected = QuadTree::clusteredAnnotationsPlain(plain.get(), rect, scale, zoom);
        const auto actual = fast->clusteredAnnotationsWithinMapRect(rect, scale, zoom);
        QCOMPARE(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            const auto e = std::dynamic_pointer_cast<ClusterAnnotation>(expected.at(i));
            const auto a = std::dynamic_pointer_cast<ClusterAnnotation>(actual.at(i));
            // Each position must hold the same kind on both sides: two clusters or two single
            // vehicles.
            QCOMPARE(bool(a), bool(e));
            const MapCoordinate ec = expected.at(i)->coordinate(), ac = actual.at(i)->coordinate();
            // Positions may differ by rounding, so they are compared within 1e-9 degrees. The
            // message shows the zoom of a failing view.
            QVERIFY2(std::abs(ec.latitude - ac.latitude) <= 1e-9, qPrintable(QString::number(zoom)));
            QVERIFY(std::abs(ec.longitude - ac.longitude) <= 1e-9);
            if (a) {
                QCOMPARE(a->count(), e->count());
                QCOMPARE(a->key(), e->key());
                QCOMPARE(a->title(), e->title());
                QCOMPARE(identities(a->pois()), identities(e->pois()));
                QCOMPARE(a->pois().size(), e->pois().size());
            } else {
                const auto ed = std::dynamic_pointer_cast<DetailAnnotation>(expected.at(i));
                const auto ad = std::dynamic_pointer_cast<DetailAnnotation>(actual.at(i));
                QVERIFY(ed && ad);
                QCOMPARE(ad->vehicleNO(), ed->vehicleNO());
            }
            ++compared;
        }
    }
    // This guards against every view coming back empty, which would let the loop pass without
    // checking anything.
    QVERIFY(compared > 0);
}

void TestClusteringEquivalence::clusterRecordsComeWhenAsked()
{
    QList<VEMPioPtr> records;
    for (int i = 0; i < 50; ++i)
        records << record(31 + i * 1e-6, 117 + i * 1e-6, i);
    std::weak_ptr<const CoordinateQuadTree> watched;
    std::shared_ptr<ClusterAnnotation> cluster;
    {
        auto tree = CoordinateQuadTree::treeWithPOIs(records);
        // Only a weak reference is kept outside the block, so the tree's lifetime can be watched
        // after its owning pointer goes out of scope.
        watched = tree;
        const double zoom = 5, scale = std::exp2(zoom - 20);
        const MapPoint p = MapGeometry::mapPointForCoordinate({ 31, 117 });
        const auto result = tree->clusteredAnnotationsWithinMapRect(
            { { p.x - 160 / scale, p.y - 240 / scale }, { 320 / scale, 480 / scale } }, scale, zoom);
        QCOMPARE(result.size(), 1);
        cluster = std::dynamic_pointer_cast<ClusterAnnotation>(result.first());
    }
    QVERIFY(cluster);
    QCOMPARE(cluster->count(), 50);
    // The cluster keeps the tree it came from until its records are asked for.
    QVERIFY(!watched.expired());
    // Asking for the records returns them in insertion order and drops the cluster's hold on the
    // tree, which then expires. A second call still returns all 50.
    const QList<VEMPioPtr> pois = cluster->pois();
    QCOMPARE(pois.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(pois.at(i), records.at(i));
    QVERIFY(watched.expired());
    QCOMPARE(cluster->pois().size(), 50);
}

QUONDA_TEST(TestClusteringEquivalence)
#include "tst_ClusteringEquivalence.moc"
