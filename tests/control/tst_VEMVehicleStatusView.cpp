/*
 * Tests VEMVehicleStatusView inside a PhoneWindow around a FakeTabHost, using a fake web service
 * for the static vehicle record and two fake geocoders for addresses. initTestCase starts the
 * fakes once and registers one vehicle and two places. init resets everything a test can change:
 * the session state, a virtual clock at 08:00, the fakes' calls and scripts, the geocoder URLs,
 * the server group and the last values in AppMemoryData. The tab itself is built lazily by makeTab
 * or showTab. Tests then feed position frames through setData and read rows back with
 * value(section, row).
 */
#include "control/status/VEMVehicleStatusView.h"

#include "ControlTestSupport.h"
#include "RenderShot.h"
#include "TabDisplay.h"

#include "TestRegistry.h"

#include "control/status/VehicleStatusViewCell.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "peers/FakeGeocoder.h"
#include "peers/FakeWebService.h"
#include "platform/Background.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/PhoneWindow.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

using namespace ControlTest;

namespace {
// Selecting this group makes useGroup point the server at the HTTP URL; any other group gets the
// SOAP URL.
const QString standardGroup = QStringLiteral("部标");
const QString otherGroup = QStringLiteral("C 组");
// This is the vehicle's login terminal and also the value expected in static row 6, rather than
// the TerminalID held in the vehicle info.
const QString terminal = QStringLiteral("13800000001");
// The plate is lower case here, but the captions expect it in upper case.
const QString plate = QStringLiteral("皖a1234b");
// Joined from the place's district and road entries plus the landmark entry, with the 120.7 metre
// distance shown as 120.
const QString hefeiAddress = QStringLiteral("安徽省合肥市蜀山区长江西路距大蜀山120米");
const QString wuhuAddress = QStringLiteral("安徽省芜湖市镜湖区中山路距步行街80米");
// The fallback geocoder's formatted address with the leading 中国 dropped; it is used when the
// primary answers 404.
const QString fallbackAddress = QStringLiteral("安徽省合肥市蜀山区黄山路");

// Coordinates are in millionths of a degree (31859600 is 31.8596), matching the first place
// registered in initTestCase. A speed of 423 is shown as 42 km/h. The time is half an hour before
// the virtual clock.
FakeRelay::Terminal hefei()
{
    FakeRelay::Terminal t;
    t.statusWord = 0x00000403; // ACC on, positioned, oil circuit cut
    t.latitude = 31859600;
    t.longitude = 117271000;
    t.speed = 423;
    t.time = QDateTime(QDate(2026, 1, 1), QTime(7, 30));
    return t;
}

// Identical to hefei apart from the coordinates, which match the second registered place, so a
// lookup gives wuhuAddress.
FakeRelay::Terminal wuhu()
{
    FakeRelay::Terminal t = hefei();
    t.latitude = 31352000;
    t.longitude = 118376000;
    return t;
}

// The same map is posted as both arguments; the view reacts by changing its caption and its online
// flag.
void postOnlineState(bool online)
{
    const QVariantMap state { { QLatin1String(NotificationKeys::isOnLine), online } };
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), state, state);
}
} // namespace

class TestVEMVehicleStatusView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void captionAndSectionsAtLoad_data();
    void captionAndSectionsAtLoad();
    void staticQueryOncePerScreen_data();
    void staticQueryOncePerScreen();
    void failedStaticQueryLeavesEmptyRows();
    void tableFillsTheTabBeforeAnyAnswer();
    void sectionsCollapseAndExpand();
    void recordFillsTheRowsAndItsAddressIsHandedOn();
    void fallbackServiceWhenThePrimaryHasNothing();
    void lookupDecisionsReachTheGeocoder_data();
    void lookupDecisionsReachTheGeocoder();
    void onlyTheNewestAddressIsShown_data();
    void onlyTheNewestAddressIsShown();
    void shortRecordShowsWhatItHolds();
    void goingOfflineKeepsTheStatusWord();
    void appearingOfflineDropsTheRecord();
    void noNetworkNoQuery();
    void rendersOffscreen();

