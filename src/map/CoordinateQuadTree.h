#pragma once

#include "map/QuadTreeNode.h"
#include "map/VEMPio.h"
#include "platform/ui/MapAnnotation.h"

#include <QList>

#include <memory>

// The point quadtree of the fleet map's vehicles with grid clustering. A
// worker builds a new tree for every set of records; once built it is not
// changed, so it is handed to the main thread as a shared pointer to const
// and clustered there or on another worker as often as needed.
class CoordinateQuadTree
{
public:
    CoordinateQuadTree();
    ~CoordinateQuadTree();
    CoordinateQuadTree(const CoordinateQuadTree &) = delete;
    CoordinateQuadTree &operator=(const CoordinateQuadTree &) = delete;

    // A new tree of the records, ready to be shared.
    static std::shared_ptr<const CoordinateQuadTree> treeWithPOIs(const QList<VEMPioPtr> &pois);

    // Replaces the tree by one of the records (their locations); an empty
    // list leaves it as it is. Records without a usable location are left out.
    void buildTreeWithPOIs(const QList<VEMPioPtr> &pois);
    void clean();
    const QuadTreeNode *root() const { return m_root.get(); }
    void setRoot(std::unique_ptr<QuadTreeNode> root);

    // The screen-point size of a grid cell at a zoom level.
    static int cellSizeForZoomLevel(double zoomLevel);
    // One annotation per grid cell of the rectangle that holds points: a
    // DetailAnnotation for one vehicle, a ClusterAnnotation for more. Cells
    // are half-open in map points (a point on an edge between two cells
    // belongs to the cell whose lower edge it lies on), so every point is in
    // exactly one cell. zoomScale is screen points per map point.
    QList<MapAnnotationPtr> clusteredAnnotationsWithinMapRect(const MapRect &rect, double zoomScale,
                                                              double zoomLevel) const;

private:
    std::unique_ptr<QuadTreeNode> m_root;
};
