#include "common/PatternBackground.h"

#include "common/ColorExtension.h"
#include "platform/ui/Images.h"

#include <QPainter>
#include <QPixmap>

void PatternBackground::paint(QPainter &painter, const QRect &area)
{
    paint(painter, area, ColorExtension::colorWithRGBHex(0xE8EEF3));
}

void PatternBackground::paint(QPainter &painter, const QRect &area, const QColor &fallback)
{
    const QPixmap pattern = Images::pixmap(QStringLiteral("info_bg.png"));
    if (pattern.isNull())
        painter.fillRect(area, fallback);
    else
        painter.drawTiledPixmap(area, pattern);
}

void PatternBackground::paintCaptionStrip(QPainter &painter, const QRect &area)
{
    QColor strip = ColorExtension::colorWithRGBHex(0xCCFFFF);
    strip.setAlphaF(0.7);
    painter.fillRect(area, strip);
}
