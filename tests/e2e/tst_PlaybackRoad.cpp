/*
 * Logs a demo vehicle in, downloads its last hour of track on the playback tab and plays it to the
 * end, all on the virtual clock. The test first picks the vehicle and sets the playback settings,
 * then moves through the date picker, the query, the slider and the play button in the order the
 * screen needs. Each later check reads the same step count, which comes from the downloaded path.
 * The test closes by leaving the tab while a second playback runs.
 */
#include "DemoAppRoad.h"

#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "map/DetailAnnotation.h"
#include "map/playback/CoursePlayListModel.h"
#include "map/playback/CourseTrackOverlay.h"
#include "map/playback/VEMCoursePlaybackView.h"
#include "peers/DemoPeers.h"
#include "peers/DemoWorld.h"
#include "peers/FakeWebService.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Toast.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>

// A vehicle's track of the last hour, downloaded from the demo peers and
// played to its end on the real application.
class TestPlaybackRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void lastHourDownloadsAndPlaysToTheEnd();
};

void TestPlaybackRoad::init()
{
    // The rest of init is skipped when the peers fail to start, so a failed start is reported as
    // it is and is not followed by a launch with no peers.
    startPeers(3, 2, QDateTime(QDate(2026, 1, 1), QTime(10, 30)));
    if (QTest::currentTestFailed())
        return;
    // The session is reset before the routes are installed and the application is launched, so the
    // login screen appears with no leftover user.
    resetSession();
    ApplicationRoutes::install();
    launch();
}

void TestPlaybackRoad::cleanup()
{
    tearDown();
}

