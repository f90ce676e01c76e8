/*
 * Runs a step callback with eased progress on a 16 ms Timer until the duration, measured on Clock,
 * has passed, then gives progress 1 and calls finished. run is the only way in. With animations
 * off, a zero or negative duration or no owner, it calls step(1) and finished at once and creates
 * nothing. Otherwise the object is parented to the owner and gets step(0) at once. finish and
 * cancel both stop the timer and schedule deletion.
 */
#include "platform/ui/TimedAnimation.h"

#include "platform/Clock.h"
#include "platform/Timer.h"

#include <QEasingCurve>

namespace {
// Off until setEnabled(true), and shared by every animation in the process.
bool animationsOn = false;
constexpr int frameMs = 16;
} // namespace

bool TimedAnimation::enabled()
{
    return animationsOn;
}

void TimedAnimation::setEnabled(bool enabled)
{
    animationsOn = enabled;
}

TimedAnimation *TimedAnimation::run(QObject *owner, int durationMs, Step step, std::function<void()> finished)
{
    if (!animationsOn || durationMs <= 0 || !owner) {
        if (step)
            step(1.0);
        if (finished)
            finished();
        return nullptr;
    }
    auto *animation = new TimedAnimation(owner, durationMs, std::move(step), std::move(finished));
    if (animation->m_step)
        animation->m_step(0.0);
    return animation;
}

TimedAnimation::TimedAnimation(QObject *owner, int durationMs, Step step, std::function<void()> finished)
    : QObject(owner)
    , m_timer(new Timer(frameMs, false, this))
    , m_startMs(Clock::instance().elapsedMs())
    , m_durationMs(durationMs)
    , m_step(std::move(step))
    , m_finished(std::move(finished))
{
    connect(m_timer, &Timer::timeout, this, &TimedAnimation::tick);
    m_timer->start();
}

void TimedAnimation::tick()
{
    // Progress comes from Clock time, not from a count of ticks. With 250 ms, a tick that lands at
    // 260 ms finishes, however few ticks fired.
    const qint64 elapsed = Clock::instance().elapsedMs() - m_startMs;
    if (elapsed >= m_durationMs) {
        finish();
        return;
    }
    static const QEasingCurve curve(QEasingCurve::InOutQuad);
    if (m_step)
        m_step(curve.valueForProgress(qreal(elapsed) / m_durationMs));
}

void TimedAnimation::finish()
{
    m_timer->stop();
    // Taken out first: finished may destroy the owner, and with it this object.
    Step step = std::move(m_step);
    std::function<void()> finished = std::move(m_finished);
    deleteLater();
    if (step)
        step(1.0);
    if (finished)
        finished();
}

void TimedAnimation::cancel()
{
    m_timer->stop();
    m_step = {};
    m_finished = {};
    deleteLater();
}
