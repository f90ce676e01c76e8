/*
 * Tests the vehicle track-playback screen against a local fake web service. initTestCase creates
 * the service and its one vehicle once. init resets the session and settings and builds a fresh
 * screen, and each test then drives it through its slots, buttons, slider, list and notifications.
 * The tests check the request sent, the track that comes back, the map, the list of steps, and
 * which widgets cover what. Time moves only through m_clock->advance, and the tests expect timers,
 * animations and banners to follow it. settle() drains background work and pending events so that
 * a download's reply has been applied before anything is checked.
 */
#include "MapCovers.h"
#include "SessionReset.h"
#include "TestRegistry.h"
#include "TrackSamples.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "map/CalloutAnnotationView.h"
#include "map/DetailAnnotation.h"
#include "map/playback/CoursePlayListModel.h"
#include "map/playback/CourseTrackOverlay.h"
#include "map/playback/VEMCoursePlaybackView.h"
#include "peers/DemoTracks.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/IdleInhibitor.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"
#include "platform/ui/Toast.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Shared by the fake vehicle registered in initTestCase and the car handed to every screen in
// makeScreen, so both sides name the same vehicle.
const QString terminal = QStringLiteral("13912345678");
// Lower case here; the caption checked in backgroundAndForeground shows the letter upper-cased.
const QString plate = QStringLiteral("皖a12345");

// Where a slider draws its handle now, in the slider's points.
QRect handleOf(QSlider *slider)
{
    // Copies the slider's current range, position and steps into a style option, so the returned
    // rectangle follows the handle as the value changes. wholeSliderInReachOnBothScreens uses it
    // to find the grip before a drag and to check the handle's right edge afterwards.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.state |= QStyle::State_Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = slider->invertedAppearance();
    // The rectangle is in the slider's own coordinates, the same ones sendMouse expects.
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// Sends one raw mouse event straight to the widget. A press, a run of moves with the button held,
// and a release therefore make a drag that QTest's click helpers cannot express.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons held)
{
    // A move carries no button of its own, only those in held; press and release name the left
    // button.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is derived from the widget, so any handler that reads it agrees with the
    // local point.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// One row per screen height, in the column "screen".
void bothScreens()
{
    // Rows for the tests whose data functions call this; each test reads the size with
    // QFETCH(QSize, screen).
    QTest::addColumn<QSize>("screen");
    QTest::newRow("tall") << ScreenMetrics::tallScreen;
    QTest::newRow("short") << ScreenMetrics::shortScreen;
}

// The widgets of the track tab that lie over its map, by name, in the tab's points.
QList<MapCovers::Area> coversOf(VEMCoursePlaybackView *screen)
{
    // Each name is the text that hiddenUnder can report, so a failure message says which control
    // was in the way.
    return MapCovers::shownOn(screen,
                              { { QStringLiteral("panel"), screen->subbackground() },
                                { QStringLiteral("panel button"), screen->hidenInfoTextButton() },
                                { QStringLiteral("+ button"), screen->zoomInButton() },
                                { QStringLiteral("- button"), screen->zoomOutButton() },
                                { QStringLiteral("play button"), screen->playBtn() },
                                { QStringLiteral("stop button"), screen->pauseBtn() },
                                { QStringLiteral("slider"), screen->pathSlider() },
                                { QStringLiteral("list of steps"), screen->tableContainer() },
                                { QStringLiteral("track panel's tab"), screen->leftLable() },
                                { QStringLiteral("track panel's button"), screen->leftButton() } });
}

// What keeps a rectangle of the screen from the user's sight: the covers it
// reaches under, and the map's edge where it reaches past it.
QStringList hiddenUnder(VEMCoursePlaybackView *screen, const QRect &shown)
{
    // The map's rectangle is taken in the screen's coordinates: its origin mapped into the screen,
    // plus its size. A rectangle reaching past the map's edge therefore counts as hidden too.
    MapView *map = screen->mapView();
    // An empty list means the whole rectangle is in sight.
    return MapCovers::hiding(coversOf(screen), QRect(map->mapTo(screen, QPoint(0, 0)), map->size()), shown);
}
} // namespace

// One fixture serves every test. The service and its vehicle live for the whole run, while the
// temporary directory, clock and screen are rebuilt in init and torn down in cleanup.
class TestVEMCoursePlaybackView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Each *_data slot fills rows that its namesake reads with QFETCH; the namesake runs once per
    // row, with init and cleanup around each run.
    void initialPeriod_data();
    void initialPeriod();
    void periodCheck_data();
    void periodCheck();
    void pickedTimes();
    void equalTimesPass();
    void downloadOutcomes_data();
    void downloadOutcomes();
    void sendsTheZeroVelocitySetting_data();
    void sendsTheZeroVelocitySetting();
    void finishBannerIgnoresASecondEventWithinItsTime();
    void playPauseAndStop();
    void sliderJumpMarksTheRowBefore();
    void listJump();
    void playsToTheEnd();
    void backgroundAndForeground_data();
    void backgroundAndForeground();
    void leavingTheScreenStopsTheTimer();
    void calloutLooksTheAddressUpOnce();
    void pressOnAnEarlierMarkerShowsItsCallout();
    void centresOnTheFirstUsablePosition();
    void longTrackJumpsToItsEnd();
    void trackPanelSlidesOverASecond();
    void everyControlInReachOnBothScreens_data();
    void everyControlInReachOnBothScreens();
    void wholeSliderInReachOnBothScreens_data();
    void wholeSliderInReachOnBothScreens();
    void playingFollowsTheVehicleClearOfTheCovers_data();
    void playingFollowsTheVehicleClearOfTheCovers();
    void bubbleOpensClearOfTheCovers_data();
    void bubbleOpensClearOfTheCovers();

private:
    // Builds a fresh screen at the default 320×519 size and takes it through the appear steps,
    // destroying any earlier one first.
    void makeScreen();
    // A new screen on a window of that size, in the place the vehicle's
    // screen gives its tabs: under the navigation bar, above the tab strip.
    void makeScreenOn(const QSize &window);
    // Sets the rows the service will answer with, sends the query and waits until the reply is
    // applied.
    void download(const QJsonArray &rows);
    // Returns once the background pool is idle and the event queue has been drained.
    void settle();
    // The text of the banner currently shown on the screen, or an empty string when there is none.
    QString lastToast() const;

    // Started in initTestCase; its recorded calls and scripts are cleared before each test.
    FakeWebService m_service;
    // The vehicle's track as the service answers it.
    QJsonArray m_rows;
    // A new empty directory per test serves as the application's root, so files written by one
    // test never reach the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated in init with a fixed start time, so every period and timer depends only on the
    // advances a test makes.
    std::unique_ptr<VirtualClock> m_clock;
    // Destroyed in cleanup before settle runs, so work that the screen leaves behind finishes
    // before the clock and directory go.
    std::unique_ptr<VEMCoursePlaybackView> m_screen;
};

