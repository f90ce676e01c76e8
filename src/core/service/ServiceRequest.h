#pragma once

#include "core/service/ServiceError.h"
#include "platform/HttpClient.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

using ServiceArguments = QList<QPair<QString, QString>>;

// One SOAP 1.2 call: the service operation and its argument elements in order.
struct SoapCall
{
    QString operation;
    ServiceArguments arguments;
    // 0: the platform default.
    int timeoutSeconds = 0;
    // Whether an answer that is not well-formed XML leaves the reader's error
    // in the caller's slot.
    bool xmlErrorToSlot = false;
};

// The request forms of the monitoring web service. Each call blocks; each
// gives the answer's result text, or null with code 2 in the slot when the
// transfer failed, or null without an error when the answer is an HTTP error
// or not of the expected form.
class ServiceRequest
{
public:
    // The envelope of a call, with the service's namespace on the operation
    // element. Argument texts are XML-escaped.
    static QString soapEnvelope(const SoapCall &call, const QString &serviceNamespace);
    // The POST of a call's envelope to the base address.
    static HttpRequest soapHttpRequest(const QString &baseUrl, const SoapCall &call);
    // Posts the envelope to the base address and follows the answer through
    // soap:Envelope, soap:Body, <operation>Response, <operation>Result.
    static std::optional<QString> postSoap(const QString &baseUrl, const SoapCall &call, ServiceError *error);
    // Result text inside a SOAP answer body; null when the path is missing.
    static std::optional<QString> soapResultText(const QString &answer, const QString &operation, ServiceError *error);

    // Answer bytes as UTF-8 text; null when they are not UTF-8.
    static std::optional<QString> utf8Text(const QByteArray &bytes);

    // "<base>/<path>?k=v&k=v" from values that are already encoded.
    static QString httpUrl(const QString &baseUrl, const QString &path, const ServiceArguments &encodedQuery);
    // GETs the URL text; the whole answer text is the result.
    static std::optional<QString> getHttp(const QString &urlText, int timeoutSeconds, ServiceError *error);

    // A query value percent-encoded as UTF-8, keeping A-Z a-z 0-9 - . _ ~ :
    // so that no value can add to or change the query around it.
    static QString encodeQueryValue(const QString &value);
    // A date text made fit for a query: split at blanks, pieces of one
    // character or less dropped, each piece encoded, joined with "%20".
    static QString utilForDate(const QString &date);
};
