/*
 * Clusters points on a grid by brute force. For each cell of the rectangle it searches the tree
 * from the root for points in the cell's degree box. It then keeps only those whose own map point
 * floors to that cell. One point gives a detail annotation, and more give a cluster at their mean
 * coordinate holding their records.
 */
#include "map/PlainClustering.h"

#include "map/ClusterAnnotation.h"
#include "map/CoordinateQuadTree.h"
#include "map/DetailAnnotation.h"

#include <cmath>

namespace {
// The cell boxes are found in degrees and the points then sorted into cells by
// their map points; the margin keeps conversion rounding from losing a point.
constexpr double boxMargin = 1e-9;
} // namespace

QList<MapAnnotationPtr> QuadTree::clusteredAnnotationsPlain(const QuadTreeNode *root, const MapRect &rect,
                                                            double zoomScale, double zoomLevel)
{
    QList<MapAnnotationPtr> result;
    if (!root)
        return result;
    // k is cells per map point: e.g. a zoom scale of 0.5 with a 50-point cell gives 0.01, a cell
    // 100 map points wide.
    const double k = zoomScale / CoordinateQuadTree::cellSizeForZoomLevel(zoomLevel);
    if (!(k > 0) || !std::isfinite(k))
        return result;
    const double firstColumn = std::floor(rect.minX() * k), lastColumn = std::floor(rect.maxX() * k);
    const double firstRow = std::floor(rect.minY() * k), lastRow = std::floor(rect.maxY() * k);
    // Written as a negated <= so that a NaN cell count is refused as well.
    if (!((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) <= double(CoordinateQuadTree::maxCells)))
        return result;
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
            collectPointsInBox(*root, box, [&](const QuadTreeNodeData &point) {
                const MapPoint p = MapGeometry::mapPointForCoordinate({ point.x, point.y });
                // Drops points that the widened box let in from neighbouring cells, which keeps
                // the cells half-open.
                if (std::floor(p.x * k) != column || std::floor(p.y * k) != row)
                    return;
                ++count;
                sumX += point.x;
                sumY += point.y;
                records.append(point.data);
            });
            if (count == 1) {
                result.append(CoordinateQuadTree::detailAnnotationOf(*records.first()));
            } else if (count > 1) {
                // The cluster sits at the plain mean of its points' coordinates.
                auto cluster = std::make_shared<ClusterAnnotation>(MapCoordinate { sumX / count, sumY / count }, count);
                cluster->setPois(records);
                cluster->setTitle(QStringLiteral("%1 results here.").arg(records.size()));
                result.append(cluster);
            }
        }
    }
    return result;
}
