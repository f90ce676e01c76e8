#pragma once

#include <QString>
#include <QStringList>

// The values that differ between installations: server addresses, service
// keys, the push endpoint, the secret-store backend. They come from the INI file
// "quonda.conf" in the user's configuration folder; every default points at the
// demo peers on 127.0.0.1, so nothing about a real back end is compiled in.
// Thread-safe.
class Deployment
{
public:
    // Keys of the configuration file ("group/name").
    static constexpr const char *StandardGroupAddress = "webservice/standard";
    static constexpr const char *CGroupAddress = "webservice/cgroup";
    static constexpr const char *SoapNamespace = "webservice/soapNamespace";
    static constexpr const char *ProbeHost = "network/probeHost";
    static constexpr const char *GeocoderPrimary = "geocoder/primary";
    static constexpr const char *GeocoderFallback = "geocoder/fallback";
    static constexpr const char *StoreLookupUrl = "store/lookupUrl";
    static constexpr const char *StoreAppId = "store/appId";
    static constexpr const char *AdvertServer = "adverts/server";
    // The maker's mobile web site, shown in the in-app page view.
    static constexpr const char *MobileSite = "web/mobileSite";
    static constexpr const char *TileStandard = "map/tileStandard";
    static constexpr const char *TileSatellite = "map/tileSatellite";
    static constexpr const char *MapKey = "map/key";
    static constexpr const char *PushEndpoint = "push/endpoint";
    static constexpr const char *UpgradeHost = "upgrade/host";
    static constexpr const char *UpgradePort = "upgrade/port";
    // The terminal maker's ID, the upgrade form's default manufacturer.
    static constexpr const char *UpgradeManufacturerId = "upgrade/manufacturerId";
    static constexpr const char *TestRequestServer = "testRequest/server";
    static constexpr const char *TestRequestPlate = "testRequest/plate";
    static constexpr const char *TestRequestPassword = "testRequest/password";
    static constexpr const char *SecretBackend = "secrets/backend";

    // The value of a key: an override, else the file's value, else the default.
    static QString value(const char *key);
    static QString defaultValue(const char *key);

    // In-memory values that win over the file (tests, the demo).
    static void setValue(const char *key, const QString &value);
    static void clearOverrides();

    // The file read (QUONDA_CONFIG in the environment, else quonda.conf in the
    // user's configuration folder); setting it rereads it.
    static QString configFile();
    static void setConfigFile(const QString &path);

    // What was wrong with the file when it was read (each also on standard
    // error and in the log): a named file missing or unreadable, a value that
    // cannot serve its key. The defaults stand in for what is listed.
    static QStringList problems();
};
