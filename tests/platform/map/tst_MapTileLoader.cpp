/*
 * Tests the tile loader against the map tests' local fake tile server, with a VirtualClock driving
 * timeouts and retry delays and a temporary folder as the disk cache. init points the Deployment's
 * standard tile template at the server and leaves satellite empty. It also installs a source
 * provider that reads those values on each call, so a test can change the source midway. The tests
 * cover URL building, refusing missing or non-http sources, memory and disk caching,
 * least-recently-used eviction, failures with a delayed retry, the map drawing with a fallback to
 * coarser tiles, and ending all downloads.
 */
#include "core/util/Deployment.h"
#include "platform/VirtualClock.h"
#include "platform/ui/MapTileLoader.h"
#include "platform/ui/MapView.h"

#include "FakeTileServer.h"
#include "TestRegistry.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestMapTileLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void addressFromTheTemplate();
    void withoutSourceNothingIsFetched();
    void fetchesOnceThenFromMemoryAndDisk();
    void memoryCacheDropsTheLeastRecentlyUsed();
    void failuresFallBackAndRetryLater_data();
    void failuresFallBackAndRetryLater();
    void mapDrawsTilesOrItsBackground();
    void endedDownloadsLeaveNothingOnItsWay();

private:
    bool loadTile(MapTileLoader &loader, const MapTileKey &key);

    // The clock is made first in init and freed last in cleanup, so it outlives the server and the
    // cache folder.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeTileServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMapTileLoader::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_server = std::make_unique<FakeTileServer>();
    QVERIFY(m_server->start());
    m_dir = std::make_unique<QTemporaryDir>();
    Deployment::setValue(Deployment::TileStandard, m_server->urlTemplate());
    Deployment::setValue(Deployment::TileSatellite, QString());
    // A key with a space and an & checks that it is percent-encoded into the query, as k%201%26x.
    Deployment::setValue(Deployment::MapKey, QStringLiteral("k 1&x"));
    // As the map screens hand it the deployment's tile source.
    MapTileLoader::setSourceProvider([] {
        return MapTileLoader::Source { Deployment::value(Deployment::TileStandard),
                                       Deployment::value(Deployment::TileSatellite),
                                       Deployment::value(Deployment::MapKey) };
    });
}

void TestMapTileLoader::cleanup()
{
    // Drops the values set through Deployment::setValue, so they do not carry into the next test.
    Deployment::clearOverrides();
    m_server.reset();
    m_dir.reset();
    m_clock.reset();
}

bool TestMapTileLoader::loadTile(MapTileLoader &loader, const MapTileKey &key)
{
    QSignalSpy loaded(&loader, &MapTileLoader::tileLoaded);
    loader.requestTile(key);
    // The count is checked first because a tile may already be announced during requestTile
    // itself, before wait could see it.
    return loaded.count() > 0 || loaded.wait(5000);
}

void TestMapTileLoader::addressFromTheTemplate()
{
    const QString tmpl = QStringLiteral("https://tiles.example/{z}/{x}/{y}.png?key={key}&v={z}");
    // Every {z} is replaced, including the second one, and the key is percent-encoded, with / as
    // %2F and the space as %20.
    QCOMPARE(MapTileLoader::tileUrl(tmpl, { 0, 12, 3401, 1653 }, QStringLiteral("ab/c d")).toString(QUrl::FullyEncoded),
             QStringLiteral("https://tiles.example/12/3401/1653.png?key=ab%2Fc%20d&v=12"));
    QCOMPARE(MapTileLoader::urlTemplate(MapView::Standard), m_server->urlTemplate());
    QVERIFY(!MapTileLoader::hasSource(MapView::Satellite));
    // Zoom 2 has x from 0 to 3, so 4 is off the grid, and so is -1.
    QVERIFY(!MapTileKey({ 0, 2, 4, 0 }).isValid());
    QVERIFY(!MapTileKey({ 0, 2, -1, 0 }).isValid());
    // The parent is one zoom up with halved coordinates: 21 / 2 = 10 and 9 / 2 = 4.
    QCOMPARE(MapTileKey({ 1, 5, 21, 9 }).parent(), MapTileKey({ 1, 4, 10, 4 }));
}