private:
    void useGroup(const QString &group);
    // Makes the tab (it reads the server group when loaded) and puts it on show.
    void makeTab();
    void showTab();
    QString value(int section, int row) const;
    // Only requests to the primary geocoder are counted.
    int geocoderRequests() const { return int(m_primary.requests().size()); }
    // Counts getVehicleInfo calls in either dialect, ignoring any other operations the service
    // records.
    int vehicleInfoCalls() const;

    FakeWebService m_service;
    FakeGeocoder m_primary { FakeGeocoder::Kind::Primary };
    FakeGeocoder m_fallback { FakeGeocoder::Kind::Fallback };
    // Recreated in every init and checked with isValid before the window is built.
    std::unique_ptr<SessionTestState> m_state;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<PhoneWindow> m_window;
    FakeTabHost *m_host = nullptr;
    // Null until makeTab runs, and cleared again in cleanup so that each test gets a fresh tab.
    VEMVehicleStatusView *m_status = nullptr;
    // Collects the addresses handed to the host's realtime receiver; it is cleared in init.
    AddressRecorder m_realtime;
};

void TestVEMVehicleStatusView::initTestCase()
{
    // The fakes keep running for the whole test case, so init clears their calls, requests and
    // scripts instead of restarting them.
    QVERIFY(m_service.listenLocal());
    QVERIFY(m_primary.listenLocal());
    QVERIFY(m_fallback.listenLocal());
    FakeVehicle vehicle;
    vehicle.plate = plate;
    vehicle.password = QStringLiteral("pw1234");
    vehicle.terminalId = terminal;
    vehicle.info = QJsonObject {
        { QStringLiteral("VehicleColorName"), QStringLiteral("蓝色") },
        { QStringLiteral("VehicleTypeName"), QStringLiteral("小型普通客车") },
        { QStringLiteral("DepartmentName"), QStringLiteral("演示车队") },
        { QStringLiteral("TransTypeName"), QStringLiteral("道路旅客运输") },
        { QStringLiteral("RegisterDate"), QStringLiteral("2012-01-01") },
        { QStringLiteral("EndServerDate"), QStringLiteral("2030-12-31") },
        { QStringLiteral("TerminalID"), QStringLiteral("99999999999") },
        { QStringLiteral("SimNo"), QStringLiteral("1064800000001") },
        { QStringLiteral("ProductId"), QStringLiteral("QD-808") },
        { QStringLiteral("TerminalTypeName"), QStringLiteral("北斗车载终端") },
        { QStringLiteral("Description"), QStringLiteral("<b>前装</b>") },
    };
    m_service.addVehicle(vehicle);

    // Both geocoders know the same two places, so the fallback test differs from the others only
    // in the scripted status codes.
    for (FakeGeocoder *geocoder : { &m_primary, &m_fallback }) {
        geocoder->addPlace(FakePlace {
            31.8596, 117.271, FakeGeocoder::entry(1, QStringLiteral("安徽省合肥市蜀山区"), QStringLiteral("长江西路")),
            FakeGeocoder::entry(1, QStringLiteral("安徽省合肥市蜀山区"), QStringLiteral("大蜀山"), 120.7),
            FakeGeocoder::entry(0, QString(), QString()), QStringLiteral("中国安徽省合肥市蜀山区黄山路") });
        geocoder->addPlace(FakePlace {
            31.352, 118.376, FakeGeocoder::entry(1, QStringLiteral("安徽省芜湖市镜湖区"), QStringLiteral("中山路")),
            FakeGeocoder::entry(1, QStringLiteral("安徽省芜湖市镜湖区"), QStringLiteral("步行街"), 80),
            FakeGeocoder::entry(0, QString(), QString()), QStringLiteral("中国安徽省芜湖市镜湖区中山路") });
    }
}

