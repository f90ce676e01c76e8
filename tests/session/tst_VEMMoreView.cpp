/*
 * Checks the More tab of a vehicle session against fakes. A PhoneWindow holds a login screen at
 * the root of its stack, with a vehicle screen above it that hosts the tab and records its link
 * writes and its timer and disconnect calls. Local fake web and store services answer the tab's
 * requests, and a VirtualClock drives the timed overlays. init seeds the shared singletons as a
 * single-vehicle user on the standard group and builds the stack; cleanup tears it down. Each test
 * taps rows or calls the tab, then checks rows, labels, sheets, alerts, service calls, the 0x8FE5
 * frame written to the link, and navigation.
 */
#include "session/more/VEMMoreView.h"

#include "common/NavigaTitleView.h"
#include "core/terminal/ByteUtility.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/SystemOpener.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ProgressOverlay.h"
#include "session/login/LoginFields.h"
#include "session/more/MoreCell.h"
#include "session/more/MoreTabHost.h"
#include "session/more/VEMVersionInformationView.h"

#include "NumberLocale.h"
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "peers/FakeStoreLookup.h"
#include "peers/FakeWebService.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {
// useGroup maps this group name to the fake service's HTTP base URL; it is also the only group
// under which section 1, row 1 is enabled and isBubiao() is true.
const QString standardGroup = QStringLiteral("部标");
// Any group other than the standard one makes useGroup select the fake's SOAP URL, so binding goes
// out as the SOAP UpdateCarPID call.
const QString otherGroup = QStringLiteral("C 组");
// Terminal id of the one vehicle registered in initTestCase; service arguments, bind flags and
// frame headers are all checked against it.
const QString terminal = QStringLiteral("13800000001");
// Stored with lower-case letters; the header assertions expect the plate shown with upper-case
// letters.
const QString plate = QStringLiteral("皖a1234b");
// Sent as PassWord in getLoginCar and as pwd in UpdateCarPID, so both endpoints are checked
// against this one value.
const QString vehiclePassword = QStringLiteral("pw1234");
// Raw token bytes handed to processDeviceToken in init; the assertions compare against the string
// AppMemoryData derives from them (m_token), never against these bytes.
const QByteArray pushToken = QByteArray::fromHex("0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9");

// The login screen at the root of the stack, with its two fields filled.
class FakeLoginScreen : public Screen, public LoginFields
{
public:
    // Both fields start non-empty so switchUserReturnsToTheLogin can see them cleared when the tab
    // returns to the login.
    FakeLoginScreen()
        : m_user(new QLineEdit(QStringLiteral("somebody"), this))
        , m_password(new QLineEdit(QStringLiteral("secret"), this))
    { }
    QLineEdit *usernameTextField() const override { return m_user; }
    QLineEdit *passwordTextField() const override { return m_password; }

private:
    // Both editors are children of the screen and are deleted with it.
    QLineEdit *m_user;
    QLineEdit *m_password;
};

// The vehicle's main screen as the More tab sees it: it records what is
// written on its link and what is asked of its link.
class FakeVehicleScreen : public Screen, public MoreTabHost
{
public:
    // One recorded writeData call; bindingOutcomes expects exactly one per bind or unbind, with a
    // 5 s timeout and tag 0.
    struct Write
    {
        QByteArray data;
        double timeoutSeconds;
        long tag;
    };

    // The tab is made as a child, given the car record and its host, but is loaded only in
    // viewDidLoad.
    explicit FakeVehicleScreen(const CarMsgEntity &carMsg)
        : more(new VEMMoreView(this))
    {
        more->setCarMsg(carMsg);
        more->setParentView(this);
    }

    // Pushing the screen in init loads its view, which loads the tab, so init can assert
    // isViewLoaded right after the push.
    void viewDidLoad() override { more->loadViewIfNeeded(); }
    // Nothing is sent anywhere; tests wait on writes.size() to know the tab has reached the link.
    void writeData(const QByteArray &data, double timeoutSeconds, long tag) override
    {
        writes.append({ data, timeoutSeconds, tag });
    }
    // Forwards to Screen so the tab's pushes and pops reach the window's real navigation
    // controller.
    NavigationController *navigationController() const override { return Screen::navigationController(); }
    // Logged rather than acted on, so the order of the two calls can be compared as a list.
    void cancelTimer() override { log << QStringLiteral("cancelTimer"); }
    void disconnectServer() override { log << QStringLiteral("disconnectServer"); }

    // A raw pointer; headerFollowsTheOnlineState deletes the tab and clears this field.
    VEMMoreView *more;
    QList<Write> writes;
    QStringList log;

protected:
    // Keeps the tab filling the screen, so cell positions and the rendered picture follow the
    // window size.
    void resizeEvent(QResizeEvent *) override { more->setGeometry(rect()); }
};

// The body of a written 0x8FE5 frame.
struct BindFrame
{
    // Stays 0 when parsing fails, so a broken frame fails the message-id check and not a later
    // one.
    quint16 messageId = 0;
    QString terminalId;
    QByteArray body;
};

// The written bytes are copied, rewritten in place by dealByte7D and then parsed; when parsing
// fails, every field keeps its default.
BindFrame readFrame(const QByteArray &escaped)
{
    QByteArray frame = escaped;
    ByteUtility::dealByte7D(frame);
    BindFrame read;
    if (const std::optional<TerminalFrame> parsed = TerminalFrame::fromBytes(frame)) {
        read.messageId = parsed->messageId();
        read.terminalId = parsed->terminalId();
        read.body = parsed->body().toByteArray();
    }
    return read;
}

// The enabled rows of the list, one group of digits per section ("1111 101 011").
QString enabledRows(const VEMMoreView *more)
{
    // One digit per row, 1 when enabled; a fleet user has no third section, so the text looks like
    // "1111 111".
    QStringList sections;
    for (int section = 0; section < more->numberOfSections(); ++section) {
        QString rows;
        for (int row = 0; row < more->numberOfRowsInSection(section); ++row)
            rows += more->cellForRow(section, row)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        sections << rows;
    }
    return sections.join(QLatin1Char(' '));
}

