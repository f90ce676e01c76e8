/*
 * Drives CoursePlayer against a host that records each drawing and notification call, so the tests
 * can check which markers, lines and list moves one step or jump produces. Steps are taken
 * directly with playPath, jumpTo, selectRow or changeView, or by a timer that fires as the virtual
 * clock is advanced. Before each test, init points AppPaths at a temporary directory, resets the
 * settings and creates a fresh clock. Settings that a test changes are therefore gone by the next
 * test.
 */
#include "TestRegistry.h"
#include "TrackSamples.h"

#include "core/manager/SettingManager.h"
#include "map/DetailAnnotation.h"
#include "map/playback/CoursePlayer.h"
#include "platform/AppPaths.h"
#include "platform/Timer.h"
#include "platform/VirtualClock.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Records what the player asks of the screen, with the map of a 320 x 568
// screen whose every point lies in the middle unless told otherwise.
class RecordingHost : public CoursePlayerHost
{
public:
    // One followStep call: the row to mark and the list offset given with it.
    struct Follow
    {
        int stepIndex;
        double offset;
    };
    // Only a full clear is logged here.
    QStringList log;
    QList<Follow> follows;
    // Vehicle markers now on the map; replacing one removes it from this list.
    QList<std::shared_ptr<DetailAnnotation>> vehicles;
    // Step numbers passed when a vehicle marker was turned into a trace marker, in call order.
    QList<int> traceMarkers;
    QList<QPair<int, int>> lines;
    // Answer given by showsVehicleAt for every step; false makes the player believe the vehicle
    // left the view.
    bool vehicleShown = true;
    int centred = 0;
    int paused = 0;
    int finished = 0;

    // A clear empties every list, so the counts describe only what was drawn since the last
    // redraw.
    void removeAllAnnotationsAndOverlays() override
    {
        log << QStringLiteral("clear");
        vehicles.clear();
        traceMarkers.clear();
        lines.clear();
    }
    void addLine(int fromStep, int toStep) override { lines.append({ fromStep, toStep }); }
    void replaceVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle, int step) override
    {
        // removeAll matches by shared_ptr identity, so only that exact marker object goes.
        vehicles.removeAll(vehicle);
        traceMarkers.append(step);
    }
    void addVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle) override { vehicles.append(vehicle); }
    bool showsVehicleAt(const CourseStep &) const override { return vehicleShown; }
    void centerOnVehicleAt(const CourseStep &) override { ++centred; }
    void followStep(int stepIndex, double offset) override { follows.append({ stepIndex, offset }); }
    void playbackPaused() override { ++paused; }
    void playFinished() override { ++finished; }
};

// setTrack takes a shared const track, so each test parses its rows into one.
std::shared_ptr<const CourseTrack> trackOf(const QJsonArray &rows)
{
    return std::make_shared<const CourseTrack>(CourseTrack::fromAnswer(rows));
}
} // namespace

class TestCoursePlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void listOffset_data();
    void listOffset();
    void fourStepsThatRepeatAPosition();
    void oneStepTrack();
    void jumpRedrawsOnceAndEndsPastTheTarget();
    void jumpToTheLastStepEnds();
    void playPauseAndStop();
    void stepInterval_data();
    void stepInterval();
    void markerImageBySpeed_data();
    void markerImageBySpeed();
    void stepsWithoutPositionAreNotDrawn();
    void recentresWhenTheVehicleLeavesTheView_data();
    void recentresWhenTheVehicleLeavesTheView();
    void pointMode();

private:
    // One directory for the whole test object. init points AppPaths at it before every test
    // function.
    QTemporaryDir m_dir;
    // Recreated for each test, so no timer or elapsed time carries over from the one before.
    std::unique_ptr<VirtualClock> m_clock;
};

void TestCoursePlayer::init()
{
    AppPaths::setRoot(m_dir.path());
    // The root is set first, so the reset works against the temporary directory and each test
    // starts from default settings.
    SettingManager::sharedInstance().resetForTest();
    m_clock = std::make_unique<VirtualClock>();
}

void TestCoursePlayer::cleanup()
{
    // The clock goes before the root is cleared, undoing init in reverse order.
    m_clock.reset();
    AppPaths::setRoot(QString());
}

