/*
 * Watches mouse events for the view and its descendants through an application-wide filter and
 * turns a held left press into a gesture. A press arms the single-shot Timer; moving too far
 * before it fires drops the press, and its timeout sets Began. Later moves report Changed, release
 * reports Ended and disabling mid-gesture reports Cancelled; finish emits and then reset returns
 * to Possible.
 */
#include "platform/ui/MapLongPressRecognizer.h"

#include "platform/Timer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

MapLongPressRecognizer::MapLongPressRecognizer(QWidget *view)
    : QObject(view)
    , m_view(view)
    , m_timer(new Timer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, &MapLongPressRecognizer::begin);
    // Presses on the view's children (the map accepts its own presses) never
    // reach the view, so the recogniser listens before any widget does.
    qApp->installEventFilter(this);
}

MapLongPressRecognizer::~MapLongPressRecognizer()
{
    qApp->removeEventFilter(this);
}

void MapLongPressRecognizer::setEnabled(bool on)
{
    m_enabled = on;
    // Disabling during a recognised gesture tells listeners it was cancelled; otherwise the press
    // is dropped silently.
    if (!on && (m_state == Began || m_state == Changed))
        finish(Cancelled);
    else if (!on)
        reset();
}

QPointF MapLongPressRecognizer::location() const
{
    // Once the view is gone the global position is returned unchanged.
    return m_view ? m_view->mapFromGlobal(m_lastGlobal) : m_lastGlobal;
}

bool MapLongPressRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_enabled || !m_view || !widget || (widget != m_view && !m_view->isAncestorOf(widget)))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // An event ignored by a child comes here again for each parent; the
    // state below makes those repeats harmless.
    switch (type) {
    case QEvent::MouseButtonPress:
        // m_tracking ignores the repeated press that each parent sees after a child.
        if (mouse->button() != Qt::LeftButton || m_tracking)
            break;
        m_tracking = true;
        m_startGlobal = m_lastGlobal = mouse->globalPosition();
        m_state = Possible;
        // Seconds become milliseconds: 0.5 gives 500.
        m_timer->start(int(std::lround(m_minimumPressDuration * 1000)));
        break;
    case QEvent::MouseMove:
        if (!m_tracking || mouse->globalPosition() == m_lastGlobal)
            break;
        m_lastGlobal = mouse->globalPosition();
        if (m_state == Possible) {
            const QPointF moved = m_lastGlobal - m_startGlobal;
            // A move of (6, 8) is exactly 10 and keeps the press; anything further resets it and
            // stops the timer.
            if (std::hypot(moved.x(), moved.y()) > m_allowableMovement)
                reset();
        } else {
            m_state = Changed;
            Q_EMIT pressed(this);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (!m_tracking || mouse->button() != Qt::LeftButton)
            break;
        m_lastGlobal = mouse->globalPosition();
        if (m_state == Began || m_state == Changed)
            finish(Ended);
        else
            reset();
        break;
    default:
        break;
    }
    // Events always pass on, so the view and its children still receive them.
    return false;
}

void MapLongPressRecognizer::begin()
{
    if (!m_tracking)
        return;
    m_state = Began;
    Q_EMIT pressed(this);
}

void MapLongPressRecognizer::finish(State state)
{
    m_state = state;
    Q_EMIT pressed(this);
    // Emitting before reset lets listeners read Ended or Cancelled and the final location.
    reset();
}

void MapLongPressRecognizer::reset()
{
    m_timer->stop();
    m_tracking = false;
    m_state = Possible;
}
