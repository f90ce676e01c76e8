/*
 * Keeps the registered window in a single QPointer, which becomes null when that window is
 * destroyed.
 */
#include "platform/ui/KeyWindow.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> &current()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

QWidget *KeyWindow::get()
{
    return current().data();
}

void KeyWindow::set(QWidget *window)
{
    current() = window;
}