void TestCoursePlayer::listOffset_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("i");
    QTest::addColumn<double>("offset");
    // The table shows the rule: 0 up to row 2, then 25 per row, so row 50 gives (50 - 2) * 25 =
    // 1200. For 100 steps the offset stops at 2375, and a 4-step list never scrolls.
    QTest::newRow("100 steps, i 0") << 100 << 0 << 0.0;
    QTest::newRow("100 steps, i 1") << 100 << 1 << 0.0;
    QTest::newRow("100 steps, i 2") << 100 << 2 << 0.0;
    QTest::newRow("100 steps, i 3") << 100 << 3 << 25.0;
    QTest::newRow("100 steps, i 50") << 100 << 50 << 1200.0;
    QTest::newRow("100 steps, i 98") << 100 << 98 << 2375.0;
    QTest::newRow("100 steps, i 99") << 100 << 99 << 2375.0;
    QTest::newRow("4 steps, i 0") << 4 << 0 << 0.0;
    QTest::newRow("4 steps, i 1") << 4 << 1 << 0.0;
    QTest::newRow("4 steps, i 2") << 4 << 2 << 0.0;
    QTest::newRow("4 steps, i 3") << 4 << 3 << 0.0;
}

void TestCoursePlayer::listOffset()
{
    QFETCH(int, n);
    QFETCH(int, i);
    QFETCH(double, offset);
    QCOMPARE(CoursePlayer::listOffset(quint64(i), quint64(n)), offset);
}

void TestCoursePlayer::fourStepsThatRepeatAPosition()
{
    QJsonArray rows = TrackSamples::straight(4);
    // Step 2 stands where step 1 stood.
    QJsonObject repeated = rows.at(2).toObject();
    // Only the longitude needs copying, because every sample shares one latitude.
    repeated.insert(QStringLiteral("Longitude"), rows.at(1).toObject().value(QStringLiteral("Longitude")));
    rows.replace(2, repeated);
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(rows));

    // The first call draws step 0 as the vehicle. The second draws step 1 and leaves a trace at
    // step 0.
    player.playPath();
    player.playPath();
    QCOMPARE(host.vehicles.size(), 1);
    const auto atStep1 = host.vehicles.first();
    QCOMPARE(host.traceMarkers, QList<int>({ 0 }));

    // Step 2 has the same position as step 1.
    player.playPath();
    // A line of no length, and the markers stay as they were.
    QCOMPARE(host.lines, (QList<QPair<int, int>>({ { 0, 1 }, { 1, 2 } })));
    QCOMPARE(host.vehicles, QList<std::shared_ptr<DetailAnnotation>>({ atStep1 }));
    QCOMPARE(host.traceMarkers, QList<int>({ 0 }));
    QCOMPARE(player.indexArray(), QList<int>({ 0, 1, 2 }));

    player.playPath();
    QCOMPARE(host.lines.last(), (QPair<int, int>(2, 3)));
    // The trace left at the repeated position carries step 2, the last step drawn there, not step
    // 1 where that marker was first put.
    QCOMPARE(host.traceMarkers, QList<int>({ 0, 2 }));
    QCOMPARE(player.oldPlayIndex(), quint64(2));
    // Drawing the last of four steps ends play at once, with the index one past the end and a
    // single finish notice.
    QVERIFY(player.isPlayEnd());
    QCOMPARE(host.finished, 1);
    QCOMPARE(player.curPlayIndex(), quint64(4));
}

void TestCoursePlayer::oneStepTrack()
{
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(1)));
    // togglePlaying returns true when it switches play on. The timer only runs once start is
    // called.
    QVERIFY(player.togglePlaying());
    player.start();
    // 600 ms is the interval used when no speed is set, so this is exactly one tick.
    m_clock->advance(600);
    QCOMPARE(host.vehicles.size(), 1);
    QVERIFY(host.lines.isEmpty());
    QVERIFY(player.isPlayEnd());
    QVERIFY(!player.isPlaying());
    // Reaching the end pauses as well as finishes, and both notices come once.
    QCOMPARE(host.paused, 1);
    QCOMPARE(host.finished, 1);
    QVERIFY(!player.timer());
    // Nothing more happens: the timer is gone.
    m_clock->advance(5000);
    QCOMPARE(host.finished, 1);
    QCOMPARE(player.curPlayIndex(), quint64(1));
}

