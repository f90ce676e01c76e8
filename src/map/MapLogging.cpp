/*
 * Defines the logging category used by the map screens.
 */
#include "map/MapLogging.h"

Q_LOGGING_CATEGORY(lcMap, "quonda.map.screens")
