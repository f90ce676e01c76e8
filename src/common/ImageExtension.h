#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace ImageExtension {
// An image of that size in points, filled entirely with the colour.
QImage buttonImageFromColor(const QColor &color, const QSize &size);
// The image redrawn (stretched) into a new bitmap of that size.
QImage toSize(const QImage &image, const QSize &size);
} // namespace ImageExtension