void TestCoursePlayer::jumpRedrawsOnceAndEndsPastTheTarget()
{
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(100)));
    player.jumpTo(10);
    // Jumping draws every step from 0 through 10 and leaves the index one past the target, as a
    // tick would.
    QCOMPARE(player.curPlayIndex(), quint64(11));
    // The list and the slider follow once, as the last tick left them: the
    // reload before step 10 was drawn, so row 9 is the marked one.
    QCOMPARE(host.follows.size(), 1);
    QCOMPARE(host.follows.first().stepIndex, 10);
    // (10 - 2) * 25 = 200, following the listOffset rule.
    QCOMPARE(host.follows.first().offset, 8 * 25.0);
    // Ten traces for steps 0 to 9 and ten lines, 0-1 through 9-10, with the vehicle on step 10.
    QCOMPARE(host.traceMarkers.size(), 10);
    QCOMPARE(host.lines.size(), 10);
    QCOMPARE(host.vehicles.size(), 1);
    QCOMPARE(player.indexArray().size(), 11);
    QVERIFY(!player.isPlayEnd());
    QCOMPARE(host.finished, 0);

    // Playing on continues at step 11.
    host.follows.clear();
    player.playPath();
    QCOMPARE(host.follows.first().stepIndex, 11);
    QCOMPARE(player.curPlayIndex(), quint64(12));
}

void TestCoursePlayer::jumpToTheLastStepEnds()
{
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(5)));
    // Selecting the last row of five works like a jump to it, so play ends there.
    player.selectRow(4);
    QVERIFY(player.isPlayEnd());
    QCOMPARE(host.finished, 1);
    QCOMPARE(player.curPlayIndex(), quint64(5));
    // Play after the end starts over at step 0.
    QVERIFY(player.togglePlaying());
    QVERIFY(!player.isPlayEnd());
    QCOMPARE(player.curPlayIndex(), quint64(0));
}

void TestCoursePlayer::playPauseAndStop()
{
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(20)));
    QVERIFY(player.togglePlaying());
    player.start();
    QVERIFY(player.isPlaying());
    // Three ticks draw steps 0, 1 and 2.
    m_clock->advance(3 * 600);
    QCOMPARE(player.curPlayIndex(), quint64(3));

    // Pause: the timer goes, the markers stay.
    QVERIFY(!player.togglePlaying());
    QVERIFY(!player.timer());
    m_clock->advance(3000);
    QCOMPARE(player.curPlayIndex(), quint64(3));
    // Traces mark steps 0 and 1, and the vehicle sits on step 2.
    QCOMPARE(host.traceMarkers.size(), 2);

    // Play again continues at step 3.
    QVERIFY(player.togglePlaying());
    player.start();
    m_clock->advance(600);
    QCOMPARE(player.curPlayIndex(), quint64(4));
    // The one tick after resuming draws step 3, joined to step 2.
    QCOMPARE(host.lines.last(), (QPair<int, int>(2, 3)));

    // Stop: index 0, nothing running, playing off.
    player.reset();
    player.clearCoursePlayTimer();
    QVERIFY(!player.isPlaying());
    QVERIFY(!player.timer());
    QCOMPARE(player.curPlayIndex(), quint64(0));
    QVERIFY(player.indexArray().isEmpty());
    m_clock->advance(3000);
    QCOMPARE(player.curPlayIndex(), quint64(0));
}

void TestCoursePlayer::stepInterval_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("intervalMs");
    // The setting is in seconds and may be text or a number. Absent, zero, negative or unreadable
    // values all fall back to 600 ms.
    QTest::newRow("absent") << QVariant() << 600;
    QTest::newRow("0.2") << QVariant(QStringLiteral("0.2")) << 200;
    QTest::newRow("1.0") << QVariant(1.0) << 1000;
    QTest::newRow("0") << QVariant(QStringLiteral("0")) << 600;
    QTest::newRow("not a number") << QVariant(QStringLiteral("fast")) << 600;
    QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << 600;
}

void TestCoursePlayer::stepInterval()
{
    QFETCH(QVariant, setting);
    QFETCH(int, intervalMs);
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaySpeedKey),
                                                     setting);
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(10)));
    player.togglePlaying();
    player.start();
    QCOMPARE(player.timer()->interval(), intervalMs);
    // The step comes exactly when the interval ends, not a millisecond sooner.
    m_clock->advance(intervalMs - 1);
    QCOMPARE(player.curPlayIndex(), quint64(0));
    m_clock->advance(1);
    QCOMPARE(player.curPlayIndex(), quint64(1));
}

