/*
 * Specifies how NotificationCenter delivers named notifications. addObserver registers a handler
 * for a name and returns a NotificationObserver token, and resetting or destroying that token ends
 * the registration, while moving it hands the registration on. post calls the handlers for one
 * name in registration order, at once and on the posting thread, and passes the name, object and
 * user info. A second registration by the same receiver for the same name does not add a second
 * handler. The slots also cover handlers that unregister, register or post during a delivery,
 * tokens that outlive their centre, and tokens held in a handler's own captures.
 */
#include "core/util/NotificationCenter.h"

#include "TestRegistry.h"

#include <QTest>
#include <QThread>

class TestNotificationCenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deliversInOrderOfRegistrationWithPayload();
    void tokenEndsTheObservation();
    void sameReceiverTwiceDeliversOnce();
    void handlersMayChangeRegistrationsAndPostAgain();
    void tokenMayOutliveItsCentre();
    void handlerMayOwnTokens();
    void deliversOnThePostingThread();
};

void TestNotificationCenter::deliversInOrderOfRegistrationWithPayload()
{
    NotificationCenter center;
    QStringList calls;
    Notification seen;
    int a = 0, b = 0, c = 0;
    // Handlers a, b and c observe "x" with another name registered in between; only the "x"
    // handlers run, in the order they were added.
    auto tokenA = center.addObserver(&a, QStringLiteral("x"), [&](const Notification &n) {
        calls << QStringLiteral("a");
        seen = n;
    });
    auto tokenB
        = center.addObserver(&b, QStringLiteral("x"), [&](const Notification &) { calls << QStringLiteral("b"); });
    auto other
        = center.addObserver(&a, QStringLiteral("y"), [&](const Notification &) { calls << QStringLiteral("y"); });
    auto tokenC
        = center.addObserver(&c, QStringLiteral("x"), [&](const Notification &) { calls << QStringLiteral("c"); });

    // The object and user info given to post reach the handler unchanged inside the Notification.
    center.post(QStringLiteral("x"), QVariant(7), QVariantMap { { QStringLiteral("isOnLine"), true } });
    QCOMPARE(calls, (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    QCOMPARE(seen.name, QStringLiteral("x"));
    QCOMPARE(seen.object, QVariant(7));
    QCOMPARE(seen.userInfo.value(QStringLiteral("isOnLine")), QVariant(true));

    // A name nobody observes is fine.
    center.post(QStringLiteral("alarm_change_notification"));
    QCOMPARE(calls.size(), 3);
}

void TestNotificationCenter::tokenEndsTheObservation()
{
    NotificationCenter center;
    int calls = 0;
    {
        auto token = center.addObserver(this, QStringLiteral("x"), [&](const Notification &) { ++calls; });
        center.post(QStringLiteral("x"));
        QCOMPARE(calls, 1);
    }
    center.post(QStringLiteral("x"));
    QCOMPARE(calls, 1);
    // The count drops to zero, so ending the token removes the registration itself; the handler is
    // not just silenced.
    QCOMPARE(center.observerCount(QStringLiteral("x")), 0);

    auto token = center.addObserver(this, QStringLiteral("x"), [&](const Notification &) { ++calls; });
    // After the move, the moved-from token is inactive and the new one carries the observation,
    // which stays live.
    NotificationObserver moved = std::move(token);
    QVERIFY(!token.isActive());
    QVERIFY(moved.isActive());
    center.post(QStringLiteral("x"));
    QCOMPARE(calls, 2);
    moved.reset();
    center.post(QStringLiteral("x"));
    QCOMPARE(calls, 2);
}

void TestNotificationCenter::sameReceiverTwiceDeliversOnce()
{
    NotificationCenter center;
    QStringList calls;
    // The second addObserver with the same receiver and name is not added: only the first handler
    // runs and the count stays at 1.
    NotificationObserver stored = center.addObserver(this, QStringLiteral("x"),
                                                     [&](const Notification &) { calls << QStringLiteral("first"); });
    NotificationObserver second = center.addObserver(this, QStringLiteral("x"),
                                                     [&](const Notification &) { calls << QStringLiteral("second"); });
    center.post(QStringLiteral("x"));
    QCOMPARE(calls, QStringList { QStringLiteral("first") });
    QCOMPARE(center.observerCount(QStringLiteral("x")), 1);

    // A screen that registers again on every appearance and keeps the newest token keeps observing.
    second.reset();
    stored = center.addObserver(this, QStringLiteral("x"),
                                [&](const Notification &) { calls << QStringLiteral("third"); });
    center.post(QStringLiteral("x"));
    QCOMPARE(calls, (QStringList { QStringLiteral("first"), QStringLiteral("first") }));
    // Releasing the last token that holds the registration is what finally ends it.
    stored.reset();
    center.post(QStringLiteral("x"));
    QCOMPARE(calls.size(), 2);

    // Another name, or no receiver at all, is another registration.
    auto y = center.addObserver(this, QStringLiteral("y"), [&](const Notification &) { calls << QStringLiteral("y"); });
    // A null receiver is never treated as a duplicate, so each anonymous registration gets its own
    // handler.
    auto anon1 = center.addObserver(nullptr, QStringLiteral("y"),
                                    [&](const Notification &) { calls << QStringLiteral("n1"); });
    auto anon2 = center.addObserver(nullptr, QStringLiteral("y"),
                                    [&](const Notification &) { calls << QStringLiteral("n2"); });
    center.post(QStringLiteral("y"));
    // mid(2) skips the two "first" entries recorded earlier.
    QCOMPARE(calls.mid(2), (QStringList { QStringLiteral("y"), QStringLiteral("n1"), QStringLiteral("n2") }));
}

void TestNotificationCenter::handlersMayChangeRegistrationsAndPostAgain()
{
    NotificationCenter center;
    QStringList calls;
    NotificationObserver later;
    NotificationObserver added;
    int receiverA = 0, receiverB = 0, receiverC = 0;
    auto first = center.addObserver(&receiverA, QStringLiteral("x"), [&](const Notification &) {
        calls << QStringLiteral("first");
        // Removing an observer during a delivery stops it from being called in that same post.
        later.reset();
        // An observer added during a delivery is not called until the next post.
        added = center.addObserver(&receiverC, QStringLiteral("x"),
                                   [&](const Notification &) { calls << QStringLiteral("added"); });
        // A nested post is delivered in full before the outer post continues.
        center.post(QStringLiteral("inner"));
    });
    later = center.addObserver(&receiverB, QStringLiteral("x"),
                               [&](const Notification &) { calls << QStringLiteral("later"); });
    auto inner = center.addObserver(this, QStringLiteral("inner"),
                                    [&](const Notification &) { calls << QStringLiteral("inner"); });

    center.post(QStringLiteral("x"));
    // The observer removed by an earlier handler is not called; the one added joins from the next post.
    QCOMPARE(calls, (QStringList { QStringLiteral("first"), QStringLiteral("inner") }));
    calls.clear();
    first.reset();
    center.post(QStringLiteral("x"));
    // With "first" ended and "later" already gone, only the observer added during the earlier post
    // is left.
    QCOMPARE(calls, QStringList { QStringLiteral("added") });
}

void TestNotificationCenter::tokenMayOutliveItsCentre()
{
    NotificationObserver token;
    {
        NotificationCenter center;
        token = center.addObserver(this, QStringLiteral("x"), [](const Notification &) {});
    }
    // The token still reports itself active after its centre is destroyed, and its reset must run
    // without touching the freed centre.
    QVERIFY(token.isActive());
    token.reset();
}

void TestNotificationCenter::handlerMayOwnTokens()
{
    NotificationCenter center;
    int inner = 0;
    auto owned = std::make_shared<NotificationObserver>(
        center.addObserver(&inner, QStringLiteral("y"), [&](const Notification &) { ++inner; }));
    // The outer handler's captured copy of the shared pointer becomes the only owner of the inner
    // token once the local pointer is released.
    auto outer = center.addObserver(this, QStringLiteral("x"), [owned](const Notification &) {});
    // The handler's copy keeps the inner token alive, so "y" is still delivered below.
    owned.reset();
    center.post(QStringLiteral("y"));
    QCOMPARE(inner, 1);
    // Ending the outer observation releases the inner token from inside the centre.
    outer.reset();
    center.post(QStringLiteral("y"));
    QCOMPARE(inner, 1);
    QCOMPARE(center.observerCount(QStringLiteral("x")), 0);
}

void TestNotificationCenter::deliversOnThePostingThread()
{
    NotificationCenter center;
    QThread *deliveredOn = nullptr;
    auto token = center.addObserver(this, QStringLiteral("x"),
                                    [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    // The handler runs inside the worker's post call, so it records the worker thread and not the
    // test thread.
    std::unique_ptr<QThread> worker(QThread::create([&] { center.post(QStringLiteral("x")); }));
    worker->start();
    // The wait is bounded at 5000 ms so a hung post fails the test instead of blocking it; it also
    // ensures the handler has finished before deliveredOn is read.
    QVERIFY(worker->wait(5000));
    QCOMPARE(deliveredOn, worker.get());
}

QUONDA_TEST(TestNotificationCenter)
#include "tst_NotificationCenter.moc"
