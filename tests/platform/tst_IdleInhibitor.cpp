/*
 * Checks the global idle-timer switch. A Recorder standing in as the backend hears only real
 * changes, never repeats, and a backend installed later is told the current state at once.
 */
#include "platform/IdleInhibitor.h"

#include "TestRegistry.h"

#include <QTest>

class TestIdleInhibitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { IdleInhibitor::resetForTest(); }
    void backendHearsOnlyChanges();
    void newBackendLearnsTheScreenIsKeptOn();
};

void TestIdleInhibitor::backendHearsOnlyChanges()
{
    IdleInhibitor::Recorder recorder;
    IdleInhibitor::setIdleTimerDisabled(true);
    IdleInhibitor::setIdleTimerDisabled(true);
    QVERIFY(IdleInhibitor::isIdleTimerDisabled());
    IdleInhibitor::setIdleTimerDisabled(false);
    IdleInhibitor::setIdleTimerDisabled(false);
    QCOMPARE(recorder.changes(), (QList<bool> { true, false }));
}

void TestIdleInhibitor::newBackendLearnsTheScreenIsKeptOn()
{
    IdleInhibitor::setIdleTimerDisabled(true);
    QList<bool> told;
    // The timer is already disabled, so installing the backend replays true to it without any new
    // call.
    IdleInhibitor::setBackend([&told](bool inhibit) { told << inhibit; });
    QCOMPARE(told, QList<bool> { true });
    {
        // A recorder stands in while it lives and then gives the backend back.
        IdleInhibitor::Recorder recorder;
        IdleInhibitor::setIdleTimerDisabled(false);
        QCOMPARE(recorder.changes(), QList<bool> { false });
    }
    IdleInhibitor::setIdleTimerDisabled(true);
    // The false set while the recorder lived never reached this backend, so the later true counts
    // as a change and is told again.
    QCOMPARE(told, (QList<bool> { true, true }));
    IdleInhibitor::setBackend({});
    IdleInhibitor::resetForTest();
}

QUONDA_TEST(TestIdleInhibitor)
#include "tst_IdleInhibitor.moc"