int onlineObservers()
{
    // Counts the observers of the online-state notification, to check that the tab registers
    // exactly once and unregisters when it is destroyed.
    return NotificationCenter::defaultCenter().observerCount(QLatin1String(NotificationNames::online_state_change));
}

QString valueOf(const VEMMoreView *more, int section, int row)
{
    const MoreCell *cell = more->cellForRow(section, row);
    // A missing cell yields a marker text that differs from both the empty and the filled value
    // texts, so an absent row fails either comparison.
    return cell ? cell->buttonStateLable()->text() : QStringLiteral("<no row>");
}
} // namespace

// Slots with a _data twin run once per data row; init and cleanup wrap every run.
class TestVEMMoreView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsFollowGroupBindingAndLoginKind_data();
    void rowsFollowGroupBindingAndLoginKind();
    void disabledRowsIgnoreTaps();
    void valueTexts_data();
    void valueTexts();
    void settingsSheetsStoreTheirKeys_data();
    void settingsSheetsStoreTheirKeys();
    void aSpeedChosenReadsBackUnderAnotherLocale_data();
    void aSpeedChosenReadsBackUnderAnotherLocale();
    void headerFollowsTheOnlineState();
    void bindStateIsFetchedOnAppearance_data();
    void bindStateIsFetchedOnAppearance();
    void bindingOutcomes_data();
    void bindingOutcomes();
    void lateBindStateDoesNotUndoAChange_data();
    void lateBindStateDoesNotUndoAChange();
    void otherGroupBindsWithTheStoredPassword();
    void noNetworkNoBinding();
    void storeCheck_data();
    void storeCheck();
    void switchUserReturnsToTheLogin();
    void exitAsksFirst();
    void rowsPushTheirScreens();
    void rendersOffscreen();

private:
    // Taps a row as a finger does.
    void tap(int section, int row);
    // Writes both the server address and its display text, then saves, because the tab reads the
    // group from settings when it is made.
    void useGroup(const QString &group);
    // Runs the appearance and waits for the bind-state login to be applied.
    void appear();

    // m_service and m_store are started once in initTestCase and cleared in init; the remaining
    // fields are rebuilt for each test.
    FakeWebService m_service;
    FakeStoreLookup m_store;
    std::unique_ptr<SessionTestState> m_state;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<PhoneWindow> m_window;
    // The three screen pointers are owned by the window's navigation stack and die with m_window
    // in cleanup.
    FakeLoginScreen *m_login = nullptr;
    FakeVehicleScreen *m_vehicle = nullptr;
    VEMMoreView *m_more = nullptr;
    // The string form of pushToken, taken fresh in init; it is what the service and the frame are
    // expected to carry.
    QString m_token;
};

void TestVEMMoreView::initTestCase()
{
    // Both fakes listen on local ports for the whole run; the vehicle is registered once and its
    // phone id is cleared before each test.
    QVERIFY(m_service.listenLocal());
    QVERIFY(m_store.listenLocal());
    FakeVehicle vehicle;
    vehicle.plate = plate;
    vehicle.password = vehiclePassword;
    vehicle.terminalId = terminal;
    m_service.addVehicle(vehicle);
}

void TestVEMMoreView::init()
{
    // A fresh session state for each test; if it is invalid, init fails before the stack is built.
    m_state = std::make_unique<SessionTestState>();
    QVERIFY(m_state->isValid());
    // Made before the stack, so the overlays that bindingOutcomes times run on this clock.
    m_clock = std::make_unique<VirtualClock>();
    // Recorded calls, scripted answers, results and the vehicle's phone id are cleared, so a
    // binding made in one test does not carry into the next.
    m_service.clearCalls();
    m_service.clearResults();
    m_service.clearScripts();
    m_service.vehicle(terminal)->phoneId.clear();
    m_store.clearVersions();
    Deployment::setValue(Deployment::StoreLookupUrl, m_store.lookupUrl());
    Deployment::setValue(Deployment::StoreAppId, m_store.appId());
    // Version 1.9 anchors storeCheck: a store version of "1.10" must read as newer and "1.9" as
    // current, so the comparison cannot be a plain string compare, under which "1.10" sorts before
    // "1.9".
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
    // The group is set before the tab exists, since the tab reads it only when it is made.
    useGroup(standardGroup);

    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.processDeviceToken(pushToken);
    m_token = memory.deviceTokenString();
    // Single-vehicle login with the fake's plate and password; storeUserName also remembers that
    // password for the SOAP binding.
    memory.setIsSingleUser(true);
    memory.setUserName(plate);
    memory.setPassword(vehiclePassword);
    SettingManager::sharedInstance().storeUserName(plate, vehiclePassword);

    m_login = new FakeLoginScreen;
    m_window = std::make_unique<PhoneWindow>(m_login);
    m_window->show();
    const QJsonObject record = m_service.vehicle(terminal)->loginRecord();
    // The car record is built from the fake's own login record, so the tab's terminal and plate
    // match the registered vehicle.
    m_vehicle = new FakeVehicleScreen(CarMsgEntity::initWithDictionary(record.toVariantMap()));
    // The push is not animated, so the vehicle screen and its tab load at once.
    m_window->navigationController()->pushViewController(m_vehicle, false);
    m_more = m_vehicle->more;
    QVERIFY(m_more->isViewLoaded());
}

void TestVEMMoreView::cleanup()
{
    // The window goes first, deleting the screens and the tab, so nothing from this test outlives
    // the state and clock reset just after.
    m_window.reset();
    m_state.reset();
    m_clock.reset();
    // Both hooks are static; exitAsksFirst and rowsPushTheirScreens install lambdas that capture
    // locals by reference, so they must not outlive their test.
    VEMMoreView::setExitHandler({});
    VEMMoreView::setPasswordScreenRoute({});
    QCoreApplication::setApplicationVersion(QString());
}

void TestVEMMoreView::useGroup(const QString &group)
{
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                             group == standardGroup ? m_service.httpBaseUrl() : m_service.soapUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), group);
    settings.save();
}

