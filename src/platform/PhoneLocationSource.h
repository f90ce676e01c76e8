#pragma once

#include <QGeoCoordinate>
#include <QList>
#include <QObject>

#include <functional>

// The phone's own position, as a screen asks for it: make a source, ask for
// authorisation, start and stop the updates; new positions (WGS-84) and
// changes of the authorisation arrive as signals on the main thread.
//
// The desktop form reads Qt Positioning's default source. A machine without
// any position source answers false to locationServicesEnabled(); a source
// that the user or the system refuses reports Denied; one that breaks down
// reports unavailable(). Tests install a maker that hands out
// RecordingLocationSource instead.
class PhoneLocationSource : public QObject
{
    Q_OBJECT
public:
    // As the phone numbers them.
    enum AuthorizationStatus {
        NotDetermined = 0,
        Restricted = 1,
        Denied = 2,
        AuthorizedAlways = 3,
        AuthorizedWhenInUse = 4,
    };
    Q_ENUM(AuthorizationStatus)

    // Best accuracy and no distance filter, the values the screens ask for.
    static constexpr double accuracyBest = -1;
    static constexpr double distanceFilterNone = -1;

    using Maker = std::function<PhoneLocationSource *(QObject *parent)>;
    // A source made by the installed maker (by default the desktop form),
    // owned by parent.
    static PhoneLocationSource *create(QObject *parent);
    // An empty maker puts the desktop form back.
    static void setMaker(Maker maker);

    explicit PhoneLocationSource(QObject *parent = nullptr);
    ~PhoneLocationSource() override;

    // False when the machine has no position source at all.
    virtual bool locationServicesEnabled() const = 0;
    virtual AuthorizationStatus authorizationStatus() const = 0;
    virtual void requestAlwaysAuthorization() = 0;
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    virtual bool isUpdatingLocation() const = 0;

    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setDesiredAccuracy(double metres) { m_desiredAccuracy = metres; }
    double distanceFilter() const { return m_distanceFilter; }
    void setDistanceFilter(double metres) { m_distanceFilter = metres; }

Q_SIGNALS:
    void didChangeAuthorizationStatus(PhoneLocationSource::AuthorizationStatus status);
    // Oldest first; the last one is the newest.
    void didUpdateLocations(const QList<QGeoCoordinate> &locations);
    // The source broke down or turned out to have nothing behind it.
    void unavailable();

private:
    double m_desiredAccuracy = accuracyBest;
    double m_distanceFilter = distanceFilterNone;
};
