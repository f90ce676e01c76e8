#pragma once

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPoint>
#include <QScrollBar>

// Scroll views (tables included) that pass their touches on to the widget
// they sit in, so that a screen still sees a tap that a list took (a tap
// anywhere ends editing, for one): presses and releases always, moves only
// while the view is not being dragged. Touches the view leaves alone reach
// the parent by themselves and are not sent twice.
namespace ScrollViewTouch {
// Sends a copy of event, taken by area's viewport, to area's parent widget.
void forwardToParent(QAbstractScrollArea *area, const QMouseEvent *event);
} // namespace ScrollViewTouch

// Area is a QAbstractScrollArea type: TouchForwarding<QTableWidget>,
// TouchForwarding<QScrollArea>, ...
template<typename Area> class TouchForwarding : public Area
{
public:
    using Area::Area;

protected:
    bool viewportEvent(QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress)
            m_pressScroll = scrollPosition();
        const bool handled = Area::viewportEvent(event);
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
            return handled;
        const bool dragging = type == QEvent::MouseMove && scrollPosition() != m_pressScroll;
        if (event->isAccepted() && !dragging)
            ScrollViewTouch::forwardToParent(this, static_cast<QMouseEvent *>(event));
        return handled;
    }

private:
    QPoint scrollPosition() const
    {
        return QPoint(this->horizontalScrollBar()->value(), this->verticalScrollBar()->value());
    }

    QPoint m_pressScroll;
};