void TestVEMMoreView::tap(int section, int row)
{
    MoreCell *cell = m_more->cellForRow(section, row);
    QVERIFY(cell);
    // Clicks 20 px in from the left, half a row down, so the press lands inside the cell's own
    // row.
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, MoreCell::rowHeight / 2));
}

void TestVEMMoreView::appear()
{
    // The call count before appearing lets the wait below detect the new bind-state request.
    const int before = int(m_service.calls().size());
    m_more->viewWillAppear(false);
    // Only a single-vehicle user triggers the bind-state fetch, so only then does the helper wait
    // for the request, for the background pool to go idle, and for the queued result to be
    // delivered.
    if (AppMemoryData::sharedInstance().isSingleUser()) {
        QTRY_VERIFY(m_service.calls().size() > before);
        QTRY_COMPARE(Background::pool().activeThreadCount(), 0);
        QCoreApplication::processEvents();
    }
    m_more->viewDidAppear(false);
}

// The enabled text is read per section; for example "1111 111 101" means section 2's bind row and
// third row are enabled and its unbind row is not, which is the unbound case.
void TestVEMMoreView::rowsFollowGroupBindingAndLoginKind_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<bool>("singleUser");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("bindValue");
    QTest::addColumn<QString>("unbindValue");
    // Section 1, row 1 ("更新软件") only under the standard group; section 2
    // (alarm binding) only for single-vehicle users.
    QTest::newRow("standard, not bound, single")
        << standardGroup << false << true << "1111 111 101" << QString() << QStringLiteral("未绑定");
    // Once bound the pattern turns to "011": bind is disabled, unbind enabled, and the bind row's
    // value reads as bound.
    QTest::newRow("standard, bound, single")
        << standardGroup << true << true << "1111 111 011" << QStringLiteral("已绑定") << QString();
    QTest::newRow("other group, not bound, single")
        << otherGroup << false << true << "1111 101 101" << QString() << QStringLiteral("未绑定");
    QTest::newRow("other group, bound, single")
        << otherGroup << true << true << "1111 101 011" << QStringLiteral("已绑定") << QString();
    // Fleet users get only two sections and no bind values.
    QTest::newRow("standard, fleet") << standardGroup << false << false << "1111 111" << QString() << QString();
    QTest::newRow("other group, bound, fleet") << otherGroup << true << false << "1111 101" << QString() << QString();
}

void TestVEMMoreView::rowsFollowGroupBindingAndLoginKind()
{
    QFETCH(QString, group);
    QFETCH(bool, bound);
    QFETCH(bool, singleUser);
    QFETCH(QString, enabled);
    QFETCH(QString, bindValue);
    QFETCH(QString, unbindValue);

    // Group, bind flag and login kind are all set before a fresh tab is constructed, since the
    // fixture's tab was built under init's settings.
    useGroup(group);
    TerminalIDManager::sharedInstance().setIsBind(bound);
    AppMemoryData::sharedInstance().setIsSingleUser(singleUser);
    // The group is read when the tab is made.
    auto *more = new VEMMoreView(m_vehicle);
    more->setParentView(m_vehicle);
    more->loadViewIfNeeded();

    QCOMPARE(more->isBubiao(), group == standardGroup);
    QCOMPARE(enabledRows(more), enabled);
    if (singleUser) {
        QCOMPARE(valueOf(more, 2, 0), bindValue);
        QCOMPARE(valueOf(more, 2, 1), unbindValue);
        // The bind row's value label has one fixed colour, whether or not the vehicle is bound.
        QCOMPARE(more->cellForRow(2, 0)->buttonStateLable()->palette().color(QPalette::WindowText),
                 QColor(0x00, 0xBF, 0xFF));
    } else {
        // For a fleet user, cellForRow returns null for section 2 instead of an empty row.
        QVERIFY(!more->cellForRow(2, 0));
    }
    // A disabled row keeps a grey name, an enabled one a black name.
    QCOMPARE(more->cellForRow(1, 1)->buttonNameLable()->palette().color(QPalette::WindowText),
             group == standardGroup ? QColor(Qt::black) : QColor(Qt::gray));
}

void TestVEMMoreView::disabledRowsIgnoreTaps()
{
    // Under the other group and bound, both section 1, row 1 and section 2, row 0 are disabled, so
    // neither tap may start any work.
    useGroup(otherGroup);
    TerminalIDManager::sharedInstance().setIsBind(true);
    auto *more = new VEMMoreView(m_vehicle);
    more->setParentView(m_vehicle);
    more->setCarMsg(m_more->carMsg());
    more->loadViewIfNeeded();
    // Retargets tap() at this tab instead of the fixture's.
    m_more = more;

    tap(1, 1); // "更新软件" under "C 组"
    tap(2, 0); // "绑定报警信息" while bound
    // The pool is checked idle and posted events drained, so any work a tap had queued would
    // surface before the absence checks.
    QCOMPARE(Background::pool().activeThreadCount(), 0);
    QCoreApplication::processEvents();
    QVERIFY(m_store.requests().isEmpty());
    QVERIFY(m_service.calls().isEmpty());
    QVERIFY(!ProgressOverlay::find(more));
    QVERIFY(AlertPresenter::shared().history().isEmpty());
}

