/*
 * Turns a position into address text with blocking GETs. getCoordinatesAddress asks the primary
 * service and keeps the first three entries of its address list; joinAddress and joinSimpleAddress
 * turn that record into text. getGoogleMap asks the fallback service and trims its formatted
 * address, and addressOf chains the primary and fallback lookups. Every failure (no reply, non-2xx
 * status, unparsable JSON, unexpected shape) yields an empty record or text. The error slot is
 * only read, to skip a lookup when it already holds an error.
 */
#include "core/service/GetAddress.h"

#include "core/service/ServiceRequest.h"
#include "core/util/Deployment.h"
#include "core/util/LooseValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace {
const QString streetKey = QStringLiteral("street");
const QString poiKey = QStringLiteral("poi");
const QString doorPlateKey = QStringLiteral("doorPlate");

// Null when the GET failed or the body is not valid JSON. A valid document that is not an object
// is left for the caller to reject.
std::optional<QJsonDocument> fetchJson(const QString &url)
{
    const std::optional<QByteArray> bytes = GetAddress::httpForGET(url, {});
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// Joined latitude first, as both lookups send it. Each part is query-encoded, while the separating
// comma stays literal.
QString coordinates(const QString &latitude, const QString &longitude)
{
    return ServiceRequest::encodeQueryValue(latitude) + u',' + ServiceRequest::encodeQueryValue(longitude);
}

// An entry counts only when it is a map whose "status" reads as the text "1".
bool isValid(const QVariant &entry)
{
    return entry.typeId() == QMetaType::QVariantMap
        && LooseValue::stringValue(entry.toMap().value(QStringLiteral("status"))) == QLatin1String("1");
}

QString field(const QVariant &entry, const char *key)
{
    return LooseValue::stringValue(entry.toMap().value(QLatin1String(key)));
}

// The whole metres of a distance; printed from the double so that a huge
// value cannot overflow an integer.
QString wholeMetres(double distance)
{
    // trunc drops the fraction toward zero, so 12.9 prints as "12".
    return QString::number(std::trunc(distance), 'f', 0);
}

QString withoutCommas(QString text)
{
    return text.remove(u',');
}
} // namespace

QVariantMap GetAddress::getCoordinatesAddress(const QString &longitude, const QString &latitude, ServiceError *error)
{
    // An error already in the slot skips the lookup; nothing here writes the slot.
    if (error && error->isSet())
        return {};
    const std::optional<QJsonDocument> answer
        = fetchJson(Deployment::value(Deployment::GeocoderPrimary) + QLatin1String("/regeocoding?l=")
                    + coordinates(latitude, longitude) + QLatin1String("&type=111"));
    if (!answer || !answer->isObject())
        return {};
    const QJsonValue list = answer->object().value(QLatin1String("addrList"));
    // Three entries are read by position as street, point of interest and door plate, so a list of
    // two or fewer gives the empty record.
    if (!list.isArray() || list.toArray().size() <= 2)
        return {};
    const QJsonArray entries = list.toArray();
    return QVariantMap { { streetKey, entries.at(0).toVariant() },
                         { poiKey, entries.at(1).toVariant() },
                         { doorPlateKey, entries.at(2).toVariant() } };
}

