#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class Clock;
class QTimer;

// A timer that runs on the installed Clock: a QTimer in production, the
// virtual clock's schedule in tests. Owned by the object whose lifetime it
// shares, so destroying a screen stops its timers.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    Timer(int intervalMs, bool singleShot, QObject *parent = nullptr);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const { return m_active; }

    void start();
    void start(int ms);
    void stop();

    // Calls f once after ms, unless context is destroyed first.
    static void singleShot(int ms, QObject *context, std::function<void()> f);

Q_SIGNALS:
    void timeout();

private:
    friend class VirtualClock;
    void fireFromClock();

    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    // Advances on every start and stop, so that a timeout posted to this
    // timer's thread before a restart is recognised as stale.
    quint64 m_generation = 0;
    Clock *m_armedOn = nullptr;
    QTimer *m_qtimer = nullptr;
};
