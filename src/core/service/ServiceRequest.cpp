/*
 * Builds and sends the two request forms of the web service and reduces each reply to its result
 * text. SOAP calls are wrapped by soapEnvelope and soapHttpRequest, posted, and the answer is read
 * as XML down to the operation's Result text. HTTP calls build a URL from query pairs that are
 * already encoded and take the whole answer. Both paths go through answerText, which tells apart a
 * transfer failure, an HTTP error status and UTF-8 text.
 */
#include "core/service/ServiceRequest.h"

#include "core/service/XmlDictionaryReader.h"
#include "core/util/Deployment.h"
#include "platform/HttpClient.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QUrl>

Q_LOGGING_CATEGORY(lcService, "quonda.core.service")

namespace {
// The answer text of a received reply; null for an HTTP error status or bytes
// that are not UTF-8.
std::optional<QString> answerText(const HttpReply &reply, ServiceError *error)
{
    // A reply that never arrived is the only case here that writes into the slot (code 2); an HTTP
    // error status only logs.
    if (!reply.received) {
        setServiceError(error, ServiceError::networkStatus(ServiceError::RequestFailed));
        return std::nullopt;
    }
    if (!reply.isSuccess()) {
        qCInfo(lcService) << "service answered with status" << reply.statusCode;
        return std::nullopt;
    }
    return ServiceRequest::utf8Text(reply.body);
}

int toMs(int timeoutSeconds)
{
    // Zero or negative seconds become 0, the platform default; 30 becomes 30000.
    return timeoutSeconds > 0 ? timeoutSeconds * 1000 : 0;
}
} // namespace

QString ServiceRequest::soapEnvelope(const SoapCall &call, const QString &serviceNamespace)
{
    QString body;
    for (const auto &[name, value] : call.arguments)
        body += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                          "<soap12:Body><%1 xmlns=\"%2\">%3</%1></soap12:Body></soap12:Envelope>")
        .arg(call.operation, serviceNamespace.toHtmlEscaped(), body);
}

HttpRequest ServiceRequest::soapHttpRequest(const QString &baseUrl, const SoapCall &call)
{
    HttpRequest request;
    request.url = QUrl(baseUrl);
    // The body is encoded before Content-Length is set, so the length counts UTF-8 bytes, not
    // characters.
    request.body = soapEnvelope(call, Deployment::value(Deployment::SoapNamespace)).toUtf8();
    request.setHeader("Content-Type", "application/soap+xml; charset=utf-8");
    request.setHeader("Content-Length", QByteArray::number(request.body.size()));
    request.timeoutMs = toMs(call.timeoutSeconds);
    return request;
}

std::optional<QString> ServiceRequest::postSoap(const QString &baseUrl, const SoapCall &call, ServiceError *error)
{
    qCDebug(lcService) << "SOAP" << call.operation;
    const std::optional<QString> answer = answerText(HttpClient::post(soapHttpRequest(baseUrl, call)), error);
    if (!answer)
        return std::nullopt;
    // The XML reader's error reaches the caller's slot only when the call asks for it; otherwise a
    // malformed answer is a plain null.
    return soapResultText(*answer, call.operation, call.xmlErrorToSlot ? error : nullptr);
}

std::optional<QString> ServiceRequest::soapResultText(const QString &answer, const QString &operation,
                                                      ServiceError *error)
{
    const std::optional<QVariantMap> dictionary = XmlDictionaryReader::dictionaryForXMLString(answer, error);
    if (!dictionary)
        return std::nullopt;
    const std::optional<QVariant> text = XmlDictionaryReader::valueAtPath(
        *dictionary,
        { QStringLiteral("soap:Envelope"), QStringLiteral("soap:Body"), operation + QLatin1String("Response"),
          operation + QLatin1String("Result"), QStringLiteral("text") });
    // For the operation getLastGps the path ends in getLastGpsResponse, getLastGpsResult, text;
    // anything other than a string value there gives null.
    if (!text || text->typeId() != QMetaType::QString)
        return std::nullopt;
    return text->toString();
}

std::optional<QString> ServiceRequest::utf8Text(const QByteArray &bytes)
{
    // Stateless: a character cut at the end of the answer is an error, not a
    // piece held back for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString ServiceRequest::httpUrl(const QString &baseUrl, const QString &path, const ServiceArguments &encodedQuery)
{
    QString url = baseUrl + u'/' + path;
    QChar separator = u'?';
    for (const auto &[key, value] : encodedQuery) {
        url += separator + key + u'=' + value;
        separator = u'&';
    }
    return url;
}

std::optional<QString> ServiceRequest::getHttp(const QString &urlText, int timeoutSeconds, ServiceError *error)
{
    HttpRequest request;
    request.url = QUrl(urlText);
    request.setHeader("Content-Type", "application/json; charset=utf-8");
    request.timeoutMs = toMs(timeoutSeconds);
    // The query may carry a password: only the path is logged.
    qCDebug(lcService) << "GET" << request.url.path();
    return answerText(HttpClient::get(request), error);
}

QString ServiceRequest::encodeQueryValue(const QString &value)
{
    // ':' is left as it is; "a b&c" becomes "a%20b%26c". The output is ASCII, so reading it as
    // Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(":")));
}

QString ServiceRequest::utilForDate(const QString &date)
{
    QStringList pieces;
    for (const QString &piece : date.split(u' ')) {
        // Consecutive blanks give empty pieces, which are dropped together with one-character
        // ones: "ab  c de" becomes "ab%20de".
        if (piece.size() > 1)
            pieces.append(encodeQueryValue(piece));
    }
    return pieces.join(QLatin1String("%20"));
}
