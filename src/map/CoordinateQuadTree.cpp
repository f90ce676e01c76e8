/*
 * Groups vehicle records into grid cells over a visible map rectangle and turns each occupied cell
 * into one detail annotation or a cluster at the mean of its coordinates. buildTreeWithPOIs
 * projects usable records to map points and sorts them by an interleaved Z-order key. buildNode
 * then splits the sorted run into a tree whose nodes hold bounds and coordinate sums.
 * clusteredAnnotationsWithinMapRect sums cells in one walk of the tree, adding whole nodes that
 * lie inside a single cell. recordsInCell repeats the walk for one cell to list its records.
 * Queries on an unbuilt tree give empty results.
 */
#include "map/CoordinateQuadTree.h"

#include "map/ClusterAnnotation.h"
#include "map/DetailAnnotation.h"
#include "map/MapLogging.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {
// A node with this many points or fewer is not split: testing them one by one
// is cheaper than four more nodes.
constexpr quint32 leafSize = 16;
// Map points are below 2^28; Z-order keys take 28 bits of each axis.
constexpr int keyBits = 28;
// 2^28 - 1 = 268435455 is the largest quantised value on either axis.
constexpr double keyLimit = double((1u << keyBits) - 1);

bool isUsable(const MapCoordinate &c)
{
    // A record with a NaN or infinite latitude or longitude cannot be projected or keyed.
    return std::isfinite(c.latitude) && std::isfinite(c.longitude);
}

quint64 spread(quint32 v)
{
    quint64 x = v;
    // Moves bit i of v to bit 2i, so 0b101 becomes 0b10001. x then fills the even bits and y,
    // shifted once, fills the odd bits.
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

quint32 quantised(double v)
{
    // Floor and clamp: negative values become 0 and values past the limit become keyLimit.
    return quint32(std::clamp(std::floor(v), 0.0, keyLimit));
}

// The cells of a view: the rectangle's first and last columns and rows, with
// a sum per cell.
struct Grid
{
    // k is cells per map point. A cell's index is its column offset times rows plus its row
    // offset.
    double k = 0;
    double firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    qint64 rows = 0;
};

// Walks the nodes whose points fall in the grid: a node inside one cell is
// given whole to take(cell, node), the points of a leaf that straddles cells
// one by one to takePoint(cell, point). No allocation: the stack is fixed,
// since a node's children are pushed only once it is taken off.
template<typename TakeNode, typename TakePoint>
void walk(const std::vector<CoordinateQuadTree::Node> &nodes, const std::vector<CoordinateQuadTree::Point> &points,
          const Grid &g, TakeNode &&takeNode, TakePoint &&takePoint)
{
    // The walk is depth first, so at most three siblings wait per tree level, and the depth is
    // bounded by keyBits. That stays well within this size.
    std::array<quint32, 4 * (keyBits + 2)> stack;
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const CoordinateQuadTree::Node &n = nodes[stack[--top]];
        // The node's bounds are mapped to the range of columns and rows they touch.
        const double c0 = std::floor(n.minX * g.k), c1 = std::floor(n.maxX * g.k);
        const double r0 = std::floor(n.minY * g.k), r1 = std::floor(n.maxY * g.k);
        // A node wholly outside the grid is skipped with all its descendants.
        if (c1 < g.firstColumn || c0 > g.lastColumn || r1 < g.firstRow || r0 > g.lastRow)
            continue;
        // floor(x * k) never decreases as x grows, so equal ends put every
        // point of the node in that one cell, exactly as one by one would.
        if (c0 == c1 && r0 == r1) {
            // For example, with firstColumn 10 and 3 rows, column 12 in the second row is cell (12
            // - 10) * 3 + 1 = 7.
            takeNode(qint64(c0 - g.firstColumn) * g.rows + qint64(r0 - g.firstRow), n);
            continue;
        }
        // A leaf spanning several cells is split point by point, and some of its points may lie
        // outside the grid.
        if (n.childCount == 0) {
            for (quint32 i = n.begin; i < n.end; ++i) {
                const CoordinateQuadTree::Point &p = points[i];
                const double c = std::floor(p.mx * g.k), r = std::floor(p.my * g.k);
                if (c < g.firstColumn || c > g.lastColumn || r < g.firstRow || r > g.lastRow)
                    continue;
                takePoint(qint64(c - g.firstColumn) * g.rows + qint64(r - g.firstRow), p);
            }
            continue;
        }
        // The children are pushed in reverse, so they are popped in their stored order.
        for (quint32 c = n.childCount; c-- > 0;)
            stack[top++] = n.firstChild + c;
    }
}
} // namespace

