#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <type_traits>
#include <utility>

namespace Background {
// The workers of every blocking call (web service, address lookup, version
// check). Tests may wait on it.
QThreadPool &pool();

// Quitting: a blocking call waits on a peer that may never answer, and the
// process must not wait for it. From here on every blocking call in flight is
// ended as failed, a call that starts fails at once, tasks not yet started
// never run and no completion reaches the main thread. Any thread; a second
// call has no further effect.
void abandonAll();
bool isAbandoned();
// Waits at most timeoutMs for the workers that are still running; true when
// none is left.
bool waitForWorkers(int timeoutMs);
// Tests: the workers serve again, as for a new start of the application.
void resumeForTest();

// A blocking call in flight, for as long as it lives: abandonAll() runs its
// abandon function once (on the thread that quits, under a lock, so that
// function only posts or wakes, and never waits). Create it before the call
// starts waiting and let it go before what abandon touches is destroyed. When
// the application is already quitting, abandon is not kept and abandoned() is
// true from the start: the call must not start.
class BlockingCall
{
public:
    explicit BlockingCall(std::function<void()> abandon);
    ~BlockingCall();
    BlockingCall(const BlockingCall &) = delete;
    BlockingCall &operator=(const BlockingCall &) = delete;

    // Whether quitting has begun, before or while the call was in flight.
    bool abandoned() const;

private:
    quint64 m_id = 0;
};
} // namespace Background

// Runs task on a worker, then completion(result) on the main thread, unless
// context has been destroyed meanwhile or the application is quitting. The
// task must work on copies of its inputs; only the completion may touch
// session state or widgets.
template<typename Task, typename Completion> void runInBackground(QObject *context, Task task, Completion completion)
{
    if (Background::isAbandoned())
        return;
    QPointer<QObject> guard(context);
    Background::pool().start([guard, task = std::move(task), completion = std::move(completion)]() mutable {
        if (Background::isAbandoned())
            return;
        auto deliver = [guard](auto &&onMain) {
            // Posted to the application object, which outlives every context;
            // the guard is read on the main thread only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, onMain = std::move(onMain)]() mutable {
                    if (guard && !Background::isAbandoned())
                        onMain();
                },
                Qt::QueuedConnection);
        };
        if constexpr (std::is_void_v<std::invoke_result_t<Task &>>) {
            task();
            deliver([completion = std::move(completion)]() mutable { completion(); });
        } else {
            auto result = task();
            deliver([completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
        }
    });
}
