/*
 * Provides the HTTP layer the fakes build on. Each incoming request is copied into a
 * RecordedRequest, appended to the log, and looked up in the scripts by the subclass's routeKey.
 * It is then answered from the script or by the subclass's answer. The reply is serialized by hand
 * as an HTTP/1.1 response with Connection: close and written from a timer after the script's
 * delay; when the script drops the connection, the socket is aborted instead.
 */
#include "FakeHttpServer.h"

#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPeers, "quonda.peers.http")

namespace {
// Methods outside the listed seven are recorded as "OTHER", so a subclass comparing against "GET"
// rejects them.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// Statuses without a phrase here get the placeholder "Status", which errorAnswer also uses as the
// body.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 415:
        return "Unsupported Media Type";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Content-Type is omitted when empty; Content-Length is the body's byte size.
QByteArray serialize(const FakeAnswer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + answer.body;
}
} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int RecordedRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &pair : headers)
        count += pair.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

QString RecordedRequest::target() const
{
    return query.isEmpty() ? path : path + u'?' + query;
}

// Example: "a=1&b&c=x%20y+z=2" gives (a,1), (b,""), (c,"x y z=2"). Only the first "=" splits, and
// "+" becomes a blank before percent-decoding, so an encoded %2B stays a plus.
QList<QPair<QString, QString>> RecordedRequest::queryItems() const
{
    QList<QPair<QString, QString>> items;
    if (query.isEmpty())
        return items;
    auto decode = [](QString part) {
        part.replace(u'+', u' ');
        // toLatin1 suffices because handleRequest records the query fully encoded, so only ASCII
        // reaches this point; the decoded bytes are then read as UTF-8.
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toLatin1()));
    };
    for (const QString &pair : query.split(u'&')) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0)
            items.append({ decode(pair), QString() });
        else
            items.append({ decode(pair.left(equals)), decode(pair.mid(equals + 1)) });
    }
    return items;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QAbstractHttpServer(parent)
{ }

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listenLocal(quint16 port)
{
    // listen returns the bound port, or 0 on failure, so 0 doubles as "not listening".
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

FakeScript &FakeHttpServer::script(const QString &route)
{
    // operator[] inserts a default script on first use, so callers configure it through the
    // returned reference.
    return m_scripts[route];
}

FakeAnswer FakeHttpServer::errorAnswer(const RecordedRequest &, int status) const
{
    return text(reasonPhrase(status), status);
}

FakeAnswer FakeHttpServer::json(const QByteArray &body, int status)
{
    return FakeAnswer { status, "application/json; charset=utf-8", body };
}

FakeAnswer FakeHttpServer::text(const QByteArray &body, int status)
{
    return FakeAnswer { status, "text/plain; charset=utf-8", body };
}

bool FakeHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    recorded.path = request.url().path(QUrl::FullyEncoded);
    recorded.query = request.url().query(QUrl::FullyEncoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    m_requests.append(recorded);

    // The script is copied, so edits made from requestRecorded handlers apply to later requests
    // only. A raw body wins over status, a status alone takes the peer's errorAnswer, and an
    // unscripted route gets the fake's own answer.
    const FakeScript script = m_scripts.value(routeKey(recorded));
    FakeAnswer reply;
    if (script.rawBody)
        reply = FakeAnswer { script.status.value_or(200), script.rawContentType, *script.rawBody };
    else if (script.status)
        reply = errorAnswer(recorded, *script.status);
    else
        reply = answer(recorded);
    // Logged and signalled before any bytes are written, so listeners see the request even when
    // its answer is delayed or dropped.
    Q_EMIT requestRecorded(recorded);

    // Answered from the event loop, never inside the server's own handler,
    // so that a drop cannot pull the socket from under it.
    QPointer<QTcpSocket> connection(socket);
    const bool drop = script.dropConnection;
    // Negative delays are clamped to zero. The timer's context is this server, so destroying the
    // server cancels pending answers.
    QTimer::singleShot(qMax(0, script.delayMs), this, [connection, drop, reply] {
        if (!connection)
            return;
        if (drop) {
            connection->abort();
            return;
        }
        connection->write(serialize(reply));
        connection->disconnectFromHost();
    });
    return true;
}

// Closes the socket without writing any response.
void FakeHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // Every request is handled above; a missing route never happens.
    socket->disconnectFromHost();
}
