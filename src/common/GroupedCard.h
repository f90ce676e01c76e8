#pragma once

class QColor;
class QPainter;
class QRect;

// The white cards with rounded corners (radius 8) that the phone's grouped
// lists and framed texts are drawn on.
namespace GroupedCard {
// Fills card white and draws its 1-point border inside it, so that the
// border stays sharp on whole pixels; the painter should antialias.
void paint(QPainter &painter, const QRect &card, const QColor &border);
} // namespace GroupedCard
