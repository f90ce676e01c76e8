/*
 * Wraps the application's current style and repaints only scroll bars: a flat track, then a
 * rounded thumb where the wrapped style places it, then the wrapped style's arrow buttons on top.
 * Every other control goes straight to the base.
 */
#include "platform/ui/PhoneStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionSlider>

namespace {
// Across the bar the thumb leaves this much of the track on each side.
constexpr int thumbInset = 3;

QString currentStyleKey()
{
    const QStyle *style = QApplication::style();
    return style ? style->name() : QString();
}
} // namespace

PhoneStyle::PhoneStyle()
    : QProxyStyle(currentStyleKey())
{ }

void PhoneStyle::install()
{
    // Stops a second proxy from wrapping the first; QApplication takes ownership of the new style.
    if (qobject_cast<PhoneStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new PhoneStyle);
}

QColor PhoneStyle::trackColor()
{
    return QColor(0xF2, 0xF2, 0xF2);
}

QColor PhoneStyle::thumbColor()
{
    return QColor(0x9A, 0x9A, 0x9A);
}

void PhoneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->fillRect(bar->rect, trackColor());
    // No thumb is drawn when the range is empty (maximum not above minimum), so a list whose
    // content fits shows a bare track.
    if ((bar->subControls & SC_ScrollBarSlider) && bar->maximum > bar->minimum) {
        const bool horizontal = bar->orientation == Qt::Horizontal;
        QRect thumb = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        // Example: a vertical thumb 15 wide becomes 9 wide and 2 shorter; the radius below, half
        // of 9, makes both ends fully round.
        thumb = horizontal ? thumb.adjusted(1, thumbInset, -1, -thumbInset)
                           : thumb.adjusted(thumbInset, 1, -thumbInset, -1);
        const bool onThumb = bar->activeSubControls & SC_ScrollBarSlider;
        QColor color = thumbColor();
        if (onThumb && (bar->state & State_Sunken))
            color = color.darker(140);
        else if (onThumb && (bar->state & State_MouseOver))
            color = color.darker(118);
        // This runs after the hover or press shade, so a disabled bar lightens whichever colour it
        // got.
        if (!(bar->state & State_Enabled))
            color = color.lighter(125);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        const qreal radius = (horizontal ? thumb.height() : thumb.width()) / 2.0;
        painter->drawRoundedRect(QRectF(thumb), radius, radius);
    }
    painter->restore();
    // The arrow buttons at the ends stay the desktop style's.
    QStyleOptionSlider arrows(*bar);
    // Masking to the arrow sub-controls keeps the base from painting its own groove and slider
    // over the ones just drawn.
    arrows.subControls &= SC_ScrollBarAddLine | SC_ScrollBarSubLine;
    if (arrows.subControls)
        QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
}
