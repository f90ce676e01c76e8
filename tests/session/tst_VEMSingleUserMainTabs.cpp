/*
 * Exercises the single-vehicle main screen through MainFixture. Each case pushes the screen onto a
 * navigation stack, drives its tab bar by clicks, and checks which tab screen is shown, what it is
 * parented to, which appearance steps each tab hears and which frames reach the fake relay. Tab
 * screens come from TabScreenFactory makers, which the fixture registers or a test sets, and a
 * task queued by initView makes them. Other cases cover the order of teardown on back, the
 * question asked while a picture is in progress, pushed alarms, the alarm banner's layout and the
 * update offer answered by a fake store lookup.
 */
#include "session/vehicle/VEMSingleUserMain.h"

#include "MainScreenFixture.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "core/terminal/DataBuilder.h"
#include "core/util/NotificationNames.h"
#include "peers/FakeStoreLookup.h"
#include "platform/SystemOpener.h"
#include "platform/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"

#include <QLabel>
#include <QTest>

using namespace MainTest;

namespace {
// Where a tab's view lies on the tall screen (the main screen's view is
// 320 x 524 under the bar; the tab bar takes its last 52 points).
const QRect contentFrame(0, 0, 320, 472);

// Returns the tab bar's button for a tag; these tests use tags 1 to 6, one per tab, with 6 being
// the More tab.
ImageButton *button(VEMSingleUserMain *main, int tag)
{
    return main->tabBar()->button(tag);
}

// The store lookup with a newer version, and the application as version 1.9.
struct StoreFixture
{
    // The store is destroyed after the destructor body has run, so it still serves lookups up to
    // the end of the fixture's life.
    FakeStoreLookup store;

    // Points the lookup address and app id at the local fake store, sets the running version to
    // 1.9 and offers 1.10 at the given address. nowIsUpload is cleared so that an earlier choice
    // of later cannot suppress the offer. The offer appears in the tests, so 1.10 ranks above 1.9;
    // the parts are compared one by one rather than as a decimal.
    explicit StoreFixture(const QString &address)
    {
        store.listenLocal();
        Deployment::setValue(Deployment::StoreLookupUrl, store.lookupUrl());
        Deployment::setValue(Deployment::StoreAppId, store.appId());
        QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
        store.addVersion(QStringLiteral("1.10"), address);
        VersionManager::sharedInstance().setNowIsUpload(false);
    }
    // Resets the application version so that later cases in the process do not start from 1.9.
    ~StoreFixture() { QCoreApplication::setApplicationVersion(QString()); }
};

// True only while the alert on screen has the update offer's title. Callers poll it with
// QTRY_VERIFY because the lookup is answered asynchronously.
bool offerShown()
{
    AlertView *alert = AlertPresenter::shared().current();
    return alert && alert->title() == u"更新提示:";
}
} // namespace

// Every slot builds its own MainFixture, so the screens, relay and tab logs start fresh in each
// case.
class TestVEMSingleUserMainTabs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstAppearanceMakesAndShowsTheTabs();
    void tabScreensAreMadeByAQueuedTask();
    void tabRules_data();
    void tabRules();
    void leavingThePlaybackStopsIt();
    void appearanceStepsFollowTheShownTab();
    void tabNotificationsAndTheMoreTab();
    void pushedAlarmOpensItsDetail();
    void backButtonLeavesTheVehicleInOrder();
    void backDuringAPictureAsksFirst();
    void updateOfferedUntilLater();
    void updateOpensOnlyWebAddresses_data();
    void updateOpensOnlyWebAddresses();
    void rendersTabsAndBanner();
};

