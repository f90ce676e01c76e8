/*
 * Reads and sets a widget's frame, edge by edge, through QWidget's pos, size, move and resize.
 * Every setter keeps the values it does not name: the edge setters move the view and keep its
 * size, while the size setters keep its origin.
 */
#include "common/ViewGeometry.h"

#include <QWidget>

int ViewGeometry::height(const QWidget *view)
{
    return view->height();
}

int ViewGeometry::width(const QWidget *view)
{
    return view->width();
}

int ViewGeometry::top(const QWidget *view)
{
    return view->y();
}

int ViewGeometry::left(const QWidget *view)
{
    return view->x();
}

int ViewGeometry::bottom(const QWidget *view)
{
    return view->y() + view->height();
}

int ViewGeometry::right(const QWidget *view)
{
    return view->x() + view->width();
}

QPoint ViewGeometry::origin(const QWidget *view)
{
    return view->pos();
}

QSize ViewGeometry::size(const QWidget *view)
{
    return view->size();
}

QPoint ViewGeometry::bottomLeft(const QWidget *view)
{
    return QPoint(left(view), bottom(view));
}

QPoint ViewGeometry::bottomRight(const QWidget *view)
{
    return QPoint(right(view), bottom(view));
}

QPoint ViewGeometry::topRight(const QWidget *view)
{
    return QPoint(right(view), top(view));
}

void ViewGeometry::setOrigin(QWidget *view, const QPoint &origin)
{
    view->move(origin);
}

void ViewGeometry::setSize(QWidget *view, const QSize &size)
{
    view->resize(size);
}

void ViewGeometry::setTop(QWidget *view, int top)
{
    view->move(view->x(), top);
}

void ViewGeometry::setLeft(QWidget *view, int left)
{
    view->move(left, view->y());
}

void ViewGeometry::setHeight(QWidget *view, int height)
{
    view->resize(view->width(), height);
}

void ViewGeometry::setWidth(QWidget *view, int width)
{
    view->resize(width, view->height());
}

void ViewGeometry::setBottom(QWidget *view, int bottom)
{
    // With height 40, a bottom of 100 puts the top at 60.
    view->move(view->x(), bottom - view->height());
}

void ViewGeometry::setRight(QWidget *view, int right)
{
    view->move(right - view->width(), view->y());
}

void ViewGeometry::moveBy(QWidget *view, const QPoint &delta)
{
    view->move(view->pos() + delta);
}

void ViewGeometry::scaleBy(QWidget *view, qreal factor)
{
    view->resize(qRound(view->width() * factor), qRound(view->height() * factor));
}

void ViewGeometry::fitInSize(QWidget *view, const QSize &size)
{
    qreal w = view->width();
    qreal h = view->height();
    // Example: 200x100 in 150x50 first becomes 100x50, which is narrower than 150 and stays. The h
    // > 0 and w > 0 checks keep the divisions off zero.
    if (h > size.height() && h > 0) {
        w *= size.height() / h;
        h = size.height();
    }
    // Example: 300x100 in 150x200 fits in height, then becomes 150x50; equal width scales by 1.
    if (w >= size.width() && w > 0) {
        h *= size.width() / w;
        w = size.width();
    }
    view->resize(qRound(w), qRound(h));
}
