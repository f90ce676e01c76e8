#pragma once

#include "DemoWorld.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class DemoStatistics;
class FakeGeocoder;
class FakePushChannel;
class FakeRelay;
class FakeStoreLookup;
class FakeTileServer;
class FakeUpgradeServer;
class FakeWebService;
class Timer;

// Every fake peer on 127.0.0.1 with the demo world behind it: the web service
// in both dialects on one port, the relay with the world's vehicles as its
// terminals, the push channel, the map tiles, both geocoders, the store
// lookup and the upgrade server. As the vehicles drive, their reports reach
// the relay links that watch them and the web service answers with where
// they are; an alarm goes out on the relay and, to the phones bound to the
// vehicle, as a push; a picture asked for shows the vehicle's plate and the
// time. This is the back end of the demo program; tests start it with base
// port 0.
class DemoPeers : public QObject
{
    Q_OBJECT
public:
    // Each peer's port is the base port plus its offset; the defaults of the
    // deployment configuration follow the same layout from 8667.
    enum PortOffset : quint16 {
        WebServiceOffset = 0,
        TilesOffset = 1,
        PushOffset = 2,
        GeocoderPrimaryOffset = 3,
        GeocoderFallbackOffset = 4,
        StoreOffset = 5,
        UpgradeOffset = 6,
        RelayOffset = 7,
    };
    static constexpr quint16 DefaultBasePort = 8667;

    struct Settings
    {
        // 0: every peer on a free port of its own.
        quint16 basePort = DefaultBasePort;
        DemoWorld::Settings world;
        // The version the store lists (the application's own: no update offered).
        QString storeVersion = QStringLiteral("1.0");
    };

    explicit DemoPeers(QObject *parent = nullptr);
    explicit DemoPeers(const Settings &settings, QObject *parent = nullptr);
    ~DemoPeers() override;

    // Listens everywhere, builds the world and sets it driving. False, with
    // the reason, when a peer cannot listen.
    bool start(QString *error = nullptr);

    // The deployment configuration that points the application at these
    // peers: keys of Deployment and their values.
    QList<QPair<QString, QString>> deploymentValues() const;
    // Writes values as the INI file that Deployment reads.
    static bool writeConfig(const QString &path, const QList<QPair<QString, QString>> &values,
                            QString *error = nullptr);

    // The addresses and the demo logins, as printed at start.
    QString summary() const;

    FakeWebService &webService() { return *m_web; }
    FakeRelay &relay() { return *m_relay; }
    FakePushChannel &pushChannel() { return *m_push; }
    FakeTileServer &tiles() { return *m_tiles; }
    FakeGeocoder &primaryGeocoder() { return *m_primary; }
    FakeGeocoder &fallbackGeocoder() { return *m_fallback; }
    FakeStoreLookup &storeLookup() { return *m_store; }
    FakeUpgradeServer &upgradeServer() { return *m_upgrade; }
    // Exists once started.
    DemoWorld *world() { return m_world.get(); }
    // What the world's vehicles did, as the statistics queries see it; exists once started.
    DemoStatistics *statistics() { return m_statistics.get(); }

private:
    quint16 portFor(PortOffset offset) const;
    void populate();
    void syncVehicle(const QString &terminalId);
    void report(const QString &terminalId);
    void raiseAlarm(const QString &terminalId, quint32 alarmWord);
    // The picture a vehicle's camera takes for a picture command.
    QByteArray takePicture(const QString &terminalId, int channel, int resolution);
    void dropRecords();

    Settings m_settings;
    std::unique_ptr<FakeWebService> m_web;
    std::unique_ptr<FakeRelay> m_relay;
    std::unique_ptr<FakePushChannel> m_push;
    std::unique_ptr<FakeTileServer> m_tiles;
    std::unique_ptr<FakeGeocoder> m_primary;
    std::unique_ptr<FakeGeocoder> m_fallback;
    std::unique_ptr<FakeStoreLookup> m_store;
    std::unique_ptr<FakeUpgradeServer> m_upgrade;
    std::unique_ptr<DemoWorld> m_world;
    std::unique_ptr<DemoStatistics> m_statistics;
    Timer *m_recordsTimer;
};
