/*
 * Tests AsynchronousOperation against a local FakeWebService, plus NetworkOperation's test
 * request. The start calls return at once; answers reach the delegates later. A newer single-car
 * login hides an older answer. Failures, an unreachable network and answers that are not JSON are
 * each reported in their own way. initTestCase starts the fake once per class and connects one
 * Listener for all four delegate roles, and an endpoint callback reads the fake's URL. init forces
 * the network to be reachable and sets the SOAP namespace, and cleanup clears the fake's recorded
 * state and every override.
 */
#include "core/service/AsynchronousOperation.h"
#include "core/service/NetworkOperation.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/Reachability.h"

#include "TestRegistry.h"
#include "peers/FakeWebService.h"
#include "peers/PeerWait.h"

#include <QJsonArray>
#include <QTest>

namespace {
// Records what each request reports.
struct Listener : SingleCarLoginDelegate, GroupLoginDelegate, GetLastGpsDelegate, GetListGpsDelegate
{
    // Appended in order of arrival, so tests can check both the count and the order of reports.
    QStringList events;
    static QString plate(const std::optional<QJsonObject> &record)
    {
        // Yields "null" when no record was given, so the events tell a missing record apart from
        // an empty plate.
        return record ? record->value(QLatin1String("VehicleNO")).toString() : QStringLiteral("null");
    }
    void singleCarLoginDidSucceed(const std::optional<QJsonObject> &r) override { events << "car:" + plate(r); }
    void singleCarLoginDidFail() override { events << QStringLiteral("car failed"); }
    void groupLoginDidSucceed(const std::optional<QJsonObject> &r) override
    {
        events << "group:" + (r ? r->value(QLatin1String("UserID")).toString() : QStringLiteral("null"));
    }
    void groupLoginDidFail() override { events << QStringLiteral("group failed"); }
    void getLastGpsDidSucceed(const std::optional<QJsonObject> &r) override
    {
        events << "last:" + (r ? QString::number(r->value(QLatin1String("Speed")).toInt()) : QStringLiteral("null"));
    }
    // The track listener hears only about failures.
    void getListGpsDidFail() override { events << QStringLiteral("track failed"); }
};
} // namespace

class TestAsynchronousOperation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void requestsAndAnswers();
    void newerRequestSupersedesOlder();
    void failuresReachTheDelegate();
    void unreachableFailsAtOnce();
    void answerOfAnotherFormIsNull();
    void testRequest();
    void testRequestFailures();

private:
    // Started once per class in initTestCase; cleanup clears its recorded state between tests.
    FakeWebService m_fake;
    std::unique_ptr<AsynchronousOperation> m_async;
    Listener m_listener;
    // Counts AlertSink presentations; reset to zero in init.
    int m_alerts = 0;
};

void TestAsynchronousOperation::initTestCase()
{
    QVERIFY(m_fake.listenLocal());
    m_fake.addDemoData();
    // The endpoint is built from the running fake's SOAP URL, with a fixed group label.
    m_async = std::make_unique<AsynchronousOperation>([this] {
        return ServiceEndpoint { m_fake.soapUrl(), QStringLiteral("C 组") };
    });
    m_async->setSingleCarLoginDelegate(&m_listener);
    m_async->setGroupLoginDelegate(&m_listener);
    m_async->setGetLastGpsDelegate(&m_listener);
    m_async->setGetListGpsDelegate(&m_listener);
    AlertSink::setPresenter([this](const AlertRequest &) { ++m_alerts; });
}

// The presenter captures this test object, which is gone before the next
// class of the executable runs.
void TestAsynchronousOperation::cleanupTestCase()
{
    AlertSink::setPresenter({});
}

void TestAsynchronousOperation::init()
{
    // Forces the network to count as reachable; cleanup returns it to the real state with nullopt.
    Reachability::setOverride(true);
    // Set on every test because cleanup clears all Deployment overrides.
    Deployment::setValue(Deployment::SoapNamespace, m_fake.serviceNamespace());
    m_listener.events.clear();
    m_alerts = 0;
}