void TestVEMSingleUserMainTabs::firstAppearanceMakesAndShowsTheTabs()
{
    MainFixture f;
    // With a silent relay, only what the test injects comes back, so the frames the screen sends
    // can be checked in order.
    f.relay.setSilent(true);
    f.registerTabs();
    // An empty maker for tag 5 leaves the statistics tab unmade. The screen still fills tag 5 with
    // a placeholder that carries the statistics view's object name and title, as checked below.
    TabScreenFactory::setMaker(5, {});
    VEMSingleUserMain *main = f.push();

    // The tabs exist by the first appearance, which shows the real-time tab.
    QCOMPARE(main->tabScreen(1), f.tabs.realtime);
    QCOMPARE(main->realtimeTab(), f.tabs.realtime);
    QCOMPARE(main->playbackTab(), f.tabs.playback);
    QCOMPARE(main->statusTab(), f.tabs.status);
    QCOMPARE(main->remoteControlTab(), f.tabs.remote);
    QVERIFY(!main->statisticsTab());
    Screen *placeholder = main->tabScreen(5);
    QVERIFY(placeholder);
    QCOMPARE(placeholder->objectName(), u"VEMStatisticsManagerView");
    QCOMPARE(placeholder->title(), u"统计管理");
    QVERIFY(f.tabs.realtime->isVisible());
    QCOMPARE(f.tabs.realtime->parentWidget(), main);
    // contentFrame is 320 x 472: the 524-point view minus the 52-point tab bar.
    QCOMPARE(f.tabs.realtime->geometry(), contentFrame);
    QCOMPARE(main->tabBar()->selectedTag(), 1);
    QCOMPARE(main->lastSelectedBtn(), button(main, 1));
    // firstIn is cleared once the first appearance has been handled, so the same setup does not
    // run again when the screen reappears.
    QVERIFY(!main->firstIn());
    QCOMPARE(f.log.calls.count(QStringLiteral("realtime.focus")), 1);

    // The look: title, link icon, hidden back button, the strip at the bottom.
    auto *title = qobject_cast<QLabel *>(main->navigationItem()->titleView());
    QVERIFY(title);
    QCOMPARE(title->text(), u"Quonda北斗");
    QCOMPARE(main->navigationItem()->rightBarButton(), main->loginStatusImageView());
    QCOMPARE(main->navigationItem()->leftBarButton(), main->backBtn());
    QVERIFY(!main->backBtn()->isVisible());
    QCOMPARE(main->navigationItem()->backButtonTitle(), std::optional<QString>(QStringLiteral("返回")));
    // The bar starts at y 472, right where the content frame ends, and fills the remaining 52
    // points. Its content width of 464 is wider than the 320-point bar.
    QCOMPARE(main->tabBar()->geometry(), QRect(0, 472, 320, 52));
    QCOMPARE(main->tabBar()->contentWidth(), 464);
    // The idle timer stays disabled while the screen is up.
    QVERIFY(IdleInhibitor::isIdleTimerDisabled());

    // Showing the real-time tab asked for the position behind the login.
    QTRY_COMPARE(f.idsOn(1),
                 (QList<quint16> { FakeRelay::SingleLogin, FakeRelay::PositionQuery, FakeRelay::OnlineState }));

    // The dispatch reaches the screens the factory made.
    f.relay.sendFrame(FakeRelay::PositionAnswer, terminalNumber, u16(1) + FakeRelay::positionReport({}));
    QTRY_VERIFY(f.log.calls.contains(QStringLiteral("realtime.setData")));
    QVERIFY(f.log.calls.contains(QStringLiteral("status.setData")));
}

void TestVEMSingleUserMainTabs::tabScreensAreMadeByAQueuedTask()
{
    MainFixture f;
    int made = 0;
    QString plate;
    // The maker gets the host, so it can read the vehicle that was set after initView; made counts
    // its calls.
    TabScreenFactory::setMaker(3, [&](VehicleTabHost &main) {
        ++made;
        plate = main.carMsg().VehicleNO;
        return new Screen;
    });
    auto screen = std::make_unique<VEMSingleUserMain>();
    screen->initView();
    screen->setCarMsg(f.vehicle());
    // The vehicle is set after initView, before the task runs.
    QCOMPARE(made, 0);
    QVERIFY(!screen->tabScreen(3));
    // Running the posted events executes the queued task once. The plate it captured proves that
    // the task read the vehicle set after initView, not at queue time.
    QCoreApplication::processEvents();
    QCOMPARE(made, 1);
    QCOMPARE(plate, u"皖a12345");
    QVERIFY(screen->tabScreen(3));
    // Making the tabs does not load the main screen's view.
    QVERIFY(!screen->isViewLoaded());
    // A second initView does not queue another task: made stays at 1.
    screen->initView();
    QCoreApplication::processEvents();
    QCOMPARE(made, 1);

    // The task goes with its screen.
    auto *gone = new VEMSingleUserMain;
    gone->initView();
    // Deleting the screen before the event loop runs drops its queued task, so made still stays at
    // 1.
    delete gone;
    QCoreApplication::processEvents();
    QCOMPARE(made, 1);
}

