/*
 * Defines the logging category shared by the control screens.
 */
#include "control/ControlLogging.h"

Q_LOGGING_CATEGORY(lcControl, "quonda.control.screens")