void TestAsynchronousOperation::cleanup()
{
    m_fake.clearRequests();
    m_fake.clearCalls();
    m_fake.clearScripts();
    m_fake.clearResults();
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
}

void TestAsynchronousOperation::requestsAndAnswers()
{
    m_async->startSingleCarLogin(QStringLiteral("皖A12345"), QStringLiteral("123456"));
    m_async->startGroupLogin(QStringLiteral("demo"), QStringLiteral("123456"));
    m_async->startGetLastGpsWithTerminalID(13800000001LL, QStringLiteral("127.0.0.1"));
    m_async->startGetListGpsWithTerminalID(13800000001LL, QStringLiteral("127.0.0.1"),
                                           QStringLiteral("2013-05-01 08:00:00"), QStringLiteral("2013-05-01 09:00:00"),
                                           20);
    // The start operations return before anything is answered.
    QVERIFY(m_listener.events.isEmpty());
    // Four calls reach the server but only three events arrive, because the track listener has a
    // callback for failures only.
    QTRY_COMPARE(m_fake.calls().size(), 4);
    QTRY_COMPARE(m_listener.events.size(), 3);
    QVERIFY(m_listener.events.contains(QStringLiteral("car:皖A12345")));
    QVERIFY(m_listener.events.contains(QStringLiteral("group:1001")));
    QVERIFY(m_listener.events.contains(QStringLiteral("last:42")));

    QHash<QString, FakeWebService::Call> byOperation;
    for (const FakeWebService::Call &call : m_fake.calls())
        byOperation.insert(call.operation, call);
    // The terminal ID is sent as decimal text.
    QCOMPARE(byOperation.value("getLastGps").argument("imp_tId"), QStringLiteral("13800000001"));
    const FakeWebService::Call track = byOperation.value("getListGps");
    // The trailing 20 is sent as isZero, one of five arguments.
    QCOMPARE(track.arguments.size(), 5);
    QCOMPARE(track.argument("isZero"), QStringLiteral("20"));
    QCOMPARE(track.argument("strDate"), QStringLiteral("2013-05-01 08:00:00"));
    // Content-Length must match the body actually sent.
    QCOMPARE(track.request.header("Content-Length"), QByteArray::number(track.request.body.size()));
}

void TestAsynchronousOperation::newerRequestSupersedesOlder()
{
    // The first login's answer is delayed 150 ms; the delay is removed before the second starts,
    // so the second answers first.
    m_fake.script(FakeWebService::Dialect::Soap, QStringLiteral("getLoginCar")).delayMs = 150;
    m_async->startSingleCarLogin(QStringLiteral("皖A12345"), QStringLiteral("123456"));
    QTRY_COMPARE(m_fake.calls().size(), 1);
    m_fake.script(FakeWebService::Dialect::Soap, QStringLiteral("getLoginCar")).delayMs = 0;
    m_async->startSingleCarLogin(QStringLiteral("皖A67890"), QStringLiteral("123456"));
    QTRY_COMPARE(m_listener.events, QStringList { QStringLiteral("car:皖A67890") });
    // The older answer arrives later and is not reported.
    QVERIFY(!QTest::qWaitFor([this] { return m_listener.events.size() > 1; }, 400));
}

void TestAsynchronousOperation::failuresReachTheDelegate()
{
    // Dropped connections make both requests fail, including the track request that has no success
    // callback.
    m_fake.script(FakeWebService::Dialect::Soap, QStringLiteral("getLoginUser")).dropConnection = true;
    m_fake.script(FakeWebService::Dialect::Soap, QStringLiteral("getListGps")).dropConnection = true;
    m_async->startGroupLogin(QStringLiteral("demo"), QStringLiteral("123456"));
    // Empty dates and zero values still produce a request, whose failure is reported.
    m_async->startGetListGpsWithTerminalID(1, QStringLiteral("h"), QString(), QString(), 0);
    QTRY_COMPARE(m_listener.events.size(), 2);
    QVERIFY(m_listener.events.contains(QStringLiteral("group failed")));
    QVERIFY(m_listener.events.contains(QStringLiteral("track failed")));
}

