#pragma once

#include <QTest>

// QtTest polls the condition of a QTRY_ macro every 50 ms. The link tests wait
// on loopback traffic and on the virtual clock, which answer within a
// millisecond or two, so they poll every 2 ms; the time-outs stay as written.
// clang-format off
#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout) \
    const int qt_test_step = 2; \
    const int qt_test_timeoutValue = timeout; \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) } \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on

#include <QDeadlineTimer>

// QTest::qWaitFor sleeps 10 ms between its looks; this one looks every millisecond.
template<typename Predicate> bool quickWaitFor(Predicate predicate, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        QTest::qWait(1);
    }
    return true;
}
