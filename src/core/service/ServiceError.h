#pragma once

#include <QString>

// The error a web-service call leaves in the caller's slot.
struct ServiceError
{
    // The web service's own failures.
    static constexpr const char *NetworkStatusDomain = "kNetworkStatusDomain";
    enum NetworkStatusCode { NetworkUnreachable = 1, RequestFailed = 2 };
    // An answer that is not well-formed XML.
    static constexpr const char *XmlReaderDomain = "XMLReaderErrorDomain";

    QString domain;
    int code = 0;
    QString message;

    bool isSet() const { return !domain.isEmpty(); }

    static ServiceError networkStatus(NetworkStatusCode code)
    {
        return ServiceError { QLatin1String(NetworkStatusDomain), code, QString() };
    }
};

// Writes into the caller's slot when there is one.
inline void setServiceError(ServiceError *slot, const ServiceError &error)
{
    if (slot)
        *slot = error;
}