CoordinateQuadTree::CoordinateQuadTree() = default;

CoordinateQuadTree::~CoordinateQuadTree()
{
    // The destructor calls clean.
    clean();
}

std::shared_ptr<const CoordinateQuadTree> CoordinateQuadTree::treeWithPOIs(const QList<VEMPioPtr> &pois)
{
    auto tree = std::make_shared<CoordinateQuadTree>();
    // The tree is built inside a shared_ptr, so weak_from_this works in queries and lazy cluster
    // sources can keep it alive.
    tree->buildTreeWithPOIs(pois);
    return tree;
}

void CoordinateQuadTree::buildTreeWithPOIs(const QList<VEMPioPtr> &pois)
{
    QList<VEMPioPtr> records;
    records.reserve(pois.size());
    for (const VEMPioPtr &poi : pois) {
        // Null records and records without a usable location are dropped with a warning.
        if (!poi || !isUsable(poi->location())) {
            qCWarning(lcMap) << "a record without a usable location is left out of the tree";
            continue;
        }
        records.append(poi);
    }
    // With no usable records, this returns before clean, so any tree built earlier is kept.
    if (records.isEmpty())
        return;
    clean();
    qCDebug(lcMap) << "build tree.";
    m_records = std::move(records);

    const quint32 n = quint32(m_records.size());
    std::vector<Point> unsorted(n);
    std::vector<std::pair<quint64, quint32>> order(n);
    for (quint32 i = 0; i < n; ++i) {
        const MapCoordinate c = m_records.at(i)->location();
        const MapPoint p = MapGeometry::mapPointForCoordinate(c);
        unsorted[i] = { p.x, p.y, c.latitude, c.longitude, i };
        // The pairs carry the input index, so equal keys sort by that index.
        order[i] = { spread(quantised(p.x)) | (spread(quantised(p.y)) << 1), i };
    }
    std::sort(order.begin(), order.end());
    m_points.resize(n);
    std::vector<quint64> keys(n);
    for (quint32 i = 0; i < n; ++i) {
        // Points move into key order, and each keeps its index into m_records.
        m_points[i] = unsorted[order[i].second];
        keys[i] = order[i].first;
    }
    // The temporaries are released before the node build.
    unsorted = {};
    order = {};
    // This is only an estimate, and nodes may still grow. buildNode therefore works by index,
    // since growth moves the vector.
    m_nodes.reserve(n / 4 + 16);
    // The root's slot exists before the build, so buildNode fills index 0.
    m_nodes.emplace_back();
    // The build starts from level 27, the top two bits of each 56-bit key.
    buildNode(0, 0, n, keyBits - 1, keys);
    m_nodes.shrink_to_fit();
}

