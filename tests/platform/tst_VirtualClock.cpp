/*
 * Checks that VirtualClock stands in for real time under Timer: timers fire only when advance()
 * moves virtual time past their due point, in due order, with equal due times firing in start
 * order. Each test builds a VirtualClock first, and activeTimerCount reports the timers the clock
 * has running. Clock::instance() returns the virtual clock, and its now() follows advance and
 * setNow. The last test checks that timers owned by a worker thread fire on that thread, and that
 * a queued timeout made stale by a restart is dropped.
 */
#include "platform/Timer.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>

class TestVirtualClock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firesInDueOrderAndNeverEarly();
    void repeatingTimerFiresEveryInterval();
    void stoppedAndDestroyedTimersStaySilent();
    void singleShotWithContext();
    void nowFollowsTheClock();
    void workerTimersFireOnTheirOwnThread();
};

void TestVirtualClock::firesInDueOrderAndNeverEarly()
{
    VirtualClock clock;
    QStringList fired;
    Timer late(300, true), early(100, true), tieA(200, true), tieB(200, true);
    // elapsedMs is read inside each slot, so the logged values show that each timer fired at its
    // own due time within one advance.
    connect(&late, &Timer::timeout, this, [&] { fired << QStringLiteral("late@%1").arg(clock.elapsedMs()); });
    connect(&early, &Timer::timeout, this, [&] { fired << QStringLiteral("early@%1").arg(clock.elapsedMs()); });
    connect(&tieA, &Timer::timeout, this, [&] { fired << QStringLiteral("tieA@%1").arg(clock.elapsedMs()); });
    connect(&tieB, &Timer::timeout, this, [&] { fired << QStringLiteral("tieB@%1").arg(clock.elapsedMs()); });
    // Start order differs from due order on purpose.
    late.start();
    early.start();
    tieA.start();
    tieB.start();

    clock.advance(99);
    QVERIFY(fired.isEmpty());
    QVERIFY(early.isActive());
    clock.advance(1);
    QCOMPARE(fired, QStringList { QStringLiteral("early@100") });
    // A single-shot timer (second constructor argument true) is no longer active once it has
    // fired.
    QVERIFY(!early.isActive());
    // One advance from 100 to 1100 crosses every remaining due point; tieA precedes tieB at 200
    // because it was started first.
    clock.advance(1000);
    QCOMPARE(fired,
             (QStringList { QStringLiteral("early@100"), QStringLiteral("tieA@200"), QStringLiteral("tieB@200"),
                            QStringLiteral("late@300") }));
    QCOMPARE(clock.elapsedMs(), 1100);
}

// A repeating timer fires once for each interval crossed in one advance: 4999 + 15001 = 20000
// gives four timeouts, at 5000 through 20000.
void TestVirtualClock::repeatingTimerFiresEveryInterval()
{
    VirtualClock clock;
    Timer heartbeat(5000, false);
    QList<qint64> at;
    connect(&heartbeat, &Timer::timeout, this, [&] { at << clock.elapsedMs(); });
    heartbeat.start();
    clock.advance(4999);
    QVERIFY(at.isEmpty());
    clock.advance(15001);
    QCOMPARE(at, (QList<qint64> { 5000, 10000, 15000, 20000 }));
    QVERIFY(heartbeat.isActive());

    // Restarting re-arms from now.
    clock.advance(2000);
    // Restarting at 22000 sets the next due point to 27000 and discards the pending one at 25000.
    heartbeat.start();
    clock.advance(4999);
    QCOMPARE(at.size(), 4);
    clock.advance(1);
    QCOMPARE(at.last(), 27000);
}

void TestVirtualClock::stoppedAndDestroyedTimersStaySilent()
{
    VirtualClock clock;
    int count = 0;
    Timer stopped(10, false);
    connect(&stopped, &Timer::timeout, this, [&] { ++count; });
    stopped.start();
    {
        Timer gone(10, false);
        connect(&gone, &Timer::timeout, this, [&] { ++count; });
        gone.start();
        // Both timers are registered while gone is alive; leaving the scope destroys gone, which
        // must remove it from the clock.
        QCOMPARE(clock.activeTimerCount(), 2);
    }
    stopped.stop();
    QCOMPARE(clock.activeTimerCount(), 0);
    clock.advance(100);
    QCOMPARE(count, 0);

    // A timer that stops another one due at the same time keeps it silent.
    Timer first(50, true), second(50, true);
    // first fires at 50 and stops second, which is due at the same moment, so second must not fire
    // afterwards in the same advance.
    connect(&first, &Timer::timeout, this, [&] { second.stop(); });
    connect(&second, &Timer::timeout, this, [&] { ++count; });
    first.start();
    second.start();
    clock.advance(50);
    QCOMPARE(count, 0);
}

