#include "FakeGeocoder.h"

#include <QJsonDocument>

#include <cmath>

namespace {
// Search radius in plain degrees, compared against a Euclidean distance over latitude and
// longitude rather than a ground distance; a place exactly this far away still counts.
constexpr double NearbyDegrees = 0.05;

// Accepts exactly one comma. "31.86,117.27" gives (31.86, 117.27), while "31.86" or "1,2,3" gives
// nullopt. Non-numeric parts, latitudes beyond ±90 and longitudes beyond ±180 also give nullopt.
std::optional<QPair<double, double>> readCoordinates(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool okLat = false;
    bool okLon = false;
    const double lat = parts.at(0).trimmed().toDouble(&okLat);
    const double lon = parts.at(1).trimmed().toDouble(&okLon);
    if (!okLat || !okLon || std::abs(lat) > 90 || std::abs(lon) > 180)
        return std::nullopt;
    return QPair<double, double> { lat, lon };
}

// Returns the decoded value of the first item with this name, or a null string when absent, which
// readCoordinates then rejects.
QString queryValue(const RecordedRequest &request, const QString &name)
{
    for (const auto &[key, value] : request.queryItems()) {
        if (key == name)
            return value;
    }
    return {};
}
} // namespace

FakeGeocoder::FakeGeocoder(Kind kind, QObject *parent)
    : FakeHttpServer(parent)
    , m_kind(kind)
{ }

void FakeGeocoder::addPlace(const FakePlace &place)
{
    m_places.append(place);
}

void FakeGeocoder::addDemoData()
{
    addPlace(FakePlace { 31.8596, 117.271, entry(1, QStringLiteral("安徽省合肥市蜀山区"), QStringLiteral("长江西路")),
                         entry(1, QStringLiteral("安徽省合肥市蜀山区"), QStringLiteral("大蜀山"), 350.4),
                         entry(1, QStringLiteral("安徽省合肥市蜀山区"), QStringLiteral("长江西路100号")),
                         QStringLiteral("中国安徽省合肥市蜀山区长江西路 邮政编码: 230031") });
}

QString FakeGeocoder::route() const
{
    return m_kind == Kind::Primary ? QStringLiteral("/regeocoding") : QStringLiteral("/maps/api/geocode/json");
}

// A negative distance, the default, leaves the distance key out, so only entries given a distance
// carry one.
QJsonObject FakeGeocoder::entry(int status, const QString &admName, const QString &name, double distance)
{
    QJsonObject out { { QStringLiteral("status"), status },
                      { QStringLiteral("admName"), admName },
                      { QStringLiteral("name"), name } };
    if (distance >= 0)
        out.insert(QStringLiteral("distance"), distance);
    return out;
}

QString FakeGeocoder::routeKey(const RecordedRequest &request) const
{
    return request.path;
}

// Because the comparison is <=, a later place at the same distance replaces an earlier one.
// Example: a request at (31.86, 117.27) against the demo place gives about 0.0011, well inside
// 0.05. The returned pointer refers into m_places, so addPlace or clearPlaces invalidates it.
const FakePlace *FakeGeocoder::nearest(double latitude, double longitude) const
{
    const FakePlace *best = nullptr;
    double bestDistance = NearbyDegrees;
    for (const FakePlace &place : m_places) {
        const double d = std::hypot(place.latitude - latitude, place.longitude - longitude);
        if (d <= bestDistance) {
            best = &place;
            bestDistance = d;
        }
    }
    return best;
}

FakeAnswer FakeGeocoder::answer(const RecordedRequest &request)
{
    // Scripts are applied before this is reached, so only the fake's own behaviour is handled
    // here; the path is compared in its percent-encoded recorded form.
    if (request.method != "GET" || request.path != route())
        return text("Not Found", 404);
    const bool primary = m_kind == Kind::Primary;
    // m_last is overwritten on every matching request, and becomes nullopt when the coordinates
    // fail to parse.
    m_last = readCoordinates(queryValue(request, primary ? QStringLiteral("l") : QStringLiteral("latlng")));
    if (!m_last) {
        return primary ? json(R"({"addrList":[],"status":"INVALID_REQUEST"})")
                       : json(R"({"results":[],"status":"INVALID_REQUEST"})");
    }
    // A parsed request with no nearby place still gets a well-formed answer: an empty addrList for
    // the primary, or ZERO_RESULTS for the fallback.
    const FakePlace *place = nearest(m_last->first, m_last->second);
    if (primary) {
        // The primary answer lists street, point of interest and door plate in that order and
        // carries no status key.
        const QJsonArray list = place ? QJsonArray { place->street, place->poi, place->doorPlate } : QJsonArray {};
        return json(QJsonDocument(QJsonObject { { QStringLiteral("addrList"), list } }).toJson(QJsonDocument::Compact));
    }
    QJsonArray results;
    if (place)
        results.append(QJsonObject { { QStringLiteral("formatted_address"), place->formattedAddress } });
    return json(QJsonDocument(QJsonObject { { QStringLiteral("results"), results },
                                            { QStringLiteral("status"),
                                              place ? QStringLiteral("OK") : QStringLiteral("ZERO_RESULTS") } })
                    .toJson(QJsonDocument::Compact));
}
