/*
 * Runs the blocking and asynchronous HTTP client against one local fake server that echoes each
 * request back as JSON, or answers with the status its path names. Blocking calls are made through
 * callWhileServing, which returns the reply; the timeout test also passes it a limit and a flag
 * that reports whether the wait ended in time. Per-path scripts on the fake add a delay or drop
 * the connection, which sets up the slow, failed, late and overlapping cases. cleanup clears
 * recorded requests and scripts and resets the time-out scale and image cache, so no test sees
 * another's state.
 */
#include "platform/HttpClient.h"

#include "TestRegistry.h"
#include "peers/FakeHttpServer.h"
#include "peers/PeerWait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Answers every request with its own method, headers and body, or with the
// status the path names ("/status/404").
class EchoServer : public FakeHttpServer
{
public:
    using FakeHttpServer::FakeHttpServer;

protected:
    // Routes on the path without its query, so keys given to script() such as "/slow" match
    // however the query reads.
    QString routeKey(const RecordedRequest &request) const override { return request.path; }
    FakeAnswer answer(const RecordedRequest &request) override
    {
        // For "/status/404", mid(8) is "404", so the answer is status 404 with the body "status
        // 404".
        if (request.path.startsWith(QLatin1String("/status/")))
            return text("status " + request.path.mid(8).toUtf8(), request.path.mid(8).toInt());
        // Header names are lower-cased so tests can look them up as "content-type" whatever case
        // the client sent.
        QJsonObject headers;
        for (const auto &[name, value] : request.headers)
            headers.insert(QString::fromLatin1(name.toLower()), QString::fromLatin1(value));
        // target() keeps the query as sent, which lets a test check that percent-escapes reach the
        // wire unchanged.
        return json(QJsonDocument(QJsonObject { { QStringLiteral("method"), QString::fromLatin1(request.method) },
                                                { QStringLiteral("target"), request.target() },
                                                { QStringLiteral("headers"), headers },
                                                { QStringLiteral("body"), QString::fromUtf8(request.body) } })
                        .toJson(QJsonDocument::Compact));
    }
};

// Only the URL is set: no headers and no body, with the request's default time-out.
HttpRequest requestTo(const QString &url)
{
    HttpRequest request;
    request.url = QUrl(url);
    return request;
}
} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void getSendsHeadersAndReadsAnswer();
    void postSendsBody();
    void errorStatusIsAReceivedAnswer_data();
    void errorStatusIsAReceivedAnswer();
    void noAnswerIsNotReceived_data();
    void noAnswerIsNotReceived();
    void timeoutEndsTheWait();
    void callsOnSeveralWorkersOverlap();
    void asyncGetOnTheMainThread();
    void asyncCompletionDroppedWithItsContext();
    void imageCache();
    void headerReplacedByName();

private:
    // One server for the whole run, started once in initTestCase and emptied in cleanup.
    EchoServer m_server;
};

void TestHttpClient::initTestCase()
{
    // Every test depends on this listen succeeding.
    QVERIFY(m_server.listenLocal());
}

void TestHttpClient::cleanup()
{
    m_server.clearRequests();
    m_server.clearScripts();
    HttpClient::setTimeoutScale(1.0);
    HttpClient::clearImageCache();
}

void TestHttpClient::getSendsHeadersAndReadsAnswer()
{
    // The query holds percent-encoded UTF-8 and an escaped '&' (%26); the target must come back
    // byte for byte, so the client may neither decode nor re-encode it.
    HttpRequest request = requestTo(m_server.baseUrl() + QStringLiteral("/echo?a=%E4%BA%AC&b=1%262"));
    request.setHeader("Content-Type", "application/json; charset=utf-8");
    request.setHeader("X-Quonda", "yes");
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); });
    QVERIFY(reply.received);
    QVERIFY(reply.isSuccess());
    QCOMPARE(reply.statusCode, 200);
    const QJsonObject echo = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(echo.value(QLatin1String("method")).toString(), QStringLiteral("GET"));
    QCOMPARE(echo.value(QLatin1String("target")).toString(), QStringLiteral("/echo?a=%E4%BA%AC&b=1%262"));
    const QJsonObject headers = echo.value(QLatin1String("headers")).toObject();
    // Compared under the lower-cased name the echo server stores.
    QCOMPARE(headers.value(QLatin1String("content-type")).toString(),
             QStringLiteral("application/json; charset=utf-8"));
    QCOMPARE(headers.value(QLatin1String("x-quonda")).toString(), QStringLiteral("yes"));
}

