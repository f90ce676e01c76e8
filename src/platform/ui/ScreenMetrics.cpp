/*
 * Holds the window's screen size in one file-level value that starts at the tall size.
 */
#include "platform/ui/ScreenMetrics.h"

namespace {
QSize current = ScreenMetrics::tallScreen;
}

QSize ScreenMetrics::screenSize()
{
    return current;
}

void ScreenMetrics::setScreenSize(QSize size)
{
    current = size;
}

bool ScreenMetrics::isIPhone5()
{
    // Only a height above 480 counts, so the short 320×480 screen gives false.
    return current.height() > 480;
}
