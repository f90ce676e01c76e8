/*
 * A timeout is signalled either from a QTimer created on first use or, when the installed Clock
 * schedules timers, from that clock calling fireFromClock. Every start stops first; stop disarms
 * any clock entry, stops the QTimer and advances m_generation, so a clock post made before the
 * restart is ignored.
 */
#include "platform/Timer.h"

#include "platform/Clock.h"

#include <QTimer>

Timer::Timer(QObject *parent)
    : QObject(parent)
{ }

Timer::Timer(int intervalMs, bool singleShot, QObject *parent)
    : QObject(parent)
    , m_interval(intervalMs)
    , m_singleShot(singleShot)
{ }

Timer::~Timer()
{
    stop();
}

void Timer::setInterval(int ms)
{
    m_interval = ms;
    if (m_active)
        start();
}

void Timer::start(int ms)
{
    m_interval = ms;
    start();
}

void Timer::start()
{
    // Restarting replaces the earlier schedule, so a timer is never armed twice.
    stop();
    Clock &clock = Clock::instance();
    m_active = true;
    if (clock.schedulesTimers()) {
        m_armedOn = &clock;
        clock.arm(this, m_interval);
        return;
    }
    if (!m_qtimer) {
        m_qtimer = new QTimer(this);
        connect(m_qtimer, &QTimer::timeout, this, [this] {
            // A single-shot timer is marked inactive before it emits, so a handler sees isActive
            // false and may restart it.
            if (m_singleShot)
                m_active = false;
            Q_EMIT timeout();
        });
    }
    m_qtimer->setSingleShot(m_singleShot);
    m_qtimer->start(m_interval);
}

void Timer::stop()
{
    ++m_generation;
    if (m_armedOn) {
        m_armedOn->disarm(this);
        m_armedOn = nullptr;
    }
    if (m_qtimer)
        m_qtimer->stop();
    m_active = false;
}

void Timer::fireFromClock()
{
    if (m_singleShot) {
        // The clock has already removed a single-shot entry from its schedule, so only the pointer
        // is dropped.
        m_active = false;
        m_armedOn = nullptr;
    }
    Q_EMIT timeout();
}

void Timer::singleShot(int ms, QObject *context, std::function<void()> f)
{
    auto *timer = new Timer(ms, true, context);
    // The timer is a child of context and is also the connection's context, so destroying context
    // deletes the timer and f never runs.
    connect(timer, &Timer::timeout, timer, [timer, f = std::move(f)] {
        timer->deleteLater();
        f();
    });
    timer->start();
}
