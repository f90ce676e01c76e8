/*
 * Defines the lcStats logging category under the name quonda.stats.screens.
 */
#include "stats/StatsLogging.h"

Q_LOGGING_CATEGORY(lcStats, "quonda.stats.screens")
