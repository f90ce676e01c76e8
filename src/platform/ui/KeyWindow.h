#pragma once

class QWidget;

// The application's window: the place where alerts, action sheets and the
// overlays that the screens put "on the key window" appear.
namespace KeyWindow {
// Null when no window has been made (headless helpers and some tests).
QWidget *get();
// The window registers itself; a destroyed window unregisters by itself.
void set(QWidget *window);
} // namespace KeyWindow
