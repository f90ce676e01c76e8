#pragma once

#include "platform/PhoneLocationSource.h"

#include <QPointer>
#include <QStringList>

#include <memory>

// The test form of the phone's position: records what a screen asks of it and
// delivers what the test hands it.
class RecordingLocationSource : public PhoneLocationSource
{
    Q_OBJECT
public:
    // What the sources made while an Installer lives share: how the machine
    // behaves, and every call in order ("requestAlways", "requestWhenInUse",
    // "start", "stop").
    struct World
    {
        bool servicesEnabled = true;
        AuthorizationStatus status = NotDetermined;
        // Asking for authorisation grants it, unless it was refused.
        bool grantsOnRequest = true;
        QStringList calls;
        int made = 0;
    };

    explicit RecordingLocationSource(std::shared_ptr<World> world, QObject *parent = nullptr);
    ~RecordingLocationSource() override;

    bool locationServicesEnabled() const override { return m_world->servicesEnabled; }
    AuthorizationStatus authorizationStatus() const override { return m_world->status; }
    void requestAlwaysAuthorization() override;
    void requestWhenInUseAuthorization() override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;
    bool isUpdatingLocation() const override { return m_updating; }

    // A new fix (only while updating, as a real source sends them).
    bool deliver(const QGeoCoordinate &location);
    // The user refuses (or the system restricts) the position.
    void deny();
    void breakDown();

    // While it lives, PhoneLocationSource::create makes recording sources
    // over one world; the last one made is current() until it is destroyed.
    class Installer
    {
    public:
        Installer();
        ~Installer();
        Installer(const Installer &) = delete;
        Installer &operator=(const Installer &) = delete;
        World &world() { return *m_world; }
        RecordingLocationSource *current() const;

    private:
        std::shared_ptr<World> m_world;
        std::shared_ptr<QPointer<RecordingLocationSource>> m_current;
    };

private:
    void request(const QString &call);

    std::shared_ptr<World> m_world;
    bool m_updating = false;
};