void TestVEMVehicleStatusView::init()
{
    m_state = std::make_unique<SessionTestState>();
    QVERIFY(m_state->isValid());
    // hefei's 07:30 time lies before this clock, while the two-days-ahead record in
    // recordFillsTheRowsAndItsAddressIsHandedOn lies beyond it.
    m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    m_service.clearCalls();
    m_service.clearRequests();
    m_service.clearScripts();
    m_primary.clearRequests();
    m_primary.clearScripts();
    m_fallback.clearRequests();
    m_fallback.clearScripts();
    m_realtime.addresses.clear();
    Deployment::setValue(Deployment::GeocoderPrimary, m_primary.baseUrl());
    Deployment::setValue(Deployment::GeocoderFallback, m_fallback.baseUrl());
    useGroup(standardGroup);

    // These last values are what the rows show before any record arrives. 117.28 shows as
    // 东经:117.280000, and 31.86 / 117.28 is the position looked up when an incoming coordinate is
    // rejected.
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsOnLine(true);
    memory.setLastTime(QStringLiteral("2025-12-31 23:00:00"));
    memory.setLastAdress(QStringLiteral("上次的地址"));
    memory.setLastSpeed(QStringLiteral("20"));
    memory.setLastLatitude(31.86);
    memory.setLastLongitude(117.28);

    // The host's vehicle comes from the login record registered for the terminal in initTestCase.
    m_host
        = new FakeTabHost(CarMsgEntity::initWithDictionary(m_service.vehicle(terminal)->loginRecord().toVariantMap()));
    m_host->realtime = &m_realtime;
    m_window = std::make_unique<PhoneWindow>(m_host);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestVEMVehicleStatusView::cleanup()
{
    // The window is destroyed first, while the session state and the clock still exist.
    m_window.reset();
    m_status = nullptr;
    m_state.reset();
    m_clock.reset();
}

void TestVEMVehicleStatusView::useGroup(const QString &group)
{
    SettingManager &settings = SettingManager::sharedInstance();
    // The check on the call dialect in staticQueryOncePerScreen depends on this mapping.
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                             group == standardGroup ? m_service.httpBaseUrl() : m_service.soapUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), group);
    // Saved before the tab is made, because the tab reads the group when it loads.
    settings.save();
}

void TestVEMVehicleStatusView::makeTab()
{
    // The tab is hidden, given a TabDisplay and sized before loadViewIfNeeded, so its table is
    // laid out at 320 pixels wide while it is still hidden.
    m_status = new VEMVehicleStatusView(m_host);
    m_status->setCarMsg(m_host->carMsg());
    m_status->setParentView(m_host);
    m_status->hide();
    // Showing and hiding it run its appearance steps, as the vehicle screen does.
    new TabDisplay(m_status);
    // The content area of the tall screen.
    m_status->setGeometry(0, 0, 320, 472);
    m_status->loadViewIfNeeded();
}

void TestVEMVehicleStatusView::showTab()
{
    if (!m_status)
        makeTab();
    m_status->show();
}

QString TestVEMVehicleStatusView::value(int section, int row) const
{
    VehicleStatusViewCell *cell = m_status->cellForRow(section, row);
    // A missing cell returns a marker text, so the comparison fails with a readable value instead
    // of dereferencing null.
    return cell ? cell->stringValue()->text() : QStringLiteral("<no row>");
}

int TestVEMVehicleStatusView::vehicleInfoCalls() const
{
    int count = 0;
    for (const FakeWebService::Call &call : m_service.calls())
        count += call.operation == QLatin1String("getVehicleInfo");
    return count;
}

void TestVEMVehicleStatusView::captionAndSectionsAtLoad_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("sections");
    QTest::addColumn<QString>("caption");
    // At load the caption has a space before the bracket; the captions set later by
    // postOnlineState have none.
    QTest::newRow("standard, online") << standardGroup << true << 2 << QStringLiteral("当前车辆:皖A1234B (在线)");
    QTest::newRow("other group, offline") << otherGroup << false << 1 << QStringLiteral("当前车辆:皖A1234B (不在线)");
}

