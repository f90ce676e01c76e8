#pragma once

#include "map/QuadTreeNode.h"
#include "platform/ui/MapAnnotation.h"

#include <QList>

namespace QuadTree {
// Grid clustering straight over the point quadtree: every cell searches the
// tree from its root and converts each point it finds. It is the rule the fast
// clustering of CoordinateQuadTree must agree with, and the baseline its tests
// and benchmark compare it to. Same cells, half-open in map points, as there.
QList<MapAnnotationPtr> clusteredAnnotationsPlain(const QuadTreeNode *root, const MapRect &rect, double zoomScale,
                                                  double zoomLevel);
} // namespace QuadTree
