#pragma once

#include "core/service/ServiceError.h"
#include "platform/HttpClient.h"

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

// The fixed test request against the standard group's login on the
// alternative server (its address, plate and password are deployment
// values). Blocking, worker threads only.
class NetworkOperation
{
public:
    // Ignores its arguments: sends the test request, logs the answer and gives null.
    static std::optional<QByteArray> httpForGET(const QString &url, const QVariantMap &headerParams);
    static void addHeaderParams(const QVariantMap &headerParams, HttpRequest &request);
    // The test request's JSON value (null, with an empty slot, when the answer
    // holds none); code 1 when the network is down, code 2 unless the answer
    // has status 200.
    static std::optional<QJsonValue> getInfo(ServiceError *error = nullptr);

    static QUrl testUrl();
};