void TestVEMSingleUserMainTabs::tabRules_data()
{
    // actsAgain says whether a second tap on the shown tab shows it again after it was hidden.
    // asksPosition says whether showing the tab sends a position query. Only tags 1 and 3 do
    // either.
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("actsAgain");
    QTest::addColumn<bool>("asksPosition");
    QTest::newRow("1 real-time") << 1 << true << true;
    QTest::newRow("2 playback") << 2 << false << false;
    QTest::newRow("3 status") << 3 << true << true;
    QTest::newRow("4 remote") << 4 << false << false;
    QTest::newRow("5 statistics") << 5 << false << false;
    QTest::newRow("6 more") << 6 << false << false;
}

void TestVEMSingleUserMainTabs::tabRules()
{
    QFETCH(int, tag);
    QFETCH(bool, actsAgain);
    QFETCH(bool, asksPosition);
    MainFixture f;
    f.registerTabs();
    VEMSingleUserMain *main = f.push();
    QTRY_VERIFY(main->hasLoggedIn());
    // Selects a different tab first (5 when testing 6, otherwise 6), so the click below is a real
    // switch. Settling and clearing the relay and log then make every count start at zero.
    button(main, tag == 6 ? 5 : 6)->click();
    f.settle();
    f.relay.clearReceived();
    f.log.calls.clear();

    button(main, tag)->click();
    Screen *tab = main->tabScreen(tag);
    QVERIFY(tab->isVisible());
    QCOMPARE(main->tabBar()->selectedTag(), tag);
    QCOMPARE(main->lastSelectedBtn(), button(main, tag));
    // Tags 1 and 2 are children of the main screen itself, while tags 3 to 6 sit in
    // viewMainContent. All of them end up with the same contentFrame.
    QCOMPARE(tab->parentWidget(), tag <= 2 ? static_cast<QWidget *>(main) : main->viewMainContent());
    QCOMPARE(tab->geometry(), contentFrame);
    for (int other = 1; other <= 6; ++other)
        QCOMPARE(main->tabScreen(other)->isVisible(), other == tag);
    // QTRY waits for the asynchronous query. settle then confirms that no second one follows, so
    // the count is exactly 1, or 0 for tabs that never ask.
    const int queries = asksPosition ? 1 : 0;
    if (asksPosition)
        QTRY_COMPARE(f.relay.received(FakeRelay::PositionQuery).size(), queries);
    f.settle();
    QCOMPARE(f.relay.received(FakeRelay::PositionQuery).size(), queries);

    // Tapped again: only the real-time and status tabs act (and ask again).
    tab->hide();
    button(main, tag)->click();
    QCOMPARE(tab->isVisible(), actsAgain);
    QCOMPARE(main->tabBar()->selectedTag(), tag);
    if (asksPosition)
        QTRY_COMPARE(f.relay.received(FakeRelay::PositionQuery).size(), 2);
    f.settle();
    QCOMPARE(f.relay.received(FakeRelay::PositionQuery).size(), asksPosition ? 2 : 0);
    // With the log cleared, tag 1 counts two focus calls, one for the switch and one for the
    // re-tap. No other tag ever focuses the real-time tab.
    QCOMPARE(f.log.calls.count(QStringLiteral("realtime.focus")), tag == 1 ? 2 : 0);
}

void TestVEMSingleUserMainTabs::leavingThePlaybackStopsIt()
{
    MainFixture f;
    f.registerTabs();
    VEMSingleUserMain *main = f.push();
    button(main, 2)->click();
    // playing and stops are the fake playback's own fields. A stop is counted only when the
    // playback tab is left while it is the last tab selected and is playing.
    f.tabs.playback->playing = true;
    // Tapping the playback again leaves it playing.
    button(main, 2)->click();
    QCOMPARE(f.tabs.playback->stops, 0);
    button(main, 3)->click();
    QCOMPARE(f.tabs.playback->stops, 1);
    // Left while stopped: nothing to stop.
    button(main, 2)->click();
    button(main, 4)->click();
    QCOMPARE(f.tabs.playback->stops, 1);
    // Playing but not the last tab shown: nothing either.
    f.tabs.playback->playing = true;
    // Tab 4 was selected last, so moving on to 5 counts no stop even though playing is set.
    button(main, 5)->click();
    QCOMPARE(f.tabs.playback->stops, 1);
}

