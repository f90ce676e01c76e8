/*
 * End-to-end tests that drive the application from its login screen into a single vehicle's main
 * screen. They check three things: the status tab's position, address and speed rows; a password
 * change that a restarted application then uses for its own login; and a quit while a request
 * hangs. init starts each test at the login screen and cleanup tears it down. logIn fills the form
 * and waits until the main screen and its tab 3 exist. The two helpers read the fake web service's
 * recorded calls and scan every file under a folder.
 */
#include "DemoAppRoad.h"

#include "app/AppDelegate.h"

#include "RenderShot.h"
#include "SilentPeer.h"
#include "TestRegistry.h"

#include "control/password/VEMCarModifyPassViewController.h"
#include "control/status/VEMVehicleStatusView.h"
#include "control/status/VehicleStatusViewCell.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "peers/DemoPeers.h"
#include "peers/FakeGeocoder.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreCell.h"
#include "session/more/VEMMoreView.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Walks the recorded calls from newest to oldest, so it returns the PassWord argument of the
// latest getLoginCar. With no such call it returns a marker text, so a failed comparison prints a
// readable value.
QString loginPassword(const FakeWebService &service)
{
    const QList<FakeWebService::Call> calls = service.calls();
    for (auto call = calls.crbegin(); call != calls.crend(); ++call) {
        if (call->operation == QLatin1String("getLoginCar"))
            return call->argument(QStringLiteral("PassWord"));
    }
    return QStringLiteral("<no login>");
}

// Walks every file under the folder, hidden ones and subfolders included, and answers true at the
// first one whose bytes hold the UTF-8 form of the text. Files that cannot be opened are skipped.
bool anyFileHolds(const QString &folder, const QString &text)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}
} // namespace

// The status tab and the password change of a single vehicle, with the real
// delegate, routes and screens against every demo peer on 127.0.0.1.
class TestStatusRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void statusTabShowsSpeedAndAddress();
    void passwordChangeIsUsedByTheNextLogin();
    void quitWhileTheStatusTabWaitsOnAStoppedWebService();

private:
    VEMSingleUserMain *logIn(const DemoVehicle &vehicle, const QString &password);
};

void TestStatusRoad::init()
{
    startAtLogin(2, 2);
}

void TestStatusRoad::cleanup()
{
    tearDown();
}

// Logs in through the real screen with the remember switch on and returns the main screen. It
// returns null when that screen never appears, so callers must QVERIFY the result.
VEMSingleUserMain *TestStatusRoad::logIn(const DemoVehicle &vehicle, const QString &password)
{
    VEMLogin *login = loginScreen();
    login->rememberSwitch()->setChecked(true);
    login->usernameTextField()->setText(vehicle.plate);
    login->passwordTextField()->setText(password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    // QTRY_VERIFY_WITH_TIMEOUT returns from the function it is written in when it fails. Inside a
    // lambda that return leaves only the lambda, which lets the macro be used in a method that
    // returns a pointer.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs); }();
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    if (main)
        [&] { QTRY_VERIFY_WITH_TIMEOUT(main->hasLoggedIn() && main->tabScreen(3), patienceMs); }();
    return main;
}

void TestStatusRoad::statusTabShowsSpeedAndAddress()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    VEMSingleUserMain *main = logIn(vehicle, vehicle.password);
    QVERIFY(main);
    auto *status = qobject_cast<VEMVehicleStatusView *>(main->tabScreen(3));
    QVERIFY(status);
    QCOMPARE(status->parentView(), static_cast<VehicleTabHost *>(main));

    // The status tab asks for the position when it is put on show.
    m_peers->primaryGeocoder().clearRequests();
    QTest::mouseClick(main->tabBar()->button(3), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 3, patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(status->hasData(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(status->vehicleStaticInfo(), patienceMs);
    QCOMPARE(status->vehicleStaticInfo()->TerminalID, vehicle.terminalId);

    // Its address is looked up and handed to the vehicle screen.
    QTRY_VERIFY_WITH_TIMEOUT(!main->locationString().isEmpty(), patienceMs);
    QVERIFY(!m_peers->primaryGeocoder().requests().isEmpty());
    // The row shows the newest lookup, which may land a moment after the location string.
    QTRY_COMPARE_WITH_TIMEOUT(status->cellForRow(0, 1)->stringValue()->text(), main->locationString(), patienceMs);
    QVERIFY2(main->locationString().contains(QStringLiteral("距")), qPrintable(main->locationString()));

    // The speed is the terminal's (whole km/h; a standing vehicle shows the last speed kept).
    const int kmh = m_peers->relay().terminal(vehicle.terminalId).speed / 10;
    const QString speed = status->cellForRow(0, 2)->stringValue()->text();
    if (kmh != 0)
        QCOMPARE(speed, QStringLiteral("%1公里/小时").arg(kmh));
    else
        QVERIFY2(speed.endsWith(QStringLiteral("公里/小时")), qPrintable(speed));
    QCOMPARE(status->cellForRow(0, 3)->stringValue()->text(), QStringLiteral("定位"));
    QTRY_COMPARE_WITH_TIMEOUT(status->curCarInfoLabel()->text(),
                              QStringLiteral("当前车辆:%1(在线)").arg(vehicle.plate.toUpper()), patienceMs);

    // No alert may have been shown during the whole route.
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("status.png")));
    // The static rows, with the dynamic ones folded away.
    status->showhideSection(status->sectionHeader(1));
    status->showhideSection(status->sectionHeader(0));
    // Row 6 of the static section shows the terminal id.
    QCOMPARE(status->cellForRow(1, 6)->stringValue()->text(), vehicle.terminalId);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("status-static.png")));
}

