#pragma once

#include <QColor>

namespace ColorExtension {
// An opaque colour from 0xRRGGBB (the bits above 23 are ignored).
QColor colorWithRGBHex(quint32 hex);
} // namespace ColorExtension
