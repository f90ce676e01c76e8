#pragma once

#include "map/BoundingBox.h"
#include "map/QuadTreeNodeData.h"

#include <QList>

#include <functional>
#include <memory>

// A node of the point quadtree: either no children or all four. A node keeps
// the points it accepted first; later points go to the children. Children are
// visited in the order lowXLowY, highXLowY, lowXHighY, highXHighY.
struct QuadTreeNode
{
    std::unique_ptr<QuadTreeNode> highXLowY;
    std::unique_ptr<QuadTreeNode> lowXLowY;
    std::unique_ptr<QuadTreeNode> highXHighY;
    std::unique_ptr<QuadTreeNode> lowXHighY;
    BoundingBox box;
    int capacity = 0;
    int depth = 0;
    QList<QuadTreeNodeData> points;

    int count() const { return int(points.size()); }
    bool hasChildren() const { return lowXLowY != nullptr; }
    // The children in visiting order (empty without children).
    QList<QuadTreeNode *> children() const;
};

namespace QuadTree {
// Below this depth a node is not split any more: it keeps every further
// point, so that any number of identical points can be placed.
constexpr int maxDepth = 24;

std::unique_ptr<QuadTreeNode> makeNode(const BoundingBox &box, int capacity, int depth = 0);
void subdivideNode(QuadTreeNode &node);
// False only for a point outside the node's box (or not a number).
bool insertPoint(QuadTreeNode &node, const QuadTreeNodeData &point);
void collectPointsInBox(const QuadTreeNode &node, const BoundingBox &box,
                        const std::function<void(const QuadTreeNodeData &)> &visitor);
std::unique_ptr<QuadTreeNode> buildTree(const QList<QuadTreeNodeData> &points, const BoundingBox &box, int capacity);
void destroyTree(std::unique_ptr<QuadTreeNode> &node);
} // namespace QuadTree