void TestVEMMoreView::valueTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("line") << "method" << QVariant(QStringLiteral("0")) << QStringLiteral("线显示");
    QTest::newRow("points") << "method" << QVariant(QStringLiteral("1")) << QStringLiteral("点显示");
    // A true bool reads as method "1"; an unknown method "2" gives an empty text instead of a
    // default.
    QTest::newRow("method from a switch") << "method" << QVariant(true) << QStringLiteral("点显示");
    QTest::newRow("unknown method") << "method" << QVariant(QStringLiteral("2")) << QString();
    // Speeds are kept as six-decimal strings; the double 0.2 maps to the same text as "0.200000".
    QTest::newRow("very fast") << "speed" << QVariant(QStringLiteral("0.200000")) << QStringLiteral("非常快");
    QTest::newRow("fast") << "speed" << QVariant(QStringLiteral("0.400000")) << QStringLiteral("快");
    QTest::newRow("normal") << "speed" << QVariant(QStringLiteral("0.600000")) << QStringLiteral("正常");
    QTest::newRow("slow") << "speed" << QVariant(QStringLiteral("0.800000")) << QStringLiteral("慢");
    QTest::newRow("very slow") << "speed" << QVariant(QStringLiteral("1.000000")) << QStringLiteral("非常慢");
    // An absent speed shows the "0.600000" text and an absent position shows the "0" text, so
    // unset settings read as those defaults.
    QTest::newRow("absent speed") << "speed" << QVariant() << QStringLiteral("正常");
    QTest::newRow("double 0.2") << "speed" << QVariant(0.2) << QStringLiteral("非常快");
    QTest::newRow("track") << "position" << QVariant(QStringLiteral("0")) << QStringLiteral("轨迹");
    QTest::newRow("follow") << "position" << QVariant(QStringLiteral("1")) << QStringLiteral("追踪");
    QTest::newRow("absent position") << "position" << QVariant() << QStringLiteral("轨迹");
}

void TestVEMMoreView::valueTexts()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // The kind column selects one of the three static converters; any kind other than method or
    // speed falls through to position2Text.
    const QString shown = kind == QLatin1String("method") ? VEMMoreView::palyMethod2Text(value)
        : kind == QLatin1String("speed")                  ? VEMMoreView::palySpeed2Text(value)
                                                          : VEMMoreView::position2Text(value);
    QCOMPARE(shown, text);
}

void TestVEMMoreView::settingsSheetsStoreTheirKeys_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("sheetTitle");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("points") << 0 << QStringLiteral("行驶轨迹显示方式") << QStringLiteral("点显示")
                            << QString::fromLatin1(SettingManager::kSettingCoursePlaybackStyleLineOnKey)
                            << QStringLiteral("1") << QStringLiteral("点显示");
    QTest::newRow("slow") << 1 << QStringLiteral("轨迹播放速度") << QStringLiteral("慢")
                          << QString::fromLatin1(SettingManager::kSettingCoursePlaySpeedKey)
                          << QStringLiteral("0.800000") << QStringLiteral("慢");
    QTest::newRow("very fast") << 1 << QStringLiteral("轨迹播放速度") << QStringLiteral("非常快")
                               << QString::fromLatin1(SettingManager::kSettingCoursePlaySpeedKey)
                               << QStringLiteral("0.200000") << QStringLiteral("非常快");
    QTest::newRow("minimum speed 10") << 2 << QStringLiteral("轨迹下载最小速度") << QStringLiteral("10")
                                      << QString::fromLatin1(
                                             SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey)
                                      << QStringLiteral("10") << QStringLiteral("10");
    QTest::newRow("follow") << 3 << QStringLiteral("实时定位显示方式") << QStringLiteral("追踪")
                            << QString::fromLatin1(SettingManager::kSettingPositionShow) << QStringLiteral("1")
                            << QStringLiteral("追踪");
}

void TestVEMMoreView::settingsSheetsStoreTheirKeys()
{
    QFETCH(int, row);
    QFETCH(QString, sheetTitle);
    QFETCH(QString, choice);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    SettingManager &settings = SettingManager::sharedInstance();
    // Kept so the cancel press can be shown to leave the setting unchanged.
    const QVariant before = settings.settingValue(key);

    // Cancel stores nothing.
    tap(0, row);
    ActionSheet *sheet = ActionSheet::current();
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), sheetTitle);
    // The last button is the cancel one; pressing cancelButtonIndex() must store nothing.
    QCOMPARE(sheet->buttonTitles().last(), QStringLiteral("取消"));
    sheet->press(sheet->cancelButtonIndex());
    QCOMPARE(settings.settingValue(key), before);

    tap(0, row);
    sheet = ActionSheet::current();
    QVERIFY(sheet);
    // Ordered like section 0's rows 0 to 3, so indexing by row picks the sheet that row should
    // keep.
    ActionSheet *remembered[] = { m_more->playMethodActionSheet(), m_more->playSpeedActionSheet(),
                                  m_more->downSpeedActionSheet(), m_more->positionActionSheet() };
    QCOMPARE(remembered[row], sheet);
    // press() returns false when no button has that title, which fails the check here and not
    // later.
    QVERIFY(sheet->press(choice));
    QCOMPARE(settings.settingValue(key), QVariant(stored));
    QCOMPARE(valueOf(m_more, 0, row), shown);

    // The choice is in the file.
    settings.resetForTest();
    QCOMPARE(settings.settingValue(key), QVariant(stored));
}

void TestVEMMoreView::aSpeedChosenReadsBackUnderAnotherLocale_data()
{
    // Rows pair a locale kind used for writing with one used for reading.
    NumberLocale::addWrittenAndReadRows();
}

// A playback speed chosen on a desktop whose locale writes decimals one way
// is the same speed on one that writes them the other way.
void TestVEMMoreView::aSpeedChosenReadsBackUnderAnotherLocale()
{
    QFETCH(int, written);
    QFETCH(int, read);
    SettingManager &settings = SettingManager::sharedInstance();
    const QString key = QString::fromLatin1(SettingManager::kSettingCoursePlaySpeedKey);
    {
        // Scoped so the writing locale ends before the reading locale begins.
        const NumberLocale writing { NumberLocale::Kind(written) };
        tap(0, 1);
        QVERIFY(ActionSheet::current() && ActionSheet::current()->press(QStringLiteral("慢")));
        // The stored text is "0.800000" under any locale, with no locale decimal separator in it.
        QCOMPARE(settings.settingValue(key), QVariant(QStringLiteral("0.800000")));
    }
    // After the reload below, the setting is parsed under the other locale and must still map to
    // the same text and to 0.8.
    const NumberLocale reading { NumberLocale::Kind(read) };
    settings.resetForTest();
    QCOMPARE(VEMMoreView::palySpeed2Text(settings.getCoursePlaySpeed()), QStringLiteral("慢"));
    QCOMPARE(LooseValue::doubleValue(settings.getCoursePlaySpeed()), 0.8);
}

