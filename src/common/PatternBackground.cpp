/*
 * Paints the tiled pattern background and the caption strip, and prepares scroll areas to let that
 * background show through them.
 */
#include "common/PatternBackground.h"

#include "common/ColorExtension.h"
#include "platform/ui/Images.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollArea>

void PatternBackground::paint(QPainter &painter, const QRect &area)
{
    paint(painter, area, ColorExtension::colorWithRGBHex(0xE8EEF3));
}

void PatternBackground::paint(QPainter &painter, const QRect &area, const QColor &fallback)
{
    // The pixmap is looked up on every paint. Tiling starts at the top-left corner of area.
    const QPixmap pattern = Images::pixmap(QStringLiteral("info_bg.png"));
    if (pattern.isNull())
        painter.fillRect(area, fallback);
    else
        painter.drawTiledPixmap(area, pattern);
}

void PatternBackground::paintCaptionStrip(QPainter &painter, const QRect &area)
{
    QColor strip = ColorExtension::colorWithRGBHex(0xCCFFFF);
    // At 70% opacity the pattern below shows faintly through the strip.
    strip.setAlphaF(0.7);
    painter.fillRect(area, strip);
}

QWidget *PatternBackground::clearScrollContent(QScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The transparent style sheet, the viewport that does not fill itself and the unfilled content
    // widget together remove every layer that would cover the pattern.
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    area->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    return content;
}
