#pragma once

#include "FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>

// A place the fake geocoders know: the primary service's three entries
// (street, point of interest, door plate) and the fallback's formatted address.
struct FakePlace
{
    double latitude = 0;
    double longitude = 0;
    QJsonObject street;
    QJsonObject poi;
    QJsonObject doorPlate;
    QString formattedAddress;
};

// The two reverse-geocoding services. The primary answers
// "/regeocoding?l=<lat>,<lon>&type=111" with {"addrList": [...]}; the fallback
// answers "/maps/api/geocode/json?...&latlng=<lat>,<lon>" with
// {"results": [{"formatted_address": ...}], "status": ...}. Both answer for the
// nearest known place within about 5 km, and with an empty answer elsewhere.
class FakeGeocoder : public FakeHttpServer
{
    Q_OBJECT
public:
    enum class Kind { Primary, Fallback };

    explicit FakeGeocoder(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    void addPlace(const FakePlace &place);
    void clearPlaces() { m_places.clear(); }
    // A place near the default map centre, for the demo.
    void addDemoData();

    // The service's route, for scripts.
    QString route() const;
    // The coordinates of the last request as the service read them.
    std::optional<QPair<double, double>> lastCoordinates() const { return m_last; }

    // Entries of the primary service's answer for a place.
    static QJsonObject entry(int status, const QString &admName, const QString &name, double distance = -1);

protected:
    QString routeKey(const RecordedRequest &request) const override;
    FakeAnswer answer(const RecordedRequest &request) override;

private:
    const FakePlace *nearest(double latitude, double longitude) const;

    Kind m_kind;
    QList<FakePlace> m_places;
    std::optional<QPair<double, double>> m_last;
};