void TestStatusRoad::passwordChangeIsUsedByTheNextLogin()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    const QString newPassword = QStringLiteral("Changed2026");
    VEMSingleUserMain *main = logIn(vehicle, vehicle.password);
    QVERIFY(main);

    // More tab, last row: the password screen.
    QTest::mouseClick(main->tabBar()->button(6), Qt::LeftButton);
    auto *more = qobject_cast<VEMMoreView *>(main->tabScreen(6));
    QVERIFY(more);
    // The More tab may still be building its rows, so the test waits until row 2 of section 2
    // exists and is visible before clicking it.
    QTRY_VERIFY_WITH_TIMEOUT(more->cellForRow(2, 2) && more->cellForRow(2, 2)->isVisible(), patienceMs);
    // Clicks 20 points in, halfway down the row, so the press lands inside the cell.
    QTest::mouseClick(more->cellForRow(2, 2), Qt::LeftButton, {}, QPoint(20, MoreCell::rowHeight / 2));
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMCarModifyPassViewController *>(topScreen()), patienceMs);
    auto *screen = qobject_cast<VEMCarModifyPassViewController *>(topScreen());
    QCOMPARE(screen->carMsg().TerminalID, vehicle.terminalId);

    screen->oldPassText()->setText(vehicle.password);
    screen->aNewPassText()->setText(newPassword);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("password.png")));
    QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
    // The confirmation is read at once, without waiting, so the confirm button must show it
    // synchronously.
    AlertView *confirmation = AlertPresenter::shared().current();
    QVERIFY(confirmation);
    const QString question = QStringLiteral("确定要修改车辆 '%1' 的资料吗？").arg(vehicle.plate.toUpper());
    QCOMPARE(confirmation->message(), question);
    // Button 1 is the one that goes ahead with the change.
    confirmation->press(1);
    QTRY_VERIFY_WITH_TIMEOUT(screen->modifyPassIsSucc(), patienceMs);
    // The fake web service now stores the new password for the terminal.
    QCOMPARE(m_peers->webService().vehicle(vehicle.terminalId)->password, newPassword);
    // Moves the clock past the time the result stays on screen, after which the password screen
    // goes back to the main screen.
    advance(CarPasswordScreen::resultShownMs);
    QTRY_COMPARE_WITH_TIMEOUT(topScreen(), static_cast<Screen *>(main), patienceMs);

    // The application ends while logged in and starts again: it logs in by
    // itself with the new password, which no file holds.
    QVERIFY(quitApplication());
    // The singletons and the recorded calls are cleared, so the relaunch can only log in with what
    // it restores from disk, and loginPassword sees only the relaunch's own login.
    AppMemoryData::sharedInstance().resetForTest();
    SettingManager::sharedInstance().resetForTest();
    m_peers->webService().clearCalls();
    launchToLogin();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    QCOMPARE(loginPassword(m_peers->webService()), newPassword);
    QCOMPARE(AppMemoryData::sharedInstance().password(), newPassword);
    // The new password must not be written as plain text anywhere under the application's root
    // folder.
    QVERIFY(!anyFileHolds(m_root->path(), newPassword));
    // The confirmation was the only alert.
    QStringList alerts;
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        alerts << record.title + QLatin1Char('/') + record.message;
    // Each alert is recorded as title/message. The list must hold exactly the one confirmation.
    QCOMPARE(alerts, QStringList { QStringLiteral("温馨提示/") + question });
}

void TestStatusRoad::quitWhileTheStatusTabWaitsOnAStoppedWebService()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    VEMSingleUserMain *main = logIn(vehicle, vehicle.password);
    QVERIFY(main);
    // The web service stops answering: it still accepts connections.
    SilentPeer stopped;
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                                                     stopped.url().toString());
    QTest::mouseClick(main->tabBar()->button(3), Qt::LeftButton);
    // Waits until the query has reached the silent peer, so the quit happens while that request is
    // open.
    QTRY_VERIFY_WITH_TIMEOUT(stopped.received().contains("getVehicleInfo"), patienceMs);

    // The user closes the window while the static query waits (its own
    // time-out is a minute): the application ends as main() ends it.
    QElapsedTimer sinceClosing;
    sinceClosing.start();
    QVERIFY(quitApplication());
    // Quitting must not wait on the hanging request: it has to finish within 2 seconds.
    QVERIFY2(sinceClosing.elapsed() < 2000, qPrintable(QString::number(sinceClosing.elapsed())));
    QVERIFY(AlertPresenter::shared().history().isEmpty());
}

QUONDA_TEST(TestStatusRoad)
#include "tst_StatusRoad.moc"
