#pragma once

#include <QFuture>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

// Runs a blocking client call on a worker thread while the calling thread's
// event loop keeps serving the fake peers (which live on it), and gives the
// call's result. Waits for the call to end whatever happens, so that nothing
// the call uses goes away under it; a call that outlasts timeoutMs fails the
// test through QVERIFY in the caller (see callDidEnd).
template<typename Call> auto callWhileServing(Call &&call, int timeoutMs = 120000, bool *callDidEnd = nullptr)
{
    using Result = std::invoke_result_t<Call>;
    QFuture<Result> future = QtConcurrent::run(std::forward<Call>(call));
    const bool ended = QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs);
    if (callDidEnd)
        *callDidEnd = ended;
    while (!future.isFinished())
        QTest::qWait(10);
    if constexpr (!std::is_void_v<Result>)
        return future.result();
}