void TestVEMMoreView::headerFollowsTheOnlineState()
{
    // The header is set when the tab loads and reports offline before any notification arrives.
    QCOMPARE(m_more->curCarInfoLabel()->text(), QStringLiteral("当前车辆:皖A1234B (不在线)"));
    appear();
    // An isOnLine value of 1 turns the header to online and 0 turns it back, once appear() has
    // registered the observer.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), QVariant(),
                                             { { QLatin1String(NotificationKeys::isOnLine), 1 } });
    QCOMPARE(m_more->curCarInfoLabel()->text(), QStringLiteral("当前车辆：皖A1234B (在线)"));
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), QVariant(),
                                             { { QLatin1String(NotificationKeys::isOnLine), 0 } });
    QCOMPARE(m_more->curCarInfoLabel()->text(), QStringLiteral("当前车辆：皖A1234B (不在线)"));

    // A second appearance keeps one observation; the tab's end ends it.
    appear();
    QCOMPARE(onlineObservers(), 1);
    // Deleting the tab must remove its observer; the field is cleared so nothing later reaches the
    // deleted tab through the screen.
    delete m_vehicle->more;
    m_vehicle->more = nullptr;
    QCOMPARE(onlineObservers(), 0);
}

void TestVEMMoreView::bindStateIsFetchedOnAppearance_data()
{
    QTest::addColumn<QString>("phoneId");
    QTest::addColumn<bool>("loginAnswers");
    QTest::addColumn<QVariantMap>("keptAnswer");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<bool>("bound");
    const QVariantMap keptBound { { QStringLiteral("TerminalID"), terminal },
                                  { QStringLiteral("PhoneId"), QString() } };
    // The vehicle counts as bound only when the service's phone id equals this device's token, or,
    // when the service gives no answer, when kept bind info says so.
    QTest::newRow("this phone") << QStringLiteral("token") << true << QVariantMap() << true << true;
    QTest::newRow("another phone") << QStringLiteral("0123abcd") << true << QVariantMap() << true << false;
    QTest::newRow("nobody") << QString() << true << QVariantMap() << true << false;
    QTest::newRow("no answer, none kept") << QStringLiteral("token") << false << QVariantMap() << true << false;
    QTest::newRow("no answer, kept one bound") << QString() << false << keptBound << true << true;
    // With no token and an empty phone id on the service, the vehicle still reads as unbound.
    QTest::newRow("no token, empty phone") << QString() << true << QVariantMap() << false << false;
}

void TestVEMMoreView::bindStateIsFetchedOnAppearance()
{
    QFETCH(QString, phoneId);
    QFETCH(bool, loginAnswers);
    QFETCH(QVariantMap, keptAnswer);
    QFETCH(bool, withToken);
    QFETCH(bool, bound);
    if (!withToken) {
        // Resetting memory drops the token; single-user mode and the credentials are restored so
        // appear() still sends the fetch.
        AppMemoryData::sharedInstance().resetForTest();
        AppMemoryData::sharedInstance().setIsSingleUser(true);
        AppMemoryData::sharedInstance().setUserName(plate);
        AppMemoryData::sharedInstance().setPassword(vehiclePassword);
    }
    m_service.vehicle(terminal)->phoneId = phoneId == QLatin1String("token") ? m_token : phoneId;
    if (!keptAnswer.isEmpty()) {
        // The kept answer's PhoneId is set to this device's token here because m_token is known
        // only after init.
        keptAnswer.insert(QStringLiteral("PhoneId"), m_token);
        AppMemoryData::sharedInstance().setBindInfo(keptAnswer);
    }
    if (!loginAnswers)
        m_service.script(FakeWebService::Dialect::Http, QStringLiteral("getLoginCar")).dropConnection = true;

    appear();
    // The last recorded call must be the bind-state login, sent with the plate and password.
    const FakeWebService::Call login = m_service.calls().last();
    QCOMPARE(login.operation, QStringLiteral("getLoginCar"));
    QCOMPARE(login.argument(QStringLiteral("VehicleNo")), plate);
    QCOMPARE(login.argument(QStringLiteral("PassWord")), vehiclePassword);

    // The in-memory flag, the stored per-terminal flag and the row's value text must all agree.
    QCOMPARE(TerminalIDManager::sharedInstance().isBind(), bound);
    QCOMPARE(SettingManager::sharedInstance().isBindFor(terminal), bound);
    QCOMPARE(valueOf(m_more, 2, 0), bound ? QStringLiteral("已绑定") : QString());
    if (loginAnswers) {
        QCOMPARE(AppMemoryData::sharedInstance().bindInfo().value(QStringLiteral("TerminalID")).toString(), terminal);
        // When the service answers, the tab's info() is the same map stored in AppMemoryData.
        QCOMPARE(m_more->info(), AppMemoryData::sharedInstance().bindInfo());
    }
}

void TestVEMMoreView::lateBindStateDoesNotUndoAChange_data()
{
    QTest::addColumn<bool>("binding");
    QTest::newRow("bind") << true;
    QTest::newRow("unbind") << false;
}

void TestVEMMoreView::lateBindStateDoesNotUndoAChange()
{
    QFETCH(bool, binding);
    const bool startBound = !binding;
    // The service's phone id matches the starting state, so the late answer would restore that
    // state if it were applied.
    m_service.vehicle(terminal)->phoneId = startBound ? m_token : QString();
    TerminalIDManager::sharedInstance().setIsBind(startBound);
    // The rows are reloaded so the tapped row is enabled for the starting state.
    m_more->reloadData();
    // The bind state asked for as the tab appears is answered late, after
    // the user's change has been answered.
    m_service.script(FakeWebService::Dialect::Http, QStringLiteral("getLoginCar")).delayMs = 100;
    m_more->viewWillAppear(false);
    m_more->viewDidAppear(false);
    // Row 0 binds and row 1 unbinds.
    tap(2, binding ? 0 : 1);
    QTRY_COMPARE(TerminalIDManager::sharedInstance().isBind(), binding);

    // Waits in 10 ms slices while processing events, so results queued back to the main thread are
    // delivered; the final processEvents delivers the last one.
    while (!Background::pool().waitForDone(10))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QStringList operations;
    for (const FakeWebService::Call &call : m_service.calls())
        operations << call.operation;
    // Confirms the delayed fetch really ran, so the checks below are not passing only because it
    // never came; the message lists the calls seen.
    QVERIFY2(operations.contains(QStringLiteral("getLoginCar")), qPrintable(operations.join(u' ')));
    QCOMPARE(TerminalIDManager::sharedInstance().isBind(), binding);
    QCOMPARE(SettingManager::sharedInstance().isBindFor(terminal), binding);
    QCOMPARE(valueOf(m_more, 2, 0), binding ? QStringLiteral("已绑定") : QString());
}

