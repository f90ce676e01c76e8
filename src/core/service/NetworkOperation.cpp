/*
 * Sends one fixed login request, built from deployment values, to the test server. getInfo runs it
 * behind the reachability gate and records a network error code when it cannot be sent or does not
 * answer 200. Otherwise it clears the error slot and reads JSON out of the text of the XML answer.
 * httpForGET only sends the request and logs the body.
 */
#include "core/service/NetworkOperation.h"

#include "core/service/GetAddress.h"
#include "core/service/NetworkState.h"
#include "core/service/ServiceRequest.h"
#include "core/service/XmlDictionaryReader.h"
#include "core/util/Deployment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

// Category under which httpForGET prints the test answer body.
Q_LOGGING_CATEGORY(lcTestRequest, "quonda.core.testrequest")

namespace {
HttpRequest testRequest()
{
    HttpRequest request;
    request.url = NetworkOperation::testUrl();
    request.setHeader("Content-Type", "text/json; charset=UTF-8");
    return request;
}
} // namespace

QUrl NetworkOperation::testUrl()
{
    // Plate and password are query-encoded; the server address and the path are used as they are.
    return QUrl(Deployment::value(Deployment::TestRequestServer)
                + QLatin1String("/PhoneServer.dll/getLoginCar?VehicleNo=")
                + ServiceRequest::encodeQueryValue(Deployment::value(Deployment::TestRequestPlate))
                + QLatin1String("&PassWord=")
                + ServiceRequest::encodeQueryValue(Deployment::value(Deployment::TestRequestPassword)));
}

std::optional<QByteArray> NetworkOperation::httpForGET(const QString &, const QVariantMap &)
{
    // The body is logged whatever the status, and the result is always null.
    const HttpReply reply = HttpClient::get(testRequest());
    qCDebug(lcTestRequest).noquote() << QString::fromUtf8(reply.body);
    return std::nullopt;
}

void NetworkOperation::addHeaderParams(const QVariantMap &headerParams, HttpRequest &request)
{
    GetAddress::addHeaderParams(headerParams, request);
}

std::optional<QJsonValue> NetworkOperation::getInfo(ServiceError *error)
{
    // The gate has already shown its unreachable alert by this point.
    if (!NetworkState::isNetworkEnabled()) {
        setServiceError(error, ServiceError::networkStatus(ServiceError::NetworkUnreachable));
        return std::nullopt;
    }
    const HttpReply reply = HttpClient::get(testRequest());
    if (!reply.received || reply.statusCode != 200) {
        setServiceError(error, ServiceError::networkStatus(ServiceError::RequestFailed));
        return std::nullopt;
    }
    // From here the slot stays cleared even when no JSON comes out, so a null result with an empty
    // slot means the answer body did not hold the expected JSON.
    setServiceError(error, ServiceError {});
    const std::optional<QString> text = ServiceRequest::utf8Text(reply.body);
    if (!text)
        return std::nullopt;
    const std::optional<QVariantMap> answer = XmlDictionaryReader::dictionaryForXMLString(*text);
    if (!answer)
        return std::nullopt;
    // The JSON text sits at the element path "string" then "text" of the parsed XML dictionary.
    const std::optional<QVariant> json
        = XmlDictionaryReader::valueAtPath(*answer, { QStringLiteral("string"), QStringLiteral("text") });
    if (!json)
        return std::nullopt;
    // A parse failure or a bare scalar gives a document that is neither array nor object, hence
    // null.
    const QJsonDocument document = QJsonDocument::fromJson(json->toString().toUtf8());
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}
