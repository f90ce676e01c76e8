/*
 * Builds and queries a point quadtree. buildTree inserts each point from the root. insertPoint
 * keeps a point in the first node whose box contains it and that still has room, splitting a full
 * node into four quarters on its first overflow. A node that splits keeps the points it already
 * had, so points live on inner nodes as well as leaves. collectPointsInBox descends only into
 * nodes whose box meets the query box. destroyTree releases the children before the node.
 */
#include "map/QuadTreeNode.h"

QList<QuadTreeNode *> QuadTreeNode::children() const
{
    if (!hasChildren())
        return {};
    // The same order as the header's visiting order, which decides which quarter takes a point
    // lying in more than one.
    return { lowXLowY.get(), highXLowY.get(), lowXHighY.get(), highXHighY.get() };
}

std::unique_ptr<QuadTreeNode> QuadTree::makeNode(const BoundingBox &box, int capacity, int depth)
{
    auto node = std::make_unique<QuadTreeNode>();
    node->box = box;
    node->capacity = capacity;
    node->depth = depth;
    // A node never holds more than capacity points unless it sits at maxDepth or a point fails
    // every quarter.
    node->points.reserve(capacity);
    return node;
}

void QuadTree::subdivideNode(QuadTreeNode &node)
{
    const BoundingBox &b = node.box;
    // The quarters meet at the box's midlines. For example, a box from 0 to 10 on both axes splits
    // at 5.
    const double xMid = b.xMid(), yMid = b.yMid();
    const int depth = node.depth + 1;
    node.highXLowY = makeNode({ xMid, b.yMin, b.xMax, yMid }, node.capacity, depth);
    node.lowXLowY = makeNode({ b.xMin, b.yMin, xMid, yMid }, node.capacity, depth);
    node.highXHighY = makeNode({ xMid, yMid, b.xMax, b.yMax }, node.capacity, depth);
    node.lowXHighY = makeNode({ b.xMin, yMid, xMid, b.yMax }, node.capacity, depth);
}

bool QuadTree::insertPoint(QuadTreeNode &node, const QuadTreeNodeData &point)
{
    if (!node.box.contains(point.x, point.y))
        return false;
    // Example with capacity 4: the first four points stay in the root and the fifth triggers the
    // split. At maxDepth the node accepts every point, however many.
    if (node.count() < node.capacity || node.depth >= maxDepth) {
        node.points.append(point);
        return true;
    }
    // Children are made only once, on the first overflow; later overflows reuse them.
    if (!node.hasChildren())
        subdivideNode(node);
    for (QuadTreeNode *child : node.children()) {
        if (insertPoint(*child, point))
            return true;
    }
    // The quarters cover the box, so this is not reached; if rounding ever
    // let a point slip between them, the node keeps it rather than lose it.
    node.points.append(point);
    return true;
}

void QuadTree::collectPointsInBox(const QuadTreeNode &node, const BoundingBox &box,
                                  const std::function<void(const QuadTreeNodeData &)> &visitor)
{
    // Prunes the whole subtree when its box misses the query box, so its points are never tested.
    if (!node.box.intersects(box))
        return;
    for (const QuadTreeNodeData &point : node.points) {
        if (box.contains(point.x, point.y))
            visitor(point);
    }
    // A leaf's children() is empty, which ends the recursion.
    for (const QuadTreeNode *child : node.children())
        collectPointsInBox(*child, box, visitor);
}

std::unique_ptr<QuadTreeNode> QuadTree::buildTree(const QList<QuadTreeNodeData> &points, const BoundingBox &box,
                                                  int capacity)
{
    // The root starts at depth 0, the default of makeNode.
    auto root = makeNode(box, capacity);
    // The false result for a point outside the box is ignored, so such a point is simply not in
    // the tree.
    for (const QuadTreeNodeData &point : points)
        insertPoint(*root, point);
    return root;
}

void QuadTree::destroyTree(std::unique_ptr<QuadTreeNode> &node)
{
    // The children go first, in visiting order, then the node's own points.
    if (!node)
        return;
    destroyTree(node->lowXLowY);
    destroyTree(node->highXLowY);
    destroyTree(node->lowXHighY);
    destroyTree(node->highXHighY);
    // The caller's pointer is left null, so destroying it twice does nothing.
    node.reset();
}
