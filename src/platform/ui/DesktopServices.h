#pragma once

class QWidget;

// Connects the platform services that reach the desktop to their real forms:
// vibration becomes a beep and the window asking for attention, opened
// addresses go to the desktop's browser, and the screen kept on holds off the
// session's screen saver. Called once by the application;
// tests never call it, so they cannot reach the desktop.
namespace DesktopServices {
void install(QWidget *window);
} // namespace DesktopServices
