/*
 * Resolves installation settings in three layers: in-memory overrides first, then values read from
 * an INI file, then compiled-in defaults. All state sits in one lazily created State guarded by
 * its mutex. loadLocked reads the file at most once until setConfigFile resets it, keeping a key
 * only when the defaults table knows it and its kind accepts the value. Problems found while
 * reading are kept for problems() and also sent to the log and standard error.
 */
#include "core/util/Deployment.h"

#include "core/util/PortNumber.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>

#include <cstdio>

Q_LOGGING_CATEGORY(lcDeployment, "quonda.core.deployment")

namespace {
// loaded makes the file be read once until setConfigFile clears it. namedFile records that the
// caller chose the file, which turns a missing file into a reported problem.
struct State
{
    QMutex mutex;
    QString file;
    bool loaded = false;
    // Holds only keys known to defaults() whose values passed isUsable.
    QHash<QString, QString> fromFile;
    // Stored without any check; kept across setConfigFile and rereads.
    QHash<QString, QString> overrides;
    QStringList problems;
    bool namedFile = false;
};

enum class Kind {
    Text,
    HttpAddress, // http or https with a host; empty where the default is empty
    TileTemplate, // an http(s) address once {x} {y} {z} {key} are filled in; may be empty
    WebSocketAddress, // ws or wss with a host; may be empty
    Host,
    Port,
    Backend,
};

Kind kindOf(const QString &key)
{
    static const QHash<QString, Kind> kinds {
        { QLatin1String(Deployment::StandardGroupAddress), Kind::HttpAddress },
        { QLatin1String(Deployment::CGroupAddress), Kind::HttpAddress },
        { QLatin1String(Deployment::GeocoderPrimary), Kind::HttpAddress },
        { QLatin1String(Deployment::GeocoderFallback), Kind::HttpAddress },
        { QLatin1String(Deployment::StoreLookupUrl), Kind::HttpAddress },
        { QLatin1String(Deployment::AdvertServer), Kind::HttpAddress },
        { QLatin1String(Deployment::MobileSite), Kind::HttpAddress },
        { QLatin1String(Deployment::TestRequestServer), Kind::HttpAddress },
        { QLatin1String(Deployment::TileStandard), Kind::TileTemplate },
        { QLatin1String(Deployment::TileSatellite), Kind::TileTemplate },
        { QLatin1String(Deployment::PushEndpoint), Kind::WebSocketAddress },
        { QLatin1String(Deployment::ProbeHost), Kind::Host },
        { QLatin1String(Deployment::UpgradeHost), Kind::Host },
        { QLatin1String(Deployment::UpgradePort), Kind::Port },
        { QLatin1String(Deployment::SecretBackend), Kind::Backend },
    };
    // Keys not in the table, such as the SOAP namespace or the map key, count as Text and accept
    // any value.
    return kinds.value(key, Kind::Text);
}

bool isAddress(const QString &text, std::initializer_list<const char *> schemes)
{
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing plus a non-empty host makes a bare word or an empty value fail. The scheme
    // must then match one of the given ones exactly.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    for (const char *scheme : schemes) {
        if (url.scheme() == QLatin1String(scheme))
            return true;
    }
    return false;
}

bool isUsable(Kind kind, const QString &value)
{
    // Checks run on the trimmed text, while loadLocked stores the value as read.
    const QString v = value.trimmed();
    switch (kind) {
    case Kind::Text:
        return true;
    case Kind::HttpAddress:
        // An empty value has no host and fails, so an HTTP key cannot be emptied through the file.
        return isAddress(v, { "http", "https" });
    case Kind::TileTemplate: {
        if (v.isEmpty())
            return true;
        QString filled = v;
        // Each placeholder becomes 0, so the template is checked as the address it would turn into
        // once filled.
        for (const char *field : { "{x}", "{y}", "{z}", "{key}" })
            filled.replace(QLatin1String(field), QStringLiteral("0"));
        return isAddress(filled, { "http", "https" });
    }
    case Kind::WebSocketAddress:
        return v.isEmpty() || isAddress(v, { "ws", "wss" });
    case Kind::Host:
        // The value is parsed as the host of an address and must come back unchanged apart from
        // case. A port or path therefore fails: for h:80 the parsed host is h, not h:80.
        return !v.isEmpty() && QUrl(QStringLiteral("http://") + v + u'/', QUrl::StrictMode).host() == v.toLower();
    case Kind::Port:
        // The upgrade form takes the value as it is written.
        return PortNumber::fromText(v).has_value();
    case Kind::Backend:
        // Only these two exact words, after trimming, are accepted.
        return v == QLatin1String("keychain") || v == QLatin1String("memory");
    }
    return true;
}

// Declared ahead because loadLocked uses the table defined further down.
const QHash<QString, QString> &defaults();

void report(State &s, const QString &problem)
{
    // Each problem goes to three places: the list problems() returns, the log category and
    // standard error.
    s.problems.append(problem);
    qCWarning(lcDeployment).noquote() << problem;
    std::fprintf(stderr, "quonda: %s\n", problem.toLocal8Bit().constData());
}

State &state()
{
    // Built on the first call; C++ makes that initialization thread-safe, and every later access
    // holds s.mutex.
    static State s;
    return s;
}

QString defaultFile()
{
    // A non-empty QUONDA_CONFIG wins over the user's configuration folder.
    const QString env = qEnvironmentVariable("QUONDA_CONFIG");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/quonda.conf");
}

