// The fleet map's clustering at scale: building the tree and answering views
// of 320 x 480 points at zoom levels 3 to 18, for 10^4, 10^5 and 10^6 points
// spread over China or gathered in 50 cities. The plain clustering (every
// cell searching the point quadtree from its root) runs beside it on the same
// data as the baseline, where it finishes in reasonable time.
//
// Goals: any view answered in 1 ms or less over 10^6 points and 0.5 ms over
// 10^5; 10^6 points built in 1 s or less.

#include "map/ClusterAnnotation.h"
#include "map/CoordinateQuadTree.h"
#include "map/PlainClustering.h"

#include "BenchMeasure.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using BenchMeasure::statusKiB;

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QList<VEMPioPtr> makePoints(int n, bool cities, quint32 randomStart)
{
    QRandomGenerator random(randomStart);
    QList<QPair<double, double>> centres;
    for (int i = 0; i < 50; ++i)
        centres.append({ 22 + random.bounded(22.0), 100 + random.bounded(22.0) });
    QList<VEMPioPtr> records;
    records.reserve(n);
    for (int i = 0; i < n; ++i) {
        double lat, lon;
        if (cities) {
            const auto &c = centres.at(random.bounded(int(centres.size())));
            // Roughly normal around the centre, a city some 30 km across.
            const double r = 0.15 * std::sqrt(-2 * std::log(1 - random.generateDouble()));
            const double a = 2 * M_PI * random.generateDouble();
            lat = c.first + r * std::sin(a);
            lon = c.second + r * std::cos(a);
        } else {
            lat = 18 + random.bounded(35.0);
            lon = 73 + random.bounded(62.0);
        }
        auto pio = std::make_shared<VEMPio>();
        pio->setLocation({ lat, lon });
        pio->setCoordinate({ lat, lon });
        records.append(pio);
    }
    return records;
}

struct ViewTimes
{
    double worst = 0;
    double median = 0;
};

template<typename Cluster> ViewTimes timeViews(const QList<VEMPioPtr> &records, double zoom, int views, Cluster cluster)
{
    QRandomGenerator random(quint32(zoom * 100) + 7);
    const double scale = std::exp2(zoom - 20);
    std::vector<double> times;
    times.reserve(size_t(views));
    for (int v = 0; v < views; ++v) {
        // Around a random point of the data, as a user looks where vehicles are.
        const MapCoordinate c = records.at(random.bounded(int(records.size())))->location();
        const MapPoint p = MapGeometry::mapPointForCoordinate(c);
        const MapRect rect { { p.x - (160 + random.bounded(100.0)) / scale,
                               p.y - (240 + random.bounded(100.0)) / scale },
                             { 320 / scale, 480 / scale } };
        // The best of three runs of the same view: its own cost, without the
        // moments another process had the core.
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            const QList<MapAnnotationPtr> result = cluster(rect, scale, zoom);
            best = std::min(best, msSince(start));
        }
        times.push_back(best);
    }
    std::sort(times.begin(), times.end());
    return { times.back(), times[times.size() / 2] };
}

std::unique_ptr<QuadTreeNode> plainTree(const QList<VEMPioPtr> &records)
{
    QList<QuadTreeNodeData> points;
    points.reserve(records.size());
    BoundingBox box { 90, 180, -90, -180 };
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
} // namespace

int main(int argc, char **argv)
{
    // The tree logs each build; the figures are what this prints.
    qputenv("QT_LOGGING_RULES", "quonda.*.debug=false");
    QCoreApplication app(argc, argv);
    BenchMeasure::plainNumbers();
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const QList<int> sizes = quick ? QList<int> { 10000, 100000 } : QList<int> { 10000, 100000, 1000000 };
    std::printf("bench_cluster: views of 320 x 480 points; times in ms (worst / median of the views)\n");
    for (bool cities : { false, true }) {
        for (int n : sizes) {
            const QList<VEMPioPtr> records = makePoints(n, cities, 2026);
            const long rssBefore = statusKiB("VmRSS:");
            resetPeak();
            const auto buildStart = Clock::now();
            const auto tree = CoordinateQuadTree::treeWithPOIs(records);
            const double buildMs = msSince(buildStart);
            const long peak = statusKiB("VmHWM:");
            // What the tree keeps: its nodes, its points and a reference per record.
            const double keptMiB = (double(tree->nodeCount()) * sizeof(CoordinateQuadTree::Node)
                                    + double(tree->pointCount()) * sizeof(CoordinateQuadTree::Point)
                                    + double(tree->pointCount()) * sizeof(VEMPioPtr))
                / (1024.0 * 1024.0);
            std::printf("\n%s, %d points: build %.1f ms, peak memory +%.1f MiB while building (freed memory of an "
                        "earlier run is reused), %.1f MiB kept (%lld nodes)\n",
                        cities ? "50 cities" : "uniform over China", n, buildMs,
                        std::max(0L, peak - rssBefore) / 1024.0, keptMiB, static_cast<long long>(tree->nodeCount()));

            // The plain algorithm only where it finishes in a reasonable time.
            std::unique_ptr<QuadTreeNode> plain;
            double plainBuildMs = -1;
            if (n <= 100000) {
                const auto start = Clock::now();
                plain = plainTree(records);
                plainBuildMs = msSince(start);
                std::printf("  plain build %.1f ms\n", plainBuildMs);
            }
            std::printf("  zoom   fast worst  fast median | plain worst  plain median\n");
            double worstOverall = 0;
            for (int zoom = 3; zoom <= 18; ++zoom) {
                const int views = quick ? 20 : 100;
                const ViewTimes fast = timeViews(records, zoom, views, [&](const MapRect &r, double s, double z) {
                    return tree->clusteredAnnotationsWithinMapRect(r, s, z);
                });
                worstOverall = std::max(worstOverall, fast.worst);
                if (plain && (n <= 10000 || zoom % 5 == 3)) {
                    const ViewTimes slow = timeViews(records, zoom, 5, [&](const MapRect &r, double s, double z) {
                        return QuadTree::clusteredAnnotationsPlain(plain.get(), r, s, z);
                    });
                    std::printf("  %4d %11.3f %12.3f | %11.3f %13.3f\n", zoom, fast.worst, fast.median, slow.worst,
                                slow.median);
                } else {
                    std::printf("  %4d %11.3f %12.3f |\n", zoom, fast.worst, fast.median);
                }
            }
            const double goal = n >= 1000000 ? 1.0 : 0.5;
            std::printf("  worst view %.3f ms (goal %.1f ms): %s; build %s\n", worstOverall, goal,
                        worstOverall <= goal ? "met" : "NOT met",
                        n < 1000000 ? "-" : (buildMs <= 1000 ? "met (goal 1 s)" : "NOT met (goal 1 s)"));
        }
    }
    return 0;
}