void TestVEMCoursePlaybackView::initTestCase()
{
    // Must succeed before init reads httpBaseUrl for the server setting.
    QVERIFY(m_service.listenLocal());
    FakeVehicle vehicle;
    vehicle.plate = plate;
    vehicle.terminalId = terminal;
    m_service.addVehicle(vehicle);
    // Ignores the terminal and the period asked for and returns whatever m_rows holds at that
    // moment.
    m_service.setTrackSource([this](const QString &, const QDateTime &, const QDateTime &) { return m_rows; });
}

void TestVEMCoursePlaybackView::init()
{
    // The directory is created before AppPaths points at it, and both happen before the session
    // reset.
    m_dir = std::make_unique<QTemporaryDir>();
    AppPaths::setRoot(m_dir->path());
    resetSessionForTest();
    // Off by default, so panels and lists reach their final place as soon as they are clicked;
    // trackPanelSlidesOverASecond turns it on for itself.
    TimedAnimation::setEnabled(false);
    IdleInhibitor::resetForTest();
    // A fixed "now" of 14:37:12. The second row of initialPeriod uses the same time, so a fresh
    // screen shows exactly that period.
    m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2014, 5, 6), QTime(14, 37, 12)));
    // With earlier calls and scripts gone, a count of 1 means the single request made by this
    // test.
    m_service.clearCalls();
    m_service.clearScripts();
    m_rows = QJsonArray();
    SettingManager &settings = SettingManager::sharedInstance();
    // Points the screen's queries at the fake service.
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), m_service.httpBaseUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             SettingManager::standardGroupText());
    // Zero speeds are downloaded too.
    settings.setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey),
                             QStringLiteral("0"));
    // Built last, so the new screen is created after the settings above are in place.
    makeScreen();
}

void TestVEMCoursePlaybackView::cleanup()
{
    // The screen goes first. settle then runs its leftover background jobs and deferred events
    // while the clock and directory still exist.
    m_screen.reset();
    settle();
    // Undoes trackPanelSlidesOverASecond enabling animations.
    TimedAnimation::setEnabled(false);
    // Undoes makeScreenOn, so the next test starts on the tall screen.
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    // Without this, an alert left open would make AlertPresenter::current() non-null at the start
    // of the next test.
    AlertPresenter::shared().dismissAll();
    m_clock.reset();
    // The root is cleared before the directory it names is deleted.
    AppPaths::setRoot(QString());
    m_dir.reset();
}

void TestVEMCoursePlaybackView::makeScreen()
{
    // The old screen is destroyed before the new one exists. centresOnTheFirstUsablePosition
    // relies on this to compare against a fresh map.
    m_screen.reset();
    m_screen = std::make_unique<VEMCoursePlaybackView>();
    CarMsgEntity car;
    car.VehicleNO = plate;
    car.TerminalID = terminal;
    car.DBHost = QStringLiteral("127.0.0.1");
    // The plate and terminal match the fake vehicle added in initTestCase.
    m_screen->setCarMsg(car);
    m_screen->resize(320, 519);
    // Same order as a screen being presented: load, show, then the will-appear and did-appear
    // steps.
    m_screen->loadViewIfNeeded();
    m_screen->show();
    m_screen->viewWillAppear(false);
    m_screen->viewDidAppear(false);
}

void TestVEMCoursePlaybackView::makeScreenOn(const QSize &window)
{
    // Set before makeScreen, so the screen is built for this window size.
    ScreenMetrics::setScreenSize(window);
    makeScreen();
    // Takes 44 points for the navigation bar and 52 for the tab strip. A window 100 points taller
    // than another therefore gives a screen 100 points taller.
    m_screen->resize(320, window.height() - 44 - 52);
}

void TestVEMCoursePlaybackView::settle()
{
    // Waits in 10 ms slices and processes events between them, so a job that needs the main
    // thread's event loop can still finish.
    while (!Background::pool().waitForDone(10))
        QCoreApplication::processEvents();
    // One more pass delivers what the finished jobs posted back to the main thread.
    QCoreApplication::processEvents();
}

void TestVEMCoursePlaybackView::download(const QJsonArray &rows)
{
    // Set before the query, because the service reads m_rows when it answers.
    m_rows = rows;
    m_screen->onQuery();
    settle();
}

QString TestVEMCoursePlaybackView::lastToast() const
{
    // Compared against an empty string by tests that expect no banner.
    Toast *toast = Toast::find(m_screen.get());
    return toast ? toast->text() : QString();
}

void TestVEMCoursePlaybackView::initialPeriod_data()
{
    // The start is always 08:00:00 of the day. The end keeps the current hour and minute with the
    // seconds set to 59, so 09:05:30 gives 09:05:59.
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("end");
    QTest::newRow("09:05:30") << QTime(9, 5, 30) << QStringLiteral("2014-05-06 09:05:59");
    QTest::newRow("14:37:12") << QTime(14, 37, 12) << QStringLiteral("2014-05-06 14:37:59");
    // At 07:30 the end, 07:30:59, falls before the 08:00:00 start; periodCheck uses this as its
    // refused case.
    QTest::newRow("07:30") << QTime(7, 30) << QStringLiteral("2014-05-06 07:30:59");
}

void TestVEMCoursePlaybackView::initialPeriod()
{
    QFETCH(QTime, now);
    QFETCH(QString, end);
    // Set before initDateTime, which takes the end of the period from the current time.
    m_clock->setNow(QDateTime(QDate(2014, 5, 6), now));
    m_screen->initDateTime();
    QCOMPARE(m_screen->startDateString(), QStringLiteral("2014-05-06 08:00:00"));
    QCOMPARE(m_screen->endDateString(), end);
    QCOMPARE(m_screen->selectDateLabel()->text(), QStringLiteral("2014-05-06"));
    QCOMPARE(m_screen->startTiemlbl()->text(), QStringLiteral("08:00:00"));
}

void TestVEMCoursePlaybackView::periodCheck_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("refused");
    // Refused means the screen shows an alert instead of sending a request. Only 07:30 ends before
    // 08:00:00.
    QTest::newRow("09:05:30 passes") << QTime(9, 5, 30) << false;
    QTest::newRow("07:30 is refused") << QTime(7, 30) << true;
    // 08:00 makes the end 08:00:59; an equal start and end is tested below.
    QTest::newRow("08:00 passes") << QTime(8, 0) << false;
}

