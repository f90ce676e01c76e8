/*
 * Tests DemoWorld: which vehicles it builds from Settings, and how it moves them along closed
 * loops as a VirtualClock advances. Each test creates a VirtualClock before the world. After
 * start(), advancing the clock makes the world emit positionReported and alarmRaised; stop() ends
 * that, and step() advances it once by hand. Reports are checked against loop geometry measured in
 * metres with distanceToLoop. Other checks cover the alarm rules. A worldNumber must give a
 * repeatable drive, and a world built later must agree with an earlier one about the present and
 * the past.
 */
#include "peers/DemoWorld.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {
// Metres from a point to the nearest segment of a closed loop.
double distanceToLoop(const QList<QPointF> &loop, const QPointF &p)
{
    // 1e12 m exceeds any real distance, so the first segment always replaces it.
    double best = 1e12;
    for (qsizetype i = 0; i < loop.size(); ++i) {
        const QPointF a = loop.at(i);
        // The modulo pairs the last point with the first, which closes the loop.
        const QPointF b = loop.at((i + 1) % loop.size());
        const QPointF ab = b - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        // t is p's projection onto the segment, clamped to the segment's ends. A zero-length
        // segment falls back to its start point a.
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0;
        best = std::min(best, DemoWorld::metresBetween(p, a + ab * t));
    }
    return best;
}

// One vehicle's state as captured when it reported, kept so that consecutive reports can be
// compared.
struct Report
{
    QPointF at;
    double distance;
    double speedKmh;
    int direction;
    QDateTime time;
};
} // namespace

class TestDemoWorld : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildsSinglesAndAFleet_data();
    void buildsSinglesAndAFleet();
    void vehiclesDriveAlongTheirLoops();
    void raisesAnAlarmNowAndThen();
    void aSeedGivesTheSameDrive();
    void aRestartDrivesOnTheSameDrive();
    void pointsAlongALoopWrap();
};

void TestDemoWorld::buildsSinglesAndAFleet_data()
{
    QTest::addColumn<int>("singles");
    QTest::addColumn<int>("fleet");
    QTest::addColumn<int>("expectedSingles");
    QTest::addColumn<int>("expectedFleet");
    // Each row gives the requested singles and fleet size, then the counts the world must actually
    // build.
    QTest::newRow("defaults") << 3 << 20 << 3 << 20;
    QTest::newRow("more singles than are named") << 7 << 1 << 7 << 1;
    QTest::newRow("no fleet") << 2 << 0 << 2 << 0;
    QTest::newRow("a real fleet") << 1 << 10000 << 1 << 10000;
    // A fleet request above 10000 is capped at 10000.
    QTest::newRow("a fleet beyond what a login answers") << 1 << 20000 << 1 << 10000;
    // Negative counts build nothing rather than failing.
    QTest::newRow("negative counts") << -4 << -1 << 0 << 0;
}

void TestDemoWorld::buildsSinglesAndAFleet()
{
    QFETCH(int, singles);
    QFETCH(int, fleet);
    QFETCH(int, expectedSingles);
    QFETCH(int, expectedFleet);
    VirtualClock clock;
    DemoWorld::Settings settings;
    settings.singleVehicles = singles;
    settings.fleetVehicles = fleet;
    settings.relayPort = 9001;
    DemoWorld world(settings);

    QCOMPARE(world.vehicles().size(), expectedSingles + expectedFleet);
    QSet<QString> plates;
    QSet<QString> ids;
    static const QRegularExpression elevenDigits(QStringLiteral("^1\\d{10}$"));
    int inFleet = 0;
    for (const DemoVehicle &v : world.vehicles()) {
        plates.insert(v.plate);
        ids.insert(v.terminalId);
        QVERIFY2(elevenDigits.match(v.terminalId).hasMatch(), qPrintable(v.terminalId));
        QVERIFY(v.plate.startsWith(QStringLiteral("皖A")));
        QVERIFY(!v.password.isEmpty());
        inFleet += v.inFleet ? 1 : 0;
        // Within the ring road around the default map centre.
        QVERIFY(DemoWorld::metresBetween(QPointF(v.longitude, v.latitude),
                                         QPointF(DemoWorld::CentreLongitude, DemoWorld::CentreLatitude))
                < 5000);
    }
    // The set sizes equal the vehicle count only if no plate and no terminal ID repeats.
    QCOMPARE(plates.size(), world.vehicles().size());
    QCOMPARE(ids.size(), world.vehicles().size());
    QCOMPARE(inFleet, expectedFleet);
    QCOMPARE(world.fleet().terminalIds.size(), expectedFleet);
    // The fleet has a name exactly when it has at least one vehicle.
    QCOMPARE(world.fleet().name.isEmpty(), expectedFleet == 0);
    QCOMPARE(world.settings().relayPort, quint16(9001));
    if (expectedSingles > 0)
        QVERIFY(world.loginsText().contains(world.vehicles().first().plate + QStringLiteral("  ")
                                            + world.vehicles().first().password));
    if (expectedFleet > 0)
        QVERIFY(world.loginsText().contains(world.fleet().name + QStringLiteral(" / ") + world.fleet().password));
    // One vehicle is one, not "1 vehicles".
    QCOMPARE(world.loginsText().contains(QLatin1String(", 1 vehicle ")), expectedFleet == 1);
    QVERIFY(!world.loginsText().contains(QLatin1String(" 1 vehicles")));
}

