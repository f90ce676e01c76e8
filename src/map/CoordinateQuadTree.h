#pragma once

#include "map/VEMPio.h"
#include "platform/ui/MapAnnotation.h"

#include <QList>

#include <memory>
#include <vector>

class DetailAnnotation;

// The point quadtree of the fleet map's vehicles with grid clustering. A
// worker builds a new tree for every set of records; once built it is not
// changed, so it is handed to the main thread as a shared pointer to const
// and clustered there or on another worker as often as needed.
//
// The tree lives in map-point space, where the grid cells are: the points in
// Z order in one array, the nodes in one arena, each node with its points'
// count, coordinate sums and tight map-point bounds. A node whose bounds fall
// in one cell gives that cell its sums without its points being visited, so a
// view costs about the nodes along the cell edges, whatever the number of
// points. Clusters reach their records only when asked (a tap needs them,
// drawing does not).
class CoordinateQuadTree : public std::enable_shared_from_this<CoordinateQuadTree>
{
public:
    // A guard against a scale that would ask for millions of cells; the map's
    // own values give a few thousand at most.
    static constexpr qint64 maxCells = 1 << 20;

    struct Point
    {
        double mx = 0; // map point
        double my = 0;
        double latitude = 0;
        double longitude = 0;
        quint32 record = 0; // index into the records, in the order given
    };
    struct Node
    {
        double minX = 0, minY = 0, maxX = 0, maxY = 0; // tight map-point bounds of its points
        double sumLatitude = 0;
        double sumLongitude = 0;
        quint32 begin = 0, end = 0; // its points
        quint32 firstChild = 0; // children are contiguous; none when childCount is 0
        quint32 childCount = 0;
        qint64 count() const { return qint64(end) - qint64(begin); }
    };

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
    // Null while no tree is built.
    const Node *root() const { return m_nodes.empty() ? nullptr : &m_nodes.front(); }
    qsizetype pointCount() const { return qsizetype(m_points.size()); }
    qsizetype nodeCount() const { return qsizetype(m_nodes.size()); }
    const QList<VEMPioPtr> &records() const { return m_records; }

    // The screen-point size of a grid cell at a zoom level.
    static int cellSizeForZoomLevel(double zoomLevel);
    // One annotation per grid cell of the rectangle that holds points: a
    // DetailAnnotation for one vehicle, a ClusterAnnotation for more, in
    // column order and, within a column, row order. Cells are half-open in map
    // points (a point on an edge between two cells belongs to the cell whose
    // lower edge it lies on), so every point is in exactly one cell.
    // zoomScale is screen points per map point.
    QList<MapAnnotationPtr> clusteredAnnotationsWithinMapRect(const MapRect &rect, double zoomScale,
                                                              double zoomLevel) const;
    // The records of one cell (cellsPerMapPoint = zoom scale / cell size), in
    // the order they were given.
    QList<VEMPioPtr> recordsInCell(double cellsPerMapPoint, double column, double row) const;

    // The marker of a vehicle that has a cell to itself.
    static std::shared_ptr<DetailAnnotation> detailAnnotationOf(const VEMPio &record);

private:
    quint32 buildNode(quint32 nodeIndex, quint32 begin, quint32 end, int level, const std::vector<quint64> &keys);

    QList<VEMPioPtr> m_records;
    std::vector<Point> m_points;
    std::vector<Node> m_nodes;
};