void TestVEMMoreView::bindingOutcomes_data()
{
    QTest::addColumn<bool>("binding");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("label");
    QTest::newRow("bind accepted") << true << "true" << QStringLiteral("绑定成功");
    QTest::newRow("bind refused") << true << "false" << QStringLiteral("绑定失败");
    QTest::newRow("bind failed") << true << "error" << QStringLiteral("绑定失败");
    QTest::newRow("unbind accepted") << false << "true" << QStringLiteral("解除绑定成功");
    QTest::newRow("unbind refused") << false << "false" << QStringLiteral("解除绑定失败");
    QTest::newRow("unbind failed") << false << "error" << QStringLiteral("解除绑定失败");
}

void TestVEMMoreView::bindingOutcomes()
{
    QFETCH(bool, binding);
    QFETCH(QString, outcome);
    QFETCH(QString, label);
    const bool startBound = !binding;
    // The start state is set in both flags and the rows are reloaded, so the row for the opposite
    // change is enabled.
    TerminalIDManager::sharedInstance().setIsBind(startBound);
    SettingManager::sharedInstance().setIsBind(startBound, terminal);
    m_more->reloadData();
    if (outcome == QLatin1String("false"))
        m_service.setResult(FakeWebService::Dialect::Http, QStringLiteral("UpdateCarPushID"), QStringLiteral("false"));
    else if (outcome == QLatin1String("error"))
        m_service.script(FakeWebService::Dialect::Http, QStringLiteral("UpdateCarPushID")).dropConnection = true;

    tap(2, binding ? 0 : 1);
    // The overlay shows its in-progress text as soon as the row is tapped.
    ProgressOverlay *overlay = ProgressOverlay::find(m_more);
    QVERIFY(overlay);
    QVERIFY(overlay->isShowing());
    QCOMPARE(overlay->labelText(), binding ? QStringLiteral("绑定中...") : QStringLiteral("解除绑定中..."));
    // The checks below read the last service call, which must be recorded by the time the single
    // link write is seen.
    QTRY_COMPARE(m_vehicle->writes.size(), 1);

    // The service heard the token, or the empty text when unbinding.
    const FakeWebService::Call call = m_service.calls().last();
    QCOMPARE(call.operation, QStringLiteral("UpdateCarPushID"));
    QCOMPARE(call.argument(QStringLiteral("TerminalID")), terminal);
    // DeviceID carries the token when binding and an empty text when unbinding.
    QCOMPARE(call.argument(QStringLiteral("DeviceID")), binding ? m_token : QString());

    // The relay hears of it in every case, with the real token.
    const FakeVehicleScreen::Write write = m_vehicle->writes.first();
    // Link writes use a 5 s timeout and tag 0.
    QCOMPARE(write.timeoutSeconds, 5.0);
    QCOMPARE(write.tag, 0L);
    const BindFrame frame = readFrame(write.data);
    QCOMPARE(frame.messageId, quint16(0x8FE5));
    QCOMPARE(frame.terminalId, terminal);
    // Body layout, 62 bytes: byte 0 is 0x01, byte 1 is 0x00 to bind or 0x01 to unbind, bytes 2 to
    // 33 are the 32 token characters, and bytes 34 to 61 are 28 zero bytes (2 + 32 + 28 = 62).
    QCOMPARE(frame.body.size(), 62);
    QCOMPARE(frame.body.at(0), char(0x01));
    QCOMPARE(frame.body.at(1), binding ? char(0x00) : char(0x01));
    QCOMPARE(frame.body.mid(2, 32), m_token.toLatin1());
    QCOMPARE(frame.body.mid(34), QByteArray(28, '\0'));

    // The flags change only when the service agreed.
    const bool nowBound = outcome == QLatin1String("true") ? binding : startBound;
    QCOMPARE(TerminalIDManager::sharedInstance().isBind(), nowBound);
    QCOMPARE(SettingManager::sharedInstance().isBindFor(terminal), nowBound);
    QCOMPARE(valueOf(m_more, 2, 0), nowBound ? QStringLiteral("已绑定") : QString());

    // The result stays up for 1 s after a binding, 1.5 s after an unbinding.
    QCOMPARE(overlay->labelText(), label);
    // The clock is advanced one millisecond short of the duration, with the overlay still up, then
    // by the last millisecond, which removes it; for an unbind that is 1499 ms, then 1 ms.
    const int shownMs = binding ? VEMMoreView::bindResultMs : VEMMoreView::unbindResultMs;
    QCOMPARE(shownMs, binding ? 1000 : 1500);
    m_clock->advance(shownMs - 1);
    QVERIFY(ProgressOverlay::find(m_more) == overlay && overlay->isShowing());
    m_clock->advance(1);
    QVERIFY(!ProgressOverlay::find(m_more));
}