void TestDemoWorld::vehiclesDriveAlongTheirLoops()
{
    VirtualClock clock;
    DemoWorld::Settings settings;
    settings.alarmIntervalMs = 0;
    DemoWorld world(settings);
    QHash<QString, QList<Report>> reports;
    auto snapshot = [&](const QString &terminalId) {
        const DemoVehicle *v = world.vehicle(terminalId);
        reports[terminalId].append(
            Report { QPointF(v->longitude, v->latitude), v->distance, v->speedKmh, v->direction, v->time });
    };
    // The snapshot taken before start() gives each vehicle one report up front. An online vehicle
    // therefore ends with steps + 1 reports.
    for (const DemoVehicle &v : world.vehicles())
        snapshot(v.terminalId);
    connect(&world, &DemoWorld::positionReported, this, snapshot);
    world.start();
    const int steps = 60;
    // Each advance of one report interval should bring exactly one report from every online
    // vehicle.
    for (int i = 0; i < steps; ++i)
        clock.advance(settings.reportIntervalMs);
    world.stop();
    // These ten intervals come after stop(). The size checks below fail if any report arrives
    // during them.
    clock.advance(10 * settings.reportIntervalMs);

    int moving = 0;
    int parked = 0;
    int offline = 0;
    bool someStopped = false;
    for (const DemoVehicle &v : world.vehicles()) {
        const QList<Report> &seen = reports.value(v.terminalId);
        // An offline vehicle never reports during the run, and its last time is more than an hour
        // before now.
        if (!v.online) {
            ++offline;
            QCOMPARE(seen.size(), 1);
            QVERIFY(v.time < clock.now().addSecs(-3600));
            continue;
        }
        QCOMPARE(seen.size(), steps + 1);
        for (int i = 1; i <= steps; ++i) {
            const Report &before = seen.at(i - 1);
            const Report &now = seen.at(i);
            QCOMPARE(now.time, seen.first().time.addMSecs(qint64(i) * settings.reportIntervalMs));
            if (v.route < 0) {
                QCOMPARE(now.at, before.at);
                QCOMPARE(now.speedKmh, 0.0);
                continue;
            }
            // Each report lies on the loop, as far along it as the speed
            // of the report before carried it, in the vehicle's direction.
            const QList<QPointF> &loop = world.routes().at(v.route);
            QVERIFY2(distanceToLoop(loop, now.at) < 0.5, qPrintable(v.plate));
            const double length = world.routeLength(v.route);
            // The signed gain along the loop is flipped for reversed vehicles, whose distance
            // counts down.
            double advanced = (now.distance - before.distance) * (v.reversed ? -1 : 1);
            // Adding the length before fmod wraps a gain across the loop's start. For example,
            // with length 3000, going from 2990 to 10 gives a diff of -2980, and (-2980 + 3000)
            // mod 3000 = 20 m.
            advanced = std::fmod(advanced + length, length);
            // The gain must match the previous report's speed over one interval. For example, 36
            // km/h with a 5000 ms interval gives 10 m/s × 5 s = 50 m.
            QVERIFY2(std::abs(advanced - before.speedKmh / 3.6 * settings.reportIntervalMs / 1000.0) < 0.01,
                     qPrintable(QStringLiteral("%1 step %2").arg(v.plate).arg(i)));
            int bearing = 0;
            world.pointAlong(v.route, now.distance, &bearing);
            // A report's direction is the loop's bearing at its distance, turned by 180 for a
            // vehicle driving the loop backwards.
            QCOMPARE(now.direction, v.reversed ? (bearing + 180) % 360 : bearing);
            QVERIFY(now.speedKmh >= 0 && now.speedKmh < 120);
            // A standstill counts only when two consecutive reports both show zero speed.
            someStopped = someStopped || (now.speedKmh == 0 && i < steps && seen.at(i + 1).speedKmh == 0);
        }
        if (v.route < 0)
            ++parked;
        else
            ++moving;
        // A driving vehicle has moved on, unless it stood at a stop the whole
        // while (a report's speed carries it up to the next report).
        const bool stoodThroughout
            = std::all_of(seen.cbegin(), seen.cend() - 1, [](const Report &report) { return report.speedKmh == 0; });
        QVERIFY(v.route < 0 || seen.last().at != seen.first().at || stoodThroughout);
    }
    // These lower bounds hold for the default settings used here.
    QVERIFY(moving >= 15);
    QVERIFY(parked > 0);
    QVERIFY(offline > 0);
    // Vehicles stand a while now and then, and drive on.
    QVERIFY(someStopped);
}