void TestPlaybackRoad::lastHourDownloadsAndPlaysToTheEnd()
{
    // A single vehicle that drives its loop.
    const DemoVehicle *driving = nullptr;
    // Keeps the first vehicle that is outside the fleet and has a route; the `!driving` test stops
    // later matches from replacing it.
    for (const DemoVehicle &v : m_peers->world()->vehicles()) {
        if (!v.inFleet && v.route >= 0 && !driving)
            driving = &v;
    }
    QVERIFY(driving);
    const DemoVehicle vehicle = *driving;

    QVERIFY(loginScreen());
    logIn(vehicle.plate, vehicle.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    QTRY_VERIFY_WITH_TIMEOUT(main->tabScreen(2), patienceMs);

    // The playback tab, at the quickest step interval, with the standing steps too.
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaySpeedKey),
                                                     QStringLiteral("0.2"));
    // Both settings are written before the tab is opened, so the first query already uses them.
    SettingManager::sharedInstance().setSettingValue(
        QLatin1String(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey), QStringLiteral("0"));
    QTest::mouseClick(main->tabBar()->button(2), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 2, patienceMs);
    auto *playback = qobject_cast<VEMCoursePlaybackView *>(main->tabScreen(2));
    QVERIFY(playback);
    QTRY_VERIFY_WITH_TIMEOUT(playback->isVisible(), patienceMs);

    // The last hour: from an hour ago to now.
    const QDateTime now = m_clock->now();
    // The first click on the start button opens the picker and the second closes it, which fixes
    // the start time at the picked moment.
    QTest::mouseClick(playback->startButton(), Qt::LeftButton);
    QVERIFY(playback->picker()->isVisible());
    playback->picker()->pick(now.addSecs(-3600));
    QTest::mouseClick(playback->startButton(), Qt::LeftButton);
    QVERIFY(!playback->picker()->isVisible());
    // The start is cut to its minute (seconds 00) and the end is stretched to the end of now's
    // minute (seconds 59), so the query covers a little more than 3600 s.
    QCOMPARE(playback->startDateString(), now.addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:00")));
    QCOMPARE(playback->endDateString(), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:59")));

    QTest::mouseClick(playback->queryButton(), Qt::LeftButton);
    // The wait is for the query's answer. Until it arrives the path is empty.
    QTRY_VERIFY_WITH_TIMEOUT(!playback->pathData().isEmpty(), patienceMs);
    // A report every 5 s for the hour (the minute of now included), and one
    // at each corner the vehicle turned.
    const qsizetype steps = playback->pathData().size();
    // Counts the steps whose time string ends in the digit 0 or 5. The lower bound is 3600 s / 5 s
    // = 720.
    const auto everyFive
        = std::count_if(playback->pathData().steps().cbegin(), playback->pathData().steps().cend(),
                        [](const CourseStep &step) { return step.gpsTime.back().digitValue() % 5 == 0; });
    QVERIFY2(everyFive >= 720 && everyFive <= 733, qPrintable(QString::number(everyFive)));
    // The ternary keeps the wait from dereferencing a null toast before the toast appears.
    QTRY_COMPARE_WITH_TIMEOUT(Toast::find(playback) ? Toast::find(playback)->text() : QString(),
                              QStringLiteral("下载了%1个").arg(steps), patienceMs);
    QVERIFY(AppMemoryData::sharedInstance().isDownload());
    QVERIFY(playback->playBtn()->isVisible());
    // Lets the virtual clock run for 2 s so the toast and the tab settle before the slider is
    // touched.
    advance(2000, 5);

    // The whole slider is the slider's, in the window, clear of the zoom
    // buttons: a click at its right end takes the track to its last step.
    QWidget *window = m_delegate->window();
    QSlider *slider = playback->pathSlider();
    const QRect sliderArea(slider->mapTo(window, QPoint(0, 0)), slider->size());
    for (QWidget *zoom :
         { static_cast<QWidget *>(playback->zoomInButton()), static_cast<QWidget *>(playback->zoomOutButton()) })
        QVERIFY(!sliderArea.intersects(QRect(zoom->mapTo(window, QPoint(0, 0)), zoom->size())));
    // `QRect::right()` is the last pixel column, so `right() - 1` lands one column inside the
    // slider's right edge.
    const QPoint rightEnd(sliderArea.right() - 1, sliderArea.center().y());
    // `childAt` returns the topmost widget at that point, so this comparison proves that nothing
    // covers the slider there.
    QWidget *under = window->childAt(rightEnd);
    QCOMPARE(under, static_cast<QWidget *>(slider));
    // The click point is mapped from window coordinates into the slider's own coordinates.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, rightEnd));
    // The slider ends at index steps - 1. The player's index then equals the step count, meaning
    // every step has been passed.
    QCOMPARE(slider->value(), int(steps - 1));
    QCOMPARE(playback->player()->curPlayIndex(), quint64(steps));
    QVERIFY(playback->player()->isPlayEnd());
    advance(2000, 5);

    QTest::mouseClick(playback->playBtn(), Qt::LeftButton);
    // A non-null timer shows that the playback has started stepping.
    QTRY_VERIFY_WITH_TIMEOUT(playback->player()->timer(), patienceMs);
    // The speed setting gives 200 ms a step, so this plays about half the track. With 800 steps,
    // for example, that is 400 × 200 = 80 000 ms.
    advance(qint64(steps / 2) * 200, 5);
    QVERIFY(playback->isPlaying());
    QVERIFY(playback->trackOverlay()->lineCount() > 100);
    playback->showTableView();
    // The short real wait lets the table view paint before the window is grabbed.
    QTest::qWait(50);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("playback.png")));

    // Plays the remaining steps at 200 ms each, with 1000 ms more as margin so that the end is
    // reached.
    advance(qint64(steps - steps / 2) * 200 + 1000, 5);
    QTRY_VERIFY_WITH_TIMEOUT(!playback->isPlaying(), patienceMs);
    QVERIFY(playback->player()->isPlayEnd());
    QCOMPARE(playback->player()->curPlayIndex(), quint64(steps));
    QCOMPARE(Toast::find(playback) ? Toast::find(playback)->text() : QString(), QStringLiteral("播放完毕"));
    // The track ends where the vehicle drives now.
    const MapCoordinate last = playback->pathData().at(steps - 1).coordinate;
    // The player's annotation must stand at the coordinate of the final downloaded step.
    QCOMPARE(playback->player()->oldAnnotation()->coordinate(), last);

    // Leaving the tab during a new playback stops it.
    QTest::mouseClick(playback->playBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(playback->player()->timer(), patienceMs);
    // Tab 6 is a different tab. Choosing it must stop the timer that the second playback started.
    QTest::mouseClick(main->tabBar()->button(6), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 6, patienceMs);
    QVERIFY(!playback->isPlaying());
    QVERIFY(!playback->player()->timer());
}

QUONDA_TEST(TestPlaybackRoad)
#include "tst_PlaybackRoad.moc"
