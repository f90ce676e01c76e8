/*
 * Drives the remote-control tab from the login screen against the demo peers and checks what the
 * relay receives and what the dialogs show. The `openRemoteTab` helper logs in, picks the tab and
 * keeps it in `m_remote`. Each test then taps rows of the tab with `tapRow`, fills in the dialog
 * that opens and checks the result. The first test checks a picture request, the saved file and
 * the reporting interval round trip. The second checks the placement of the upgrade dialog on the
 * short screen.
 */
#include "DemoAppRoad.h"

#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "SessionReset.h"
#include "TestRegistry.h"

#include "control/remote/BECheckBox.h"
#include "control/remote/VEMAlertView.h"
#include "control/remote/VEMRemoteContentView.h"
#include "control/remote/VEMRemoteOperation.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "peers/DemoPeers.h"
#include "peers/FakeRelay.h"
#include "platform/AppPaths.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "session/login/VEMLogin.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Clicks 20 px in from the cell's left edge, at half its height, so the tap lands inside the row.
void tapRow(VEMRemoteOperation *remote, int section, int row)
{
    QAbstractButton *cell = remote->cellForRow(section, row);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, cell->height() / 2));
}
} // namespace

// The remote-control tab as a user reaches it: logged in through the login
// screen against every demo peer on 127.0.0.1, the tab chosen on the bar.
class TestRemoteRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pictureAndReportingInterval();
    void upgradeAnswerOnTheShortScreen();

private:
    // Logs the vehicle in and chooses the remote-control tab (the fourth of
    // the bar), and waits until the tab knows the vehicle is online.
    void openRemoteTab(const DemoVehicle &vehicle);

    // A `QPointer` turns null if the tab widget is destroyed, so a stale tab is never
    // dereferenced.
    QPointer<VEMRemoteOperation> m_remote;
};

void TestRemoteRoad::init()
{
    startPeers(1, 2);
    if (QTest::currentTestFailed())
        return;
    // The short screen is set before launch, so the window is created at that size. The upgrade
    // test checks this size.
    if (QTest::currentTestFunction() == QByteArrayLiteral("upgradeAnswerOnTheShortScreen"))
        ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen);
    resetSessionForTest();
    // The picture store is reset so that a picture from an earlier test cannot satisfy the
    // not-null check below.
    PictureImageManage::sharedInstance().resetForTest();
    ApplicationRoutes::install();
    launch();
}

void TestRemoteRoad::cleanup()
{
    tearDown();
}

