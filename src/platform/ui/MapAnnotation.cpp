/*
 * Defines the annotation's virtual destructor out of line.
 */
#include "platform/ui/MapAnnotation.h"

MapAnnotation::~MapAnnotation() = default;