void TestVEMVehicleStatusView::captionAndSectionsAtLoad()
{
    QFETCH(QString, group);
    QFETCH(bool, online);
    QFETCH(int, sections);
    QFETCH(QString, caption);
    useGroup(group);
    AppMemoryData::sharedInstance().setIsOnLine(online);
    makeTab();

    QCOMPARE(m_status->curCarInfoLabel()->text(), caption);
    QCOMPARE(m_status->curCarInfoLabel()->textFormat(), Qt::PlainText);
    // There are two sections only for the standard group; the other group has no second header at
    // all.
    QCOMPARE(m_status->numberOfSections(), sections);
    QCOMPARE(m_status->isBubiao(), group == standardGroup);
    // The dynamic section open, the static one closed.
    QCOMPARE(m_status->numberOfRowsInSection(0), 14);
    QCOMPARE(m_status->numberOfRowsInSection(1), 0);
    QCOMPARE(m_status->sectionHeader(0)->title(), QStringLiteral("隐藏动态信息"));
    QCOMPARE(m_status->sectionHeader(0)->property("tag").toInt(), 111);
    if (sections == 2) {
        QCOMPARE(m_status->sectionHeader(1)->title(), QStringLiteral("显示静态信息"));
        QCOMPARE(m_status->sectionHeader(1)->property("tag").toInt(), 222);
    } else {
        QVERIFY(!m_status->sectionHeader(1));
    }
    // Nothing from the terminal yet: the last values and "正常".
    QCOMPARE(value(0, 0), QStringLiteral("2025-12-31 23:00:00"));
    QCOMPARE(value(0, 1), QStringLiteral("上次的地址"));
    QCOMPARE(value(0, 2), QStringLiteral("20公里/小时"));
    QCOMPARE(value(0, 3), QStringLiteral("正常"));
    QCOMPARE(value(0, 11), QStringLiteral("正常"));
    QCOMPARE(value(0, 12), QStringLiteral("东经:117.280000"));
    QCOMPARE(value(0, 13), QStringLiteral("北纬:31.860000"));
    // The address row is 60 pixels tall and the other rows are 40.
    QCOMPARE(m_status->cellForRow(0, 1)->height(), 60);
    QCOMPARE(m_status->cellForRow(0, 2)->height(), 40);
}

void TestVEMVehicleStatusView::staticQueryOncePerScreen_data()
{
    QTest::addColumn<QString>("group");
    QTest::newRow("standard group") << standardGroup;
    // The other group shows no static rows, yet asks all the same.
    QTest::newRow("other group") << otherGroup;
}

void TestVEMVehicleStatusView::staticQueryOncePerScreen()
{
    QFETCH(QString, group);
    useGroup(group);
    showTab();
    // The answer arrives asynchronously, so the test waits until a record exists.
    QTRY_VERIFY(m_status->vehicleStaticInfo());
    QCOMPARE(vehicleInfoCalls(), 1);
    QCOMPARE(m_service.calls().last().dialect,
             group == standardGroup ? FakeWebService::Dialect::Http : FakeWebService::Dialect::Soap);
    QCOMPARE(m_status->vehicleStaticInfo()->VehicleColorName, QStringLiteral("蓝色"));
    // The back button of the vehicle screen is shown by the tab.
    QVERIFY(!m_host->back->isHidden());

    // Shown again: the record is held, nothing is asked.
    m_status->hide();
    m_status->show();
    // The 50 ms wait gives any second query time to start before the count is checked.
    QTest::qWait(50);
    QCOMPARE(vehicleInfoCalls(), 1);

    if (group != standardGroup)
        return;
    // The static section starts closed; one click opens it to show its 11 rows.
    QTest::mouseClick(m_status->sectionHeader(1), Qt::LeftButton);
    QCOMPARE(m_status->numberOfRowsInSection(1), 11);
    QStringList rows;
    for (int row = 0; row < 11; ++row)
        rows << value(1, row);
    // The terminal phone is the vehicle's own; outside text stays plain text.
    QCOMPARE(rows.join(QLatin1Char('|')),
             QStringLiteral("蓝色|小型普通客车|演示车队|道路旅客运输|2012-01-01|2030-12-31|13800000001|1064800000001|"
                            "QD-808|北斗车载终端|<b>前装</b>"));
    QCOMPARE(m_status->cellForRow(1, 10)->stringValue()->textFormat(), Qt::PlainText);
}