// A `QVERIFY` here returns only from this helper, so callers must check `currentTestFailed()`
// afterwards.
void TestRemoteRoad::openRemoteTab(const DemoVehicle &vehicle)
{
    QVERIFY(loginScreen());
    logIn(vehicle.plate, vehicle.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    // The test waits until the login is finished before touching the tab bar.
    QTRY_VERIFY_WITH_TIMEOUT(main->hasLoggedIn(), patienceMs);
    QTest::mouseClick(main->tabBar()->button(4), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 4, patienceMs);
    m_remote = qobject_cast<VEMRemoteOperation *>(main->tabScreen(4));
    QVERIFY(m_remote);
    // The tab's rows act on the vehicle only once it is online, and this wait is for that.
    QTRY_VERIFY_WITH_TIMEOUT(m_remote->isOnLine(), patienceMs);
}

void TestRemoteRoad::pictureAndReportingInterval()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    QVERIFY(vehicle.online);
    openRemoteTab(vehicle);
    // Stops here if `openRemoteTab` failed, since `m_remote` may then be null.
    if (QTest::currentTestFailed())
        return;
    VEMRemoteOperation *remote = m_remote;
    QTRY_VERIFY_WITH_TIMEOUT(remote->carInfoLabel()->text().endsWith(QStringLiteral("(在线)")), patienceMs);

    // A picture from camera 2 arrives, is kept and saved.
    int done = 0;
    // Each `picturesInDone` notification bumps `done` by reference. The wait below expects exactly
    // one.
    NotificationObserver doneObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::picturesInDone), [&done](const Notification &) { ++done; });
    tapRow(remote, 0, 0);
    QVERIFY(remote->alertView());
    // Ticks box 1002 in the picture dialog. Its effect is checked through the relay frame below.
    remote->alertView()->contentView()->checkBox(1002)->click();
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("remote_road_picture.png")));
    QTest::mouseClick(remote->alertView()->okButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(done == 1, patienceMs);
    // Exactly one take-picture frame must reach the relay, and the first byte of its body is 2,
    // the camera chosen.
    const QList<FakeRelay::Frame> asked = m_peers->relay().received(FakeRelay::TakePicture);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(quint8(asked.first().body.at(0)), quint8(2));
    QVERIFY(!PictureImageManage::sharedInstance().pictureImage().isNull());
    // The picture is both kept in memory and written as the only file in the pictures directory.
    QCOMPARE(QDir(AppPaths::picturesDir()).entryList(QDir::Files).size(), 1);
    QVERIFY(remote->alertView()->okButton()->isEnabled());
    QTest::mouseClick(remote->alertView()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!remote->alertView(), patienceMs);
    // Clears any alerts still open so the next dialog starts alone.
    AlertPresenter::shared().dismissAll();

    // The reporting interval is set, then asked for and shown.
    tapRow(remote, 0, 1);
    QLineEdit *interval = remote->alertView()->contentView()->textField(1020);
    typeText(interval, QStringLiteral("45"));
    QTest::mouseClick(remote->alertView()->okButton(), Qt::LeftButton);
    // The new interval is confirmed on the relay's record for this terminal, not only on screen.
    QTRY_COMPARE_WITH_TIMEOUT(m_peers->relay().terminal(vehicle.terminalId).reportInterval, 45u, patienceMs);
    QCOMPARE(remote->carInfoLabel()->text(), QStringLiteral("当前车辆:%1 (在线)").arg(vehicle.plate.toUpper()));
    tapRow(remote, 0, 1);
    // The second tap opens a fresh dialog. Pressing its query button sends the question to the
    // relay.
    QTest::mousePress(remote->alertView()->queryButton(), Qt::LeftButton);
    // The field is looked up again because the dialog from the second tap is a new one.
    interval = remote->alertView()->contentView()->textField(1020);
    QTRY_COMPARE_WITH_TIMEOUT(interval->text(), QStringLiteral("45"), patienceMs);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("remote_road_interval.png")));
}

// The upgrade dialog with the upgrade server's answer shown stays between the
// navigation bar and the window's bottom on the short screen.
void TestRemoteRoad::upgradeAnswerOnTheShortScreen()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    openRemoteTab(vehicle);
    if (QTest::currentTestFailed())
        return;
    VEMRemoteOperation *remote = m_remote;

    tapRow(remote, 0, 2);
    VEMAlertView *dialog = remote->alertView();
    QVERIFY(dialog);
    QTest::mousePress(dialog->queryButton(), Qt::LeftButton);
    // Label 1041 stays empty until the upgrade server's answer is shown in it.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->contentView()->label(1041)->text().isEmpty(), patienceMs);
    // Processes pending events so that the dialog's layout with the answer settles before its
    // geometry is read.
    QCoreApplication::processEvents();

    QWidget *window = m_delegate->window();
    QCOMPARE(window->size(), ScreenMetrics::shortScreen);
    auto *navigation = window->findChild<NavigationController *>();
    QVERIFY(navigation);
    // The top of the navigation controller's content area, in window coordinates, is where its bar
    // ends.
    const int barBottom = navigation->mapTo(window, navigation->contentRect().topLeft()).y();
    const QRect box(dialog->box()->mapTo(window, QPoint(0, 0)), dialog->box()->size());
    // The dialog's box must start below the bar and end inside the window's height.
    QVERIFY(box.top() >= barBottom);
    QVERIFY(box.bottom() < window->height());
    QVERIFY(RenderShot::save(window->grab().toImage(), QStringLiteral("remote_road_upgrade_short.png")));
}

QUONDA_TEST(TestRemoteRoad)
#include "tst_RemoteRoad.moc"