void TestVEMCoursePlaybackView::periodCheck()
{
    QFETCH(QTime, now);
    QFETCH(bool, refused);
    m_clock->setNow(QDateTime(QDate(2014, 5, 6), now));
    m_screen->initDateTime();
    m_screen->onQuery();
    settle();
    // Requests that reached the service; a refused period must send none.
    const int requests = int(m_service.calls().size());
    if (!refused) {
        QCOMPARE(requests, 1);
        QVERIFY(!AlertPresenter::shared().current());
        return;
    }
    QCOMPARE(requests, 0);
    AlertView *alert = AlertPresenter::shared().current();
    QVERIFY(alert);
    // The refusal alert's exact title and message.
    QCOMPARE(alert->title(), QStringLiteral("温馨提示"));
    QCOMPARE(alert->message(), QStringLiteral("开始时间大于结束时间了"));
    // The user changes the start time; then the query goes out.
    alert->press(QStringLiteral("确认"));
    QCOMPARE(m_screen->endDateString(), QStringLiteral("2014-05-06 07:30:59"));
    // Opens the picker for the start time.
    m_screen->showTime1();
    QVERIFY(m_screen->picker()->isVisible());
    // Picking 07:00 makes the start 07:00:00, which is before the 07:30:59 end, so the next query
    // is sent.
    m_screen->picker()->pick(QDateTime(QDate(2014, 5, 6), QTime(7, 0)));
    m_screen->onQuery();
    settle();
    QCOMPARE(m_service.calls().size(), 1);
    // A picked start is sent with seconds 00.
    QCOMPARE(m_service.calls().first().argument(QStringLiteral("BeginDate")), QStringLiteral("2014-05-06 07:00:00"));
}

void TestVEMCoursePlaybackView::pickedTimes()
{
    // Opens the picker for the end time; pickerField then reads 2.
    m_screen->showTime2();
    QCOMPARE(VEMCoursePlaybackView::pickerField(), 2);
    m_screen->picker()->pick(QDateTime(QDate(2014, 5, 6), QTime(13, 45)));
    // A picked end gets seconds 59 and a picked start gets 00, so 13:45 becomes 13:45:59 and
    // 13:45:00.
    QCOMPARE(m_screen->endTiemlbl()->text(), QStringLiteral("13:45:59"));
    // Calling the same field's action again while its picker is open closes the picker.
    m_screen->showTime2();
    QVERIFY(!m_screen->picker()->isVisible());
    m_screen->showTime1();
    m_screen->picker()->pick(QDateTime(QDate(2014, 5, 6), QTime(13, 45)));
    QCOMPARE(m_screen->startTiemlbl()->text(), QStringLiteral("13:45:00"));
    // The date field changes only the day. Picking the first of the month keeps 13:45:00 and
    // 13:45:59 and moves both to that day.
    m_screen->onSelectDate();
    QCOMPARE(VEMCoursePlaybackView::pickerField(), 3);
    m_screen->picker()->pick(QDateTime(QDate(2014, 5, 1), QTime(0, 0)));
    QCOMPARE(m_screen->startDateString(), QStringLiteral("2014-05-01 13:45:00"));
    QCOMPARE(m_screen->endDateString(), QStringLiteral("2014-05-01 13:45:59"));
    // Start and end within the same minute: equal times are not refused either.
    m_screen->onQuery();
    settle();
    QVERIFY(!AlertPresenter::shared().current());
    QCOMPARE(m_service.calls().size(), 1);
    QCOMPARE(m_service.calls().first().argument(QStringLiteral("EndDate")), QStringLiteral("2014-05-01 13:45:59"));
    // A sent query stores its day and start time in AppMemoryData; equalTimesPass feeds values of
    // this kind back into a new appearance.
    QCOMPARE(AppMemoryData::sharedInstance().lastDowDate(), QStringLiteral("2014-05-01"));
    QCOMPARE(AppMemoryData::sharedInstance().lastStartTime(), QStringLiteral("13:45:00"));
}

void TestVEMCoursePlaybackView::equalTimesPass()
{
    // The period of an earlier download comes back when the screen appears.
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // With isDownload set, viewWillAppear takes the stored day and times in place of a fresh
    // period.
    memory.setIsDownload(true);
    memory.setLastDowDate(QStringLiteral("2014-05-06"));
    memory.setLastStartTime(QStringLiteral("10:00:00"));
    memory.setLastEndTime(QStringLiteral("10:00:00"));
    m_screen->viewWillAppear(false);
    // Stored times are used as they stand: both are 10:00:00, with no 59 seconds added to the end.
    QCOMPARE(m_screen->startDateString(), m_screen->endDateString());
    m_screen->onQuery();
    settle();
    QVERIFY(!AlertPresenter::shared().current());
    QCOMPARE(m_service.calls().size(), 1);
    QCOMPARE(m_service.calls().first().argument(QStringLiteral("BeginDate")), QStringLiteral("2014-05-06 10:00:00"));
    // An end equal to the start is sent unchanged rather than refused.
    QCOMPARE(m_service.calls().first().argument(QStringLiteral("EndDate")), QStringLiteral("2014-05-06 10:00:00"));
}

void TestVEMCoursePlaybackView::downloadOutcomes_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("overlayText");
    QTest::addColumn<QString>("banner");
    // A dropped connection shows the failure text on the overlay and no banner. An empty answer
    // and a full one each show a banner naming the count.
    QTest::newRow("failure") << 0 << true << QStringLiteral("下载失败") << QString();
    QTest::newRow("no steps") << 0 << false << QString() << QStringLiteral("下载了0个");
    QTest::newRow("steps") << 30 << false << QString() << QStringLiteral("下载了30个");
}

void TestVEMCoursePlaybackView::downloadOutcomes()
{
    QFETCH(int, steps);
    QFETCH(bool, fails);
    QFETCH(QString, overlayText);
    QFETCH(QString, banner);
    if (fails) {
        FakeScript script;
        // Makes the service drop the connection on the track request, so the screen sees a failed
        // download.
        script.dropConnection = true;
        m_service.script(FakeWebService::Dialect::Http, QStringLiteral("getListGps")) = script;
    }
    // Received out of order: the list shows them by time.
    QJsonArray rows = TrackSamples::straight(steps);
    // Moves the first row to the end, so 30 rows arrive as steps 1 to 29 and then 0. With 0 or 1
    // rows the rotation would change nothing.
    if (steps > 1) {
        const QJsonValue first = rows.at(0);
        rows.removeAt(0);
        rows.append(first);
    }
    // Checked before settle: while the request is pending, the overlay shows the downloading text
    // and the play button is hidden.
    m_screen->onQuery();
    QVERIFY(ProgressOverlay::find(m_screen.get()));
    QCOMPARE(ProgressOverlay::find(m_screen.get())->labelText(), QStringLiteral("下载中..."));
    QVERIFY(m_screen->playBtn()->isHidden());
    // Set only now. The request is answered during settle, which reads m_rows at that moment.
    m_rows = rows;
    settle();

    // Set only when at least one step arrived.
    QCOMPARE(AppMemoryData::sharedInstance().isDownload(), steps > 0);
    QCOMPARE(m_screen->pathData().size(), steps);
    ProgressOverlay *overlay = ProgressOverlay::find(m_screen.get());
    if (!overlayText.isEmpty()) {
        QVERIFY(overlay && overlay->isShowing());
        QCOMPARE(overlay->labelText(), overlayText);
        QCOMPARE(lastToast(), QString());
        // The failure overlay hides after failedHideMs of clock time.
        m_clock->advance(VEMCoursePlaybackView::failedHideMs);
        QVERIFY(!overlay->isShowing());
    } else {
        QVERIFY(!overlay || !overlay->isShowing());
        QCOMPARE(lastToast(), banner);
    }
    // With no steps there is nothing to play, so both the play button and the slider stay hidden.
    QCOMPARE(m_screen->playBtn()->isHidden(), steps == 0);
    QCOMPARE(m_screen->pathSlider()->isHidden(), steps == 0);
    if (steps > 0) {
        // The earliest time comes first even though it arrived last: the steps are ordered by
        // time.
        QCOMPARE(m_screen->pathData().at(0).gpsTime, QStringLiteral("2014-05-06 08:00:00"));
        // One slider value per step, from 0: 30 steps give a maximum of 29.
        QCOMPARE(m_screen->pathSlider()->maximum(), steps - 1);
        QCOMPARE(m_screen->listModel()->rowCount(), steps);
        const MapCoordinate first = m_screen->pathData().at(0).coordinate;
        QCOMPARE(m_screen->mapView()->centerCoordinate().latitude, first.latitude);
        // Latitude must match exactly; longitude is allowed a difference of up to 1e-9.
        QVERIFY(qAbs(m_screen->mapView()->centerCoordinate().longitude - first.longitude) < 1e-9);
        // The panel went up, the track panel's tab shows.
        QCOMPARE(m_screen->subbackground()->y(), -110);
        QCOMPARE(m_screen->subView()->x(), -250);
        QCOMPARE(m_screen->subViewAlpha(), 0.8);
    }
}

