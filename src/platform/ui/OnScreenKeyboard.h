#pragma once

#include <QObject>
#include <QRectF>

// The platform's on-screen keyboard, as the forms that make room for it see
// it: whether it is shown and where. It follows QInputMethod, so on a desktop
// without an on-screen keyboard it never shows and no form moves. Tests stand
// in for an input method with simulate(). Main thread only.
class OnScreenKeyboard : public QObject
{
    Q_OBJECT
public:
    static OnScreenKeyboard &shared();

    bool isVisible() const { return m_visible; }
    // In the window's coordinates; empty while hidden.
    QRectF keyboardRectangle() const { return m_rectangle; }

    // Tests: an input method showing (with its rectangle) or hiding a keyboard.
    void simulate(bool visible, const QRectF &rectangle = QRectF());

Q_SIGNALS:
    // The keyboard is about to show (true) or hide (false).
    void willShowOrHide(bool willShow);

private:
    OnScreenKeyboard();
    void update(bool visible, const QRectF &rectangle);

    bool m_visible = false;
    QRectF m_rectangle;
};
