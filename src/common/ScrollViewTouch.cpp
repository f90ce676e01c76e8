/*
 * Re-sends a scroll view's mouse event to its parent widget. The position is mapped from viewport
 * coordinates into parent coordinates, while the scene and global positions are kept.
 */
#include "common/ScrollViewTouch.h"

#include <QCoreApplication>

void ScrollViewTouch::forwardToParent(QAbstractScrollArea *area, const QMouseEvent *event)
{
    QWidget *parent = area->parentWidget();
    if (!parent)
        return;
    const QPointF position = area->viewport()->mapTo(parent, event->position());
    QMouseEvent copy(event->type(), position, event->scenePosition(), event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(parent, &copy);
}
