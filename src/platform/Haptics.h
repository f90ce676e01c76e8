#pragma once

#include <QList>

#include <functional>

// The phone's vibration. The desktop form (a beep and the window asking for
// attention) is installed by the window at start-up; without it vibrating
// only leaves a line in the log. Tests record vibrations with a Recorder.
class Haptics
{
public:
    using Backend = std::function<void()>;

    // Callable from any thread; the vibration itself happens on the main thread.
    static void vibrate();
    // An empty backend logs only.
    static void setBackend(Backend backend);

    // Counts vibrations in place of the installed backend while it lives.
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;
        int count() const { return m_count; }

    private:
        Backend m_previous;
        int m_count = 0;
    };
};
