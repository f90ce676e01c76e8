#pragma once

#include "platform/ui/MapTileKey.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches map tiles asynchronously: memory (LRU) first, then the disk cache
// on a worker, then the network. The tile addresses are templates with {x},
// {y}, {z} and an optional {key}, handed in by the caller's source provider
// (the map screens install one that reads the deployment configuration).
// Without an address nothing is fetched; a failed tile is not asked again for a while. Nothing here blocks
// the main thread, and no failure is reported beyond the tileFailed signal.
class MapTileLoader : public QObject
{
    Q_OBJECT
public:
    explicit MapTileLoader(QObject *parent = nullptr);
    ~MapTileLoader() override;

    // The loader that map views use unless they are given another one.
    static MapTileLoader *shared();

    // Where tiles come from: the address template of each map type and the
    // value of {key}. Asked on every use, so a changed source takes effect at once.
    struct Source
    {
        QString standard;
        QString satellite;
        QString apiKey;
    };
    using SourceProvider = std::function<Source()>;
    static void setSourceProvider(SourceProvider provider);
    static Source source();

    // The address template of a map type (0 standard, anything else satellite).
    static QString urlTemplate(int mapType);
    static bool hasSource(int mapType) { return !urlTemplate(mapType).isEmpty(); }
    static QUrl tileUrl(const QString &urlTemplate, const MapTileKey &key, const QString &apiKey);

    QString diskCacheDir() const { return m_diskDir; }
    // An empty folder switches the disk cache off.
    void setDiskCacheDir(const QString &dir) { m_diskDir = dir; }
    int memoryCacheLimit() const { return int(m_memory.maxCost()); }
    void setMemoryCacheLimit(int tiles) { m_memory.setMaxCost(tiles); }
    int memoryCacheCount() const { return int(m_memory.count()); }
    int retryDelayMs() const { return m_retryDelayMs; }
    void setRetryDelayMs(int ms) { m_retryDelayMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // The tile from memory, marking it as recently used.
    std::optional<QImage> tile(const MapTileKey &key);
    // Starts fetching a tile unless it is in memory, on its way, or failed recently.
    void requestTile(const MapTileKey &key);
    int pendingCount() const { return int(m_pending.size()); }

    // Quitting: the tiles on their way are abandoned (their replies aborted,
    // nothing queued is asked for) and the network manager goes at once, while
    // Qt can still end its connections; from then on tiles come from the
    // caches only. The shared loader does this when the application is about
    // to quit.
    void endDownloads();

Q_SIGNALS:
    void tileLoaded(const MapTileKey &key);
    void tileFailed(const MapTileKey &key);

private:
    struct Job
    {
        QString id;
        MapTileKey key;
        QUrl url;
        QString diskPath;
    };
    QString cacheId(const QString &urlTemplate, const MapTileKey &key) const;
    QString diskPath(const QString &urlTemplate, const MapTileKey &key) const;
    void queueNetwork(const Job &job);
    void startNext();
    void dropQueue();
    void finishReply(QNetworkReply *reply, const Job &job);
    void succeed(const Job &job, const QImage &image);
    void fail(const Job &job);

    QCache<QString, QImage> m_memory;
    QSet<QString> m_pending;
    QHash<QString, qint64> m_failedAt;
    QList<Job> m_queue;
    int m_inFlight = 0;
    bool m_downloadsEnded = false;
    int m_writesSincePrune = 0;
    int m_retryDelayMs = 30000;
    int m_timeoutMs = 15000;
    QString m_diskDir;
    QString m_rejectedTemplate;
    QNetworkAccessManager *m_network = nullptr;
};
