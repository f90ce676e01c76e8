#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

// Frame accessors of a view, in its parent's coordinates. As on the phone,
// bottom is top + height and right is left + width (one past Qt's
// QRect::bottom() and right()).
namespace ViewGeometry {
int height(const QWidget *view);
int width(const QWidget *view);
int top(const QWidget *view);
int left(const QWidget *view);
int bottom(const QWidget *view);
int right(const QWidget *view);
QPoint origin(const QWidget *view);
QSize size(const QWidget *view);
QPoint bottomLeft(const QWidget *view);
QPoint bottomRight(const QWidget *view);
QPoint topRight(const QWidget *view);

void setOrigin(QWidget *view, const QPoint &origin);
void setSize(QWidget *view, const QSize &size);
void setTop(QWidget *view, int top);
void setLeft(QWidget *view, int left);
void setHeight(QWidget *view, int height);
void setWidth(QWidget *view, int width);
// Moves the view so that its bottom (right) edge lands there, keeping its size.
void setBottom(QWidget *view, int bottom);
void setRight(QWidget *view, int right);
// Shifts the view by a vector.
void moveBy(QWidget *view, const QPoint &delta);
// Multiplies width and height by factor, keeping the origin.
void scaleBy(QWidget *view, qreal factor);
// Scales proportionally, keeping the origin: first down to the height when
// taller than it, then to the width when at least as wide as it. A view that
// fits stays as it is.
void fitInSize(QWidget *view, const QSize &size);
} // namespace ViewGeometry
