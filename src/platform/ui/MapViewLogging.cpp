/*
 * Defines the logging category under which the map view reports.
 */
#include "platform/ui/MapViewLogging.h"

Q_LOGGING_CATEGORY(lcMapView, "quonda.ui.mapview")
