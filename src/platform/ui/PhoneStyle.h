#pragma once

#include <QProxyStyle>

// The application's look where the desktop style does not fit a phone screen
// of white lists. The desktop style draws a scroll bar's thumb lighter than
// its track, which on a white list reads the other way round: the grey track
// below a thumb at the top looks like a thumb at the bottom, and dragging it
// up pages down. Here the track is light and the thumb a dark bar, as a phone
// draws its scroll indicator; sizes and behaviour stay the desktop style's.
class PhoneStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Over the style the application has now (by its key).
    PhoneStyle();

    // Makes it the application's style, once.
    static void install();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    static QColor trackColor();
    static QColor thumbColor();
};