void TestVEMVehicleStatusView::failedStaticQueryLeavesEmptyRows()
{
    // A 500 status still leaves a record, but a default-constructed one.
    m_service.script(FakeWebService::Dialect::Http, QStringLiteral("getVehicleInfo")).status = 500;
    showTab();
    QTRY_VERIFY(m_status->vehicleStaticInfo());
    QCOMPARE(*m_status->vehicleStaticInfo(), VehicleStaticInfoEntity());
    m_status->showhideSection(m_status->sectionHeader(1));
    QCOMPARE(value(1, 0), QString());
    // Row 6 comes from the vehicle, not from the failed record, so it is still filled.
    QCOMPARE(value(1, 6), terminal);
    // Not asked again while the screen lives.
    m_status->hide();
    m_status->show();
    QTest::qWait(50);
    // This counts every request made to the service, not just getVehicleInfo.
    QCOMPARE(m_service.requests().size(), 1);
}

void TestVEMVehicleStatusView::tableFillsTheTabBeforeAnyAnswer()
{
    // A web service that is slow to answer: the table is laid out while the
    // tab is sized hidden, and shown before anything arrives.
    m_service.script(FakeWebService::Dialect::Http, QStringLiteral("getVehicleInfo")).delayMs = 60000;
    // Right after show the query must still be running, so the checks on visibility and width
    // below happen before any answer.
    showTab();
    QVERIFY(m_status->isStaticQueryRunning());
    QTRY_VERIFY(m_status->cellForRow(0, 0)->isVisible());
    const int viewport = m_status->findChild<QScrollArea *>()->viewport()->width();
    // The viewport must be wider than 300 of the tab's 320 pixels, and the header spans it
    // exactly.
    QVERIFY2(viewport > 300, qPrintable(QString::number(viewport)));
    QCOMPARE(m_status->sectionHeader(0)->width(), viewport);
    QVERIFY(m_status->cellForRow(0, 0)->width() > 280);

    // The query that would still wait is given up, as at quit.
    Background::abandonAll();
    QVERIFY(Background::waitForWorkers(5000));
    Background::resumeForTest();
}

void TestVEMVehicleStatusView::sectionsCollapseAndExpand()
{
    makeTab();
    ImageButton *dynamic = m_status->sectionHeader(0);
    // A click on the open dynamic header closes it: its rows go to zero and its cells disappear. A
    // second click restores all 14 rows.
    QTest::mouseClick(dynamic, Qt::LeftButton);
    QCOMPARE(dynamic->title(), QStringLiteral("显示动态信息"));
    QCOMPARE(m_status->numberOfRowsInSection(0), 0);
    QVERIFY(!m_status->cellForRow(0, 0));
    QTest::mouseClick(dynamic, Qt::LeftButton);
    QCOMPARE(dynamic->title(), QStringLiteral("隐藏动态信息"));
    QCOMPARE(m_status->numberOfRowsInSection(0), 14);

    ImageButton *statics = m_status->sectionHeader(1);
    QTest::mouseClick(statics, Qt::LeftButton);
    QCOMPARE(statics->title(), QStringLiteral("隐藏静态信息"));
    QCOMPARE(m_status->numberOfRowsInSection(1), 11);
    QTest::mouseClick(statics, Qt::LeftButton);
    QCOMPARE(statics->title(), QStringLiteral("显示静态信息"));
    QCOMPARE(m_status->numberOfRowsInSection(1), 0);
}

