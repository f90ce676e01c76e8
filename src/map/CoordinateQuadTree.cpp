#include "map/CoordinateQuadTree.h"

#include "map/ClusterAnnotation.h"
#include "map/DetailAnnotation.h"
#include "map/MapLogging.h"

#include <cmath>

namespace {
constexpr int nodeCapacity = 4;
// A guard against a scale that would ask for millions of cells; the map's
// own values give a few thousand at most.
constexpr qint64 maxCells = 1 << 20;
// The cell boxes are found in degrees and the points then sorted into cells by
// their map points; the margin keeps conversion rounding from losing a point.
constexpr double boxMargin = 1e-9;

bool isUsable(const MapCoordinate &c)
{
    return std::isfinite(c.latitude) && std::isfinite(c.longitude);
}
} // namespace

CoordinateQuadTree::CoordinateQuadTree() = default;

CoordinateQuadTree::~CoordinateQuadTree()
{
    clean();
}

std::shared_ptr<const CoordinateQuadTree> CoordinateQuadTree::treeWithPOIs(const QList<VEMPioPtr> &pois)
{
    auto tree = std::make_shared<CoordinateQuadTree>();
    tree->buildTreeWithPOIs(pois);
    return tree;
}

void CoordinateQuadTree::buildTreeWithPOIs(const QList<VEMPioPtr> &pois)
{
    QList<QuadTreeNodeData> points;
    points.reserve(pois.size());
    BoundingBox box;
    for (const VEMPioPtr &poi : pois) {
        if (!poi || !isUsable(poi->location())) {
            qCWarning(lcMap) << "a record without a usable location is left out of the tree";
            continue;
        }
        const QuadTreeNodeData point { poi->location().latitude, poi->location().longitude, poi };
        if (points.isEmpty()) {
            box = { point.x, point.y, point.x, point.y };
        } else {
            box.xMin = std::min(box.xMin, point.x);
            box.xMax = std::max(box.xMax, point.x);
            box.yMin = std::min(box.yMin, point.y);
            box.yMax = std::max(box.yMax, point.y);
        }
        points.append(point);
    }
    if (points.isEmpty())
        return;
    clean();
    qCDebug(lcMap) << "build tree.";
    m_root = QuadTree::buildTree(points, box, nodeCapacity);
}

void CoordinateQuadTree::clean()
{
    if (!m_root)
        return;
    qCDebug(lcMap) << "free tree.";
    QuadTree::destroyTree(m_root);
}

void CoordinateQuadTree::setRoot(std::unique_ptr<QuadTreeNode> root)
{
    clean();
    m_root = std::move(root);
}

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

QList<MapAnnotationPtr> CoordinateQuadTree::clusteredAnnotationsWithinMapRect(const MapRect &rect, double zoomScale,
                                                                              double zoomLevel) const
{
    QList<MapAnnotationPtr> result;
    if (!m_root)
        return result;
    const double k = zoomScale / cellSizeForZoomLevel(zoomLevel);
    if (!(k > 0) || !std::isfinite(k) || !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)
        || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height) || rect.size.width < 0
        || rect.size.height < 0)
        return result;
    const double firstColumn = std::floor(rect.minX() * k), lastColumn = std::floor(rect.maxX() * k);
    const double firstRow = std::floor(rect.minY() * k), lastRow = std::floor(rect.maxY() * k);
    if ((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) > double(maxCells)) {
        qCWarning(lcMap) << "clustering skipped: too many grid cells for the scale" << zoomScale;
        return result;
    }
    for (double column = firstColumn; column <= lastColumn; ++column) {
        for (double row = firstRow; row <= lastRow; ++row) {
            BoundingBox box = boxOfMapRect({ { column / k, row / k }, { 1 / k, 1 / k } });
            box.xMin -= boxMargin;
            box.yMin -= boxMargin;
            box.xMax += boxMargin;
            box.yMax += boxMargin;
            qint64 count = 0;
            double sumX = 0, sumY = 0;
            QList<VEMPioPtr> records;
            QuadTree::collectPointsInBox(*m_root, box, [&](const QuadTreeNodeData &point) {
                const MapPoint p = MapGeometry::mapPointForCoordinate({ point.x, point.y });
                if (std::floor(p.x * k) != column || std::floor(p.y * k) != row)
                    return;
                ++count;
                sumX += point.x;
                sumY += point.y;
                records.append(point.data);
            });
            if (count == 1) {
                const VEMPio &record = *records.first();
                auto annotation = std::make_shared<DetailAnnotation>();
                annotation->setCoordinate(record.coordinate());
                annotation->setGPSTime(record.GPSTime());
                annotation->setSpeed(record.speed());
                annotation->setDirection(record.fdirection());
                annotation->setImageName(record.imageName());
                annotation->setVehicleNO(record.vehicleNO());
                annotation->setIsForDetail(record.isForDetail());
                result.append(annotation);
            } else if (count > 1) {
                auto cluster = std::make_shared<ClusterAnnotation>(MapCoordinate { sumX / count, sumY / count }, count);
                cluster->setPois(records);
                cluster->setTitle(QStringLiteral("%1 results here.").arg(records.size()));
                result.append(cluster);
            }
        }
    }
    return result;
}
