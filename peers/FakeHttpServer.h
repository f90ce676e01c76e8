#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <optional>

// One request as a fake peer received it.
struct RecordedRequest
{
    QByteArray method;
    // Path and query as they stood in the request line (percent-encoded).
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (names compare without case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
    // "path?query", or the path alone.
    QString target() const;
    // The query as a form server reads it: split at "&" and the first "=",
    // "+" as a blank, %XX as UTF-8 bytes, in the order sent.
    QList<QPair<QString, QString>> queryItems() const;
};

// An answer of a fake peer.
struct FakeAnswer
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// How the answers of one route deviate from the fake's own behaviour.
struct FakeScript
{
    // The answer waits this long.
    int delayMs = 0;
    // The connection is closed without an answer (after the delay).
    bool dropConnection = false;
    // An error status, answered with the peer's own error body unless rawBody is set.
    std::optional<int> status;
    // Sent as it is (malformed answers, answers of another form).
    std::optional<QByteArray> rawBody;
    QByteArray rawContentType = "text/plain; charset=utf-8";
};

Q_DECLARE_METATYPE(FakeScript)

// The HTTP side shared by the fake peers: listens on 127.0.0.1, records every
// request, answers each on a connection of its own, and applies the scripts of
// its routes. Lives on the thread whose event loop serves it (the main thread
// in tests: blocking clients must then run on workers).
class FakeHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free port. False when it cannot.
    bool listenLocal(quint16 port = 0);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    QList<RecordedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The script of a route (see routeKey of each fake); created on first use.
    FakeScript &script(const QString &route);
    void clearScripts() { m_scripts.clear(); }

Q_SIGNALS:
    void requestRecorded(const RecordedRequest &request);

protected:
    // The route a request belongs to, for its script.
    virtual QString routeKey(const RecordedRequest &request) const = 0;
    // The fake's own answer.
    virtual FakeAnswer answer(const RecordedRequest &request) = 0;
    // The peer's answer for an error status.
    virtual FakeAnswer errorAnswer(const RecordedRequest &request, int status) const;

    static FakeAnswer json(const QByteArray &body, int status = 200);
    static FakeAnswer text(const QByteArray &body, int status = 200);

private:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

    quint16 m_port = 0;
    QList<RecordedRequest> m_requests;
    QHash<QString, FakeScript> m_scripts;
};