void TestHttpClient::postSendsBody()
{
    HttpRequest request = requestTo(m_server.baseUrl() + QStringLiteral("/post"));
    request.body = QStringLiteral("<a>京</a>").toUtf8();
    request.setHeader("Content-Type", "application/soap+xml; charset=utf-8");
    // Content-Length is set by hand here; the check below expects exactly one copy on the wire, so
    // the client must not add its own.
    request.setHeader("Content-Length", QByteArray::number(request.body.size()));
    const HttpReply reply = callWhileServing([request] { return HttpClient::post(request); });
    QVERIFY(reply.isSuccess());
    const RecordedRequest received = m_server.requests().first();
    QCOMPARE(received.method, QByteArray("POST"));
    QCOMPARE(received.body, request.body);
    QCOMPARE(received.headerCount("Content-Length"), 1);
    QCOMPARE(received.header("Content-Length"), QByteArray::number(request.body.size()));

    // A POST without a body, as the store lookup sends it.
    const HttpReply empty
        = callWhileServing([url = m_server.baseUrl()] { return HttpClient::post(requestTo(url + "/post")); });
    QVERIFY(empty.isSuccess());
    // A POST with no body still carries Content-Length 0.
    QCOMPARE(m_server.requests().last().header("Content-Length"), QByteArray("0"));
}

void TestHttpClient::errorStatusIsAReceivedAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("400") << 400;
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

void TestHttpClient::errorStatusIsAReceivedAnswer()
{
    QFETCH(int, status);
    const QString url = m_server.baseUrl() + QStringLiteral("/status/%1").arg(status);
    const HttpReply reply = callWhileServing([url] { return HttpClient::get(requestTo(url)); });
    // An error status is still an answer: received is true while isSuccess() is false.
    QVERIFY(reply.received);
    QVERIFY(!reply.isSuccess());
    QCOMPARE(reply.statusCode, status);
    QCOMPARE(reply.body, "status " + QByteArray::number(status));
}

void TestHttpClient::noAnswerIsNotReceived_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("drop");
    // The drop row leaves the URL empty, to be filled in with the fake's "/drop" path; the other
    // rows are a refused port, an empty address and a scheme the client does not speak.
    QTest::newRow("dropped connection") << QString() << true;
    QTest::newRow("refused connection") << QStringLiteral("http://127.0.0.1:1/x") << false;
    QTest::newRow("empty address") << QStringLiteral("") << false;
    QTest::newRow("unknown scheme") << QStringLiteral("gopher://127.0.0.1/x") << false;
}

void TestHttpClient::noAnswerIsNotReceived()
{
    QFETCH(QString, url);
    QFETCH(bool, drop);
    if (drop) {
        m_server.script(QStringLiteral("/drop")).dropConnection = true;
        url = m_server.baseUrl() + QStringLiteral("/drop");
    }
    const HttpReply reply = callWhileServing([url] { return HttpClient::get(requestTo(url)); });
    // With no HTTP answer, received is false and errorText explains why.
    QVERIFY(!reply.received);
    QVERIFY(!reply.isSuccess());
    QVERIFY(!reply.errorText.isEmpty());
}

void TestHttpClient::timeoutEndsTheWait()
{
    // Shrinks every time-out to a hundredth so the test runs fast.
    HttpClient::setTimeoutScale(0.01);
    m_server.script(QStringLiteral("/slow")).delayMs = 2000;
    HttpRequest request = requestTo(m_server.baseUrl() + QStringLiteral("/slow"));
    request.timeoutMs = 10000; // 100 ms at this scale
    bool ended = false;
    // The fake waits 2000 ms and callWhileServing gives up after 1500 ms; only the client's own
    // 100 ms time-out can end the call in time, which ended confirms.
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); }, 1500, &ended);
    QVERIFY(ended);
    QVERIFY(!reply.received);
    // A time-out of 0 does not mean waiting forever: at this scale it still comes out as 600 ms.
    QCOMPARE(HttpClient::effectiveTimeoutMs(0), 600);
}

