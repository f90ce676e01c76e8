/*
 * Draws a white rounded card. The half-point inset centres the 1-point pen on the pixel row just
 * inside the rectangle.
 */
#include "common/GroupedCard.h"

#include <QPainter>
#include <QPainterPath>

void GroupedCard::paint(QPainter &painter, const QRect &card, const QColor &border)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}
