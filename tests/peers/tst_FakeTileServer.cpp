/*
 * Exercises the HTTP tile server used by the peer tests. Each test gets a fresh server from init,
 * listening locally, and fetch sends a GET or POST to its base URL through HttpClient with a 10 s
 * timeout. Good paths must come back as 256×256 PNG tiles, logged once, while off-grid, malformed
 * or posted paths get an HTTP error with no PNG body. The road test draws a street through a known
 * tile and checks that both renderTile and the served tile follow addRoad and clearRoads, so tiles
 * are drawn on each request rather than kept.
 */
#include "peers/FakeTileServer.h"
#include "peers/PeerWait.h"
#include "platform/HttpClient.h"

#include "TestRegistry.h"

#include <QImage>
#include <QTest>

#include <cmath>
#include <numbers>

class TestFakeTileServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void answersPngTiles_data();
    void answersPngTiles();
    void refusesWhatIsNoTile_data();
    void refusesWhatIsNoTile();
    void drawsItsRoadsWhereTheyLie();

private:
    HttpReply fetch(const QString &target, bool post = false);

    // Made anew by init before every test and every data row, so the request log and the roads
    // start empty each time.
    std::unique_ptr<FakeTileServer> m_server;
};

void TestFakeTileServer::init()
{
    m_server = std::make_unique<FakeTileServer>();
    QVERIFY(m_server->listenLocal());
}

void TestFakeTileServer::cleanup()
{
    m_server.reset();
}

HttpReply TestFakeTileServer::fetch(const QString &target, bool post)
{
    HttpRequest request;
    request.url = QUrl(m_server->baseUrl() + target);
    request.timeoutMs = 10000;
    return callWhileServing([request, post] { return post ? HttpClient::post(request) : HttpClient::get(request); });
}

void TestFakeTileServer::answersPngTiles_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the whole world") << "/tiles/0/0/0.png";
    QTest::newRow("the demo town at the default zoom") << "/tiles/18/216469/106577.png";
    // At zoom 3 there are 2^3 = 8 tiles per side, so 7 is the last valid x and y.
    QTest::newRow("last tile of a zoom") << "/tiles/3/7/7.png";
    QTest::newRow("deepest zoom") << "/tiles/22/3463500/1705200.png";
    QTest::newRow("satellite") << "/satellite/15/27058/13322.png";
    // The query string after .png is not part of the tile address; %20 is an encoded space.
    QTest::newRow("a service key is ignored") << "/tiles/5/26/13.png?k=abc%20d";
}

void TestFakeTileServer::answersPngTiles()
{
    QFETCH(QString, target);
    const HttpReply reply = fetch(target);
    QCOMPARE(reply.statusCode, 200);
    // The reply must start with the standard eight-byte PNG signature before it is decoded.
    QVERIFY(reply.body.startsWith("\x89PNG\r\n\x1a\n"));
    QImage image;
    QVERIFY(image.loadFromData(reply.body, "PNG"));
    QCOMPARE(image.size(), QSize(256, 256));
    // Only this row's request is in the log, since the server is new for each row.
    QCOMPARE(m_server->requests().size(), 1);
}

void TestFakeTileServer::refusesWhatIsNoTile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("status");
    // Zoom 3 has x and y from 0 to 7, so 8 is one past the edge.
    QTest::newRow("x past the zoom's tiles") << "/tiles/3/8/0.png" << false << 404;
    QTest::newRow("y past the zoom's tiles") << "/tiles/3/0/8.png" << false << 404;
    QTest::newRow("zoom too deep") << "/tiles/23/0/0.png" << false << 404;
    QTest::newRow("negative number") << "/tiles/-1/0/0.png" << false << 404;
    QTest::newRow("not numbers") << "/tiles/a/b/c.png" << false << 404;
    // This is larger than a 32-bit int can hold, and it must still give 404.
    QTest::newRow("huge number") << "/tiles/3/99999999999/0.png" << false << 404;
    QTest::newRow("a number missing") << "/tiles/1/0.png" << false << 404;
    QTest::newRow("another format") << "/tiles/1/0/0.jpg" << false << 404;
    QTest::newRow("something after the tile") << "/tiles/1/0/0.png/more" << false << 404;
    QTest::newRow("another style") << "/terrain/1/0/0.png" << false << 404;
    QTest::newRow("the root") << "/" << false << 404;
    // A valid tile path asked with the wrong method gets 405, not 404.
    QTest::newRow("a tile posted") << "/tiles/1/0/0.png" << true << 405;
}