void TestVEMMoreView::otherGroupBindsWithTheStoredPassword()
{
    useGroup(otherGroup);
    // The remembered password follows the server: store it again for this one.
    SettingManager::sharedInstance().storeUserName(plate, vehiclePassword);
    // bind() is called directly, without a tap, so the row's enabled state plays no part.
    m_more->bind();
    QTRY_COMPARE(m_vehicle->writes.size(), 1);
    const FakeWebService::Call call = m_service.calls().last();
    // Under the other group the binding goes over SOAP as UpdateCarPID, with Cid, pwd and newPid.
    QCOMPARE(call.dialect, FakeWebService::Dialect::Soap);
    QCOMPARE(call.operation, QStringLiteral("UpdateCarPID"));
    QCOMPARE(call.argument(QStringLiteral("Cid")), terminal);
    QCOMPARE(call.argument(QStringLiteral("pwd")), vehiclePassword);
    QCOMPARE(call.argument(QStringLiteral("newPid")), m_token);
    QTRY_VERIFY(TerminalIDManager::sharedInstance().isBind());
    // The fake applies newPid to the vehicle, so the service itself now holds this device's token.
    QCOMPARE(m_service.vehicle(terminal)->phoneId, m_token);
}

void TestVEMMoreView::noNetworkNoBinding()
{
    // With the network reported down, bind and unbind each raise one alert and nothing else: no
    // overlay, no service call and no link write.
    Reachability::setOverride(false);
    m_more->bind();
    m_more->unbind();
    QTRY_COMPARE(AlertPresenter::shared().history().size(), 2);
    QCOMPARE(AlertPresenter::shared().history().first().title, QStringLiteral("网络状态"));
    QVERIFY(!ProgressOverlay::find(m_more));
    QVERIFY(m_service.calls().isEmpty());
    QVERIFY(m_vehicle->writes.isEmpty());

    // The appearance does nothing more either.
    m_more->viewWillAppear(false);
    // With the network down, an appearance starts no fetch and registers no online observer.
    QCOMPARE(Background::pool().activeThreadCount(), 0);
    QVERIFY(m_service.calls().isEmpty());
    QCOMPARE(onlineObservers(), 0);
}

void TestVEMMoreView::storeCheck_data()
{
    QTest::addColumn<QString>("storeVersion");
    QTest::addColumn<QString>("storeUrl");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::addColumn<bool>("declined");
    const QString page = QStringLiteral("https://127.0.0.1/app/quonda");
    QTest::newRow("update now") << "1.10" << page << QStringLiteral("马上更新") << QList<QUrl> { QUrl(page) } << false;
    QTest::newRow("later") << "2.0" << page << QStringLiteral("以后再说") << QList<QUrl>() << true;
    // A newer version whose page URL is not https is not opened, even when the update is accepted.
    QTest::newRow("store page of another scheme")
        << "2.0" << QStringLiteral("file:///etc/passwd") << QStringLiteral("马上更新") << QList<QUrl>() << false;
    // The same version as the app gives the up-to-date alert with its single button.
    QTest::newRow("up to date") << "1.9" << page << QStringLiteral("确定") << QList<QUrl>() << false;
}

void TestVEMMoreView::storeCheck()
{
    QFETCH(QString, storeVersion);
    QFETCH(QString, storeUrl);
    QFETCH(QString, answer);
    QFETCH(QList<QUrl>, opened);
    QFETCH(bool, declined);
    // The recorder captures URLs the tab asks the system to open instead of opening them.
    SystemOpener::Recorder recorder;
    m_store.addVersion(storeVersion, storeUrl);

    tap(1, 1);
    QTRY_VERIFY(AlertPresenter::shared().current());
    AlertView *alert = AlertPresenter::shared().current();
    QCOMPARE(alert->title(), QStringLiteral("更新提示:"));
    // Only the up-to-date row answers with that single button, so the answer column tells which
    // alert is expected.
    const bool newer = answer != QStringLiteral("确定");
    QCOMPARE(alert->message(), newer ? QStringLiteral("发现新版本！") : QStringLiteral("您的版本已是最新的"));
    const QStringList buttons = newer ? QStringList({ QStringLiteral("以后再说"), QStringLiteral("马上更新") })
                                      : QStringList({ QStringLiteral("确定") });
    QCOMPARE(alert->buttonTitles(), buttons);
    // The tab keeps the alert only when it offers an update; otherwise updateAlert() is null.
    QCOMPARE(m_more->updateAlert(), newer ? alert : static_cast<AlertView *>(nullptr));
    QVERIFY(alert->press(answer));
    QCOMPARE(recorder.opened(), opened);
    // nowIsUpload becomes true only when the user defers the update.
    QCOMPARE(VersionManager::sharedInstance().nowIsUpload(), declined);
}

void TestVEMMoreView::switchUserReturnsToTheLogin()
{
    // Every value set here is one the switch must reset, so each check below shows a change.
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsDownload(true);
    memory.setIsSingleUser(false);
    memory.setIsSavePass(false);
    memory.setLastAdress(QStringLiteral("合肥市"));
    memory.setLastSpeed(QStringLiteral("35"));
    memory.setLastTime(QStringLiteral("2013-05-01 08:30:00"));
    memory.setLastDic({ { QStringLiteral("Speed"), 35 } });
    memory.setLastAnnotation(std::make_shared<int>(1));
    memory.setLastLatitude(31.8);
    memory.setLastLongitude(117.2);
    SettingManager::sharedInstance().setShouldAutoLogin(true);

    // The rows are reloaded after turning into a fleet user; section 1, row 2 is present in both
    // layouts.
    m_more->reloadData();
    tap(1, 2);

    QCOMPARE(m_login->usernameTextField()->text(), QString());
    QCOMPARE(m_login->passwordTextField()->text(), QString());
    // The tab cancels the timer before it disconnects the server.
    QCOMPARE(m_vehicle->log, QStringList({ QStringLiteral("cancelTimer"), QStringLiteral("disconnectServer") }));
    QVERIFY(!memory.isDownload());
    // The switch turns the single-user and save-password flags on and auto-login off.
    QVERIFY(memory.isSingleUser());
    QVERIFY(memory.isSavePass());
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    QVERIFY(memory.lastAdress().isNull());
    QVERIFY(memory.lastSpeed().isNull());
    QVERIFY(memory.lastTime().isNull());
    QVERIFY(memory.lastDic().isEmpty());
    QVERIFY(!memory.lastAnnotation());
    QCOMPARE(memory.lastLatitude(), 0.0);
    QCOMPARE(memory.lastLongitude(), 0.0);
    // The stack is popped back to the login alone.
    QTRY_COMPARE(m_window->navigationController()->topViewController(), static_cast<Screen *>(m_login));
    QCOMPARE(m_window->navigationController()->viewControllers().size(), 1);
}

