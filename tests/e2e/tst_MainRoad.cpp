#include "DemoAppRoad.h"

#include "app/AppDelegate.h"

#include "RenderShot.h"
#include "TestRegistry.h"

#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/terminal/PositionRecord.h"
#include "core/terminal/TerminalFrame.h"
#include "peers/DemoPeers.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"
#include "platform/HttpClient.h"
#include "platform/SecretStore.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBar.h"
#include "session/fleet/FleetStateTable.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreCell.h"
#include "session/more/VEMMoreView.h"
#include "session/vehicle/AlarmBanner.h"
#include "session/vehicle/RealtimeTab.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
// Stands in for the real-time tab's map: keeps the position frames the
// vehicle screen hands over.
class PositionRecorder : public RealtimeTab
{
public:
    QList<QByteArray> frames;
    void setData(const TerminalFrame &frame) override { frames.append(frame.bytes().toByteArray()); }
    void refreshWithAddress(const QString &) override { }
};
} // namespace

// The application as a user starts it: the real delegate, routes and screens
// against every demo peer on 127.0.0.1, with real loopback traffic and the
// timers on a virtual clock.
class TestMainRoad : public DemoAppRoad
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void singleVehicleLogsInBindsAndHearsAnAlarm();
    void fleetUserSeesTheFleet();
};

void TestMainRoad::init()
{
    startAtLogin(2, 6);
    if (QTest::currentTestFailed())
        return;
    // The push channel hands out the device token that alarm binding uses.
    QTRY_VERIFY_WITH_TIMEOUT(!AppMemoryData::sharedInstance().deviceTokenString().isEmpty(), patienceMs);
}

void TestMainRoad::cleanup()
{
    tearDown();
}

void TestMainRoad::singleVehicleLogsInBindsAndHearsAnAlarm()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    QVERIFY(!vehicle.inFleet);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("login.png")));

    logIn(vehicle.plate, vehicle.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    QCOMPARE(main->carMsg().TerminalID, vehicle.terminalId);

    // The link logs in on the relay with the vehicle's terminal.
    QTRY_VERIFY_WITH_TIMEOUT(!m_peers->relay().received(FakeRelay::SingleLogin).isEmpty(), patienceMs);
    QCOMPARE(m_peers->relay().received(FakeRelay::SingleLogin).first().terminalNumber.right(11), vehicle.terminalId);
    QTRY_VERIFY_WITH_TIMEOUT(main->hasLoggedIn(), patienceMs);

    // Positions reach the real-time tab as the vehicle reports.
    QTRY_VERIFY_WITH_TIMEOUT(main->tabScreen(1), patienceMs);
    PositionRecorder positions;
    main->setRealtimeTab(&positions);
    advance(m_peers->world()->settings().reportIntervalMs);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.frames.isEmpty(), patienceMs);
    const std::optional<TerminalFrame> last = TerminalFrame::fromBytes(positions.frames.last());
    QVERIFY(last);
    QCOMPARE(last->terminalId(), vehicle.terminalId);
    const std::optional<PositionRecord> where = PositionRecord::fromFrame(*last);
    QVERIFY(where);
    const DemoVehicle *now = m_peers->world()->vehicle(vehicle.terminalId);
    QCOMPARE(qint64(where->latitudeMillionths()), std::llround(now->latitude * 1e6));
    QCOMPARE(qint64(where->longitudeMillionths()), std::llround(now->longitude * 1e6));
    QVERIFY(AlertPresenter::shared().history().isEmpty());

    // The More tab, sixth of the bar, is the real one, tied to this screen.
    QTest::mouseClick(main->tabBar()->button(6), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(main->tabBar()->selectedTag(), 6, patienceMs);
    auto *more = qobject_cast<VEMMoreView *>(main->tabScreen(6));
    QVERIFY(more);
    QCOMPARE(more->parentView(), static_cast<MoreTabHost *>(main));
    QCOMPARE(more->carMsg().TerminalID, vehicle.terminalId);
    QTRY_VERIFY_WITH_TIMEOUT(more->cellForRow(2, 0) && more->cellForRow(2, 0)->isVisible(), patienceMs);
    // A fresh phone: not bound yet.
    QVERIFY(!TerminalIDManager::sharedInstance().isBind());

    // Binding alarm pushes: the service keeps the device-token hash, the
    // relay hears the binding frame.
    const QString token = AppMemoryData::sharedInstance().deviceTokenString();
    QTest::mouseClick(more->cellForRow(2, 0), Qt::LeftButton, {}, QPoint(20, MoreCell::rowHeight / 2));
    QTRY_VERIFY_WITH_TIMEOUT(TerminalIDManager::sharedInstance().isBind(), patienceMs);
    QCOMPARE(m_peers->webService().vehicle(vehicle.terminalId)->phoneId, token);
    QTRY_VERIFY_WITH_TIMEOUT(m_peers->relay().terminal(vehicle.terminalId).boundTokens.contains(token), patienceMs);
    // The result overlay goes; the tab shows the vehicle, online and bound.
    advance(VEMMoreView::bindResultMs + 500);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("vehicle.png")));

    // An alarm from the relay is archived and shown on the banner.
    const qsizetype archived = AlarmManager::globalAlarmManager().allAlarms().size();
    m_peers->relay().sendAlarm(vehicle.terminalId, 1u << 0);
    QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::globalAlarmManager().allAlarms().size() > archived, patienceMs);
    const AlarmPtr alarm = AlarmManager::globalAlarmManager().allAlarms().first();
    QVERIFY2(alarm->content.contains(QStringLiteral("紧急报警")), qPrintable(alarm->content));
    QCOMPARE(alarm->vehicle, vehicle.plate.toUpper());
    QTRY_VERIFY_WITH_TIMEOUT(!m_delegate->window()->findChildren<AlarmBanner *>().isEmpty(), patienceMs);
}

void TestMainRoad::fleetUserSeesTheFleet()
{
    const DemoFleet fleet = m_peers->world()->fleet();
    QTest::mouseClick(loginScreen()->groupUserBox(), Qt::LeftButton);
    QVERIFY(!loginScreen()->isSingleUser());
    logIn(fleet.name, fleet.password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMGroupUserMain *>(topScreen()), patienceMs);
    auto *group = qobject_cast<VEMGroupUserMain *>(topScreen());

    // Every vehicle of the fleet is listed; the relay tells which are online.
    QTRY_COMPARE_WITH_TIMEOUT(group->table()->rowCount(), int(fleet.terminalIds.size()), patienceMs);
    QStringList listed;
    for (int row = 0; row < group->table()->rowCount(); ++row)
        listed << group->terminalIdOfRow(row);
    listed.sort();
    QStringList expected = fleet.terminalIds;
    expected.sort();
    QCOMPARE(listed, expected);
    QTRY_VERIFY_WITH_TIMEOUT(group->states().everyVehicleAnswered(), patienceMs);
    int online = 0;
    for (const QString &id : fleet.terminalIds)
        online += m_peers->world()->vehicle(id)->online ? 1 : 0;
    QVERIFY(online > 0);
    QTRY_COMPARE_WITH_TIMEOUT(group->states().onlineNum(), online, patienceMs);
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    // The list refreshes speeds as the fleet drives.
    advance(VEMGroupUserMain::speedRefreshIntervalMs);
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("fleet.png")));
}

QUONDA_TEST(TestMainRoad)
#include "tst_MainRoad.moc"
