/*
 * Creates solid-colour images and passes resizing to CommUtility's stretching draw. An empty size
 * gives a null image in both cases.
 */
#include "common/ImageExtension.h"

#include "common/CommUtility.h"

QImage ImageExtension::buttonImageFromColor(const QColor &color, const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage ImageExtension::toSize(const QImage &image, const QSize &size)
{
    return CommUtility::imageWithImageSimple(image, QSizeF(size));
}