void TestVEMCoursePlaybackView::sendsTheZeroVelocitySetting_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QString>("sent");
    // A string setting is sent as it is, and a true switch is sent as "1".
    QTest::newRow("\"0\"") << QVariant(QStringLiteral("0")) << QStringLiteral("0");
    QTest::newRow("\"1\"") << QVariant(QStringLiteral("1")) << QStringLiteral("1");
    QTest::newRow("switch on") << QVariant(true) << QStringLiteral("1");
}

void TestVEMCoursePlaybackView::sendsTheZeroVelocitySetting()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, sent);
    SettingManager::sharedInstance().setSettingValue(
        QLatin1String(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey), setting);
    m_screen->onQuery();
    settle();
    QCOMPARE(m_service.calls().size(), 1);
    // The value goes out as the request's Speed argument.
    QCOMPARE(m_service.calls().first().argument(QStringLiteral("Speed")), sent);
}

void TestVEMCoursePlaybackView::finishBannerIgnoresASecondEventWithinItsTime()
{
    // The first download shows its banner and raises the finished flag.
    download(TrackSamples::straight(5));
    QCOMPARE(lastToast(), QStringLiteral("下载了5个"));
    QVERIFY(m_screen->finishedViewShown());
    // Dismissed, so lastToast can only see a banner shown afterwards.
    Toast::find(m_screen.get())->dismiss();

    // Another track 1 s later: no banner, the slider keeps its range.
    m_clock->advance(1000);
    // One second later the steps are stored, but no banner appears and the slider keeps the
    // maximum of 4 from the five-step track.
    download(TrackSamples::straight(8));
    QCOMPARE(m_screen->pathData().size(), 8);
    QCOMPARE(lastToast(), QString());
    QCOMPARE(m_screen->pathSlider()->maximum(), 4);

    // The first event's clear comes 1.5 s after it; then a new one is shown.
    m_clock->advance(500);
    QVERIFY(!m_screen->finishedViewShown());
    download(TrackSamples::straight(3));
    QCOMPARE(lastToast(), QStringLiteral("下载了3个"));
    QCOMPARE(m_screen->pathSlider()->maximum(), 2);
}

void TestVEMCoursePlaybackView::playPauseAndStop()
{
    download(TrackSamples::straight(20));
    m_clock->advance(2000);
    IdleInhibitor::Recorder idle;

    // The first click on playBtn starts playback and swaps its image to the pause icon.
    QTest::mouseClick(m_screen->playBtn(), Qt::LeftButton);
    QVERIFY(m_screen->isPlaying());
    QCOMPARE(m_screen->playImageName(), QStringLiteral("progress_pause.png"));
    // The playback timer exists only after events are processed.
    QCoreApplication::processEvents();
    QVERIFY(m_screen->player()->timer());
    // Playing sets the map zoom to 15 and disables the slider, the list and map zooming; the idle
    // timer is disabled while it plays.
    QCOMPARE(m_screen->mapView()->zoomLevel(), 15.0);
    QVERIFY(!m_screen->pathSlider()->isEnabled());
    QVERIFY(!m_screen->playTableView()->isEnabled());
    QVERIFY(!m_screen->mapView()->isZoomEnabled());
    QVERIFY(IdleInhibitor::isIdleTimerDisabled());
    // Each step takes 600 ms, so three steps give index 3. The slider shows index − 1, which is 2,
    // and the list marks index − 2, which is row 1.
    m_clock->advance(600 * 3);
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(3));
    QCOMPARE(m_screen->pathSlider()->value(), 2);
    QCOMPARE(m_screen->listModel()->checkedRow(), 1);
    // One vehicle annotation, plus one trace marker and one line per step behind it: two each
    // after three steps.
    QCOMPARE(m_screen->mapView()->annotations().size(), 1);
    QCOMPARE(m_screen->trackOverlay()->traceMarkers().size(), 2);
    QCOMPARE(m_screen->trackOverlay()->lineCount(), 2);

    // Pause: controls back, markers stay.
    QTest::mouseClick(m_screen->playBtn(), Qt::LeftButton);
    QVERIFY(!m_screen->isPlaying());
    QCOMPARE(m_screen->playImageName(), QStringLiteral("progress_start.png"));
    QVERIFY(m_screen->pathSlider()->isEnabled());
    QVERIFY(m_screen->playTableView()->isEnabled());
    // While paused, 3 s of clock time leave the index at 3.
    m_clock->advance(3000);
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(3));
    QCOMPARE(m_screen->mapView()->annotations().size(), 1);

    // Stop: the map is cleared and the next play starts at step 0.
    QTest::mouseClick(m_screen->pauseBtn(), Qt::LeftButton);
    QVERIFY(!m_screen->isPlaying());
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(0));
    QVERIFY(m_screen->mapView()->annotations().isEmpty());
    QVERIFY(m_screen->trackOverlay()->traceMarkers().isEmpty());
    QCOMPARE(m_screen->pathSlider()->value(), 0);
}

