/*
 * Builds every font from one fixed family, sized in pixels. A size of zero or less is raised to
 * one pixel, which setPixelSize accepts.
 */
#include "platform/ui/SystemFont.h"

QString SystemFont::family()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

QFont SystemFont::ofSize(int points)
{
    QFont font(family());
    font.setPixelSize(points > 0 ? points : 1);
    return font;
}

QFont SystemFont::boldOfSize(int points)
{
    QFont font = ofSize(points);
    font.setBold(true);
    return font;
}
