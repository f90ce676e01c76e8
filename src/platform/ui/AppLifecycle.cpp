/*
 * Follows one window through an event filter and turns its visibility into lifecycle signals, with
 * hidden or minimised counting as the background. watch() moves the filter to a new window and
 * takes its state without emitting. After that, show, hide and state events run update(), which
 * emits only when the state flips.
 */
#include "platform/ui/AppLifecycle.h"

#include <QEvent>
#include <QWidget>

AppLifecycle::AppLifecycle(QObject *parent)
    : QObject(parent)
{ }

void AppLifecycle::watch(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (!window)
        return;
    window->installEventFilter(this);
    m_background = !window->isVisible() || window->isMinimized();
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::update()
{
    const bool background = !m_window->isVisible() || m_window->isMinimized();
    if (background == m_background)
        return;
    m_background = background;
    if (background) {
        Q_EMIT didEnterBackground();
    } else {
        Q_EMIT willEnterForeground();
        // Coming back sends both signals, willEnterForeground first.
        Q_EMIT didBecomeActive();
    }
}