void TestVEMCoursePlaybackView::sliderJumpMarksTheRowBefore()
{
    download(TrackSamples::straight(100));
    // A slider jump follows the same offsets as playing: value 10 gives index 11 and checked row
    // 9.
    m_screen->pathSlider()->setValue(10);
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(11));
    QCOMPARE(m_screen->listModel()->checkedRow(), 9);
    // The checked row is drawn red and the rows after it black.
    QCOMPARE(m_screen->listModel()->data(m_screen->listModel()->index(9), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::red));
    QCOMPARE(m_screen->listModel()->data(m_screen->listModel()->index(10), Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::black));
    QCOMPARE(m_screen->trackOverlay()->traceMarkers().size(), 10);
    QCOMPARE(m_screen->pathSlider()->value(), 10);
    // The list's offset is stored as 8 × 25; the scroll bar takes that value once the list is
    // shown.
    QCOMPARE(m_screen->listOffset(), 8 * 25);
    m_screen->showTableView();
    QCOMPARE(m_screen->playTableView()->verticalScrollBar()->value(), 8 * 25);
    // A jump moves the track but does not start playing.
    QVERIFY(!m_screen->isPlaying());
}

void TestVEMCoursePlaybackView::listJump()
{
    download(TrackSamples::straight(10));
    // Animations are off, so the track panel is at x 10 with list opacity 0.8 as soon as it is
    // shown.
    m_screen->showTableView();
    QCOMPARE(m_screen->subView()->x(), 10);
    QCOMPARE(m_screen->tableAlpha(), 0.8);
    const QModelIndex row = m_screen->listModel()->index(3);
    const QRect rect = m_screen->playTableView()->visualRect(row);
    // Clicking row 3 gives index 4 and checked row 2, the same offsets as a slider jump.
    QTest::mouseClick(m_screen->playTableView()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(4));
    QCOMPARE(m_screen->listModel()->checkedRow(), 2);
    // The click's selection is cleared; only the checked row stays marked.
    QVERIFY(m_screen->playTableView()->selectionModel()->selectedIndexes().isEmpty());
    // The steps are one minute apart from 08:00, so row 3 plays at 08:03:00.
    QCOMPARE(m_screen->listModel()->entityAt(3).playTime, QStringLiteral("08:03:00"));
}

void TestVEMCoursePlaybackView::playsToTheEnd()
{
    download(TrackSamples::straight(4));
    m_clock->advance(2000);
    m_screen->playButtonAction();
    QCoreApplication::processEvents();
    // Four steps of 600 ms reach the end. Playback stops with the end banner, the start image
    // returns, the controls are re-enabled and the timer is released.
    m_clock->advance(4 * 600);
    QVERIFY(!m_screen->isPlaying());
    QVERIFY(m_screen->player()->isPlayEnd());
    QCOMPARE(lastToast(), QStringLiteral("播放完毕"));
    QCOMPARE(m_screen->playImageName(), QStringLiteral("progress_start.png"));
    QVERIFY(m_screen->pathSlider()->isEnabled());
    QVERIFY(m_screen->mapView()->isZoomEnabled());
    QVERIFY(!m_screen->player()->timer());
    // Play again: from the start.
    m_screen->playButtonAction();
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(0));
}

void TestVEMCoursePlaybackView::backgroundAndForeground_data()
{
    QTest::addColumn<int>("steps");
    QTest::newRow("after a download with steps") << 5;
    QTest::newRow("after a download without steps") << 0;
}

void TestVEMCoursePlaybackView::backgroundAndForeground()
{
    QFETCH(int, steps);
    // At 09:05:30 the period becomes 08:00:00 to 09:05:59.
    m_clock->setNow(QDateTime(QDate(2014, 5, 6), QTime(9, 5, 30)));
    m_screen->initDateTime();
    download(TrackSamples::straight(steps));
    m_clock->advance(2000);
    // With no steps the play button is hidden, so only the five-step row plays.
    if (steps) {
        m_screen->playButtonAction();
        QCoreApplication::processEvents();
        m_clock->advance(600);
        QVERIFY(m_screen->isPlaying());
    }
    m_screen->showTime1();
    QVERIFY(m_screen->picker()->isVisible());

    // Going to the background: the playback stops, the picker hides.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // These two notifications stop playback and close the picker.
    center.post(QLatin1String(NotificationNames::stopButtonAction));
    center.post(QLatin1String(NotificationNames::hideDateTime));
    QVERIFY(!m_screen->isPlaying());
    QVERIFY(!m_screen->player()->timer());
    QVERIFY(m_screen->mapView()->annotations().isEmpty());
    QVERIFY(!m_screen->picker()->isVisible());

    // Back an hour later: the downloaded period stays; without steps it is reset.
    m_clock->setNow(QDateTime(QDate(2014, 5, 6), QTime(10, 15, 0)));
    center.post(QLatin1String(NotificationNames::viewWillAppear));
    // Follows the rule that a period is reset only when nothing was downloaded. With steps the end
    // stays 09:05:59; without them it becomes 10:15:59.
    if (!AppMemoryData::sharedInstance().isDownload())
        center.post(QLatin1String(NotificationNames::initDateTime));
    QCOMPARE(m_screen->startDateString(), QStringLiteral("2014-05-06 08:00:00"));
    QCOMPARE(m_screen->endDateString(),
             steps ? QStringLiteral("2014-05-06 09:05:59") : QStringLiteral("2014-05-06 10:15:59"));
    // On appearing, the period panel is back at y 0 and the map type is standard.
    QCOMPARE(m_screen->subbackground()->y(), 0);
    QCOMPARE(m_screen->mapView()->mapType(), int(MapView::Standard));

    // The online state reaches the caption.
    center.post(QLatin1String(NotificationNames::online_state_change), {}, { { QStringLiteral("isOnLine"), true } });
    // The caption shows the plate, upper-cased, followed by the online marker.
    QCOMPARE(m_screen->carInfoLabel()->text(), QStringLiteral("当前车辆:皖A12345 (在线)"));
}

void TestVEMCoursePlaybackView::leavingTheScreenStopsTheTimer()
{
    download(TrackSamples::straight(10));
    m_clock->advance(2000);
    m_screen->playButtonAction();
    QCoreApplication::processEvents();
    m_clock->advance(600);
    // Disappearing releases the timer and clears the map but keeps isPlaying true.
    m_screen->viewWillDisappear(false);
    m_screen->viewDidDisappear(false);
    // The main screen still sees it playing and stops it when the tab changes.
    QVERIFY(m_screen->isPlaying());
    QVERIFY(!m_screen->player()->timer());
    QVERIFY(m_screen->mapView()->annotations().isEmpty());
    // Only stopButtonAction clears the playing state.
    m_screen->stopButtonAction();
    QVERIFY(!m_screen->isPlaying());
}