void TestVEMSingleUserMainTabs::appearanceStepsFollowTheShownTab()
{
    MainFixture f;
    f.relay.setSilent(true);
    f.registerTabs();
    VEMSingleUserMain *main = f.push();
    // Builds the expected log entries as tab name, dot, step.
    const auto steps = [](const QString &tab, std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *name : names)
            out << tab + QLatin1Char('.') + QLatin1String(name);
        return out;
    };
    const QStringList names { QStringLiteral("realtime"), QStringLiteral("playback"),   QStringLiteral("status"),
                              QStringLiteral("remote"),   QStringLiteral("statistics"), QStringLiteral("more") };

    // The first appearance shows the real-time tab, which appears.
    QCOMPARE(f.steps, steps(names[0], { "willAppear", "didAppear" }));

    // Each tab button: the tab left hears that it disappears, the one chosen
    // that it appears, interleaved as a tab bar does.
    int shown = 1;
    // Visits every tab and ends on 1. Each switch must log the four steps interleaved. For
    // example, 2 after 1 gives realtime.willDisappear, playback.willAppear, realtime.didDisappear,
    // playback.didAppear.
    for (const int tag : { 2, 3, 4, 5, 6, 1 }) {
        f.steps.clear();
        QTest::mouseClick(button(main, tag), Qt::LeftButton);
        const QString left = names[shown - 1];
        const QString chosen = names[tag - 1];
        QCOMPARE(f.steps,
                 (QStringList { left + QStringLiteral(".willDisappear"), chosen + QStringLiteral(".willAppear"),
                                left + QStringLiteral(".didDisappear"), chosen + QStringLiteral(".didAppear") }));
        QVERIFY(main->tabScreen(tag)->isVisible());
        shown = tag;
    }

    // The tab shown, chosen again, stays on display: it acts, it does not appear anew.
    f.steps.clear();
    // This is the third focus: one on the first appearance, one on the switch back to tab 1 and
    // one for this tap. No appearance steps are logged.
    QTest::mouseClick(button(main, 1), Qt::LeftButton);
    QCOMPARE(f.log.calls.count(QStringLiteral("realtime.focus")), 3);
    QVERIFY(f.steps.isEmpty());

    // Covered by a screen pushed above and uncovered again.
    f.navigation()->pushViewController(new Screen, false);
    QCOMPARE(f.steps, steps(names[0], { "willDisappear", "didDisappear" }));
    f.steps.clear();
    // Coming back from the background is the link's affair, covered or not.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    QVERIFY(f.steps.isEmpty());
    f.navigation()->popViewControllerAnimated(false);
    QCOMPARE(f.navigation()->topViewController(), main);
    // Beside the shown tab's steps, the More tab is told it is about to
    // appear, so that it refreshes whichever tab is shown.
    QCOMPARE(f.steps,
             (QStringList { QStringLiteral("realtime.willAppear"), QStringLiteral("more.willAppear"),
                            QStringLiteral("realtime.didAppear") }));
    f.steps.clear();
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    QVERIFY(f.steps.isEmpty());

    // Left by its back button.
    main->backBtn()->click();
    QCOMPARE(f.steps, steps(names[0], { "willDisappear", "didDisappear" }));
    QTRY_VERIFY(!f.main);
}

