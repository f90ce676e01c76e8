/*
 * Identifies the tall phone purely by a screen height of exactly 568 points.
 */
#include "common/DeviceExtension.h"

#include "platform/ui/ScreenMetrics.h"

bool DeviceExtension::isIPhone5()
{
    return ScreenMetrics::screenSize().height() == 568;
}