void TestVEMCoursePlaybackView::calloutLooksTheAddressUpOnce()
{
    download(TrackSamples::straight(3));
    // Puts the track at step 1, so the vehicle annotation exists.
    m_screen->changeView(1);
    const auto vehicle = m_screen->player()->oldAnnotation();
    QVERIFY(vehicle);
    m_screen->mapView()->selectAnnotation(vehicle);
    // Selecting the vehicle adds a detail callout at the vehicle's coordinate.
    QVERIFY(m_screen->calloutAnnotation());
    QVERIFY(m_screen->calloutAnnotation()->isForDetail());
    QCOMPARE(m_screen->calloutAnnotation()->coordinate(), vehicle->coordinate());
    settle();
    // No geocoder answers here: the cache keeps the empty text.
    const QString key = QString::asprintf("%f#%f", vehicle->coordinate().latitude, vehicle->coordinate().longitude);
    QVERIFY(m_screen->addressCache().contains(key));
    // Deselecting removes the callout.
    m_screen->mapView()->deselectAnnotation(vehicle);
    QVERIFY(!m_screen->calloutAnnotation());
}

void TestVEMCoursePlaybackView::pressOnAnEarlierMarkerShowsItsCallout()
{
    // Steps far enough apart to be told apart on the screen.
    download(TrackSamples::straight(6, 300));
    // Five steps played leave five trace markers.
    m_screen->changeView(5);
    QCOMPARE(m_screen->trackOverlay()->traceMarkers().size(), 5);
    const MapCoordinate step2 = m_screen->pathData().at(2).coordinate;
    const QPoint at = m_screen->mapView()->convertCoordinate(step2).toPoint();
    QVERIFY(m_screen->mapView()->rect().contains(at));
    // A press and release on step 2's marker open a callout for that step, carrying its time of
    // 08:02:00.
    QTest::mousePress(m_screen->mapView(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_screen->mapView(), Qt::LeftButton, {}, at);
    QVERIFY(m_screen->calloutAnnotation());
    QCOMPARE(m_screen->calloutAnnotation()->coordinate(), step2);
    QCOMPARE(m_screen->calloutAnnotation()->GPSTime(), QStringLiteral("2014-05-06 08:02:00"));
    // Lets the address lookup started by the callout finish before cleanup.
    settle();
}

void TestVEMCoursePlaybackView::centresOnTheFirstUsablePosition()
{
    QJsonArray rows = TrackSamples::straight(3);
    // A first row at 0, 0 is kept in the track but is not used to centre the map.
    rows.replace(0, TrackSamples::record(QStringLiteral("2014-05-06 08:00:00"), 0, 0));
    const MapCoordinate before = m_screen->mapView()->centerCoordinate();
    download(rows);
    QCOMPARE(m_screen->pathData().size(), 3);
    // The map centres on the next step, step 1.
    QCOMPARE(m_screen->mapView()->centerCoordinate().latitude, m_screen->pathData().at(1).coordinate.latitude);
    QCOMPARE(m_screen->mapView()->centerCoordinate().longitude, m_screen->pathData().at(1).coordinate.longitude);

    // Nothing usable at all: the map stays where it was.
    makeScreen();
    download({ TrackSamples::record(QStringLiteral("2014-05-06 08:00:00"), 0, 0) });
    QCOMPARE(m_screen->pathData().size(), 1);
    // With the only row at 0, 0, the centre stays where a new map puts it, which was captured as
    // before.
    QCOMPARE(m_screen->mapView()->centerCoordinate().latitude, before.latitude);
}

void TestVEMCoursePlaybackView::longTrackJumpsToItsEnd()
{
    constexpr int steps = 20000;
    download(DemoTracks::windingTrack(QDateTime(QDate(2014, 5, 6), QTime(8, 0)), steps, 1000));
    QCOMPARE(m_screen->pathData().size(), steps);
    QCOMPARE(m_screen->listModel()->rowCount(), steps);
    m_clock->advance(2000);
    // The last slider value, 19999, gives index 20000, which equals the step count: the end. The
    // checked row is 19998.
    m_screen->pathSlider()->setValue(steps - 1);
    QVERIFY(m_screen->player()->isPlayEnd());
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(steps));
    QCOMPARE(m_screen->listModel()->checkedRow(), steps - 2);
    QCOMPARE(lastToast(), QStringLiteral("播放完毕"));
    QCOMPARE(m_screen->mapView()->annotations().size(), 1);
    // One line between each pair of neighbouring steps: 19999 for 20000 steps.
    QCOMPARE(m_screen->trackOverlay()->lineCount(), steps - 1);
    // Paints the whole screen once with every line of the track.
    m_screen->grab();
}

// The tab of the track panel slides it in over a second, and out again, on
// the application's clock.
void TestVEMCoursePlaybackView::trackPanelSlidesOverASecond()
{
    download(TrackSamples::straight(10));
    QCOMPARE(m_screen->subView()->x(), VEMCoursePlaybackView::panelHiddenX);
    // On only for this test; cleanup turns it off again.
    TimedAnimation::setEnabled(true);
    QTest::mouseClick(m_screen->leftButton(), Qt::LeftButton);
    // Immediately after the click the panel has not moved yet.
    QCOMPARE(m_screen->subView()->x(), VEMCoursePlaybackView::panelHiddenX);
    // Halfway through, the panel is at least 50 points from both ends and the list's opacity is
    // between 0.2 and 0.6.
    m_clock->advance(500);
    QVERIFY(m_screen->playTableView()->isVisible());
    const int halfway = m_screen->subView()->x();
    QVERIFY(halfway > VEMCoursePlaybackView::panelHiddenX + 50 && halfway < VEMCoursePlaybackView::panelShownX - 50);
    QVERIFY(m_screen->tableAlpha() > 0.2 && m_screen->tableAlpha() < 0.6);
    m_clock->advance(300);
    QVERIFY(m_screen->subView()->x() > halfway && m_screen->subView()->x() < VEMCoursePlaybackView::panelShownX);
    // The first frame after the second ends it.
    m_clock->advance(216);
    QCOMPARE(m_screen->subView()->x(), VEMCoursePlaybackView::panelShownX);
    QCOMPARE(m_screen->tableAlpha(), 0.8);
    QCOMPARE(m_screen->subViewAlpha(), 0.8);

    // The tab again: out over a second, its tab left at the edge.
    QTest::mouseClick(m_screen->leftButton(), Qt::LeftButton);
    m_clock->advance(500);
    QVERIFY(m_screen->subView()->x() < VEMCoursePlaybackView::panelShownX - 50);
    QVERIFY(m_screen->subView()->x() > VEMCoursePlaybackView::panelHiddenX + 50);
    QVERIFY(m_screen->playTableView()->isVisible());
    m_clock->advance(516);
    QCOMPARE(m_screen->subView()->x(), VEMCoursePlaybackView::panelHiddenX);
    QCOMPARE(m_screen->tableAlpha(), 0.0);
    QVERIFY(!m_screen->playTableView()->isVisible());
    QVERIFY(m_screen->leftButton()->isVisible());
}

void TestVEMCoursePlaybackView::everyControlInReachOnBothScreens_data()
{
    bothScreens();
}