void TestAsynchronousOperation::unreachableFailsAtOnce()
{
    Reachability::setOverride(false);
    m_async->startSingleCarLogin(QStringLiteral("皖A12345"), QStringLiteral("123456"));
    // QCOMPARE without waiting: the failure is reported before startSingleCarLogin returns.
    QCOMPARE(m_listener.events, QStringList { QStringLiteral("car failed") });
    // The alert arrives later, so it needs QTRY.
    QTRY_COMPARE(m_alerts, 1);
    // No request reaches the fake.
    QVERIFY(m_fake.requests().isEmpty());
}

void TestAsynchronousOperation::answerOfAnotherFormIsNull()
{
    // An HTTP 500 is reported as success with a null record, not as a failure.
    m_fake.script(FakeWebService::Dialect::Soap, QStringLiteral("getLoginCar")).status = 500;
    m_async->startSingleCarLogin(QStringLiteral("皖A12345"), QStringLiteral("123456"));
    QTRY_COMPARE(m_listener.events, QStringList { QStringLiteral("car:null") });
    m_listener.events.clear();
    m_fake.clearScripts();
    // A non-JSON result also gives a null record.
    m_fake.setResult(FakeWebService::Dialect::Soap, QStringLiteral("getLoginCar"), QStringLiteral("not json"));
    m_async->startSingleCarLogin(QStringLiteral("皖A12345"), QStringLiteral("123456"));
    QTRY_COMPARE(m_listener.events, QStringList { QStringLiteral("car:null") });
}

void TestAsynchronousOperation::testRequest()
{
    Deployment::setValue(Deployment::TestRequestServer, m_fake.httpBaseUrl());
    Deployment::setValue(Deployment::TestRequestPlate, QStringLiteral("皖A12345"));
    Deployment::setValue(Deployment::TestRequestPassword, QStringLiteral("123456"));
    // Starts out as a failure, so the isSet check below shows that a successful getInfo clears it.
    ServiceError error = ServiceError::networkStatus(ServiceError::RequestFailed);
    const std::optional<QJsonValue> info = callWhileServing([&error] { return NetworkOperation::getInfo(&error); });
    QVERIFY(!error.isSet());
    QVERIFY(info && info->isArray());
    QCOMPARE(info->toArray().first().toObject().value(QLatin1String("TerminalID")).toString(),
             QStringLiteral("13800000001"));
    const RecordedRequest request = m_fake.requests().last();
    QCOMPARE(request.target(),
             QStringLiteral("/PhoneServer.dll/getLoginCar?VehicleNo=%E7%9A%96A12345&PassWord=123456"));
    QCOMPARE(request.header("Content-Type"), QByteArray("text/json; charset=UTF-8"));

    // The header-taking form ignores what it is given and returns nothing.
    QVERIFY(!callWhileServing([] {
        return NetworkOperation::httpForGET(QStringLiteral("http://127.0.0.1:1/x"), { { QStringLiteral("A"), 1 } });
    }));
    // The last recorded request is unchanged, so no new request was sent.
    QCOMPARE(m_fake.requests().last().target(), request.target());
}

void TestAsynchronousOperation::testRequestFailures()
{
    Deployment::setValue(Deployment::TestRequestServer, m_fake.httpBaseUrl());
    // A 404 on the test request sets error code 2.
    m_fake.script(FakeWebService::Dialect::Http, QStringLiteral("PhoneServer.dll/getLoginCar")).status = 404;
    ServiceError error;
    QVERIFY(!callWhileServing([&error] { return NetworkOperation::getInfo(&error); }));
    QCOMPARE(error.code, 2);

    // With the network unreachable the code is 1, and no request is sent.
    Reachability::setOverride(false);
    error = ServiceError();
    QVERIFY(!callWhileServing([&error] { return NetworkOperation::getInfo(&error); }));
    QCOMPARE(error.code, 1);
    // Only the 404 request was recorded.
    QCOMPARE(m_fake.requests().size(), 1);
}

QUONDA_TEST(TestAsynchronousOperation)
#include "tst_AsynchronousOperation.moc"
