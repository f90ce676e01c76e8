/*
 * Replaces the platform position source in tests. Every source shares one World that holds the
 * authorisation state and the log of calls, so a test can steer and inspect the sources a screen
 * creates. For its lifetime the Installer replaces PhoneLocationSource's maker and remembers the
 * last source made through a QPointer, which turns null when that source is destroyed.
 */
#include "platform/RecordingLocationSource.h"

RecordingLocationSource::RecordingLocationSource(std::shared_ptr<World> world, QObject *parent)
    : PhoneLocationSource(parent)
    , m_world(std::move(world))
{
    ++m_world->made;
}

RecordingLocationSource::~RecordingLocationSource() = default;

void RecordingLocationSource::request(const QString &call)
{
    m_world->calls << call;
    // Only a request made while NotDetermined grants, and only with services enabled; the call is
    // recorded either way. Example: after deny(), a request is logged and changes nothing.
    if (m_world->status == NotDetermined && m_world->grantsOnRequest && m_world->servicesEnabled) {
        m_world->status = AuthorizedWhenInUse;
        Q_EMIT didChangeAuthorizationStatus(m_world->status);
    }
}

void RecordingLocationSource::requestAlwaysAuthorization()
{
    request(QStringLiteral("requestAlways"));
}

void RecordingLocationSource::requestWhenInUseAuthorization()
{
    request(QStringLiteral("requestWhenInUse"));
}

void RecordingLocationSource::startUpdatingLocation()
{
    m_world->calls << QStringLiteral("start");
    // With location services off, start is logged but updating stays false, so deliver() drops
    // every fix.
    m_updating = m_world->servicesEnabled;
}

void RecordingLocationSource::stopUpdatingLocation()
{
    m_world->calls << QStringLiteral("stop");
    m_updating = false;
}

bool RecordingLocationSource::deliver(const QGeoCoordinate &location)
{
    const bool allowed = m_world->status == AuthorizedAlways || m_world->status == AuthorizedWhenInUse;
    if (!m_updating || !allowed)
        return false;
    Q_EMIT didUpdateLocations({ location });
    return true;
}

void RecordingLocationSource::deny()
{
    m_world->status = Denied;
    m_world->grantsOnRequest = false;
    Q_EMIT didChangeAuthorizationStatus(Denied);
}

void RecordingLocationSource::breakDown()
{
    m_updating = false;
    Q_EMIT unavailable();
}

RecordingLocationSource::Installer::Installer()
    : m_world(std::make_shared<World>())
    , m_current(std::make_shared<QPointer<RecordingLocationSource>>())
{
    // The maker captures shared pointers, so the world stays alive for sources that outlive the
    // Installer.
    PhoneLocationSource::setMaker([world = m_world, current = m_current](QObject *parent) {
        auto *source = new RecordingLocationSource(world, parent);
        *current = source;
        return source;
    });
}

RecordingLocationSource::Installer::~Installer()
{
    PhoneLocationSource::setMaker({});
}

RecordingLocationSource *RecordingLocationSource::Installer::current() const
{
    return m_current->data();
}
