/*
 * Defines the virtual destructor out of line, in one translation unit.
 */
#include "map/PlaceSearchDelegate.h"

PlaceSearchDelegate::~PlaceSearchDelegate() = default;
