#pragma once

#include <QDBusConnection>
#include <QTest>

// Tests that talk over D-Bus (the desktop's notification service) run on the
// private session bus that scripts/test starts. Run without one (a plain
// ctest outside a desktop session), they are skipped with the reason, not
// failed. A macro, because the skip must return from the test function.
#define QUONDA_SKIP_WITHOUT_SESSION_BUS()                                                                              \
    do {                                                                                                               \
        if (!QDBusConnection::sessionBus().isConnected())                                                              \
            QSKIP("needs a session bus: scripts/test runs the tests on a private one");                                \
    } while (false)
