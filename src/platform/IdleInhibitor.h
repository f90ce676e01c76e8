#pragma once

#include <QList>

#include <functional>

// The phone's idle-timer switch: while the idle timer is disabled the screen
// stays on. Like the phone's switch it is one flag for the whole application,
// and it stays as it was last set. The desktop form (the session's screen
// saver asked over D-Bus not to start) is installed by the window at start-up;
// without it the flag only leaves a line in the log. Tests record the changes
// with a Recorder.
class IdleInhibitor
{
public:
    // Told true when the screen must stay on, false when it may blank again.
    using Backend = std::function<void(bool inhibit)>;

    // Main thread. The backend hears only of changes.
    static void setIdleTimerDisabled(bool disabled);
    static bool isIdleTimerDisabled();
    // A new backend is told at once when the screen must stay on.
    static void setBackend(Backend backend);
    // The desktop form: org.freedesktop.ScreenSaver on the session bus.
    // Asynchronous; without a session bus it logs and does nothing.
    static Backend screenSaverBackend();
    // Clears the flag without telling any backend (tests).
    static void resetForTest();

    // Keeps the changes in place of the installed backend while it lives.
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;
        QList<bool> changes() const { return m_changes; }

    private:
        Backend m_previous;
        QList<bool> m_changes;
    };
};
