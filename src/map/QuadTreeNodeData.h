#pragma once

#include "map/VEMPio.h"

// One point of the tree: x the latitude, y the longitude, and the record it
// stands for (shared; the tree holds it until it goes).
struct QuadTreeNodeData
{
    double x = 0;
    double y = 0;
    VEMPioPtr data;
};