// Timeouts bound to a context object are dropped when it is deleted: the 1000 ms one fires, the
// 2000 ms one does not, and no timer stays registered.
void TestVirtualClock::singleShotWithContext()
{
    VirtualClock clock;
    int calls = 0;
    auto *context = new QObject;
    Timer::singleShot(1000, context, [&] { ++calls; });
    Timer::singleShot(2000, context, [&] { ++calls; });
    clock.advance(1500);
    QCOMPARE(calls, 1);
    delete context;
    clock.advance(1000);
    QCOMPARE(calls, 1);
    QCOMPARE(clock.activeTimerCount(), 0);
}

void TestVirtualClock::nowFollowsTheClock()
{
    const QDateTime start(QDate(2013, 5, 1), QTime(8, 30));
    VirtualClock clock(start);
    // Building a VirtualClock installs it as Clock::instance(); now() then moves with advance
    // (61000 ms is 61 s), and setNow jumps straight to a new time.
    QCOMPARE(&Clock::instance(), static_cast<Clock *>(&clock));
    QCOMPARE(Clock::instance().now(), start);
    clock.advance(61000);
    QCOMPARE(Clock::instance().now(), start.addSecs(61));
    clock.setNow(start.addDays(1));
    QCOMPARE(Clock::instance().now(), start.addDays(1));
}

// A link's timers may live on a worker's event loop; advancing the clock from
// the test's thread must fire them there, never on the advancing thread.
void TestVirtualClock::workerTimersFireOnTheirOwnThread()
{
    VirtualClock clock;
    QThread worker;
    QObject onWorkerThread;
    onWorkerThread.moveToThread(&worker);
    worker.start();
    auto onWorker = [&](std::function<void()> f) {
        QMetaObject::invokeMethod(&onWorkerThread, std::move(f), Qt::BlockingQueuedConnection);
    };
    // Lives on the worker from its creation to its end.
    Timer *timer = nullptr;
    std::atomic<int> fired { 0 };
    std::atomic<QThread *> firedOn { nullptr };
    // The timer is created, connected and started on the worker, with itself as the slot's
    // context, so its timeouts run on the worker.
    onWorker([&] {
        timer = new Timer(1000, false);
        QObject::connect(timer, &Timer::timeout, timer, [&] {
            firedOn = QThread::currentThread();
            ++fired;
        });
        timer->start();
    });
    QCOMPARE(clock.activeTimerCount(), 1);
    clock.advance(2500);
    // 2500 ms crosses the due points at 1000 and 2000; timeouts reach the worker asynchronously,
    // hence QTRY.
    QTRY_COMPARE(fired.load(), 2);
    QCOMPARE(firedOn.load(), &worker);

    // A timeout posted while the worker is busy, then overtaken by a restart, is dropped.
    QSemaphore busy, advanced;
    // The worker blocks on "advanced", so the advance below posts a timeout that it cannot process
    // yet, and the restart then runs before it.
    QMetaObject::invokeMethod(&onWorkerThread, [&] {
        busy.release();
        advanced.acquire();
        timer->start(1000);
    });
    busy.acquire();
    clock.advance(500); // due at 3000: posted, but the worker has not seen it yet
    advanced.release();
    // A blocking round trip drains the worker's queue, so the stale timeout has been handled and
    // dropped before the count is checked.
    onWorker([] {});
    QCOMPARE(fired.load(), 2);
    // The restart ran at virtual 3000, so the next due point is 4000, which this advance reaches.
    clock.advance(1000);
    QTRY_COMPARE(fired.load(), 3);

    // The timer is deleted on the worker that owns it; after that the clock holds no
    // registrations.
    onWorker([&] { delete timer; });
    QCOMPARE(clock.activeTimerCount(), 0);
    worker.quit();
    worker.wait();
}

QUONDA_TEST(TestVirtualClock)
#include "tst_VirtualClock.moc"
