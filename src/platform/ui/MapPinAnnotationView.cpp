/*
 * Sets up a 20 x 32 pin that can show a callout, and paints it as a teardrop with a white dot,
 * repainting whenever its colour changes.
 */
#include "platform/ui/MapPinAnnotationView.h"

#include <QPainter>
#include <QPainterPath>

MapPinAnnotationView::MapPinAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent)
    : MapAnnotationView(std::move(annotation), reuseIdentifier, parent)
{
    resize(20, 32);
    // The tip, at the bottom middle, stands on the point.
    setCenterOffset(QPointF(0, -16));
    setCanShowCallout(true);
}

void MapPinAnnotationView::setPinColor(const QColor &color)
{
    m_pinColor = color;
    update();
}

void MapPinAnnotationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height();
    const qreal r = w / 2 - 1;
    QPainterPath path;
    path.moveTo(w / 2, h);
    path.lineTo(w / 2 - r * 0.55, r * 1.6);
    // With width 20, r is 9: the arc runs clockwise from 215 degrees over the circle's top to -35
    // degrees, then the path closes back to the tip.
    path.arcTo(QRectF(1, 1, 2 * r, 2 * r), 215, -250);
    path.closeSubpath();
    painter.setPen(QPen(m_pinColor.darker(140), 1));
    painter.setBrush(m_pinColor);
    painter.drawPath(path);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    // The white dot, radius r / 3 = 3, sits at the circle's centre.
    painter.drawEllipse(QPointF(w / 2, 1 + r), r / 3, r / 3);
}