void TestDemoWorld::raisesAnAlarmNowAndThen()
{
    VirtualClock clock;
    DemoWorld::Settings settings;
    settings.reportIntervalMs = 5000;
    settings.alarmIntervalMs = 60000;
    DemoWorld world(settings);
    struct Raised
    {
        QString terminalId;
        quint32 word;
        quint32 reported;
    };
    QList<Raised> alarms;
    connect(&world, &DemoWorld::alarmRaised, this, [&](const QString &terminalId, quint32 word) {
        // The vehicle's alarmWord is recorded inside the handler, which shows the word is already
        // set when alarmRaised fires.
        alarms.append({ terminalId, word, world.vehicle(terminalId)->alarmWord });
    });
    world.start();
    // With a 60000 ms alarm interval, nothing is raised at 59999 ms, and exactly one alarm is
    // raised at 60000 ms.
    clock.advance(59999);
    QVERIFY(alarms.isEmpty());
    clock.advance(1);
    QCOMPARE(alarms.size(), 1);
    const QString terminalId = alarms.first().terminalId;
    const quint32 word = alarms.first().word;
    QVERIFY(world.vehicle(terminalId)->online);
    QCOMPARE(alarms.first().reported, word);
    bool known = false;
    for (int bit : DemoWorld::alarmBits())
        known = known || word == (1u << bit);
    QVERIFY2(known, qPrintable(QString::number(word, 16)));

    // An alarm lasts one report.
    clock.advance(5000);
    // One 5000 ms report after the alarm, the word is back to 0.
    QCOMPARE(world.vehicle(terminalId)->alarmWord, 0u);
    clock.advance(55000);
    // Another 55000 ms brings the clock to 60 s after the first alarm, and the second alarm
    // follows.
    QCOMPARE(alarms.size(), 2);

    // Only online vehicles of the world raise alarms.
    QVERIFY(!world.raiseAlarm(QStringLiteral("10000000000"), 1));
    for (const DemoVehicle &candidate : world.vehicles()) {
        if (!candidate.online)
            QVERIFY(!world.raiseAlarm(candidate.terminalId, 1));
    }
    QVERIFY(!world.raiseAlarm(world.vehicles().first().terminalId, 0));
    // An overspeed alarm comes from a vehicle driving faster than the limit only.
    world.stop();
    const DemoVehicle *fast = nullptr;
    const DemoVehicle *slow = nullptr;
    // Steps by hand for at most 720 intervals (an hour at 5 s) until both an online vehicle above
    // OverspeedKmh and one at or below it have been seen.
    for (int i = 0; i < 720 && !(fast && slow); ++i) {
        clock.advance(settings.reportIntervalMs);
        world.step();
        for (const DemoVehicle &v : world.vehicles()) {
            if (v.online && v.speedKmh > DemoWorld::OverspeedKmh)
                fast = &v;
            else if (v.online)
                slow = &v;
        }
    }
    QVERIFY(fast && slow);
    // A refused raise emits no signal, so the alarm count stays at 2.
    QVERIFY(!world.raiseAlarm(slow->terminalId, 1u << 1));
    QCOMPARE(alarms.size(), 2);
    QVERIFY(world.raiseAlarm(fast->terminalId, 1u << 1));
    QCOMPARE(alarms.size(), 3);
    QCOMPARE(fast->alarmWord, 1u << 1);
}

void TestDemoWorld::aSeedGivesTheSameDrive()
{
    // Each drive builds its own clock and world, so the two runs share no state.
    auto drive = [](quint32 worldNumber) {
        VirtualClock clock;
        DemoWorld::Settings settings;
        settings.worldNumber = worldNumber;
        DemoWorld world(settings);
        world.start();
        clock.advance(40 * settings.reportIntervalMs);
        QList<QPointF> out;
        for (const DemoVehicle &v : world.vehicles())
            out.append(QPointF(v.longitude, v.latitude));
        return out;
    };
    QCOMPARE(drive(7), drive(7));
    QVERIFY(drive(7) != drive(8));
}

