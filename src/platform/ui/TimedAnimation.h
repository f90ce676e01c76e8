#pragma once

#include <QObject>

#include <functional>

class Timer;

// A small animation driven by Timer, so that it runs on the installed Clock:
// in tests the virtual clock moves it on step by step. Animations are off
// until the application turns them on; while off, every animation jumps to
// its end at once, which keeps tests free of half-finished transitions.
class TimedAnimation : public QObject
{
    Q_OBJECT
public:
    // progress runs from 0 to 1, eased in and out.
    using Step = std::function<void(qreal progress)>;

    // Starts an animation owned by owner (destroying the owner ends it without
    // calling finished). Returns null when it has already run to its end.
    static TimedAnimation *run(QObject *owner, int durationMs, Step step, std::function<void()> finished = {});

    static bool enabled();
    static void setEnabled(bool enabled);

    // Jumps to the end now (step(1), then finished).
    void finish();
    // Stops where it is, without calling finished.
    void cancel();

private:
    TimedAnimation(QObject *owner, int durationMs, Step step, std::function<void()> finished);
    void tick();

    Timer *m_timer;
    qint64 m_startMs;
    int m_durationMs;
    Step m_step;
    std::function<void()> m_finished;
};