void TestCoursePlayer::markerImageBySpeed_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("image");
    // The image is chosen from the floored speed: below 1 gives map_car_3.png, and 1 up to 35.9
    // gives map_car_2.png.
    QTest::newRow("0") << 0.0 << QStringLiteral("map_car_3.png");
    QTest::newRow("0.6 rounds down") << 0.6 << QStringLiteral("map_car_3.png");
    QTest::newRow("1.0") << 1.0 << QStringLiteral("map_car_2.png");
    QTest::newRow("35.9") << 35.9 << QStringLiteral("map_car_2.png");
}

void TestCoursePlayer::markerImageBySpeed()
{
    QFETCH(double, speed);
    QFETCH(QString, image);
    RecordingHost host;
    CoursePlayer player(&host);
    // One record, so a single playPath draws only the vehicle marker.
    player.setTrack(
        trackOf({ TrackSamples::record(QStringLiteral("2014-05-06 08:00:00"), 31859600, 117271000, speed, 45) }));
    player.playPath();
    QCOMPARE(host.vehicles.size(), 1);
    QCOMPARE(host.vehicles.first()->imageName(), image);
    // The marker keeps the floored speed as a float, so 35.9 becomes 35.
    QCOMPARE(host.vehicles.first()->speed(), float(std::floor(speed)));
    QCOMPARE(host.vehicles.first()->direction(), 45);
    QCOMPARE(host.vehicles.first()->GPSTime(), QStringLiteral("2014-05-06 08:00:00"));
}

void TestCoursePlayer::stepsWithoutPositionAreNotDrawn()
{
    QJsonArray rows = TrackSamples::straight(4);
    QJsonObject nowhere = rows.at(1).toObject();
    // Zero latitude and longitude mark a step with no position, which CourseTrack treats as not
    // drawable.
    nowhere.insert(QStringLiteral("Latitude"), 0);
    nowhere.insert(QStringLiteral("Longitude"), 0);
    rows.replace(1, nowhere);
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(rows));
    // changeView(3) draws steps 0 through 3 in one go and leaves the index at 4.
    player.changeView(3);
    // Step 1 keeps its index (the list and slider count it) but has no marker
    // and no line: the line goes on from step 0 to step 2.
    QCOMPARE(player.indexArray(), QList<int>({ 0, 2, 3 }));
    QCOMPARE(host.lines, (QList<QPair<int, int>>({ { 0, 2 }, { 2, 3 } })));
    QCOMPARE(host.traceMarkers, QList<int>({ 0, 2 }));
    QCOMPARE(player.curPlayIndex(), quint64(4));
}

void TestCoursePlayer::recentresWhenTheVehicleLeavesTheView_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("recentred");
    QTest::newRow("where the user sees it") << true << false;
    QTest::newRow("out of sight") << false << true;
}

void TestCoursePlayer::recentresWhenTheVehicleLeavesTheView()
{
    QFETCH(bool, shown);
    QFETCH(bool, recentred);
    RecordingHost host;
    host.vehicleShown = shown;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(3)));
    // One step, drawn at step 0; the host's answer decides whether the player centres on it.
    player.playPath();
    // The player centres once when the vehicle is out of sight and never otherwise.
    QCOMPARE(host.centred, recentred ? 1 : 0);
}

void TestCoursePlayer::pointMode()
{
    // The playback style key set to "1" turns off the lines between steps.
    SettingManager::sharedInstance().setSettingValue(
        QLatin1String(SettingManager::kSettingCoursePlaybackStyleLineOnKey), QStringLiteral("1"));
    RecordingHost host;
    CoursePlayer player(&host);
    player.setTrack(trackOf(TrackSamples::straight(5)));
    // Drawing to step 4 of five leaves traces at steps 0 to 3 and no line at all.
    player.changeView(4);
    QVERIFY(host.lines.isEmpty());
    QCOMPARE(host.traceMarkers.size(), 4);
}

QUONDA_TEST(TestCoursePlayer)
#include "tst_CoursePlayer.moc"