void TestVEMSingleUserMainTabs::tabNotificationsAndTheMoreTab()
{
    MainFixture f;
    f.registerTabs();
    VEMSingleUserMain *main = f.push();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Each release notification reaches its own tab: the remote tab logs releaseTableView and the
    // statistics fake counts releases.
    center.post(QLatin1String(NotificationNames::remoteControlTableView));
    QCOMPARE(f.log.calls.count(QStringLiteral("remote.releaseTableView")), 1);
    center.post(QLatin1String(NotificationNames::releaseStatisticTableView));
    QCOMPARE(f.tabs.statistics->releases, 1);

    // The More tab refreshes when it is chosen and each time the main screen
    // comes back after its first appearance, whichever tab is shown: once,
    // also when it is the tab shown.
    QCOMPARE(f.tabs.more->appearances, 0);
    f.navigation()->pushViewController(new Screen, false);
    f.navigation()->popViewControllerAnimated(false);
    QCOMPARE(f.tabs.more->appearances, 1);
    // Choosing the More tab refreshes it once, which makes 2.
    QTest::mouseClick(button(main, 6), Qt::LeftButton);
    QCOMPARE(f.tabs.more->appearances, 2);
    // With More itself shown, each return still refreshes it exactly once, reaching 3 and then 4,
    // not twice per return.
    for (int round = 3; round <= 4; ++round) {
        f.navigation()->pushViewController(new Screen, false);
        f.navigation()->popViewControllerAnimated(false);
        QCOMPARE(f.navigation()->topViewController(), main);
        QCOMPARE(f.tabs.more->appearances, round);
    }
    // Coming back from the background is the link's affair alone.
    center.post(QLatin1String(NotificationNames::viewWillAppear));
    QCOMPARE(f.tabs.more->appearances, 4);
}

void TestVEMSingleUserMainTabs::pushedAlarmOpensItsDetail()
{
    MainFixture f;
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = QStringLiteral("皖A12345");
    alarm->content = QStringLiteral("超速报警\t");
    // A pushed alarm left pending before the push makes the screen open its detail on top. The
    // stack then holds three screens: the root, the main screen and the detail.
    AppMemoryData::sharedInstance().setPushAlarm(alarm);
    VEMSingleUserMain *main = f.push();
    QTRY_COMPARE(f.navigation()->viewControllers().size(), 3);
    Screen *detail = f.navigation()->topViewController();
    QCOMPARE(detail->objectName(), u"VEMAlarmDetailView");
    QCOMPARE(detail->property("alarm").value<AlarmPtr>(), alarm);
    // Opening the detail takes the pending alarm away, so popping back to the main screen does not
    // open it again.
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());

    // Back on the main screen: nothing is pending any more.
    f.navigation()->popViewControllerAnimated(false);
    QTRY_COMPARE(f.navigation()->topViewController(), main);
    QCOMPARE(f.navigation()->viewControllers().size(), 2);
}

void TestVEMSingleUserMainTabs::backButtonLeavesTheVehicleInOrder()
{
    MainFixture f;
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // Registering a device token gives the push service an alias, which the teardown must clear.
    memory.processDeviceToken(QByteArray("\x01\x02\x03", 3));
    VEMSingleUserMain *main = f.push();
    QCOMPARE(PushService::sharedInstance().alias(), memory.deviceTokenString());
    QTRY_VERIFY(main->hasLoggedIn());
    // The values set from here on are all state that leaving must reset: last address, speed,
    // latitude, the save-password flag, auto-login and the stored picture.
    memory.setLastAdress(QStringLiteral("合肥"));
    memory.setLastSpeed(QStringLiteral("30"));
    memory.setLastLatitude(31.8);
    memory.setIsSavePass(false);
    SettingManager::sharedInstance().setShouldAutoLogin(true);
    PictureImageManage::sharedInstance().setPictureImage(QImage(4, 4, QImage::Format_RGB32));
    // A stray sub-package, index 2 of 3, leaves the transfer counter at 1, so its reset during
    // teardown can be seen.
    TerminalFrame::MultimediaPackage stray;
    stray.subPackaged = true;
    stray.total = 3;
    stray.index = 2;
    stray.data = "xx";
    PictureTransfer::shared().take(stray);
    QCOMPARE(PictureTransfer::shared().counter(), 1);

    // "stopPictures" comes after the session is cleared and the link dropped.
    QStringList seen;
    // Snapshots the state at the moment stopPictures is posted. The link is already gone, the
    // alias and terminal are empty and the counter is zero, yet the main screen is still on the
    // stack (two screens).
    const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        &seen, QLatin1String(NotificationNames::stopPictures), [&](const Notification &) {
            seen << QStringLiteral("link:%1").arg(main->socket() != nullptr)
                 << QStringLiteral("alias:%1").arg(PushService::sharedInstance().alias())
                 << QStringLiteral("terminal:%1").arg(TerminalIDManager::sharedInstance().terminalID())
                 << QStringLiteral("count:%1").arg(PictureTransfer::shared().counter())
                 << QStringLiteral("screens:%1").arg(f.navigation()->viewControllers().size());
        });
    main->backBtn()->click();
    QCOMPARE(seen,
             (QStringList { QStringLiteral("link:0"), QStringLiteral("alias:"), QStringLiteral("terminal:"),
                            QStringLiteral("count:0"), QStringLiteral("screens:2") }));
    // No question is asked when no picture is in progress.
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QTRY_VERIFY(!f.main);
    QCOMPARE(f.navigation()->viewControllers().size(), 1);
    QVERIFY(memory.lastAdress().isNull());
    QVERIFY(memory.lastSpeed().isNull());
    QCOMPARE(memory.lastLatitude(), 0.0);
    // After leaving, the save-password flag is true and auto-login is false, whatever they were
    // before.
    QVERIFY(memory.isSavePass());
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    QVERIFY(PictureImageManage::sharedInstance().pictureImage().isNull());
    // The relay side sees its connection close, polled because it closes asynchronously.
    QTRY_COMPARE(f.relay.openConnectionCount(), 0);
}

