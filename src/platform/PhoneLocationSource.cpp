/*
 * Supplies the platform's position source. create() hands out whatever the installed maker builds,
 * or else a wrapper over Qt Positioning's default source. The wrapper turns Qt's updates and
 * errors into phone-style signals, and derives its authorisation status from what the source has
 * reported so far.
 */
#include "platform/PhoneLocationSource.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLocation, "quonda.platform.location")

namespace {

// The desktop form: Qt Positioning's default source, made once per
// PhoneLocationSource. Qt asks the system for permission when the updates
// start, so the authorisation is what the source has shown so far.
class GeoPositionLocationSource final : public PhoneLocationSource
{
public:
    explicit GeoPositionLocationSource(QObject *parent)
        : PhoneLocationSource(parent)
        , m_source(QGeoPositionInfoSource::createDefaultSource(this))
    {
        if (!m_source) {
            qCInfo(lcLocation) << "no position source on this machine";
            return;
        }
        qCDebug(lcLocation) << "position source" << m_source->sourceName();
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
            // A fix without a valid coordinate is dropped, so listeners only receive usable
            // positions.
            if (!info.isValid() || !info.coordinate().isValid())
                return;
            // The first valid fix shows that access was granted, so the status moves to
            // AuthorizedWhenInUse and the change is signalled once.
            if (m_status != AuthorizedWhenInUse) {
                m_status = AuthorizedWhenInUse;
                Q_EMIT didChangeAuthorizationStatus(m_status);
            }
            Q_EMIT didUpdateLocations({ info.coordinate() });
        });
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
            qCInfo(lcLocation) << "position source error" << error;
            // A refusal stops the updates and reports Denied, signalling only when the status
            // actually changes.
            if (error == QGeoPositionInfoSource::AccessError) {
                m_updating = false;
                if (m_status != Denied) {
                    m_status = Denied;
                    Q_EMIT didChangeAuthorizationStatus(m_status);
                }
            } else if (error == QGeoPositionInfoSource::ClosedError
                       || error == QGeoPositionInfoSource::UnknownSourceError) {
                m_updating = false;
                Q_EMIT unavailable();
            }
            // An update time-out only means no fix yet: the source keeps trying.
        });
    }

    bool locationServicesEnabled() const override { return m_source != nullptr; }
    AuthorizationStatus authorizationStatus() const override { return m_status; }
    // Both requests are empty; permission is asked when startUpdatingLocation() starts Qt's
    // updates.
    void requestAlwaysAuthorization() override { }
    void requestWhenInUseAuthorization() override { }
    void startUpdatingLocation() override
    {
        if (!m_source)
            return;
        // Only accuracyBest allows satellite positioning; any other accuracy limits the source to
        // non-satellite methods.
        m_source->setPreferredPositioningMethods(desiredAccuracy() == accuracyBest
                                                     ? QGeoPositionInfoSource::AllPositioningMethods
                                                     : QGeoPositionInfoSource::NonSatellitePositioningMethods);
        m_source->startUpdates();
        m_updating = true;
    }
    void stopUpdatingLocation() override
    {
        if (m_source)
            m_source->stopUpdates();
        m_updating = false;
    }
    bool isUpdatingLocation() const override { return m_updating; }

private:
    QGeoPositionInfoSource *m_source;
    AuthorizationStatus m_status = NotDetermined;
    bool m_updating = false;
};

PhoneLocationSource::Maker &installedMaker()
{
    static PhoneLocationSource::Maker maker;
    return maker;
}

} // namespace

PhoneLocationSource *PhoneLocationSource::create(QObject *parent)
{
    // An installed maker, such as a test's, takes precedence over the desktop form.
    if (const Maker &maker = installedMaker())
        return maker(parent);
    return new GeoPositionLocationSource(parent);
}

void PhoneLocationSource::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}

PhoneLocationSource::PhoneLocationSource(QObject *parent)
    : QObject(parent)
{ }

PhoneLocationSource::~PhoneLocationSource() = default;
