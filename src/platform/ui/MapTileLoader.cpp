/*
 * Loads tile images for keys in three stages: a memory QCache read by tile(), then a disk file
 * read in the background, then a network queue served newest first with at most six downloads at
 * once. requestTile marks each tile id in m_pending until succeed, fail or a queue drop removes
 * it, which keeps one load per tile. Decoded tiles enter the memory cache and are announced
 * through tileLoaded; failures are timestamped and not retried before the retry delay. The shared
 * instance stops all downloads when the application is about to quit.
 */
#include "platform/ui/MapTileLoader.h"

#include "platform/Background.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/ui/MapTileDiskCache.h"
#include "platform/ui/MapViewLogging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>

namespace {
constexpr int maxInFlight = 6;
// Requests beyond this wait no longer: the map asks again for what it still shows.
constexpr int maxQueued = 256;
// Replies growing past 4 MiB are aborted while downloading.
constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;
// The disk folder is pruned once every 256 stored tiles, not on each write.
constexpr int writesPerPrune = 256;
// Each tile costs 1 in the memory cache, so this is a tile count.
constexpr int defaultMemoryTiles = 192;
constexpr int maxRememberedFailures = 4096;

// First 16 hex digits of the template's SHA-1, so tiles of different templates get different ids
// and folders.
QString sourceId(const QString &urlTemplate)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}
} // namespace

MapTileLoader::MapTileLoader(QObject *parent)
    : QObject(parent)
    , m_memory(defaultMemoryTiles)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Without a cache location m_diskDir stays empty, diskPath returns empty and tiles go straight
    // to the network.
    if (!cache.isEmpty())
        m_diskDir = cache + QStringLiteral("/tiles");
}

MapTileLoader::~MapTileLoader() = default;

MapTileLoader *MapTileLoader::shared()
{
    static QPointer<MapTileLoader> instance;
    // QPointer clears if the instance is deleted, so a later call makes a new one; without an
    // application it has no parent.
    if (!instance) {
        QCoreApplication *app = QCoreApplication::instance();
        instance = new MapTileLoader(app);
        // Going with the application is too late for the network manager:
        // its connections still open then are never taken down.
        if (app)
            connect(app, &QCoreApplication::aboutToQuit, instance.data(), &MapTileLoader::endDownloads);
    }
    return instance;
}

namespace {
MapTileLoader::SourceProvider &sourceProvider()
{
    static MapTileLoader::SourceProvider provider;
    return provider;
}
} // namespace

void MapTileLoader::setSourceProvider(SourceProvider provider)
{
    sourceProvider() = std::move(provider);
}

MapTileLoader::Source MapTileLoader::source()
{
    const SourceProvider &provider = sourceProvider();
    // With no provider set a default-constructed Source is returned.
    return provider ? provider() : Source();
}

QString MapTileLoader::urlTemplate(int mapType)
{
    const Source current = source();
    // Type 0 uses the standard template; every other type uses the satellite one.
    return (mapType == 0 ? current.standard : current.satellite).trimmed();
}

QUrl MapTileLoader::tileUrl(const QString &urlTemplate, const MapTileKey &key, const QString &apiKey)
{
    QString text = urlTemplate;
    text.replace(QLatin1String("{x}"), QString::number(key.x));
    text.replace(QLatin1String("{y}"), QString::number(key.y));
    text.replace(QLatin1String("{z}"), QString::number(key.z));
    // The key is percent-encoded so characters such as & or / cannot change the address's
    // structure.
    text.replace(QLatin1String("{key}"), QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    return QUrl(text);
}

QString MapTileLoader::cacheId(const QString &urlTemplate, const MapTileKey &key) const
{
    // Example: z 3, x 5, y 2 gives the 16 hex digits followed by /3/5/2; the map type enters only
    // through its template.
    return QStringLiteral("%1/%2/%3/%4").arg(sourceId(urlTemplate)).arg(key.z).arg(key.x).arg(key.y);
}

QString MapTileLoader::diskPath(const QString &urlTemplate, const MapTileKey &key) const
{
    if (m_diskDir.isEmpty())
        return {};
    return m_diskDir + QLatin1Char('/') + cacheId(urlTemplate, key) + QStringLiteral(".tile");
}

std::optional<QImage> MapTileLoader::tile(const MapTileKey &key)
{
    const QString tmpl = urlTemplate(key.mapType);
    if (tmpl.isEmpty() || !key.isValid())
        return std::nullopt;
    // Only the memory cache is read here; loading is started by requestTile.
    if (const QImage *image = m_memory.object(cacheId(tmpl, key)))
        return *image;
    return std::nullopt;
}

void MapTileLoader::requestTile(const MapTileKey &key)
{
    const QString tmpl = urlTemplate(key.mapType);
    if (tmpl.isEmpty() || !key.isValid())
        return;
    const QString id = cacheId(tmpl, key);
    // A tile already cached or being loaded is not requested twice.
    if (m_memory.contains(id) || m_pending.contains(id))
        return;
    if (auto it = m_failedAt.constFind(id); it != m_failedAt.cend()) {
        // A failure younger than m_retryDelayMs blocks the request; an older one is forgotten and
        // the tile tried again.
        if (Clock::instance().elapsedMs() - *it < m_retryDelayMs)
            return;
        m_failedAt.erase(it);
    }
    const QUrl url = tileUrl(tmpl, key, source().apiKey);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // The warning is logged once per rejected template, not once per tile.
        if (m_rejectedTemplate != tmpl)
            qCWarning(lcMapView) << "tile address template is not an http(s) address; no tiles";
        m_rejectedTemplate = tmpl;
        return;
    }
    // Marked pending before the disk read, so requests arriving meanwhile are ignored.
    m_pending.insert(id);
    const Job job { id, key, url, diskPath(tmpl, key) };
    if (job.diskPath.isEmpty()) {
        queueNetwork(job);
        return;
    }
    runInBackground(
        this,
        [path = job.diskPath] {
            QImage image;
            const QByteArray bytes = MapTileDiskCache::load(path);
            if (!bytes.isEmpty())
                image.loadFromData(bytes);
            return image;
        },
        [this, job](QImage image) {
            // A null image means the file was missing, stale, oversize or undecodable, so the job
            // goes to the network.
            if (!image.isNull())
                succeed(job, image);
            else
                queueNetwork(job);
        });
}

