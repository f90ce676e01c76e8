#pragma once

#include "core/service/ServiceError.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// Address text for a corrected (GCJ-02) position, from the primary
// reverse-geocoding service or, when that gives nothing, the fallback
// service. Blocking, worker threads only; no state. It never reports an
// error: a failed lookup gives the empty record or the empty text.
class GetAddress
{
public:
    // The primary service's street, point of interest and door plate under
    // "street", "poi" and "doorPlate"; empty on any failure, and when the
    // slot already holds an error.
    static QVariantMap getCoordinatesAddress(const QString &longitude, const QString &latitude,
                                             ServiceError *error = nullptr);
    // The display address of a lookup record; empty when nothing in it is valid.
    static QString joinAddress(const QVariantMap &record);
    // The fallback service's formatted address; empty on any failure.
    static QString getGoogleMap(const QString &latitude, const QString &longitude, ServiceError *error = nullptr);
    // The address the screens show for a position ("%f" texts): the primary
    // service's, else the fallback's; empty when neither answers. Blocking:
    // workers only.
    static QString addressOf(const QString &longitude, const QString &latitude);
    // The administrative area of the first valid entry.
    static QString joinSimpleAddress(const QVariantMap &record);

    // A GET of the URL text as it is; the answer bytes for a 2xx answer.
    static std::optional<QByteArray> httpForGET(const QString &url, const QVariantMap &headerParams);
    static void addHeaderParams(const QVariantMap &headerParams, HttpRequest &request);
};
