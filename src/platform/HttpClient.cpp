/*
 * Turns an HttpRequest into a Qt network request in two ways: perform() blocks a worker thread on
 * a local event loop with its own access manager, while performAsync() uses one manager on the
 * main thread and hands the reply to a finished handler. Both read answers through readReply(),
 * which tells an HTTP answer of any status apart from a failed exchange. Time-outs pass through
 * effectiveTimeoutMs() and a process-wide atomic scale. Fetched images sit in one mutex-guarded
 * cache that all threads share.
 */
#include "platform/HttpClient.h"

#include "platform/Background.h"

#include <QCache>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcHttp, "quonda.platform.http")

namespace {
// Atomic because setTimeoutScale() and request threads may touch it at the same time.
std::atomic<double> timeoutScale { 1.0 };

struct ImageCache
{
    QMutex mutex;
    // Cost in bytes; a few screens' worth of advertisement pictures.
    QCache<QString, QByteArray> images { 16 * 1024 * 1024 };
};

ImageCache &imageCache()
{
    static ImageCache cache;
    return cache;
}

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QNetworkRequest toNetworkRequest(const HttpRequest &request)
{
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    // The scaled time-out becomes Qt's transfer time-out, which aborts a transfer that stays idle
    // that long.
    out.setTransferTimeout(HttpClient::effectiveTimeoutMs(request.timeoutMs));
    return out;
}

// An HTTP error status arrives as a reply error too; only errors of the
// connection, the proxy or a broken exchange mean that no answer came.
bool isAnswerError(QNetworkReply::NetworkError error)
{
    // Example: a 404 reaches the reply as a content error, at or after ContentAccessDenied in Qt's
    // enum, so it counts as an answer. A refused connection lies below that value and does not.
    const int code = int(error);
    return error == QNetworkReply::NoError
        || (code >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ProtocolFailure);
}

HttpReply readReply(QNetworkReply *reply)
{
    HttpReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Both conditions are needed. A status that comes with a connection-kind error, or an error
    // with no status at all, leaves received false and statusCode 0.
    if (status.isValid() && isAnswerError(error)) {
        out.received = true;
        out.statusCode = status.toInt();
        out.body = reply->readAll();
    } else {
        // Qt's own error text may quote the URL, and with it a password of
        // the query: only the kind of error is kept.
        out.errorText = QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
    }
    return out;
}

HttpReply abandonedReply()
{
    HttpReply out;
    out.errorText = QStringLiteral("abandoned at quit");
    return out;
}

enum class Method { Get, Post };

HttpReply perform(Method method, const HttpRequest &request)
{
    Q_ASSERT_X(!isMainThread(), "HttpClient", "blocking request on the main thread");
    // Q_ASSERT_X stops only debug builds; release builds rely on this check.
    if (isMainThread()) {
        // A waiting loop on the main thread would let screens run under a
        // half-finished caller; refuse instead.
        qCCritical(lcHttp) << "blocking request refused on the main thread";
        HttpReply refused;
        refused.errorText = QStringLiteral("blocking request on the main thread");
        return refused;
    }
    if (Background::isAbandoned())
        return abandonedReply();
    QNetworkAccessManager manager;
    QEventLoop loop;
    const QNetworkRequest networkRequest = toNetworkRequest(request);
    // Declared after manager, so when the function returns the reply is deleted before the manager
    // it came from.
    std::unique_ptr<QNetworkReply> reply(method == Method::Get ? manager.get(networkRequest)
                                                               : manager.post(networkRequest, request.body));
    // At quit the reply is aborted on this worker's own loop, which ends the
    // wait at once whatever the peer does.
    const Background::BlockingCall call([&loop, abort = reply.get()] {
        QMetaObject::invokeMethod(
            &loop, [abort] { abort->abort(); }, Qt::QueuedConnection);
    });
    if (call.abandoned()) {
        reply->abort();
        return abandonedReply();
    }
    // A reply that has already finished emitted finished before the connect, so entering the loop
    // would wait for a quit that never comes.
    if (!reply->isFinished()) {
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Checked again after the wait, because an abort at quit also ends the loop and would
    // otherwise read as an ordinary failure.
    if (call.abandoned())
        return abandonedReply();
    HttpReply out = readReply(reply.get());
    if (!out.received)
        qCInfo(lcHttp) << "request failed:" << out.errorText;
    return out;
}

// Owned by the application object, so it lives on the main thread until the end.
QNetworkAccessManager &mainThreadManager()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

void performAsync(Method method, const HttpRequest &request, QObject *context,
                  std::function<void(const HttpReply &)> completion)
{
    Q_ASSERT_X(isMainThread(), "HttpClient", "asynchronous request off the main thread");
    const QNetworkRequest networkRequest = toNetworkRequest(request);
    QNetworkAccessManager &manager = mainThreadManager();
    QNetworkReply *reply
        = method == Method::Get ? manager.get(networkRequest) : manager.post(networkRequest, request.body);
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, completion = std::move(completion)] {
        // deleteLater rather than delete, because the reply is still the sender of the signal
        // being handled and readReply reads it below.
        reply->deleteLater();
        const HttpReply out = readReply(reply);
        // The guard becomes null once context is destroyed, so a closed screen gets no callback;
        // the reply is still read and deleted.
        if (guard && completion && !Background::isAbandoned())
            completion(out);
    });
}
} // namespace

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Example: setHeader("content-type", ...) removes an existing "Content-Type" entry and appends
    // the new pair, so the field moves to the end of the list.
    headers.removeIf(
        [&](const QPair<QByteArray, QByteArray> &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({ name, value });
}

HttpReply HttpClient::get(const HttpRequest &request)
{
    return perform(Method::Get, request);
}

HttpReply HttpClient::post(const HttpRequest &request)
{
    return perform(Method::Post, request);
}

void HttpClient::getAsync(const HttpRequest &request, QObject *context,
                          std::function<void(const HttpReply &)> completion)
{
    performAsync(Method::Get, request, context, std::move(completion));
}

void HttpClient::postAsync(const HttpRequest &request, QObject *context,
                           std::function<void(const HttpReply &)> completion)
{
    performAsync(Method::Post, request, context, std::move(completion));
}

std::optional<QByteArray> HttpClient::cachedImage(const QUrl &url)
{
    ImageCache &cache = imageCache();
    QMutexLocker lock(&cache.mutex);
    // The pointer belongs to the cache, so the bytes are copied out while the lock is still held.
    if (const QByteArray *data = cache.images.object(url.toString()))
        return *data;
    return std::nullopt;
}

void HttpClient::cacheImage(const QUrl &url, const QByteArray &imageData)
{
    ImageCache &cache = imageCache();
    QMutexLocker lock(&cache.mutex);
    // The cost is the byte count, at least 1 for empty data. QCache refuses an entry that costs
    // more than its whole 16 MiB limit, so such an image is not kept.
    cache.images.insert(url.toString(), new QByteArray(imageData), qMax<qsizetype>(1, imageData.size()));
}

void HttpClient::clearImageCache()
{
    ImageCache &cache = imageCache();
    QMutexLocker lock(&cache.mutex);
    cache.images.clear();
}

void HttpClient::setTimeoutScale(double factor)
{
    // A zero, negative or NaN factor falls back to 1.
    timeoutScale = factor > 0 ? factor : 1.0;
}

int HttpClient::effectiveTimeoutMs(int timeoutMs)
{
    const int base = timeoutMs > 0 ? timeoutMs : DefaultTimeoutMs;
    // Example: timeoutMs 0 at scale 0.001 gives 60000 × 0.001 = 60 ms. A scale small enough to
    // round the result to 0 still yields 1 ms.
    return qMax(1, int(std::lround(base * timeoutScale.load())));
}