void TestVEMMoreView::exitAsksFirst()
{
    QList<int> exits;
    // Replaces the process exit, so the status can be checked without ending the test run.
    VEMMoreView::setExitHandler([&exits](int status) { exits << status; });
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setCarMsg(m_more->carMsg());
    memory.setLoginUser(plate);
    memory.setIsDownload(true);
    memory.setLastAdress(QStringLiteral("合肥市"));
    SettingManager::sharedInstance().setShouldAutoLogin(false);

    m_more->exitButton()->click();
    AlertView *alert = AlertPresenter::shared().current();
    QVERIFY(alert);
    QCOMPARE(m_more->exitAlert(), alert);
    QCOMPARE(alert->title(), QStringLiteral("温馨提示"));
    QCOMPARE(alert->message(), QStringLiteral("确定要退出当前应用吗？"));
    // Cancelling leaves everything as it was, including the stored car message.
    QVERIFY(alert->press(QStringLiteral("取消")));
    QVERIFY(exits.isEmpty());
    QVERIFY(memory.carMsg().has_value());

    m_more->exitButton()->click();
    // A second click raises a new alert, taken from the presenter and not from the one above.
    QVERIFY(AlertPresenter::shared().current()->press(QStringLiteral("确定")));
    // Confirming exits once with status 0 and clears the car message, login user, download flag
    // and last address.
    QCOMPARE(exits, QList<int> { 0 });
    QVERIFY(!memory.carMsg().has_value());
    QVERIFY(memory.loginUser().isNull());
    QVERIFY(!memory.isDownload());
    QVERIFY(memory.lastAdress().isNull());
    // The next start logs in again by itself.
    SettingManager::sharedInstance().resetForTest();
    // Exiting turns auto-login on and saves it, so the reload still finds it on.
    QVERIFY(SettingManager::sharedInstance().shouldAutoLogin());
}

void TestVEMMoreView::rowsPushTheirScreens()
{
    NavigationController *navigation = m_window->navigationController();
    // Section 1, row 0 pushes the version information screen.
    tap(1, 0);
    QTRY_VERIFY(qobject_cast<VEMVersionInformationView *>(navigation->topViewController()));
    navigation->popViewControllerAnimated(false);
    QTRY_COMPARE(navigation->topViewController(), static_cast<Screen *>(m_vehicle));

    // The password screen is made for the tab's vehicle.
    tap(2, 2);
    // Without a route hook, section 2, row 2 pushes a screen with this object name.
    QTRY_COMPARE(navigation->topViewController()->objectName(), QStringLiteral("VEMCarModifyPassViewController"));
    navigation->popViewControllerAnimated(false);
    QTRY_COMPARE(navigation->topViewController(), static_cast<Screen *>(m_vehicle));

    QString routedFor;
    // The hook is given the tab's car record; routedFor proves it was called and for which
    // terminal.
    VEMMoreView::setPasswordScreenRoute([&routedFor](const CarMsgEntity &carMsg) {
        routedFor = carMsg.TerminalID;
        return new Screen;
    });
    // With the network down the tap does not reach the hook; with it back on, the hook gets the
    // tab's terminal.
    Reachability::setOverride(false);
    tap(2, 2);
    QVERIFY(routedFor.isEmpty());
    Reachability::setOverride(true);
    tap(2, 2);
    QCOMPARE(routedFor, terminal);
}

// Draws the tab in the window; QUONDA_RENDER_DIR keeps the picture for a look.
void TestVEMMoreView::rendersOffscreen()
{
    // Bound, with the slow speed chosen, so the picture shows filled value texts.
    TerminalIDManager::sharedInstance().setIsBind(true);
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingCoursePlaySpeedKey),
                                                     QStringLiteral("0.800000"));
    m_vehicle->navigationItem()->setTitleView(NavigaTitleView::navigaTitleView());
    m_more->reloadData();
    // Deferred deletions are flushed so the cells replaced by reloadData are not drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QImage shot = renderWindow(m_window.get(), QStringLiteral("more_tab.png"));
    // The picture has the phone window's size, 320 by 568.
    QCOMPARE(shot.size(), QSize(320, 568));

    // The header strip, a white row card and the red exit button are where they belong.
    const QPoint origin = m_more->mapTo(m_window.get(), QPoint(0, 0));
    // A pixel 2 px inside the tab's top-left corner must be a pale blue-leaning colour.
    const QColor strip = shot.pixelColor(origin + QPoint(2, 2));
    QVERIFY2(strip.blue() > 220 && strip.green() > 220 && strip.red() < 240, qPrintable(strip.name()));
    MoreCell *cell = m_more->cellForRow(0, 0);
    // 4 px in from the first card's top-right corner must be pure white.
    const QColor card = shot.pixelColor(cell->mapTo(m_window.get(), QPoint(cell->width() - 4, 4)));
    QCOMPARE(card, QColor(Qt::white));
    const QPoint exitCentre = m_more->exitButton()->mapTo(m_window.get(), m_more->exitButton()->rect().center());
    // 100 px right of the exit button's centre must still be red.
    const QColor exitColour = shot.pixelColor(exitCentre + QPoint(100, 0));
    QVERIFY2(exitColour.red() > 150 && exitColour.green() < 100, qPrintable(exitColour.name()));

    // The list scrolls to show the whole exit button.
    QScrollBar *bar = m_more->tableView()->verticalScrollBar();
    // A positive maximum means the list is taller than its viewport; scrolling to the end must
    // bring the whole exit button into view.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const QRect exitShown(m_more->exitButton()->mapTo(m_more->tableView()->viewport(), QPoint(0, 0)),
                          m_more->exitButton()->size());
    QVERIFY(m_more->tableView()->viewport()->rect().contains(exitShown));
}

QUONDA_TEST(TestVEMMoreView)
#include "tst_VEMMoreView.moc"