QString GetAddress::joinAddress(const QVariantMap &record)
{
    const QVariant street = record.value(streetKey);
    const QVariant poi = record.value(poiKey);
    const QVariant doorPlate = record.value(doorPlateKey);
    // Street is preferred over door plate. The point of interest is only a suffix here, or the
    // whole address when neither is valid.
    const QVariant base = isValid(street) ? street : (isValid(doorPlate) ? doorPlate : QVariant());
    QString text;
    if (base.isValid()) {
        text = field(base, "admName") + field(base, "name");
        // As a suffix, the point of interest need not be valid, only a map with a non-negative
        // distance. For example, base admName "A" and name "B" with poi "C" at 35.7 gives
        // "AB距C35米".
        if (poi.typeId() == QMetaType::QVariantMap) {
            const double distance = LooseValue::doubleValue(poi.toMap().value(QStringLiteral("distance")));
            if (distance >= 0)
                text += QStringLiteral("距") + field(poi, "name") + wholeMetres(distance) + QStringLiteral("米");
        }
    } else if (isValid(poi)) {
        // Here the point of interest must be valid, and its distance is printed without the
        // non-negative check.
        const double distance = LooseValue::doubleValue(poi.toMap().value(QStringLiteral("distance")));
        text = field(poi, "admName") + QStringLiteral("距") + field(poi, "name") + wholeMetres(distance)
            + QStringLiteral("米");
    }
    // Commas are removed from the finished text, including any inside the service's names.
    return withoutCommas(text);
}

QString GetAddress::getGoogleMap(const QString &latitude, const QString &longitude, ServiceError *error)
{
    if (error && error->isSet())
        return {};
    const std::optional<QJsonDocument> answer
        = fetchJson(Deployment::value(Deployment::GeocoderFallback)
                    + QLatin1String("/maps/api/geocode/json?sensor=true&language=zh-CN&latlng=")
                    + coordinates(latitude, longitude));
    if (!answer || !answer->isObject())
        return {};
    // A missing or non-array "results" gives an empty array here, so it ends in the empty check
    // below.
    const QJsonArray results = answer->object().value(QLatin1String("results")).toArray();
    if (results.isEmpty())
        return {};
    const QJsonValue formatted = results.first().toObject().value(QLatin1String("formatted_address"));
    QString address = formatted.isString() ? formatted.toString() : QString();
    // An empty or one-character address is treated as no answer.
    if (address.size() <= 1)
        return {};
    // The service names the country first; a postcode trails after a blank.
    // Only a leading country name goes: "中国" inside a name (a bank, a
    // street) must not cost the address its first two characters.
    if (address.startsWith(QStringLiteral("中国")))
        address.remove(0, 2);
    // The text is cut at the first blank only when the postcode label appears. For example, "X路
    // 邮政编码1" keeps "X路".
    if (address.contains(QStringLiteral("邮政编码"))) {
        const QStringList pieces = address.split(u' ');
        if (pieces.size() > 1)
            address = pieces.first();
    }
    return address;
}

QString GetAddress::joinSimpleAddress(const QVariantMap &record)
{
    // Entries are checked in the order street, door plate, point of interest; the first valid one
    // gives its admName, and there is none when no entry is valid.
    for (const QString &key : { streetKey, doorPlateKey, poiKey }) {
        const QVariant entry = record.value(key);
        if (isValid(entry))
            return withoutCommas(field(entry, "admName"));
    }
    return {};
}

std::optional<QByteArray> GetAddress::httpForGET(const QString &url, const QVariantMap &headerParams)
{
    HttpRequest request;
    request.url = QUrl(url);
    addHeaderParams(headerParams, request);
    const HttpReply reply = HttpClient::get(request);
    // A non-2xx reply gives null. The body of a 2xx reply is returned even when empty.
    if (!reply.isSuccess())
        return std::nullopt;
    return reply.body;
}

void GetAddress::addHeaderParams(const QVariantMap &headerParams, HttpRequest &request)
{
    // Headers are set in key order, with names and values sent as UTF-8 and each value turned into
    // text by LooseValue.
    for (auto it = headerParams.cbegin(); it != headerParams.cend(); ++it)
        request.setHeader(it.key().toUtf8(), LooseValue::stringValue(it.value()).toUtf8());
}

QString GetAddress::addressOf(const QString &longitude, const QString &latitude)
{
    const QString address = joinAddress(getCoordinatesAddress(longitude, latitude));
    // The fallback is asked only when the primary's joined text is empty, which covers every
    // primary failure. Note that getGoogleMap takes latitude first.
    return address.isEmpty() ? getGoogleMap(latitude, longitude) : address;
}
