/*
 * Checks that AppLifecycle turns the watched window's visibility and minimised state into
 * background and foreground signals. A watched window that is hidden or minimised counts as
 * background. Showing it emits willEnterForeground then didBecomeActive, and leaving emits
 * didEnterBackground once for each transition.
 */
#include "platform/ui/AppLifecycle.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestAppLifecycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void minimisedOrHiddenIsTheBackground();
};

void TestAppLifecycle::minimisedOrHiddenIsTheBackground()
{
    QWidget window;
    AppLifecycle lifecycle;
    lifecycle.watch(&window);
    // A window not yet shown puts the lifecycle in the background, so show() below is a foreground
    // transition.
    QVERIFY(lifecycle.isInBackground());
    QStringList events;
    connect(&lifecycle, &AppLifecycle::didEnterBackground, this, [&] { events << QStringLiteral("background"); });
    connect(&lifecycle, &AppLifecycle::willEnterForeground, this, [&] { events << QStringLiteral("foreground"); });
    connect(&lifecycle, &AppLifecycle::didBecomeActive, this, [&] { events << QStringLiteral("active"); });

    window.show();
    QCOMPARE(events, (QStringList { QStringLiteral("foreground"), QStringLiteral("active") }));
    window.setWindowState(Qt::WindowMinimized);
    QCOMPARE(events.last(), QStringLiteral("background"));
    window.setWindowState(Qt::WindowMinimized); // no second background
    // Hiding a window that is already minimised stays in the background, so the count remains 3.
    window.hide();
    QCOMPARE(events.size(), 3);
    window.setWindowState(Qt::WindowNoState);
    window.show();
    QCOMPARE(events.mid(3), (QStringList { QStringLiteral("foreground"), QStringLiteral("active") }));
    window.hide();
    QCOMPARE(events.last(), QStringLiteral("background"));
    QVERIFY(lifecycle.isInBackground());
}

QUONDA_TEST(TestAppLifecycle)
#include "tst_AppLifecycle.moc"
