#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "SessionReset.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "map/DetailAnnotation.h"
#include "map/playback/CoursePlayListModel.h"
#include "map/playback/CourseTrackOverlay.h"
#include "map/playback/VEMCoursePlaybackView.h"
#include "peers/DemoPeers.h"
#include "peers/DemoWorld.h"
#include "peers/FakeWebService.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/PushService.h"
#include "platform/Reachability.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Toast.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int patienceMs = 20000;

void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// A vehicle's track of the last hour, downloaded from the demo peers and
// played to its end on the real application.
class TestPlaybackRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void lastHourDownloadsAndPlaysToTheEnd();

private:
    Screen *topScreen() const;
    void advance(qint64 ms);

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<DemoPeers> m_peers;
    std::unique_ptr<AppDelegate> m_delegate;
};

void TestPlaybackRoad::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setRoot(m_root->path());
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2026, 1, 1), QTime(10, 30)));

    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = 3;
    settings.world.fleetVehicles = 2;
    settings.world.alarmIntervalMs = 0;
    QCoreApplication::setApplicationVersion(settings.storeVersion);
    m_peers = std::make_unique<DemoPeers>(settings);
    QString error;
    QVERIFY2(m_peers->start(&error), qPrintable(error));
    for (const auto &[key, value] : m_peers->deploymentValues())
        Deployment::setValue(key.toUtf8().constData(), value);

    resetSessionForTest();
    VEMGroupUserMain::resetSharedRefreshLockForTest();
    PushService::sharedInstance().setEndpoint(QUrl(Deployment::value(Deployment::PushEndpoint)));

    ApplicationRoutes::install();
    m_delegate = std::make_unique<AppDelegate>(&ApplicationRoutes::makeLoginScreen);
    QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
    QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
}

void TestPlaybackRoad::cleanup()
{
    m_delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PushService &push = PushService::sharedInstance();
    push.close();
    push.setEndpoint(QUrl());
    push.registerDeviceToken(QByteArray());
    Background::pool().waitForDone(30000);
    QCoreApplication::sendPostedEvents();
    AlertPresenter::shared().dismissAll();
    AlertSink::setPresenter({});
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
    m_peers.reset();
    QCoreApplication::setApplicationVersion(QString());
    QTest::qWait(1);
    m_clock.reset();
    AppPaths::setRoot(QString());
    m_root.reset();
}

Screen *TestPlaybackRoad::topScreen() const
{
    return m_delegate->window()->navigationController()->topViewController();
}

void TestPlaybackRoad::advance(qint64 ms)
{
    for (qint64 done = 0; done < ms; done += 500) {
        m_clock->advance(qMin<qint64>(500, ms - done));
        QTest::qWait(5);
    }
}

void TestPlaybackRoad::lastHourDownloadsAndPlaysToTheEnd()
{
    // A single vehicle that drives its loop.
    const DemoVehicle *driving = nullptr;
    for (const DemoVehicle &v : m_peers->world()->vehicles()) {
        if (!v.inFleet && v.route >= 0 && !driving)
            driving = &v;
    }
    QVERIFY(driving);
    const DemoVehicle vehicle = *driving;

    auto *login = qobject_cast<VEMLogin *>(m_delegate->viewControllerLogin());
    QVERIFY(login);
    login->usernameTextField()->clear();
    login->passwordTextField()->clear();
    typeText(login->usernameTextField(), vehicle.plate);
    typeText(login->passwordTextField(), vehicle.password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    QTRY_VERIFY_WITH_TIMEOUT(main->tabScreen(2), patienceMs);

    // The playback tab, at the quickest step interval.
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaySpeedKey),
                                                     QStringLiteral("0.2"));
    QTest::mouseClick(main->tabBar()->button(2), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 2, patienceMs);
    auto *playback = qobject_cast<VEMCoursePlaybackView *>(main->tabScreen(2));
    QVERIFY(playback);
    QTRY_VERIFY_WITH_TIMEOUT(playback->isVisible(), patienceMs);

    // The last hour: from an hour ago to now.
    const QDateTime now = m_clock->now();
    QTest::mouseClick(playback->startButton(), Qt::LeftButton);
    QVERIFY(playback->picker()->isVisible());
    playback->picker()->pick(now.addSecs(-3600));
    QTest::mouseClick(playback->startButton(), Qt::LeftButton);
    QVERIFY(!playback->picker()->isVisible());
    QCOMPARE(playback->startDateString(), now.addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:00")));
    QCOMPARE(playback->endDateString(), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:59")));

    QTest::mouseClick(playback->queryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!playback->pathData().isEmpty(), patienceMs);
    // A report every 5 s for the hour (the minute of now included).
    const qsizetype steps = playback->pathData().size();
    QVERIFY2(steps >= 720 && steps <= 733, qPrintable(QString::number(steps)));
    QTRY_COMPARE_WITH_TIMEOUT(Toast::find(playback) ? Toast::find(playback)->text() : QString(),
                              QStringLiteral("下载了%1个").arg(steps), patienceMs);
    QVERIFY(AppMemoryData::sharedInstance().isDownload());
    QVERIFY(playback->playBtn()->isVisible());
    advance(2000);

    QTest::mouseClick(playback->playBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(playback->player()->timer(), patienceMs);
    advance(qint64(steps / 2) * 200);
    QVERIFY(playback->isPlaying());
    QVERIFY(playback->trackOverlay()->lineCount() > 100);
    playback->showTableView();
    QTest::qWait(50);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("playback.png")));

    advance(qint64(steps - steps / 2) * 200 + 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!playback->isPlaying(), patienceMs);
    QVERIFY(playback->player()->isPlayEnd());
    QCOMPARE(playback->player()->curPlayIndex(), quint64(steps));
    QCOMPARE(Toast::find(playback) ? Toast::find(playback)->text() : QString(), QStringLiteral("播放完毕"));
    // The track ends where the vehicle drives now.
    const MapCoordinate last = playback->pathData().at(steps - 1).coordinate;
    QCOMPARE(playback->player()->oldAnnotation()->coordinate(), last);

    // Leaving the tab during a new playback stops it.
    QTest::mouseClick(playback->playBtn(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(playback->player()->timer(), patienceMs);
    QTest::mouseClick(main->tabBar()->button(6), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 6, patienceMs);
    QVERIFY(!playback->isPlaying());
    QVERIFY(!playback->player()->timer());
}

QUONDA_TEST(TestPlaybackRoad)
#include "tst_PlaybackRoad.moc"
