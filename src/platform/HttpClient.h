#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the callers describe it. A time-out of 0 or less means the
// platform default.
struct HttpRequest
{
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    int timeoutMs = 0;

    // Replaces a header field of the same name (names compare without case).
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// What came back. `received` is false when no HTTP answer arrived at all
// (no connection, time-out, dropped connection, bad address); an answer with
// any status code counts as received.
struct HttpReply
{
    bool received = false;
    int statusCode = 0;
    QByteArray body;
    // The kind of failure ("ConnectionRefusedError"), never the address.
    QString errorText;

    bool isSuccess() const { return received && statusCode >= 200 && statusCode <= 299; }
};

// Plain HTTP for the web service, the address lookups and the store lookup.
// The blocking calls wait on a local event loop, so they run on worker
// threads only; the asynchronous GET runs on the main thread.
class HttpClient
{
public:
    // The time-out of a request that names none, as a phone's URL request has.
    static constexpr int DefaultTimeoutMs = 60000;

    // Blocking; worker threads only. Each call uses its own network access
    // manager, so calls on several workers may overlap. Once the application
    // quits (Background::abandonAll) a call in flight ends at once, and a new
    // one at its start, as not received.
    static HttpReply get(const HttpRequest &request);
    static HttpReply post(const HttpRequest &request);

    // Starts a GET and calls completion on the main thread when it ends,
    // unless context is gone by then or the application is quitting. Called
    // on the main thread.
    static void getAsync(const HttpRequest &request, QObject *context,
                         std::function<void(const HttpReply &)> completion);
    static void postAsync(const HttpRequest &request, QObject *context,
                          std::function<void(const HttpReply &)> completion);

    // Images fetched for the screens (the advertisements), kept in memory by
    // the address they were requested from. Any thread.
    static std::optional<QByteArray> cachedImage(const QUrl &url);
    static void cacheImage(const QUrl &url, const QByteArray &imageData);
    static void clearImageCache();

    // Multiplies every time-out (tests shorten the long ones; 1 restores them).
    static void setTimeoutScale(double factor);
    static int effectiveTimeoutMs(int timeoutMs);
};