// Where a vehicle was and is does not depend on when the world was made:
// a world made later reports every vehicle where the earlier one's drive
// has brought it, and tells the same past. An offline vehicle went off at
// the same moment in both, before either started, and stands where it went off.
void TestDemoWorld::aRestartDrivesOnTheSameDrive()
{
    const QDateTime first(QDate(2026, 1, 10), QTime(9, 30));
    VirtualClock clock(first);
    DemoWorld::Settings settings;
    settings.alarmIntervalMs = 0;
    DemoWorld earlier(settings);
    // The past moments are the morning before, both sides of the preceding midnight, and ten
    // minutes before the earlier world was made.
    const QList<QDateTime> past { QDateTime(QDate(2026, 1, 9), QTime(8, 49, 39)),
                                  QDateTime(QDate(2026, 1, 9), QTime(23, 59, 58)),
                                  QDateTime(QDate(2026, 1, 10), QTime(0, 0, 1)), first.addSecs(-600) };
    // The first restart comes an hour and 17 s after the first world was made; the second comes a
    // day and five hours after it.
    for (const QDateTime &restart : { first.addSecs(3600 + 17), first.addDays(1).addSecs(5 * 3600) }) {
        clock.setNow(restart);
        // Stepping at the restart moment brings the earlier world up to the time at which the
        // later one is built.
        earlier.step();
        const DemoWorld later(settings);
        int moving = 0;
        int offline = 0;
        for (const DemoVehicle &v : later.vehicles()) {
            const DemoVehicle *before = earlier.vehicle(v.terminalId);
            QVERIFY(before);
            QCOMPARE(v.online, before->online);
            if (v.online) {
                moving += v.route >= 0 ? 1 : 0;
            } else {
                ++offline;
                QVERIFY2(
                    v.time == before->time && v.time < first,
                    qPrintable(QStringLiteral("%1 went off at %2, and at %3 in the world made before")
                                   .arg(v.plate, v.time.toString(Qt::ISODate), before->time.toString(Qt::ISODate))));
                // An offline vehicle's last report must be the same in both worlds.
                QCOMPARE(later.lastReport(v), earlier.lastReport(*before));
                QCOMPARE(v.speedKmh, 0.0);
            }
            // Live: the later world's first report is the earlier one's report now.
            QCOMPARE(QPointF(v.longitude, v.latitude), QPointF(before->longitude, before->latitude));
            QCOMPARE(v.direction, before->direction);
            QCOMPARE(v.speedKmh, before->speedKmh);
            for (const QDateTime &moment : past) {
                // Only position and direction are compared at past moments.
                const DemoWorld::Fix then = later.fixAt(v, moment);
                const DemoWorld::Fix told = earlier.fixAt(*before, moment);
                QVERIFY2(then.lonLat == told.lonLat && then.direction == told.direction,
                         qPrintable(QStringLiteral("%1 at %2").arg(v.plate, moment.toString(Qt::ISODate))));
            }
        }
        QVERIFY(moving > 10);
        // The default settings give exactly two offline vehicles.
        QCOMPARE(offline, 2);
    }
}

void TestDemoWorld::pointsAlongALoopWrap()
{
    DemoWorld world;
    QVERIFY(!world.routes().isEmpty());
    for (int route = 0; route < world.routes().size(); ++route) {
        const double length = world.routeLength(route);
        QVERIFY(length > 1000);
        // Distance 0 is the loop's first point.
        QCOMPARE(world.pointAlong(route, 0), world.routes().at(route).first());
        for (double d : { 10.0, length / 3, length - 1 }) {
            const QPointF at = world.pointAlong(route, d);
            // Adding whole lengths, or subtracting them, wraps back onto the same point, within a
            // millimetre.
            QVERIFY(DemoWorld::metresBetween(world.pointAlong(route, d + length), at) < 1e-3);
            QVERIFY(DemoWorld::metresBetween(world.pointAlong(route, d - 2 * length), at) < 1e-3);
        }
    }
    // A route index out of range in either direction yields a null QPointF.
    QCOMPARE(world.pointAlong(-1, 5), QPointF());
    QCOMPARE(world.pointAlong(int(world.routes().size()), 5), QPointF());
}

QUONDA_TEST(TestDemoWorld)
#include "tst_DemoWorld.moc"
