/*
 * Tests DemoTracks, which answers a terminal's track over a period as JSON rows built from a
 * DemoWorld's drive. Each row carries GPSTime, Speed and integer Longitude and Latitude in
 * micro-degrees. init gives every test a fresh VirtualClock at start, so a period that ends at
 * start ends at the vehicle's current position. Only afterTheAnchorTheReportsAsDriven moves the
 * clock and steps the world, so that the rows after start are the reports the world actually made.
 * The last test hands a long winding track to FakeWebService and fetches all of it back over HTTP.
 */
#include "TestRegistry.h"

#include "peers/DemoTracks.h"
#include "peers/DemoWorld.h"
#include "peers/FakeWebService.h"
#include "platform/VirtualClock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

namespace {
// The moment each test's clock starts at. The expected GPSTime strings and the period boundaries
// below are all counted from it.
const QDateTime start(QDate(2026, 1, 1), QTime(10, 30));

// Returns the first vehicle whose route sign matches: with driving true, one on a loop (route >=
// 0); with false, one with a negative route, which stands parked. Returns nullptr when there is no
// such vehicle.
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
    // Runs before every test slot, so each test begins at start no matter how far an earlier test
    // advanced the clock.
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
    const DemoTracks tracks(world);
    const DemoVehicle *v = firstDriving(world, true);
    QVERIFY(v);
    // Yesterday afternoon.
    const QDateTime from(QDate(2025, 12, 31), QTime(14, 0, 2));
    // A one-hour period that ends well before start, so the whole track is history that the tracks
    // compute.
    const auto rows = tracks.track(v->terminalId, from, from.addSecs(3600));
    QVERIFY(rows);
    // Steps lie on the world's 5 s grid: the first one after 14:00:02; the
    // other steps are the corners of the loop passed in between.
    const QList<double> corners = world.pointDistances(v->route);
    QStringList onGrid;
    for (const QJsonValue &value : *rows) {
        const QJsonObject r = value.toObject();
        const QString time = r.value(QStringLiteral("GPSTime")).toString();
        // A time ending in 0 or 5 lies on the 5 s grid. Any other row must sit within 0.5 m of one
        // of the loop's corner points.
        if (time.right(1) == QLatin1String("0") || time.right(1) == QLatin1String("5")) {
            onGrid.append(time);
            continue;
        }
        const QPointF at(r.value(QStringLiteral("Longitude")).toDouble() / 1e6,
                         r.value(QStringLiteral("Latitude")).toDouble() / 1e6);
        const bool atACorner = std::any_of(corners.cbegin(), corners.cend(), [&](double corner) {
            return DemoWorld::metresBetween(world.pointAlong(v->route, corner), at) < 0.5;
        });
        QVERIFY2(atACorner, qPrintable(time));
    }
    // From 14:00:05 to 15:00:00 in 5 s steps gives 3595 / 5 + 1 = 720 grid rows.
    QCOMPARE(onGrid.size(), 720);
    QCOMPARE(onGrid.at(0), QStringLiteral("2025-12-31 14:00:05"));
    QCOMPARE(onGrid.at(1), QStringLiteral("2025-12-31 14:00:10"));
    // Consecutive steps lie no further apart along the road than the speed
    // of the step before carries the vehicle in 5 s (less where the loop
    // turns), and never beyond its top speed; the speed varies.
    const auto point = [&rows](int i) {
        const QJsonObject r = rows->at(i).toObject();
        return QPointF(r.value(QStringLiteral("Longitude")).toDouble() / 1e6,
                       r.value(QStringLiteral("Latitude")).toDouble() / 1e6);
    };
    QSet<int> speeds;
    for (int i = 1; i < rows->size(); ++i) {
        const int speed = rows->at(i - 1).toObject().value(QStringLiteral("Speed")).toInt();
        // Speeds are reported as integers, so they are compared with the rounded cruise speed.
        QVERIFY(speed <= std::lround(v->cruiseKmh));
        speeds.insert(speed);
        // The bound adds 0.5 for speed rounding and 0.5 m of slack. For example, speed 36 gives
        // 36.5 / 3.6 × 5 + 0.5 ≈ 51.2 m.
        QVERIFY(DemoWorld::metresBetween(point(i - 1), point(i)) <= (speed + 0.5) / 3.6 * 5 + 0.5);
    }
    // More than ten distinct speeds shows that the vehicle does not cruise at one fixed speed.
    QVERIFY(speeds.size() > 10);
}