void TestVEMSingleUserMainTabs::backDuringAPictureAsksFirst()
{
    MainFixture f;
    // The fake terminal sends a 1200-byte picture in 400-byte packages and skips package 3. The
    // transfer stays incomplete and the fill-package timer starts.
    FakeRelay::Terminal &terminal = f.relay.terminal(terminalId);
    terminal.picture = QByteArray(1200, 'p');
    terminal.packageSize = 400;
    terminal.skipPackages = { 3 };
    VEMSingleUserMain *main = f.push();
    QTRY_VERIFY(main->hasLoggedIn());
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsPictureProgress(true);
    main->writeData(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(terminalId, 1, 1, 1, 1),
                    VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
    QTRY_VERIFY(main->fillPackageTimer());
    // Records each stopPictures post from this point on.
    PostLog stops(NotificationNames::stopPictures);

    main->backBtn()->click();
    AlertView *question = AlertPresenter::shared().current();
    QVERIFY(question);
    QCOMPARE(question->title(), u"温馨提示");
    QCOMPARE(question->message(), u"返回将取消拍照，您确定返回吗");
    QCOMPARE(AlertPresenter::shared().history().last().buttons,
             (QStringList { QStringLiteral("取消"), QStringLiteral("确定") }));
    // "取消" keeps the screen and the transfer.
    question->press(0);
    QCoreApplication::processEvents();
    QCOMPARE(f.navigation()->topViewController(), main);
    QVERIFY(memory.isPictureProgress());
    QVERIFY(main->beginPicture());
    QVERIFY(main->fillPackageTimer()->isActive());
    QVERIFY(stops.posts.isEmpty());

    main->backBtn()->click();
    // Button 1 confirms. The progress flag is cleared, stopPictures is posted once and the screen
    // leaves.
    AlertPresenter::shared().current()->press(1);
    QVERIFY(!memory.isPictureProgress());
    QCOMPARE(stops.posts.size(), 1);
    QTRY_VERIFY(!f.main);
    QCOMPARE(f.navigation()->viewControllers().size(), 1);
}

void TestVEMSingleUserMainTabs::updateOfferedUntilLater()
{
    MainFixture f;
    f.relay.setSilent(true);
    StoreFixture store(QStringLiteral("https://127.0.0.1/quonda"));
    // Captures the addresses handed to the system opener instead of opening them.
    SystemOpener::Recorder opener;

    f.push();
    QTRY_VERIFY(offerShown());
    const AlertPresenter::Record offer = AlertPresenter::shared().history().last();
    QCOMPARE(offer.message, u"发现新版本！");
    QCOMPARE(offer.buttons, (QStringList { QStringLiteral("以后再说"), QStringLiteral("马上更新") }));
    // Accepting opens the store address and leaves nowIsUpload false, so the next vehicle opened
    // asks again.
    QVERIFY(AlertPresenter::shared().current()->press(QStringLiteral("马上更新")));
    QCOMPARE(opener.opened(), QList<QUrl> { QUrl(QStringLiteral("https://127.0.0.1/quonda")) });
    QVERIFY(!VersionManager::sharedInstance().nowIsUpload());

    // The next vehicle opened asks again, until the user says later.
    f.main->back();
    QTRY_VERIFY(!f.main);
    f.push();
    QTRY_VERIFY(offerShown());
    // Choosing later sets nowIsUpload, and nothing more is opened.
    QVERIFY(AlertPresenter::shared().current()->press(QStringLiteral("以后再说")));
    QVERIFY(VersionManager::sharedInstance().nowIsUpload());
    QCOMPARE(opener.opened().size(), 1);

    f.main->back();
    QTRY_VERIFY(!f.main);
    f.push();
    // Drains the background pool and the posted events so that any lookup can finish. The store
    // saw only two requests and no alert is up, so after later the third opening does not look up
    // at all.
    while (!Background::pool().waitForDone(10))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(store.store.requests().size(), 2);
    QVERIFY(!AlertPresenter::shared().current());
}

void TestVEMSingleUserMainTabs::updateOpensOnlyWebAddresses_data()
{
    // Only http and https addresses reach the opener. File, other schemes and javascript addresses
    // are dropped even after the user accepts.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1/app") << true;
    QTest::newRow("https") << QStringLiteral("https://127.0.0.1/app") << true;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("other scheme") << QStringLiteral("itms-apps://127.0.0.1/app") << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
}

void TestVEMSingleUserMainTabs::updateOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    MainFixture f;
    f.relay.setSilent(true);
    StoreFixture store(address);
    SystemOpener::Recorder opener;
    f.push();
    QTRY_VERIFY(offerShown());
    // Button 1 is the accept button of the offer.
    AlertPresenter::shared().current()->press(1);
    QCOMPARE(opener.opened().size(), opened ? 1 : 0);
}

