#pragma once

#include <QtGlobal>

// The flow number of outgoing frames: one 16-bit counter for the whole process,
// shared by every builder and both links. Advancing it and taking the new value
// is one atomic step, so two threads never build frames with the same number.
class FlowCounter
{
public:
    // Advances the counter (65535 wraps to 0) and returns the new value. The
    // first call after start returns 0.
    static quint16 next();
    // The number that the last call of next() returned (65535 before the first).
    static quint16 current();
    // Makes the next frame carry value + 1. The counter is never reset in
    // normal use (not by logins, reconnects or a change of user); tests use this
    // to start from a known number.
    static void setCurrent(quint16 value);
};