// With a track downloaded and the track panel out, what the user sees at the
// middle of each control is that control: the slider beside the play
// buttons, the zoom buttons clear of the panel's tab.
void TestVEMCoursePlaybackView::everyControlInReachOnBothScreens()
{
    QFETCH(QSize, screen);
    // Sized for the row's screen before the download, so positions are laid out for that height.
    makeScreenOn(screen);
    download(TrackSamples::straight(10));
    // Animations are off, so the panel is fully out once the click returns.
    QTest::mouseClick(m_screen->leftButton(), Qt::LeftButton);
    QCOMPARE(m_screen->subView()->x(), VEMCoursePlaybackView::panelShownX);

    const QRect play = m_screen->playBtn()->geometry();
    const QRect slider = m_screen->pathSlider()->geometry();
    // The slider's vertical middle falls within the play button's height.
    QVERIFY(slider.center().y() >= play.top() && slider.center().y() <= play.bottom());
    const QList<QWidget *> controls { m_screen->playBtn(),      m_screen->pauseBtn(),      m_screen->pathSlider(),
                                      m_screen->zoomInButton(), m_screen->zoomOutButton(), m_screen->leftButton(),
                                      m_screen->playTableView() };
    for (QWidget *control : controls) {
        // The point checked is each control's middle, in the screen's coordinates.
        const QPoint middle = control->mapTo(m_screen.get(), control->rect().center());
        QVERIFY2(m_screen->rect().contains(middle), qPrintable(control->objectName()));
        // childAt returns the topmost widget there; it must be the control itself or one of its
        // children.
        QWidget *there = m_screen->childAt(middle);
        QVERIFY2(there == control || control->isAncestorOf(there),
                 qPrintable(QStringLiteral("%1 at %2,%3 is under %4")
                                .arg(control->metaObject()->className())
                                .arg(middle.x())
                                .arg(middle.y())
                                .arg(there ? QString::fromLatin1(there->metaObject()->className()) : QString())));
    }
}

void TestVEMCoursePlaybackView::wholeSliderInReachOnBothScreens_data()
{
    bothScreens();
}