void TestVEMSingleUserMainTabs::rendersTabsAndBanner()
{
    MainFixture f;
    f.relay.setSilent(true);
    AppMemoryData::sharedInstance().setLoginUser(QStringLiteral("皖A12345"));
    VEMSingleUserMain *main = f.push();
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = QStringLiteral("皖A12345");
    alarm->content = QStringLiteral("超速报警\t非法开门\t");
    alarm->date = QDateTime(QDate(2026, 1, 1), QTime(8, 30, 5));
    // Posting the alarm notification with the alarm under its user-info key makes the screen show
    // its banner.
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), {},
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(AlarmPtr(alarm)) } });
    AlarmBanner *banner = main->alarmView();
    QVERIFY(banner);
    QVERIFY(banner->isVisible());

    // The shot covers the whole 320 x 568 window, which leaves 44 points above the 524-point main
    // view.
    const QImage shot = renderWindow(&f.window, QStringLiteral("vehicle-main-screen.png"));
    QCOMPARE(shot.size(), QSize(320, 568));
    // The banner lies inside the screen, clear of the tab bar, above the tab shown.
    QVERIFY(main->rect().contains(banner->geometry()));
    QVERIFY(!banner->geometry().intersects(main->tabBar()->geometry()));
    QVERIFY(banner->label()->geometry().right() < banner->width());
    QVERIFY(banner->label()->geometry().bottom() < banner->height());
    // The tab buttons share the strip without overlapping.
    const QList<ImageButton *> buttons = main->tabBar()->buttons();
    QCOMPARE(buttons.size(), 6);
    // QRect::right is left plus width minus 1, so each button's left edge being one past the
    // previous right edge means the buttons touch with no gap and no overlap.
    for (qsizetype i = 1; i < buttons.size(); ++i)
        QCOMPARE(buttons[i]->geometry().left(), buttons[i - 1]->geometry().right() + 1);
    // The banner's card is drawn white where it lies.
    const QPoint cardPoint = banner->mapTo(&f.window, QPoint(banner->width() - 3, banner->height() / 2));
    QCOMPARE(shot.pixelColor(cardPoint), QColor(Qt::white));
}

QUONDA_TEST(TestVEMSingleUserMainTabs)
#include "tst_VEMSingleUserMainTabs.moc"
