#include "core/util/Deployment.h"

#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {
struct State
{
    QMutex mutex;
    QString file;
    bool loaded = false;
    QHash<QString, QString> fromFile;
    QHash<QString, QString> overrides;
};

State &state()
{
    static State s;
    return s;
}

QString defaultFile()
{
    const QString env = qEnvironmentVariable("QUONDA_CONFIG");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quonda.conf");
}

void loadLocked(State &s)
{
    if (s.loaded)
        return;
    if (s.file.isEmpty())
        s.file = defaultFile();
    s.fromFile.clear();
    QSettings settings(s.file, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        s.fromFile.insert(key, settings.value(key).toString());
    s.loaded = true;
}
} // namespace

QString Deployment::defaultValue(const char *key)
{
    static const QHash<QString, QString> defaults {
        { QLatin1String(StandardGroupAddress), QStringLiteral("http://127.0.0.1:8667") },
        { QLatin1String(CGroupAddress), QStringLiteral("http://127.0.0.1:85/WebService.asmx") },
        { QLatin1String(SoapNamespace), QStringLiteral("http://tempuri.org/") },
        { QLatin1String(ProbeHost), QStringLiteral("127.0.0.1") },
        { QLatin1String(GeocoderPrimary), QStringLiteral("http://127.0.0.1:8670") },
        { QLatin1String(GeocoderFallback), QStringLiteral("http://127.0.0.1:8671") },
        { QLatin1String(StoreLookupUrl), QStringLiteral("http://127.0.0.1:8672/lookup") },
        { QLatin1String(StoreAppId), QStringLiteral("100000001") },
        { QLatin1String(AdvertServer), QStringLiteral("http://127.0.0.1:8667") },
        { QLatin1String(MobileSite), QStringLiteral("http://127.0.0.1:8676/") },
        { QLatin1String(TileStandard), QString() },
        { QLatin1String(TileSatellite), QString() },
        { QLatin1String(MapKey), QString() },
        { QLatin1String(PushEndpoint), QString() },
        { QLatin1String(UpgradeHost), QStringLiteral("127.0.0.1") },
        { QLatin1String(UpgradePort), QStringLiteral("8673") },
        { QLatin1String(UpgradeManufacturerId), QStringLiteral("QUOND") },
        { QLatin1String(TestRequestServer), QStringLiteral("http://127.0.0.1:8667") },
        { QLatin1String(TestRequestPlate), QString() },
        { QLatin1String(TestRequestPassword), QString() },
        { QLatin1String(SecretBackend), QStringLiteral("keychain") },
    };
    return defaults.value(QLatin1String(key));
}

QString Deployment::value(const char *key)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString name = QLatin1String(key);
    if (auto it = s.overrides.constFind(name); it != s.overrides.cend())
        return *it;
    loadLocked(s);
    if (auto it = s.fromFile.constFind(name); it != s.fromFile.cend())
        return *it;
    lock.unlock();
    return defaultValue(key);
}

void Deployment::setValue(const char *key, const QString &value)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.overrides.insert(QLatin1String(key), value);
}

void Deployment::clearOverrides()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.overrides.clear();
}

QString Deployment::configFile()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.file.isEmpty())
        s.file = defaultFile();
    return s.file;
}

void Deployment::setConfigFile(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.file = path;
    s.loaded = false;
}