quint32 CoordinateQuadTree::buildNode(quint32 nodeIndex, quint32 begin, quint32 end, int level,
                                      const std::vector<quint64> &keys)
{
    // Levels where every point falls in one quarter add no node.
    while (level >= 0 && end - begin > leafSize) {
        const int shift = 2 * level;
        // The keys are sorted, so when the first and last keys agree from this level up, every key
        // in the run does.
        if ((keys[begin] >> shift) != (keys[end - 1] >> shift))
            break;
        --level;
    }
    Node node;
    node.begin = begin;
    node.end = end;
    // The node is a leaf when 16 or fewer points remain, or when the levels run out. For example,
    // 20 points with identical keys form one leaf of 20.
    if (level < 0 || end - begin <= leafSize) {
        // The run is never empty here, so its first point seeds the bounds.
        node.minX = node.maxX = m_points[begin].mx;
        node.minY = node.maxY = m_points[begin].my;
        for (quint32 i = begin; i < end; ++i) {
            const Point &p = m_points[i];
            node.minX = std::min(node.minX, p.mx);
            node.maxX = std::max(node.maxX, p.mx);
            node.minY = std::min(node.minY, p.my);
            node.maxY = std::max(node.maxY, p.my);
            node.sumLatitude += p.latitude;
            node.sumLongitude += p.longitude;
        }
        m_nodes[nodeIndex] = node;
        return nodeIndex;
    }
    // The quarters are the next two key bits: four runs of the sorted keys.
    const int shift = 2 * level;
    // prefix keeps the bits above this level's pair. Quarter q begins at the first key of at least
    // prefix | q << shift.
    const quint64 prefix = (keys[begin] >> (shift + 2)) << (shift + 2);
    std::array<quint32, 5> bounds;
    bounds[0] = begin;
    for (quint64 q = 1; q < 4; ++q) {
        const quint64 first = prefix | (q << shift);
        // The quarters are consecutive runs, so each search starts where the previous one ended.
        bounds[q] = quint32(std::lower_bound(keys.begin() + bounds[q - 1], keys.begin() + end, first) - keys.begin());
    }
    bounds[4] = end;
    quint32 children = 0;
    for (int q = 0; q < 4; ++q)
        children += bounds[q + 1] > bounds[q] ? 1 : 0;
    // The children take contiguous slots reserved before recursion, and grandchildren are appended
    // after them.
    node.firstChild = quint32(m_nodes.size());
    node.childCount = children;
    m_nodes.resize(m_nodes.size() + children);
    quint32 slot = node.firstChild;
    bool first = true;
    for (int q = 0; q < 4; ++q) {
        if (bounds[q + 1] == bounds[q])
            continue;
        // Empty quarters get no slot, so slot advances only for built children.
        buildNode(slot, bounds[q], bounds[q + 1], level - 1, keys);
        const Node &child = m_nodes[slot];
        if (first) {
            node.minX = child.minX;
            node.maxX = child.maxX;
            node.minY = child.minY;
            node.maxY = child.maxY;
            first = false;
        } else {
            node.minX = std::min(node.minX, child.minX);
            node.maxX = std::max(node.maxX, child.maxX);
            node.minY = std::min(node.minY, child.minY);
            node.maxY = std::max(node.maxY, child.maxY);
        }
        node.sumLatitude += child.sumLatitude;
        node.sumLongitude += child.sumLongitude;
        ++slot;
    }
    // node is a local copy written last, because recursive resizes may have moved m_nodes.
    m_nodes[nodeIndex] = node;
    return nodeIndex;
}

void CoordinateQuadTree::clean()
{
    // An empty tree has nothing to free.
    if (m_nodes.empty())
        return;
    qCDebug(lcMap) << "free tree.";
    // Assigning {} releases the storage as well as the elements.
    m_nodes = {};
    m_points = {};
    m_records = {};
}

// For example, zoom 14 gives 32 points per cell, and zoom 20 and above returns to 64.
int CoordinateQuadTree::cellSizeForZoomLevel(double zoomLevel)
{
    if (zoomLevel < 13)
        return 64;
    if (zoomLevel < 15)
        return 32;
    if (zoomLevel < 18)
        return 16;
    if (zoomLevel < 20)
        return 8;
    return 64;
}

std::shared_ptr<DetailAnnotation> CoordinateQuadTree::detailAnnotationOf(const VEMPio &record)
{
    // Each call makes a fresh annotation carrying the record's display fields.
    auto annotation = std::make_shared<DetailAnnotation>();
    annotation->setCoordinate(record.coordinate());
    annotation->setGPSTime(record.GPSTime());
    annotation->setSpeed(record.speed());
    annotation->setDirection(record.fdirection());
    annotation->setImageName(record.imageName());
    annotation->setVehicleNO(record.vehicleNO());
    annotation->setIsForDetail(record.isForDetail());
    return annotation;
}