void TestMapTileLoader::withoutSourceNothingIsFetched()
{
    Deployment::setValue(Deployment::TileStandard, QString());
    MapTileLoader loader;
    loader.setDiskCacheDir(m_dir->path());
    loader.requestTile({ 0, 1, 0, 0 });
    loader.requestTile({ 1, 1, 0, 0 });
    QCOMPARE(loader.pendingCount(), 0);
    // A template that is not an http(s) address fetches nothing either.
    Deployment::setValue(Deployment::TileStandard, QStringLiteral("file:///etc/{z}/{x}/{y}"));
    loader.requestTile({ 0, 1, 0, 0 });
    QCOMPARE(loader.pendingCount(), 0);
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestMapTileLoader::fetchesOnceThenFromMemoryAndDisk()
{
    MapTileLoader loader;
    loader.setDiskCacheDir(m_dir->path());
    const MapTileKey key { 0, 2, 1, 3 };
    QVERIFY(!loader.tile(key));
    QVERIFY(loadTile(loader, key));
    QCOMPARE(m_server->requests(), QStringList { "/tiles/2/1/3.png?k=k%201%26x" });
    const auto image = loader.tile(key);
    QVERIFY(image);
    // colorOf(2, 1, 3) is (80, 130, 94). Asking again then queues nothing, because the tile is now
    // in memory.
    QCOMPARE(image->pixelColor(10, 10), FakeTileServer::colorOf(2, 1, 3));
    loader.requestTile(key);
    QCOMPARE(loader.pendingCount(), 0);

    // The disk copy is private to the user.
    QDirIterator files(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(files.hasNext());
    files.next();
    // Neither the group nor others may read the cached file.
    QCOMPARE(files.fileInfo().permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    // Another loader on the same folder finds it there, without the server.
    m_server->stop();
    MapTileLoader second;
    second.setDiskCacheDir(m_dir->path());
    // With the server stopped, a success here can only come from the disk copy.
    QVERIFY(loadTile(second, key));
    QCOMPARE(second.tile(key)->pixelColor(0, 0), FakeTileServer::colorOf(2, 1, 3));
    QCOMPARE(m_server->requests().size(), 1);

    // Another source does not use those files.
    Deployment::setValue(Deployment::TileStandard, QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}"));
    // The second loader held this tile in memory, yet after the source changes it gives nothing,
    // so neither cache carries over to another source.
    QVERIFY(!second.tile(key));
}

void TestMapTileLoader::memoryCacheDropsTheLeastRecentlyUsed()
{
    MapTileLoader loader;
    // An empty folder means there is no disk cache, so a dropped tile must be fetched again.
    loader.setDiskCacheDir(QString());
    loader.setMemoryCacheLimit(2);
    const MapTileKey a { 0, 1, 0, 0 }, b { 0, 1, 1, 0 }, c { 0, 1, 0, 1 };
    QVERIFY(loadTile(loader, a));
    QVERIFY(loadTile(loader, b));
    // Touching a makes b the least recently used, so loading c evicts b. The server log then
    // counts a, b, c and b again: four requests.
    QVERIFY(loader.tile(a));
    QVERIFY(loadTile(loader, c));
    QCOMPARE(loader.memoryCacheCount(), 2);
    QVERIFY(loader.tile(a));
    QVERIFY(loader.tile(c));
    QVERIFY(!loader.tile(b));
    // Without a disk cache the dropped tile comes from the server again.
    QVERIFY(loadTile(loader, b));
    QCOMPARE(m_server->requests().size(), 4);
}

void TestMapTileLoader::failuresFallBackAndRetryLater_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("server error") << int(FakeTileServer::ServerError);
    QTest::newRow("not an image") << int(FakeTileServer::NotAnImage);
    QTest::newRow("server gone") << -1;
    QTest::newRow("no answer") << int(FakeTileServer::Silent);
}

void TestMapTileLoader::failuresFallBackAndRetryLater()
{
    QFETCH(int, mode);
    if (mode < 0)
        m_server->stop();
    else
        m_server->setMode(FakeTileServer::Mode(mode));
    MapTileLoader loader;
    loader.setDiskCacheDir(m_dir->path());
    // A failed tile waits 30 s before it can be requested again; an unanswered request fails after
    // 15 s.
    loader.setRetryDelayMs(30000);
    loader.setTimeoutMs(15000);
    QSignalSpy failed(&loader, &MapTileLoader::tileFailed);
    const MapTileKey key { 0, 3, 2, 2 };
    loader.requestTile(key);
    QCOMPARE(loader.pendingCount(), 1);
    // The silent server logs the request but never answers, so the failure comes only once the
    // virtual clock passes the 15 s timeout.
    if (mode == FakeTileServer::Silent) {
        QTRY_COMPARE(m_server->requests().size(), 1);
        QVERIFY(failed.isEmpty());
        m_clock->advance(15000);
    }
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!loader.tile(key));
    QCOMPARE(loader.pendingCount(), 0);
    // Records the requests so far, so the retry below can be shown to make exactly one more.
    const int asked = m_server->requests().size();

    // Not asked again until the retry delay has passed.
    loader.requestTile(key);
    QCOMPARE(loader.pendingCount(), 0);
    // At 29999 ms the tile is still held back; one more millisecond reaches the 30 s delay.
    m_clock->advance(29999);
    loader.requestTile(key);
    QCOMPARE(loader.pendingCount(), 0);
    m_clock->advance(1);
    m_server->setMode(FakeTileServer::Tiles);
    // The stopped server cannot answer a retry, so that row ends here.
    if (mode < 0)
        return;
    QVERIFY(loadTile(loader, key));
    QCOMPARE(m_server->requests().size(), asked + 1);
    // QDir::count includes . and .., so more than two entries means the retried tile was written
    // to disk.
    QVERIFY(QDir(m_dir->path()).count() > 2);
}

void TestMapTileLoader::mapDrawsTilesOrItsBackground()
{
    MapTileLoader loader;
    loader.setDiskCacheDir(m_dir->path());
    MapView map;
    map.setTileLoader(&loader);
    map.resize(200, 200);
    map.show();
    // Zoom 4 centred in tile (13, 6): the whole widget lies in that tile.
    const double span = MapGeometry::worldSize / 16;
    map.setZoomLevel(4);
    map.setCenterMapPoint({ 13.5 * span, 6.5 * span });

    // This grab happens before the tile arrives, so it shows the plain background.
    const QColor background = map.grab().toImage().pixelColor(100, 100);
    QTRY_VERIFY(loader.tile({ 0, 4, 13, 6 }).has_value());
    QCOMPARE(map.grab().toImage().pixelColor(100, 100), FakeTileServer::colorOf(4, 13, 6));
    QVERIFY(background != FakeTileServer::colorOf(4, 13, 6));

    // At zoom 5 the missing tiles are stood in for by the coarser one.
    m_server->setMode(FakeTileServer::ServerError);
    map.setZoomLevel(5);
    // Zoom-5 requests now fail, so the centre is drawn from the zoom-4 tile already in memory.
    QCOMPARE(map.grab().toImage().pixelColor(100, 100), FakeTileServer::colorOf(4, 13, 6));

    // Satellite has no source: plain background, never a failure.
    map.setMapType(MapView::Satellite);
    const QImage plain = map.grab().toImage();
    QVERIFY(plain.pixelColor(100, 100) != FakeTileServer::colorOf(4, 13, 6));
}

void TestMapTileLoader::endedDownloadsLeaveNothingOnItsWay()
{
    // Requests are logged but never answered, so every started download stays open.
    m_server->setMode(FakeTileServer::Silent);
    MapTileLoader loader;
    loader.setDiskCacheDir(QString());
    QSignalSpy failed(&loader, &MapTileLoader::tileFailed);
    // More than go out at once: some wait their turn.
    for (int x = 0; x < 8; ++x)
        loader.requestTile({ 0, 3, x, 1 });
    // Only six of the eight requests reach the server; the other two stay queued in the loader.
    QTRY_COMPARE(m_server->requests().size(), 6);
    QCOMPARE(loader.pendingCount(), 8);

    // Ending the downloads clears all eight, reports failure only for the six in flight, and
    // removes the loader's network managers.
    loader.endDownloads();
    QCOMPARE(loader.pendingCount(), 0);
    QCOMPARE(failed.count(), 6);
    QVERIFY(loader.findChildren<QNetworkAccessManager *>().isEmpty());
    // Nothing is asked of the network any more.
    loader.requestTile({ 0, 3, 0, 2 });
    QCOMPARE(loader.pendingCount(), 0);
    QTest::qWait(50); // real loopback traffic: nothing may arrive
    QCOMPARE(m_server->requests().size(), 6);
    QVERIFY(loader.findChildren<QNetworkAccessManager *>().isEmpty());
}

QUONDA_TEST(TestMapTileLoader)
#include "tst_MapTileLoader.moc"