// Reads the file once. A file named on purpose (QUONDA_CONFIG, or set by the
// caller) that is missing is reported; the usual file may be missing. A file
// that cannot be read, and a value that cannot serve its key, are reported
// with the file and the key, and the defaults stand in for them.
void loadLocked(State &s)
{
    if (s.loaded)
        return;
    // Computed before the file name is filled in, so a default path never counts as named.
    const bool named = s.namedFile || !qEnvironmentVariable("QUONDA_CONFIG").isEmpty();
    if (s.file.isEmpty())
        s.file = defaultFile();
    s.fromFile.clear();
    s.problems.clear();
    // Set before any check, so a missing or broken file is reported once, not on every value()
    // call. Clearing fromFile and problems first lets a reread after setConfigFile start fresh.
    s.loaded = true;
    const QFileInfo info(s.file);
    if (!info.exists()) {
        if (named)
            report(s, QStringLiteral("deployment file %1 does not exist; using the defaults").arg(s.file));
        return;
    }
    if (!info.isFile() || !info.isReadable()) {
        report(s, QStringLiteral("deployment file %1 cannot be read; using the defaults").arg(s.file));
        return;
    }
    QFile file(s.file);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoded text itself is not used; decoding only sets hasError when the bytes are not
    // UTF-8.
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    QSettings settings(s.file, QSettings::IniFormat);
    // QSettings reads nearly anything as INI: a file that is not text is refused here.
    if (bytes.contains('\0') || utf8.hasError() || settings.status() != QSettings::NoError) {
        report(s, QStringLiteral("deployment file %1 is not a valid INI file; using the defaults").arg(s.file));
        return;
    }
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        // Keys come as group/name, the same form as the defaults table. A key missing from the
        // table is reported and skipped.
        if (!defaults().contains(key)) {
            report(
                s,
                QStringLiteral("deployment file %1: %2 is not a key of the deployment file; ignored").arg(s.file, key));
            continue;
        }
        const QString value = settings.value(key).toString();
        // A rejected value leaves the key out of fromFile, so value() falls through to the
        // default.
        if (!isUsable(kindOf(key), value)) {
            report(s,
                   QStringLiteral("deployment file %1: the value of %2 is not usable; using the default")
                       .arg(s.file, key));
            continue;
        }
        s.fromFile.insert(key, value);
    }
}
} // namespace

namespace {
const QHash<QString, QString> &defaults()
{
    static const QHash<QString, QString> values {
        { QLatin1String(Deployment::StandardGroupAddress), QStringLiteral("http://127.0.0.1:8667") },
        { QLatin1String(Deployment::CGroupAddress), QStringLiteral("http://127.0.0.1:85/WebService.asmx") },
        { QLatin1String(Deployment::SoapNamespace), QStringLiteral("http://tempuri.org/") },
        { QLatin1String(Deployment::ProbeHost), QStringLiteral("127.0.0.1") },
        { QLatin1String(Deployment::GeocoderPrimary), QStringLiteral("http://127.0.0.1:8670") },
        { QLatin1String(Deployment::GeocoderFallback), QStringLiteral("http://127.0.0.1:8671") },
        { QLatin1String(Deployment::StoreLookupUrl), QStringLiteral("http://127.0.0.1:8672/lookup") },
        { QLatin1String(Deployment::StoreAppId), QStringLiteral("100000001") },
        { QLatin1String(Deployment::AdvertServer), QStringLiteral("http://127.0.0.1:8667") },
        { QLatin1String(Deployment::MobileSite), QStringLiteral("http://127.0.0.1:8667/mobile/") },
        { QLatin1String(Deployment::TileStandard), QString() },
        { QLatin1String(Deployment::TileSatellite), QString() },
        { QLatin1String(Deployment::MapKey), QString() },
        { QLatin1String(Deployment::PushEndpoint), QString() },
        { QLatin1String(Deployment::UpgradeHost), QStringLiteral("127.0.0.1") },
        { QLatin1String(Deployment::UpgradePort), QStringLiteral("9888") },
        { QLatin1String(Deployment::UpgradeManufacturerId), QStringLiteral("QUOND") },
        { QLatin1String(Deployment::TestRequestServer), QStringLiteral("http://127.0.0.1:8667") },
        { QLatin1String(Deployment::TestRequestPlate), QString() },
        { QLatin1String(Deployment::TestRequestPassword), QString() },
        { QLatin1String(Deployment::SecretBackend), QStringLiteral("keychain") },
    };
    return values;
}
} // namespace

QString Deployment::defaultValue(const char *key)
{
    return defaults().value(QLatin1String(key));
}

QString Deployment::value(const char *key)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString name = QLatin1String(key);
    // An override answers without reading the file.
    if (auto it = s.overrides.constFind(name); it != s.overrides.cend())
        return *it;
    loadLocked(s);
    if (auto it = s.fromFile.constFind(name); it != s.fromFile.cend())
        return *it;
    // The defaults table never changes, so the lock is released before reading it.
    lock.unlock();
    return defaultValue(key);
}

void Deployment::setValue(const char *key, const QString &value)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Not checked with isUsable; an override is returned by value() whatever its key or text.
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
    // Fills in the default path without loading the file or marking it as named.
    if (s.file.isEmpty())
        s.file = defaultFile();
    return s.file;
}

void Deployment::setConfigFile(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.file = path;
    // An empty path returns to the default file and makes its absence silent again. Clearing
    // loaded makes the next value() or problems() read the file anew, while overrides stay.
    s.namedFile = !path.isEmpty();
    s.loaded = false;
}

QStringList Deployment::problems()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Loads the file first if needed, so the list is complete even before any value() call.
    loadLocked(s);
    return s.problems;
}
