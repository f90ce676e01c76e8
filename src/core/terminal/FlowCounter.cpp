/*
 * Holds one process-wide 16-bit counter in a function-local static atomic. next() advances it, and
 * the other two operations read or replace it.
 */
#include "core/terminal/FlowCounter.h"

#include <atomic>

namespace {
std::atomic<quint16> &counter()
{
    // The counter starts at 0xFFFF, so the first next() wraps: fetch_add returns 0xFFFF, and
    // quint16(0xFFFF + 1) is 0.
    static std::atomic<quint16> value { 0xFFFF };
    return value;
}
} // namespace

quint16 FlowCounter::next()
{
    // Adding one to the value that fetch_add returned gives the new number without a second load,
    // which another thread could race.
    return quint16(counter().fetch_add(1, std::memory_order_relaxed) + 1);
}

quint16 FlowCounter::current()
{
    return counter().load(std::memory_order_relaxed);
}

void FlowCounter::setCurrent(quint16 value)
{
    counter().store(value, std::memory_order_relaxed);
}
