/*
 * Defines the abstract overlay base's virtual destructor out of line.
 */
#include "platform/ui/MapOverlay.h"

MapOverlay::~MapOverlay() = default;
