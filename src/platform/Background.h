#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <type_traits>
#include <utility>

namespace Background {
// The workers of every blocking call (web service, address lookup, version
// check). Tests may wait on it.
QThreadPool &pool();
} // namespace Background

// Runs task on a worker, then completion(result) on the main thread, unless
// context has been destroyed meanwhile. The task must work on copies of its
// inputs; only the completion may touch session state or widgets.
template<typename Task, typename Completion> void runInBackground(QObject *context, Task task, Completion completion)
{
    QPointer<QObject> guard(context);
    Background::pool().start([guard, task = std::move(task), completion = std::move(completion)]() mutable {
        auto deliver = [guard](auto &&onMain) {
            // Posted to the application object, which outlives every context;
            // the guard is read on the main thread only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, onMain = std::move(onMain)]() mutable {
                    if (guard)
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