void TestVEMVehicleStatusView::recordFillsTheRowsAndItsAddressIsHandedOn()
{
    showTab();
    // The dispatch's calls for one position answer.
    m_status->setData(positionFrame(hefei()));
    // Until the lookup ends, the last address.
    QCOMPARE(value(0, 1), QStringLiteral("上次的地址"));
    m_status->refreshUpdateTime();
    m_status->refreshPosition();
    QCOMPARE(m_status->updateTimeText(), QStringLiteral("2026-01-01 07:30:00"));

    // The address must reach the host, its location string, the realtime receiver and row 1.
    QTRY_COMPARE(m_host->handedOver, QStringList { hefeiAddress });
    QCOMPARE(m_host->locationString(), hefeiAddress);
    QCOMPARE(m_realtime.addresses, QStringList { hefeiAddress });
    QCOMPARE(m_status->vehiclePosition(), hefeiAddress);
    QCOMPARE(value(0, 0), QStringLiteral("2026-01-01 07:30:00"));
    QCOMPARE(value(0, 1), hefeiAddress);
    // 423 shows as 42, and the status word 0x403 fills rows 3, 4 and 11.
    QCOMPARE(value(0, 2), QStringLiteral("42公里/小时"));
    QCOMPARE(value(0, 3), QStringLiteral("定位"));
    QCOMPARE(value(0, 4), QStringLiteral("断开"));
    QCOMPARE(value(0, 11), QStringLiteral("开"));
    QVERIFY(value(0, 12).startsWith(QStringLiteral("东经:117.27")));
    QVERIFY(value(0, 13).startsWith(QStringLiteral("北纬:31.85")));
    QCOMPARE(m_status->cellForRow(0, 1)->stringValue()->textFormat(), Qt::PlainText);

    // Reloads of the same record ask for nothing more.
    m_status->showhideSection(m_status->sectionHeader(1));
    m_status->reloadData();
    m_status->refreshPosition();
    QTest::qWait(50);
    QCOMPARE(geocoderRequests(), 1);
    QCOMPARE(m_host->handedOver.size(), 1);

    // A time two days ahead of the clock is not believed.
    FakeRelay::Terminal ahead = hefei();
    ahead.time = QDateTime(QDate(2026, 1, 3), QTime(8, 0));
    m_status->setData(positionFrame(ahead));
    // The rejected time falls back to the last kept time in row 0, yet the record is still handed
    // on a second time.
    QCOMPARE(value(0, 0), QStringLiteral("2025-12-31 23:00:00"));
    QTRY_COMPARE(m_host->handedOver.size(), 2);
}

void TestVEMVehicleStatusView::fallbackServiceWhenThePrimaryHasNothing()
{
    // With the primary answering 404, the fallback's formatted address is the one shown.
    m_primary.script(m_primary.route()).status = 404;
    showTab();
    m_status->setData(positionFrame(hefei()));
    m_status->refreshPosition();
    QTRY_COMPARE(m_host->handedOver, QStringList { fallbackAddress });
    QCOMPARE(value(0, 1), fallbackAddress);

    // Neither service knows the place: the empty text is handed on as it is.
    m_fallback.script(m_fallback.route()).status = 404;
    FakeRelay::Terminal moved = hefei();
    // Adding 1000 millionths of a degree moves the position, so a new lookup is made, and both
    // services now fail.
    moved.latitude += 1000;
    m_status->setData(positionFrame(moved));
    QTRY_COMPARE(m_host->handedOver.size(), 2);
    QCOMPARE(m_host->handedOver.last(), QString());
    QCOMPARE(value(0, 1), QString());
}

void TestVEMVehicleStatusView::lookupDecisionsReachTheGeocoder_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<double>("askedLatitude");
    QTest::addColumn<double>("askedLongitude");
    // The last position kept is 31.86, 117.28.
    QTest::newRow("latitude 10.9") << 10.9 << 117.0 << true << 31.86 << 117.28;
    QTest::newRow("latitude 60.0") << 60.0 << 117.0 << true << 31.86 << 117.28;
    QTest::newRow("longitude 70.5") << 31.8 << 70.5 << true << 31.86 << 117.28;
    QTest::newRow("longitude 150.0") << 31.8 << 150.0 << true << 31.86 << 117.28;
    QTest::newRow("whole parts 0") << 0.5 << 0.3 << true << 0.5 << 0.3;
    QTest::newRow("longitude 0") << 31.8 << 0.0 << false << 0.0 << 0.0;
}