// The slider lies clear of the zoom buttons and of everything else over the
// screen, end to end: a click at its right end takes it to the last step,
// and so does a drag of its handle.
void TestVEMCoursePlaybackView::wholeSliderInReachOnBothScreens()
{
    QFETCH(QSize, screen);
    makeScreenOn(screen);
    // Long enough that a click that only paged would stay near the start.
    const int steps = 200;
    // 200 steps with a spacing of 20.
    download(TrackSamples::straight(steps, 20));
    m_clock->advance(2000);
    QSlider *slider = m_screen->pathSlider();
    QCOMPARE(slider->maximum(), steps - 1);

    QWidget *window = m_screen->window();
    // The slider and the zoom buttons are compared in window coordinates, since they may have
    // different parents.
    const QRect sliderArea(slider->mapTo(window, QPoint(0, 0)), slider->size());
    for (QWidget *zoom :
         { static_cast<QWidget *>(m_screen->zoomInButton()), static_cast<QWidget *>(m_screen->zoomOutButton()) }) {
        const QRect button(zoom->mapTo(window, QPoint(0, 0)), zoom->size());
        QVERIFY2(!sliderArea.intersects(button),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(button.x())
                                .arg(button.y())
                                .arg(button.width())
                                .arg(button.height())));
    }
    // Every 3 points across and 6 down, skipping 2 points at the top and bottom, nothing but the
    // slider may be on top.
    for (int y = 2; y < slider->height() - 2; y += 6) {
        for (int x = 0; x < slider->width(); x += 3) {
            QWidget *there = window->childAt(slider->mapTo(window, QPoint(x, y)));
            QVERIFY2(there == slider,
                     qPrintable(QStringLiteral("%1,%2 is under %3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(there ? there->metaObject()->className() : "nothing")));
        }
    }

    // A click 2 points from the right end must go to the last value, 199, which is index 200.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, slider->height() / 2));
    QCOMPARE(slider->value(), steps - 1);
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(steps));

    // Stopping puts the slider back at 0, so the drag starts from the left.
    m_screen->stopButtonAction();
    QCOMPARE(slider->value(), 0);
    const QPoint grip = handleOf(slider).center();
    sendMouse(slider, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // Moves in 10-point steps to 20 points past the right end while the button stays held.
    for (int x = grip.x(); x <= slider->width() + 20; x += 10)
        sendMouse(slider, QEvent::MouseMove, QPoint(x, grip.y()), Qt::LeftButton);
    sendMouse(slider, QEvent::MouseButtonRelease, QPoint(slider->width() + 20, grip.y()), Qt::NoButton);
    QCOMPARE(slider->value(), steps - 1);
    QCOMPARE(m_screen->player()->curPlayIndex(), quint64(steps));
    // The handle stays drawn inside the slider at the last value.
    QVERIFY(handleOf(slider).right() < slider->width());
}

void TestVEMCoursePlaybackView::playingFollowsTheVehicleClearOfTheCovers_data()
{
    QTest::addColumn<QSize>("screen");
    // Millionths of a degree per step, north and east.
    QTest::addColumn<int>("north");
    QTest::addColumn<int>("east");
    // The list of steps is out while the track plays.
    QTest::addColumn<bool>("list");
    // The same nine directions run on each screen: five with the list closed and four with it
    // open.
    for (const QSize size : { ScreenMetrics::tallScreen, ScreenMetrics::shortScreen }) {
        const QByteArray name = size == ScreenMetrics::tallScreen ? "tall, " : "short, ";
        QTest::newRow(name + "south into the controls") << size << -300 << 0 << false;
        QTest::newRow(name + "north") << size << 300 << 0 << false;
        QTest::newRow(name + "east into the zoom buttons") << size << 0 << 300 << false;
        QTest::newRow(name + "west into the track panel's tab") << size << 0 << -300 << false;
        QTest::newRow(name + "south-east") << size << -250 << 250 << false;
        QTest::newRow(name + "list out, south into it") << size << -300 << 0 << true;
        QTest::newRow(name + "list out, west into it") << size << 0 << -300 << true;
        QTest::newRow(name + "list out, north") << size << 300 << 0 << true;
        QTest::newRow(name + "list out, south-west") << size << -250 << -250 << true;
    }
}

// While the track plays, the vehicle is never drawn under the controls, the
// zoom buttons, the track panel's tab or its list of steps, nor past the
// map's edge.
void TestVEMCoursePlaybackView::playingFollowsTheVehicleClearOfTheCovers()
{
    QFETCH(QSize, screen);
    QFETCH(int, north);
    QFETCH(int, east);
    QFETCH(bool, list);
    makeScreenOn(screen);
    constexpr int steps = 80;
    QJsonArray rows;
    for (int i = 0; i < steps; ++i) {
        // Steps are one minute apart from 08:00. Every row starts at the same point and moves
        // north × i and east × i millionths of a degree.
        const QString time = QStringLiteral("2014-05-06 ") + QTime(8, 0).addSecs(60 * i).toString(u"HH:mm:ss");
        rows.append(TrackSamples::record(time, 31859600 + qint64(i) * north, 117271000 + qint64(i) * east));
    }
    download(rows);
    m_clock->advance(2000);
    if (list) {
        QTest::mouseClick(m_screen->leftButton(), Qt::LeftButton);
        // Waits a full slide plus 50 ms, so the list is all the way out before playback starts.
        m_clock->advance(VEMCoursePlaybackView::panelSlideMs + 50);
        QVERIFY(m_screen->tableContainer()->isVisible());
    }
    m_screen->playButtonAction();
    QCoreApplication::processEvents();
    MapView *map = m_screen->mapView();
    int recentred = 0;
    // Looked at whenever the map is at rest, 20 ms apart: a re-centre may
    // pass over a cover while it moves, never stop on one.
    MapPoint centre = map->centerMapPoint();
    // Runs for up to one 600 ms step per row, checking every 20 ms, and stops as soon as playback
    // ends.
    for (int ms = 0; ms < steps * 600 && m_screen->isPlaying(); ms += 20) {
        m_clock->advance(20);
        // Only a map at rest is checked; while a re-centre animates, the vehicle may pass under a
        // cover.
        if (map->isAnimating())
            continue;
        // Counts each change of the map's centre between two moments of rest.
        recentred += map->centerMapPoint().x != centre.x || map->centerMapPoint().y != centre.y;
        centre = map->centerMapPoint();
        // Before the first step the vehicle is not on the map yet.
        const auto vehicle = m_screen->player()->oldAnnotation();
        if (!vehicle)
            continue;
        MapAnnotationView *marker = map->viewForAnnotation(vehicle);
        QVERIFY(marker && marker->isVisible());
        const QRect shown(marker->mapTo(m_screen.get(), QPoint(0, 0)), marker->size());
        const QStringList hidden = hiddenUnder(m_screen.get(), shown);
        QVERIFY2(hidden.isEmpty(),
                 qPrintable(QStringLiteral("step %1: vehicle at %2,%3 under %4")
                                .arg(m_screen->player()->curPlayIndex())
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(hidden.join(u", "))));
    }
    // Playback never opens or closes the list by itself.
    QCOMPARE(m_screen->tableContainer()->isVisible(), list);
    // It drove far enough to be followed.
    QVERIFY(recentred >= 1);
}

void TestVEMCoursePlaybackView::bubbleOpensClearOfTheCovers_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("panelShown");
    // Where the vehicle is on the tab when it is clicked.
    QTest::addColumn<QPointF>("at");
    for (const QSize size : { ScreenMetrics::tallScreen, ScreenMetrics::shortScreen }) {
        const QByteArray name = size == ScreenMetrics::tallScreen ? "tall, " : "short, ";
        // The vertical middle of the screen: half of the window height less 96. The last row puts
        // the vehicle 40 points above the screen's bottom.
        const double middle = (size.height() - 44 - 52) / 2.0;
        QTest::newRow(name + "panel shown") << size << true << QPointF(160, middle);
        QTest::newRow(name + "panel shown, vehicle below it") << size << true << QPointF(100, 150);
        QTest::newRow(name + "panel folded") << size << false << QPointF(160, middle);
        QTest::newRow(name + "vehicle by the slider") << size << false << QPointF(200, middle * 2 - 40);
    }
}

// A click on the track's vehicle opens its bubble where nothing over the map
// covers any of it.
void TestVEMCoursePlaybackView::bubbleOpensClearOfTheCovers()
{
    QFETCH(QSize, screen);
    QFETCH(bool, panelShown);
    QFETCH(QPointF, at);
    makeScreenOn(screen);
    download(TrackSamples::straight(10));
    m_clock->advance(2000);
    // Moves the track to a middle step, so the vehicle annotation exists.
    m_screen->pathSlider()->setValue(4);
    if (panelShown) {
        // After a download the period panel is folded at −panelHeight; its button brings it back
        // to y 0.
        QTest::mouseClick(m_screen->hidenInfoTextButton(), Qt::LeftButton);
        QCOMPARE(m_screen->subbackground()->y(), 0);
    } else {
        QCOMPARE(m_screen->subbackground()->y(), -int(VEMCoursePlaybackView::panelHeight));
    }
    const auto vehicle = m_screen->player()->oldAnnotation();
    QVERIFY(vehicle);
    MapView *map = m_screen->mapView();
    // Centres on the vehicle and takes its screen point c, then moves the centre to c − (at − c).
    // With c at 160,200 and at 100,150 the centre goes to 220,250, and the vehicle is drawn at
    // 100,150.
    map->setCenterCoordinate(vehicle->coordinate());
    const QPointF centre = map->convertCoordinate(vehicle->coordinate(), m_screen.get());
    map->setCenterCoordinate(map->convertPoint(centre - (at - centre), m_screen.get()));
    // Waits out the map's move, so the vehicle is where the click lands.
    m_clock->advance(MapView::animationMs);

    QTest::mouseClick(map, Qt::LeftButton, {}, map->convertCoordinate(vehicle->coordinate()).toPoint());
    // Waits again for any move of the map made for the bubble.
    m_clock->advance(MapView::animationMs);
    const auto copy = m_screen->calloutAnnotation();
    QVERIFY(copy);
    auto *bubble = qobject_cast<CalloutAnnotationView *>(map->viewForAnnotation(copy));
    QVERIFY(bubble && bubble->isVisible());
    const QRect shown(bubble->mapTo(m_screen.get(), QPoint(0, 0)), bubble->size());
    const QStringList hidden = hiddenUnder(m_screen.get(), shown);
    QVERIFY2(
        hidden.isEmpty(),
        qPrintable(QStringLiteral("bubble at %1,%2 under %3").arg(shown.x()).arg(shown.y()).arg(hidden.join(u", "))));
    // It points at the vehicle.
    const QPointF car = map->convertCoordinate(vehicle->coordinate(), m_screen.get());
    // The bubble's middle is within one point of the vehicle across, and the bubble lies wholly
    // above it.
    QVERIFY(std::abs(shown.center().x() - car.x()) <= 1 && shown.bottom() < car.y());

    // The list of steps comes out: the map moves for the bubble. Between the
    // period panel and the list there is no room for a whole bubble on either
    // screen: its first line, the vehicle and time, stays in sight.
    QTest::mouseClick(m_screen->leftButton(), Qt::LeftButton);
    // Waits for the slide, then the map's move, plus 50 ms.
    m_clock->advance(VEMCoursePlaybackView::panelSlideMs + MapView::animationMs + 50);
    QVERIFY(m_screen->tableContainer()->isVisible());
    // The same callout stays open.
    QCOMPARE(m_screen->calloutAnnotation(), copy);
    QRect withList(bubble->mapTo(m_screen.get(), QPoint(0, 0)), bubble->size());
    if (panelShown)
        withList.setHeight(20);
    QCOMPARE(hiddenUnder(m_screen.get(), withList), QStringList());
}

QUONDA_TEST(TestVEMCoursePlaybackView)
#include "tst_VEMCoursePlaybackView.moc"