void TestFakeTileServer::refusesWhatIsNoTile()
{
    QFETCH(QString, target);
    QFETCH(bool, post);
    const HttpReply reply = fetch(target, post);
    // The error must come as an actual reply from the server, not from the request failing.
    QVERIFY(reply.received);
    QTEST(reply.statusCode, "status");
    QVERIFY(!reply.body.startsWith("\x89PNG"));
}

void TestFakeTileServer::drawsItsRoadsWhereTheyLie()
{
    // The middle of a tile near the default map centre, and a street
    // through it from west to east.
    const int z = 16;
    const int x = 54118;
    const int y = 26727;
    // This is n = 2^16 = 65536 tiles per side at zoom 16. The next two lines turn the tile's
    // centre (x + 0.5, y + 0.5) into degrees with the inverse Web Mercator formulas, giving about
    // 117.28° E and 31.47° N.
    const double n = std::ldexp(1.0, z);
    const double longitude = (x + 0.5) / n * 360.0 - 180.0;
    const double latitude = std::atan(std::sinh(std::numbers::pi * (1 - 2 * (y + 0.5) / n))) * 180.0 / std::numbers::pi;

    const QImage bare = m_server->renderTile(FakeTileServer::Style::Standard, z, x, y);
    // The road runs 0.01° either side of the centre, while a zoom-16 tile is only 360 / 65536 ≈
    // 0.0055° wide. It therefore crosses the whole tile along its middle row, which is why pixel
    // (200, 128) is white too.
    m_server->addRoad({ QPointF(longitude - 0.01, latitude), QPointF(longitude + 0.01, latitude) });
    const QImage withRoad = m_server->renderTile(FakeTileServer::Style::Standard, z, x, y);
    QCOMPARE(withRoad.pixelColor(128, 128), QColor(Qt::white));
    QCOMPARE(withRoad.pixelColor(200, 128), QColor(Qt::white));
    QVERIFY(bare.pixelColor(128, 128) != QColor(Qt::white));
    // Away from the road the tile stays as it was.
    QCOMPARE(withRoad.pixelColor(128, 60), bare.pixelColor(128, 60));

    // The server answers with the road from then on, not a tile kept from before.
    const QString target = QStringLiteral("/tiles/%1/%2/%3.png").arg(z).arg(x).arg(y);
    // The road is removed before the first fetch, so the served tile can be compared with the bare
    // one.
    m_server->clearRoads();
    QImage served;
    QVERIFY(served.loadFromData(fetch(target).body, "PNG"));
    QCOMPARE(served.pixelColor(128, 128), bare.pixelColor(128, 128));
    m_server->addRoad({ QPointF(longitude - 0.01, latitude), QPointF(longitude + 0.01, latitude) });
    QVERIFY(served.loadFromData(fetch(target).body, "PNG"));
    QCOMPARE(served.pixelColor(128, 128), QColor(Qt::white));

    // Other styles and zooms are drawn as well; a tile off the grid is not.
    QCOMPARE(m_server->renderTile(FakeTileServer::Style::Satellite, z, x, y).size(), QSize(256, 256));
    // Zoom 2 has x from 0 to 3, so x = 4 is off the grid and gives a null image.
    QVERIFY(m_server->renderTile(FakeTileServer::Style::Standard, 2, 4, 0).isNull());
}

QUONDA_TEST(TestFakeTileServer)
#include "tst_FakeTileServer.moc"