void TestVEMVehicleStatusView::lookupDecisionsReachTheGeocoder()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, asked);
    QFETCH(double, askedLatitude);
    QFETCH(double, askedLongitude);
    showTab();
    FakeRelay::Terminal t = hefei();
    // Degrees become millionths, so 10.9 is 10900000, as position frames carry them.
    t.latitude = quint32(qRound64(latitude * 1e6));
    t.longitude = quint32(qRound64(longitude * 1e6));
    m_status->setData(positionFrame(t));
    m_status->refreshPosition();
    if (!asked) {
        // Nothing happens asynchronously here, so a fixed wait followed by zero requests shows
        // that no query was made.
        QTest::qWait(100);
        QCOMPARE(geocoderRequests(), 0);
        QVERIFY(m_host->handedOver.isEmpty());
        QCOMPARE(m_status->vehiclePosition(), QStringLiteral("上次的地址"));
        QCOMPARE(value(0, 1), QStringLiteral("上次的地址"));
        return;
    }
    QTRY_COMPARE(geocoderRequests(), 1);
    // The request count can rise before the fake records the coordinates, so this waits for them
    // separately.
    QTRY_VERIFY(m_primary.lastCoordinates());
    QCOMPARE(m_primary.lastCoordinates()->first, askedLatitude);
    QCOMPARE(m_primary.lastCoordinates()->second, askedLongitude);
    QTRY_COMPARE(m_host->handedOver.size(), 1);
}

void TestVEMVehicleStatusView::onlyTheNewestAddressIsShown_data()
{
    QTest::addColumn<int>("firstDelayMs");
    QTest::addColumn<int>("secondDelayMs");
    QTest::addColumn<QStringList>("handedOver");
    // The first lookup ends after the second: it is dropped.
    QTest::newRow("older answer last") << 1500 << 0 << QStringList { wuhuAddress };
    // It ends before, while the newer record is held: the main screen keeps
    // it until the newer one comes, the row and the map wait for that.
    QTest::newRow("older answer first") << 100 << 1500 << QStringList { hefeiAddress, wuhuAddress };
}

void TestVEMVehicleStatusView::onlyTheNewestAddressIsShown()
{
    QFETCH(int, firstDelayMs);
    QFETCH(int, secondDelayMs);
    QFETCH(QStringList, handedOver);
    showTab();
    // The second delay is scripted only after the first request has started, so each lookup keeps
    // its own delay.
    m_primary.script(m_primary.route()).delayMs = firstDelayMs;
    m_status->setData(positionFrame(hefei()));
    QTRY_COMPARE(geocoderRequests(), 1);
    m_primary.script(m_primary.route()).delayMs = secondDelayMs;
    m_status->setData(positionFrame(wuhu()));
    QTRY_COMPARE(geocoderRequests(), 2);

    // The long timeout covers the 1500 ms delays in both rows.
    QTRY_COMPARE_WITH_TIMEOUT(m_host->handedOver.size(), int(handedOver.size()), 10000);
    // The pool is waited on until idle and events are processed, so any late result is delivered
    // before the list is compared.
    QTRY_COMPARE(Background::pool().activeThreadCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m_host->handedOver, handedOver);
    // Whichever lookup ends first, the realtime receiver and row 1 only ever get the newest
    // address.
    QCOMPARE(m_realtime.addresses, QStringList { wuhuAddress });
    QCOMPARE(value(0, 1), wuhuAddress);
}

void TestVEMVehicleStatusView::shortRecordShowsWhatItHolds()
{
    showTab();
    // Reply flow number, alarm word and status word, then the body ends.
    QByteArray bytes = FakeRelay::buildFrame(0x0201, terminal, 1, QByteArray::fromHex("00010000000000000403"));
    // The frame is passed through ByteUtility::dealByte7D before parsing, as in the alarm view
    // test.
    ByteUtility::dealByte7D(bytes);
    m_status->setData(*TerminalFrame::fromBytes(bytes));
    m_status->refreshPosition();
    QCOMPARE(m_status->status(), 0x00000403u);
    QCOMPARE(m_status->updateTimeText(), QString());
    QStringList rows;
    for (int row = 0; row < 14; ++row)
        rows << value(0, row);
    // Fields the short body lacks give empty time, speed and coordinate rows, while row 1 keeps
    // the last address. The status rows still come from 0x403, and no lookup is made.
    QCOMPARE(rows.join(QLatin1Char('|')), QStringLiteral("|上次的地址||定位|断开|正常|未刹车|解锁|关|关|解防|开||"));
    QTest::qWait(50);
    QCOMPARE(geocoderRequests(), 0);
    QVERIFY(m_host->handedOver.isEmpty());
}

