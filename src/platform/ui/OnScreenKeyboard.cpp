/*
 * Tracks the platform keyboard as one visible flag and one rectangle. Both QInputMethod's signals
 * and simulate() go through update(), which emits willShowOrHide only when the flag actually
 * flips.
 */
#include "platform/ui/OnScreenKeyboard.h"

#include <QGuiApplication>
#include <QInputMethod>

OnScreenKeyboard &OnScreenKeyboard::shared()
{
    // Made on the first call and never deleted, so the returned reference stays valid for the rest
    // of the process.
    static OnScreenKeyboard *instance = new OnScreenKeyboard;
    return *instance;
}

OnScreenKeyboard::OnScreenKeyboard()
{
    if (QInputMethod *input = QGuiApplication::inputMethod()) {
        m_visible = input->isVisible();
        m_rectangle = m_visible ? input->keyboardRectangle() : QRectF();
        connect(input, &QInputMethod::visibleChanged, this,
                [this, input] { update(input->isVisible(), input->keyboardRectangle()); });
        connect(input, &QInputMethod::keyboardRectangleChanged, this,
                [this, input] { update(input->isVisible(), input->keyboardRectangle()); });
    }
}

void OnScreenKeyboard::simulate(bool visible, const QRectF &rectangle)
{
    update(visible, rectangle);
}

void OnScreenKeyboard::update(bool visible, const QRectF &rectangle)
{
    // Some input methods report a visible keyboard of no size: nothing to make room for.
    const bool shown = visible && !rectangle.isEmpty();
    m_rectangle = shown ? rectangle : QRectF();
    // A shown keyboard that only moves updates the rectangle without emitting anything.
    if (shown == m_visible)
        return;
    m_visible = shown;
    Q_EMIT willShowOrHide(shown);
}
