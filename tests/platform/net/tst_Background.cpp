#include "platform/Background.h"
#include "platform/HttpClient.h"

#include "SilentPeer.h"
#include "TestRegistry.h"

#include <QTest>

#include <atomic>
#include <memory>

namespace {
// What a worker's call came back with, written on the worker.
struct Outcome
{
    std::atomic<bool> returned { false };
    std::atomic<bool> received { true };
    std::atomic<bool> delivered { false };
};

// A web call as the screens make one: on a worker, its answer handed to the
// main thread.
void startCall(QObject *context, const QByteArray &method, const QUrl &url, const std::shared_ptr<Outcome> &outcome)
{
    runInBackground(
        context,
        [method, url, outcome] {
            HttpRequest request;
            request.url = url;
            request.body = "<q/>";
            request.setHeader("Content-Type", "application/soap+xml; charset=utf-8");
            // As long as the longest call of the web service waits.
            request.timeoutMs = 150000;
            const HttpReply reply = method == "POST" ? HttpClient::post(request) : HttpClient::get(request);
            outcome->received = reply.received;
            outcome->returned = true;
            return reply.received;
        },
        [outcome](bool) { outcome->delivered = true; });
}
} // namespace

class TestBackground : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void quitEndsCallsThatAreNeverAnswered_data();
    void quitEndsCallsThatAreNeverAnswered();
    void nothingStartsOnceQuitting();
    void callsServeAgainForTheNextStart();
};

void TestBackground::cleanup()
{
    Background::abandonAll();
    QVERIFY(Background::waitForWorkers(10000));
    QCoreApplication::sendPostedEvents();
    Background::resumeForTest();
}

void TestBackground::quitEndsCallsThatAreNeverAnswered_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("calls");
    QTest::newRow("one GET") << QByteArray("GET") << 1;
    QTest::newRow("one POST") << QByteArray("POST") << 1;
    QTest::newRow("three GETs on three workers") << QByteArray("GET") << 3;
}

void TestBackground::quitEndsCallsThatAreNeverAnswered()
{
    QFETCH(QByteArray, method);
    QFETCH(int, calls);
    SilentPeer peer;
    QVERIFY(peer.isListening());
    QObject context;
    QList<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < calls; ++i) {
        outcomes.append(std::make_shared<Outcome>());
        startCall(&context, method, peer.url(QStringLiteral("/getVehicleInfo")), outcomes.last());
    }
    // Every request has reached the peer, which will never answer it.
    QTRY_COMPARE(peer.connectionCount(), calls);
    QTRY_COMPARE(int(peer.received().count(method + ' ')), calls);
    QCOMPARE(Background::pool().activeThreadCount(), calls);

    Background::abandonAll();
    QVERIFY(Background::isAbandoned());
    // Well below the calls' own time-out of 150 s.
    QVERIFY(Background::waitForWorkers(2000));
    for (const auto &outcome : outcomes) {
        QVERIFY(outcome->returned);
        QVERIFY(!outcome->received);
    }
    // The answers are not handed to the screens.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const auto &outcome : outcomes)
        QVERIFY(!outcome->delivered);
}

void TestBackground::nothingStartsOnceQuitting()
{
    SilentPeer peer;
    Background::abandonAll();

    // A task handed over now never runs.
    QObject context;
    std::atomic<bool> ran { false };
    bool delivered = false;
    runInBackground(
        &context, [&ran] { ran = true; }, [&delivered] { delivered = true; });

    // A blocking call made now (by a task already running) fails at once,
    // without connecting.
    std::atomic<bool> received { true };
    Background::pool().start([&received, url = peer.url()] {
        HttpRequest request;
        request.url = url;
        received = HttpClient::get(request).received;
    });
    QVERIFY(Background::waitForWorkers(2000));
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QVERIFY(!delivered);
    QVERIFY(!received);
    QCOMPARE(peer.connectionCount(), 0);
}

void TestBackground::callsServeAgainForTheNextStart()
{
    Background::abandonAll();
    Background::resumeForTest();
    QVERIFY(!Background::isAbandoned());

    SilentPeer peer;
    QObject context;
    auto outcome = std::make_shared<Outcome>();
    startCall(&context, "GET", peer.url(), outcome);
    QTRY_COMPARE(peer.connectionCount(), 1);
    // Still waiting for its answer: nothing ended it.
    QCOMPARE(Background::pool().activeThreadCount(), 1);
    QVERIFY(!outcome->returned);
}

QUONDA_TEST(TestBackground)
#include "tst_Background.moc"