void TestDemoTracks::samePeriodSameTrack()
{
    DemoWorld world;
    const DemoTracks tracks(world);
    const DemoVehicle *v = firstDriving(world, true);
    const QDateTime from(QDate(2025, 12, 30), QTime(8, 0));
    // Period a runs from 08:00 to 08:10 and period b from 08:05 to 08:15, so they overlap for five
    // minutes.
    const auto a = tracks.track(v->terminalId, from, from.addSecs(600));
    // An overlapping period agrees on the steps they share.
    const auto b = tracks.track(v->terminalId, from.addSecs(300), from.addSecs(900));
    // Asking for the same period twice gives identical rows, so the track depends only on the
    // terminal and the times asked for.
    QCOMPARE(*a, *tracks.track(v->terminalId, from, from.addSecs(600)));
    QHash<QString, QJsonValue> byTime;
    for (const QJsonValue &row : *a)
        byTime.insert(row.toObject().value(QStringLiteral("GPSTime")).toString(), row);
    qsizetype shared = 0;
    for (const QJsonValue &row : *b) {
        const QString time = row.toObject().value(QStringLiteral("GPSTime")).toString();
        // A string comparison orders these times correctly because the "yyyy-MM-dd hh:mm:ss"
        // format is fixed-width.
        if (time <= QStringLiteral("2025-12-30 08:10:00")) {
            QCOMPARE(byTime.value(time), row);
            ++shared;
        }
    }
    // From 08:05:00 to 08:10:00 inclusive there are 61 points of the 5 s grid.
    QVERIFY(shared >= 61);
}

void TestDemoTracks::endsWhereTheVehicleStands()
{
    DemoWorld world;
    const DemoTracks tracks(world);
    const DemoVehicle *v = firstDriving(world, true);
    const auto rows = tracks.track(v->terminalId, start.addSecs(-3600), start);
    const QJsonObject last = rows->last().toObject();
    QCOMPARE(last.value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2026-01-01 10:30:00"));
    // The final row is the vehicle's live position, rounded to micro-degrees with llround, just as
    // the rows are.
    QCOMPARE(last.value(QStringLiteral("Latitude")).toInteger(), std::llround(v->latitude * 1e6));
    QCOMPARE(last.value(QStringLiteral("Longitude")).toInteger(), std::llround(v->longitude * 1e6));
}

void TestDemoTracks::parkedVehicleStandsStill()
{
    DemoWorld world;
    const DemoTracks tracks(world);
    const DemoVehicle *v = firstDriving(world, false);
    // Skipping rather than failing lets a world built with no parked vehicle still pass.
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
    DemoTracks tracks(world);
    const QString id = firstDriving(world, true)->terminalId;
    for (int i = 0; i < 2; ++i) {
        // Each step follows a move of the clock by one report interval, so the two steps report at
        // 10:30:05 and 10:30:10.
        m_clock->advance(world.settings().reportIntervalMs);
        world.step();
    }
    const auto rows = tracks.track(id, start.addSecs(-5), start.addSecs(60));
    // Although the period runs to 60 s after start, the rows stop at the last step the world made,
    // 10:30:10.
    QCOMPARE(rows->size(), 4);
    QCOMPARE(rows->at(1).toObject().value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2026-01-01 10:30:00"));
    const QJsonObject last = rows->last().toObject();
    QCOMPARE(last.value(QStringLiteral("GPSTime")).toString(), QStringLiteral("2026-01-01 10:30:10"));
    QCOMPARE(last.value(QStringLiteral("Latitude")).toInteger(), std::llround(world.vehicle(id)->latitude * 1e6));
}

void TestDemoTracks::noFutureAndNoStrangers()
{
    DemoWorld world;
    const DemoTracks tracks(world);
    const DemoVehicle *v = firstDriving(world, true);
    // A period wholly after now gives an empty list, and so does a reversed period. An unknown
    // terminal gives no result at all, which the test tells apart from an empty list.
    QVERIFY(tracks.track(v->terminalId, start.addSecs(60), start.addSecs(3600))->isEmpty());
    QVERIFY(tracks.track(v->terminalId, start, start.addSecs(-60))->isEmpty());
    QVERIFY(!tracks.track(QStringLiteral("10000000000"), start.addSecs(-60), start));
    // A period longer than an answer holds is cut.
    QCOMPARE(tracks.track(v->terminalId, start.addDays(-30), start)->size(), DemoTracks::MaxRows);
}

void TestDemoTracks::windingTrackOfAnyLength()
{
    // windingTrack is static and needs no world; it is given a start time, a row count and 850.
    const QJsonArray rows = DemoTracks::windingTrack(QDateTime(QDate(2014, 5, 6), QTime(0, 0)), 100000, 850);
    QCOMPARE(rows.size(), 100000);
    // The last row falls before midnight, so the one-day BeginDate/EndDate query below covers
    // every row.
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
    // The wait is long because the reply carries all 100000 rows.
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).array().size(), 100000);
    reply->deleteLater();
}

// The moc output included below is needed because the Q_OBJECT class is declared in this source
// file.
QUONDA_TEST(TestDemoTracks)
#include "tst_DemoTracks.moc"