QList<MapAnnotationPtr> CoordinateQuadTree::clusteredAnnotationsWithinMapRect(const MapRect &rect, double zoomScale,
                                                                              double zoomLevel) const
{
    QList<MapAnnotationPtr> result;
    if (m_nodes.empty())
        return result;
    Grid g;
    // For example, scale 0.5 at zoom 14 gives k = 0.5 / 32 = 1/64, so each cell covers 64 map
    // points.
    g.k = zoomScale / cellSizeForZoomLevel(zoomLevel);
    // Zero, negative and NaN k are rejected, as are non-finite or negatively sized rectangles.
    if (!(g.k > 0) || !std::isfinite(g.k) || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)
        || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height) || rect.size.width < 0
        || rect.size.height < 0)
        return result;
    g.firstColumn = std::floor(rect.minX() * g.k);
    g.lastColumn = std::floor(rect.maxX() * g.k);
    g.firstRow = std::floor(rect.minY() * g.k);
    g.lastRow = std::floor(rect.maxY() * g.k);
    // Computed in double, so a huge grid cannot overflow before the check. The negated comparison
    // also rejects NaN.
    const double cells = (g.lastColumn - g.firstColumn + 1) * (g.lastRow - g.firstRow + 1);
    if (!(cells <= double(maxCells))) {
        qCWarning(lcMap) << "clustering skipped: too many grid cells for the scale" << zoomScale;
        return result;
    }
    g.rows = qint64(g.lastRow - g.firstRow + 1);

    struct Sum
    {
        qint64 count = 0;
        double sumLatitude = 0;
        double sumLongitude = 0;
        quint32 record = 0; // the one record while count is 1
    };
    // One sum per cell, each column's rows consecutive.
    std::vector<Sum> sums(static_cast<size_t>(cells));
    walk(
        m_nodes, m_points, g,
        [&](qint64 cell, const Node &n) {
            Sum &s = sums[size_t(cell)];
            s.count += n.count();
            s.sumLatitude += n.sumLatitude;
            s.sumLongitude += n.sumLongitude;
            s.record = m_points[n.begin].record;
        },
        [&](qint64 cell, const Point &p) {
            Sum &s = sums[size_t(cell)];
            ++s.count;
            s.sumLatitude += p.latitude;
            s.sumLongitude += p.longitude;
            s.record = p.record;
        });

    // lock succeeds only while a shared_ptr owns the tree.
    std::shared_ptr<const CoordinateQuadTree> self = weak_from_this().lock();
    for (size_t cell = 0; cell < sums.size(); ++cell) {
        const Sum &s = sums[cell];
        if (s.count == 0)
            continue;
        // A cell with one record becomes that record's detail annotation rather than a cluster.
        if (s.count == 1) {
            result.append(detailAnnotationOf(*m_records.at(s.record)));
            continue;
        }
        auto cluster = std::make_shared<ClusterAnnotation>(
            MapCoordinate { s.sumLatitude / double(s.count), s.sumLongitude / double(s.count) }, s.count);
        cluster->setTitle(QStringLiteral("%1 results here.").arg(s.count));
        // This is the inverse of the cell index: with 3 rows, cell 7 is column offset 2, row
        // offset 1.
        const double column = g.firstColumn + double(qint64(cell) / g.rows);
        const double row = g.firstRow + double(qint64(cell) % g.rows);
        if (self) {
            // pois() later repeats the walk for just this cell, and self keeps the tree alive
            // until then.
            cluster->setPoisSource([self, k = g.k, column, row] { return self->recordsInCell(k, column, row); });
        } else {
            // Without an owning pointer the records are gathered now, so the cluster holds no
            // pointer to the tree.
            cluster->setPois(recordsInCell(g.k, column, row));
        }
        result.append(cluster);
    }
    return result;
}

QList<VEMPioPtr> CoordinateQuadTree::recordsInCell(double cellsPerMapPoint, double column, double row) const
{
    QList<VEMPioPtr> records;
    if (m_nodes.empty() || !(cellsPerMapPoint > 0))
        return records;
    Grid g;
    g.k = cellsPerMapPoint;
    // A grid of one cell at the given column and row.
    g.firstColumn = g.lastColumn = column;
    g.firstRow = g.lastRow = row;
    g.rows = 1;
    std::vector<quint32> found;
    walk(
        m_nodes, m_points, g,
        [&](qint64, const Node &n) {
            for (quint32 i = n.begin; i < n.end; ++i)
                found.push_back(m_points[i].record);
        },
        [&](qint64, const Point &p) { found.push_back(p.record); });
    // Sorting the indices returns the records in their input order, whatever order the walk found
    // them in.
    std::sort(found.begin(), found.end());
    records.reserve(qsizetype(found.size()));
    for (quint32 index : found)
        records.append(m_records.at(index));
    return records;
}