void MapTileLoader::queueNetwork(const Job &job)
{
    m_queue.append(job);
    // Oldest requests are dropped first and leave m_pending, so they can be asked for again.
    while (m_queue.size() > maxQueued)
        m_pending.remove(m_queue.takeFirst().id);
    startNext();
}

void MapTileLoader::endDownloads()
{
    // Setting the flag makes every later startNext empty the queue instead of downloading.
    m_downloadsEnded = true;
    dropQueue();
    if (!m_network)
        return;
    // An aborted reply finishes at once, so nothing is left in flight.
    const QList<QNetworkReply *> replies = m_network->findChildren<QNetworkReply *>();
    // Each abort runs finishReply, which records a failure and calls startNext, which now only
    // drops the queue.
    for (QNetworkReply *reply : replies)
        reply->abort();
    // Replies are children of the manager and are deleted with it.
    delete m_network;
    m_network = nullptr;
}

void MapTileLoader::dropQueue()
{
    for (const Job &job : std::as_const(m_queue))
        m_pending.remove(job.id);
    m_queue.clear();
}

void MapTileLoader::startNext()
{
    if (m_downloadsEnded) {
        dropQueue();
        return;
    }
    while (m_inFlight < maxInFlight && !m_queue.isEmpty()) {
        // Newest first: those are the tiles the map shows now.
        const Job job = m_queue.takeLast();
        // The manager is created on the first download.
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        QNetworkRequest request(job.url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quonda"));
        QNetworkReply *reply = m_network->get(request);
        ++m_inFlight;
        // The timer is a child of the reply and dies with it; on timeout the abort makes the reply
        // finish with an error, which counts as a failure.
        auto *timeout = new Timer(m_timeoutMs, true, reply);
        connect(timeout, &Timer::timeout, reply, &QNetworkReply::abort);
        timeout->start();
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maxReplyBytes)
                reply->abort();
        });
        // The job is copied into the handler so finishReply knows which tile the reply was for.
        connect(reply, &QNetworkReply::finished, this, [this, reply, job] { finishReply(reply, job); });
    }
}

void MapTileLoader::finishReply(QNetworkReply *reply, const Job &job)
{
    reply->deleteLater();
    // Freeing the slot first lets the startNext calls below start another download.
    --m_inFlight;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Bodies of failed replies are not read; a non-200 status or an empty body also fails.
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (status != 200 || bytes.isEmpty() || bytes.size() > maxReplyBytes) {
        // The address may carry the service key, so only the tile is named.
        qCDebug(lcMapView) << "tile" << job.key.z << job.key.x << job.key.y << "failed:" << status << reply->error();
        fail(job);
        startNext();
        return;
    }
    // Only tiles with a disk path count as writes; the counter is reset here, so only one of the
    // concurrent jobs prunes.
    const bool prune = !job.diskPath.isEmpty() && ++m_writesSincePrune >= writesPerPrune;
    if (prune)
        m_writesSincePrune = 0;
    runInBackground(
        this,
        [bytes, path = job.diskPath, prune, folder = m_diskDir] {
            QImage image;
            // Bytes reach the disk only when they decode as an image, so undecodable bodies never
            // enter the cache.
            if (image.loadFromData(bytes) && !path.isEmpty()) {
                MapTileDiskCache::store(path, bytes);
                if (prune)
                    MapTileDiskCache::prune(folder);
            }
            return image;
        },
        [this, job](QImage image) {
            if (image.isNull())
                fail(job);
            else
                succeed(job, image);
        });
    // The next download starts without waiting for decoding.
    startNext();
}

void MapTileLoader::succeed(const Job &job, const QImage &image)
{
    m_pending.remove(job.id);
    // The cache owns the new QImage and, at 192 tiles, drops the least recently used.
    m_memory.insert(job.id, new QImage(image), 1);
    // Listeners can now fetch the image through tile().
    Q_EMIT tileLoaded(job.key);
}

void MapTileLoader::fail(const Job &job)
{
    m_pending.remove(job.id);
    // Offline, every tile fails; the oldest failures are simply forgotten.
    if (m_failedAt.size() >= maxRememberedFailures)
        m_failedAt.clear();
    // This timestamp is compared with the clock in requestTile to apply the retry delay.
    m_failedAt.insert(job.id, Clock::instance().elapsedMs());
    Q_EMIT tileFailed(job.key);
}