void TestVEMVehicleStatusView::goingOfflineKeepsTheStatusWord()
{
    showTab();
    m_status->setData(positionFrame(hefei()));
    QTRY_COMPARE(m_host->handedOver.size(), 1);
    postOnlineState(false);
    // After going offline, the record is dropped but the status word is kept. The time, address,
    // speed and coordinate rows show their placeholder texts, and the status rows keep their
    // values.
    m_status->setIsOnLine(false);

    QCOMPARE(m_status->curCarInfoLabel()->text(), QStringLiteral("当前车辆:皖A1234B(不在线)"));
    QVERIFY(!m_status->isOnLine());
    QVERIFY(!m_status->hasData());
    QCOMPARE(m_status->status(), 0x00000403u);
    QStringList rows;
    for (int row = 0; row < 14; ++row)
        rows << value(0, row);
    QCOMPARE(rows.join(QLatin1Char('|')),
             QStringLiteral("卫星时间|车辆位置|0公里/小时|定位|断开|正常|未刹车|解锁|关|关|解防|开|东经:0|北纬:0"));

    // The notification alone sets the view back online and changes its caption.
    postOnlineState(true);
    QCOMPARE(m_status->curCarInfoLabel()->text(), QStringLiteral("当前车辆:皖A1234B(在线)"));
    QVERIFY(m_status->isOnLine());
}

void TestVEMVehicleStatusView::appearingOfflineDropsTheRecord()
{
    showTab();
    m_status->setData(positionFrame(hefei()));
    QVERIFY(m_status->hasData());
    // A tab that appears while memory says offline drops its record and shows the back button
    // again, even though the test hid it.
    AppMemoryData::sharedInstance().setIsOnLine(false);
    m_status->hide();
    m_host->back->hide();
    m_status->show();
    QVERIFY(!m_status->hasData());
    QCOMPARE(value(0, 0), QStringLiteral("卫星时间"));
    QVERIFY(!m_host->back->isHidden());
}

void TestVEMVehicleStatusView::noNetworkNoQuery()
{
    // With no network, showing the tab raises the alert instead of querying the service. Unlike a
    // tab that appears offline with the network up, it keeps its record.
    Reachability::setOverride(false);
    makeTab();
    m_status->setData(positionFrame(hefei()));
    AppMemoryData::sharedInstance().setIsOnLine(false);
    showTab();
    QTRY_COMPARE(alertTitles(), QStringList { QStringLiteral("网络状态/网络不存在,请检查网络") });
    // The record stays and nothing is asked.
    QVERIFY(m_status->hasData());
    QTest::qWait(50);
    QCOMPARE(vehicleInfoCalls(), 0);
    QVERIFY(!m_status->vehicleStaticInfo());
}

void TestVEMVehicleStatusView::rendersOffscreen()
{
    showTab();
    // Both the static record and the address are awaited, and the static section is opened, so the
    // image shows filled rows.
    QTRY_VERIFY(m_status->vehicleStaticInfo());
    m_status->setData(positionFrame(hefei()));
    QTRY_COMPARE(m_host->handedOver.size(), 1);
    m_status->showhideSection(m_status->sectionHeader(1));
    const QImage shot = renderWindow(m_window.get(), QStringLiteral("vehicle-status.png"));
    QVERIFY(RenderShot::save(shot, QStringLiteral("vehicle-status.png")));
    // The image is sized in device pixels: the window size times its device pixel ratio.
    QCOMPARE(shot.size(), m_window->size() * m_window->devicePixelRatio());
}

QUONDA_TEST(TestVEMVehicleStatusView)
#include "tst_VEMVehicleStatusView.moc"
