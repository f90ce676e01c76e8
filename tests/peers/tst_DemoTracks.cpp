#include "TestRegistry.h"

#include "peers/DemoTracks.h"
#include "peers/DemoWorld.h"
#include "peers/FakeWebService.h"
#include "platform/VirtualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

namespace {
const QDateTime start(QDate(2026, 1, 1), QTime(10, 30));

const DemoVehicle *firstDriving(const DemoWorld &world, bool driving)
{
    for (const DemoVehicle &v : world.vehicles()) {
        if ((v.route >= 0) == driving)
            return &v;
    }
    return nullptr;
}
} // namespace

class TestDemoTracks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_clock = std::make_unique<VirtualClock>(start); }
    void cleanup() { m_clock.reset(); }

    void aPastPeriodAtTheReportInterval();
    void samePeriodSameTrack();
    void endsWhereTheVehicleStands();
    void parkedVehicleStandsStill();
    void afterTheAnchorTheReportsAsDriven();
    void noFutureAndNoStrangers();
    void windingTrackOfAnyLength();

private:
    std::unique_ptr<VirtualClock> m_clock;
};

void TestDemoTracks::aPastPeriodAtTheReportInterval()
{
    DemoWorld world;
    const DemoTracks tracks(world, start);
    const DemoVehicle *v = firstDriving(world, true);
    QVERIFY(v);
    // Yesterday afternoon.
    const QDateTime from(QDate(2025, 12, 31), QTime(14, 0, 2));
    const auto rows = tracks.track(v->terminalId, from, from.addSecs(3600));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 720);
    const QJsonObject first = rows->first().toObject();
    // Steps lie on the world's 5 s grid: the first one after 14:00:02.
    QCOMPARE(first.value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2025-12-31 14:00:05"));
    QCOMPARE(rows->at(1).toObject().value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2025-12-31 14:00:10"));
    QCOMPARE(first.value(QStringLiteral("Speed")).toInt(), int(std::lround(v->cruiseKmh)));
    // Consecutive steps lie a cruising speed's 5 s apart along the road (or
    // less, where the loop turns).
    const auto point = [&rows](int i) {
        const QJsonObject r = rows->at(i).toObject();
        return QPointF(r.value(QStringLiteral("Longitude")).toDouble() / 1e6,
                       r.value(QStringLiteral("Latitude")).toDouble() / 1e6);
    };
    const double step = v->cruiseKmh / 3.6 * 5;
    for (int i = 1; i < 50; ++i)
        QVERIFY(DemoWorld::metresBetween(point(i - 1), point(i)) <= step + 1);
}

void TestDemoTracks::samePeriodSameTrack()
{
    DemoWorld world;
    const DemoTracks tracks(world, start);
    const DemoVehicle *v = firstDriving(world, true);
    const QDateTime from(QDate(2025, 12, 30), QTime(8, 0));
    const auto a = tracks.track(v->terminalId, from, from.addSecs(600));
    // An overlapping period agrees on the steps they share.
    const auto b = tracks.track(v->terminalId, from.addSecs(300), from.addSecs(900));
    QCOMPARE(*a, *tracks.track(v->terminalId, from, from.addSecs(600)));
    QCOMPARE(a->at(60), b->at(0));
}

void TestDemoTracks::endsWhereTheVehicleStands()
{
    DemoWorld world;
    const DemoTracks tracks(world, start);
    const DemoVehicle *v = firstDriving(world, true);
    const auto rows = tracks.track(v->terminalId, start.addSecs(-3600), start);
    const QJsonObject last = rows->last().toObject();
    QCOMPARE(last.value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2026-01-01 10:30:00"));
    QCOMPARE(last.value(QStringLiteral("Latitude")).toInteger(), std::llround(v->latitude * 1e6));
    QCOMPARE(last.value(QStringLiteral("Longitude")).toInteger(), std::llround(v->longitude * 1e6));
}

void TestDemoTracks::parkedVehicleStandsStill()
{
    DemoWorld world;
    const DemoTracks tracks(world, start);
    const DemoVehicle *v = firstDriving(world, false);
    if (!v)
        QSKIP("this world parks no vehicle");
    const auto rows = tracks.track(v->terminalId, start.addSecs(-60), start);
    QVERIFY(!rows->isEmpty());
    for (const QJsonValue &row : *rows)
        QCOMPARE(row.toObject().value(QStringLiteral("Speed")).toInt(), 0);
}

void TestDemoTracks::afterTheAnchorTheReportsAsDriven()
{
    DemoWorld world;
    DemoTracks tracks(world, start);
    const QString id = firstDriving(world, true)->terminalId;
    for (int i = 0; i < 2; ++i) {
        m_clock->advance(world.settings().reportIntervalMs);
        world.step();
        tracks.record(*world.vehicle(id));
        // The same report twice is kept once.
        tracks.record(*world.vehicle(id));
    }
    const auto rows = tracks.track(id, start.addSecs(-5), start.addSecs(60));
    QCOMPARE(rows->size(), 4);
    QCOMPARE(rows->at(1).toObject().value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2026-01-01 10:30:00"));
    const QJsonObject last = rows->last().toObject();
    QCOMPARE(last.value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2026-01-01 10:30:10"));
    QCOMPARE(last.value(QStringLiteral("Latitude")).toInteger(), std::llround(world.vehicle(id)->latitude * 1e6));
}

void TestDemoTracks::noFutureAndNoStrangers()
{
    DemoWorld world;
    const DemoTracks tracks(world, start);
    const DemoVehicle *v = firstDriving(world, true);
    QVERIFY(tracks.track(v->terminalId, start.addSecs(60), start.addSecs(3600))->isEmpty());
    QVERIFY(tracks.track(v->terminalId, start, start.addSecs(-60))->isEmpty());
    QVERIFY(!tracks.track(QStringLiteral("10000000000"), start.addSecs(-60), start));
    // A period longer than an answer holds is cut.
    QCOMPARE(tracks.track(v->terminalId, start.addDays(-30), start)->size(), DemoTracks::MaxRows);
}

void TestDemoTracks::windingTrackOfAnyLength()
{
    const QJsonArray rows = DemoTracks::windingTrack(QDateTime(QDate(2014, 5, 6), QTime(0, 0)), 100000, 850);
    QCOMPARE(rows.size(), 100000);
    QCOMPARE(rows.last().toObject().value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2014-05-06 23:36:39"));
    // The fake web service serves all of them.
    FakeWebService service;
    QVERIFY(service.listenLocal());
    FakeVehicle vehicle;
    vehicle.terminalId = QStringLiteral("13912345678");
    vehicle.track = rows;
    service.addVehicle(vehicle);
    QNetworkAccessManager network;
    QUrl url(service.httpBaseUrl() + QStringLiteral("/getListGps"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("TerminalID"), vehicle.terminalId);
    query.addQueryItem(QStringLiteral("ServerHost"), QStringLiteral("127.0.0.1"));
    query.addQueryItem(QStringLiteral("BeginDate"), QStringLiteral("2014-05-06 00:00:00"));
    query.addQueryItem(QStringLiteral("EndDate"), QStringLiteral("2014-05-06 23:59:59"));
    query.addQueryItem(QStringLiteral("Speed"), QStringLiteral("0"));
    url.setQuery(query);
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).array().size(), 100000);
    reply->deleteLater();
}

QUONDA_TEST(TestDemoTracks)
#include "tst_DemoTracks.moc"
