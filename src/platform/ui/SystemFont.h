#pragma once

#include <QFont>

// Fonts sized in the window's points. The window draws one pixel per point,
// so a size is a pixel size, never a typographic point size (which Qt would
// scale by the desktop's resolution).
namespace SystemFont {
QFont ofSize(int points);
QFont boldOfSize(int points);
// The family used throughout, so that Chinese text always has glyphs.
QString family();
} // namespace SystemFont