void TestHttpClient::callsOnSeveralWorkersOverlap()
{
    // Each of the four GETs waits 200 ms at the fake; all four must finish within 10 s and all
    // four must be recorded.
    m_server.script(QStringLiteral("/wait")).delayMs = 200;
    const QString url = m_server.baseUrl() + QStringLiteral("/wait");
    QList<QFuture<HttpReply>> calls;
    for (int i = 0; i < 4; ++i)
        calls.append(QtConcurrent::run([url] { return HttpClient::get(requestTo(url)); }));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(calls.begin(), calls.end(), [](const auto &f) { return f.isFinished(); }),
                             10000);
    for (const QFuture<HttpReply> &call : calls)
        QVERIFY(call.result().isSuccess());
    QCOMPARE(m_server.requests().size(), 4);
}

void TestHttpClient::asyncGetOnTheMainThread()
{
    std::optional<HttpReply> got;
    QObject context;
    HttpClient::getAsync(requestTo(m_server.baseUrl() + QStringLiteral("/status/404")), &context,
                         [&](const HttpReply &reply) { got = reply; });
    // The completion never runs inside getAsync; it arrives later through the event loop.
    QVERIFY(!got);
    QTRY_VERIFY(got);
    QCOMPARE(got->statusCode, 404);

    std::optional<HttpReply> posted;
    HttpRequest post = requestTo(m_server.baseUrl() + QStringLiteral("/post"));
    post.body = "x=1";
    post.setHeader("Content-Type", "application/x-www-form-urlencoded");
    HttpClient::postAsync(post, &context, [&](const HttpReply &reply) { posted = reply; });
    QTRY_VERIFY(posted);
    QVERIFY(posted->isSuccess());
    QCOMPARE(m_server.requests().last().body, QByteArray("x=1"));
}

void TestHttpClient::asyncCompletionDroppedWithItsContext()
{
    m_server.script(QStringLiteral("/late")).delayMs = 100;
    bool called = false;
    auto context = std::make_unique<QObject>();
    HttpClient::getAsync(requestTo(m_server.baseUrl() + QStringLiteral("/late")), context.get(),
                         [&](const HttpReply &) { called = true; });
    // The context is destroyed while the late answer is still on its way.
    context.reset();
    // A second request to the same fake ends after the first one.
    bool second = false;
    QObject keeper;
    HttpClient::getAsync(requestTo(m_server.baseUrl() + QStringLiteral("/late")), &keeper,
                         [&](const HttpReply &) { second = true; });
    // Once the second completion has run, the first answer has had its chance; called staying
    // false shows the completion was dropped along with its context.
    QTRY_VERIFY(second);
    QVERIFY(!called);
}

void TestHttpClient::imageCache()
{
    // Port 1 only serves as a key; nothing is fetched, and the cache is keyed by the whole URL, so
    // Name=a and Name=b are separate entries.
    const QUrl url(QStringLiteral("http://127.0.0.1:1/GetAdvertisementImgByName?Name=a"));
    QVERIFY(!HttpClient::cachedImage(url));
    HttpClient::cacheImage(url, QByteArray("png-bytes"));
    QCOMPARE(HttpClient::cachedImage(url).value_or(QByteArray()), QByteArray("png-bytes"));
    QVERIFY(!HttpClient::cachedImage(QUrl(QStringLiteral("http://127.0.0.1:1/GetAdvertisementImgByName?Name=b"))));
    HttpClient::clearImageCache();
    QVERIFY(!HttpClient::cachedImage(url));
}

void TestHttpClient::headerReplacedByName()
{
    HttpRequest request;
    // Header names match without regard to case; the second set replaces the first value in place
    // instead of adding a header.
    request.setHeader("Content-Type", "a");
    request.setHeader("content-type", "b");
    QCOMPARE(request.headers.size(), 1);
    QCOMPARE(request.headers.first().second, QByteArray("b"));
}

QUONDA_TEST(TestHttpClient)
#include "tst_HttpClient.moc"
