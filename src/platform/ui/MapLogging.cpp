/*
 * Defines the lcMapView logging category used for the map's log output.
 */
#include "platform/ui/MapLogging.h"

Q_LOGGING_CATEGORY(lcMapView, "quonda.platform.map")
