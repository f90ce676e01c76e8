#pragma once

#include <QSize>

// The application window is a phone screen, measured in points; the tall
// screen is the default and the short one a start-up option.
namespace ScreenMetrics {
constexpr QSize tallScreen { 320, 568 };
constexpr QSize shortScreen { 320, 480 };

QSize screenSize();
void setScreenSize(QSize size);
// True for the tall screen (the layouts say "H > 480").
bool isIPhone5();
} // namespace ScreenMetrics
