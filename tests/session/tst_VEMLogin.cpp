#include "session/login/VEMLogin.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/Background.h"
#include "platform/HttpClient.h"
#include "platform/SecretStore.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/OnScreenKeyboard.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"
#include "session/login/ComboBoxView.h"
#include "session/login/LoginHistory.h"
#include "session/login/PageControl.h"
#include "session/login/SelectBoxCell.h"

#include "LoginFixture.h"
#include "TestRegistry.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Registers Dialect with the meta-type system so it can be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(FakeWebService::Dialect)

namespace {
using Dialect = FakeWebService::Dialect;

// The alert text every rejected login is expected to show, for both login kinds and both dialects.
const QString rejected = QStringLiteral("请检查系统设置组别，用户组别，用户名及密码错误!");

// Maps the login kind to the web-service operation name. The same name scripts the fake's answer
// and counts its recorded calls, so both stay on one operation.
QString loginOperation(bool single)
{
    return single ? QStringLiteral("getLoginCar") : QStringLiteral("getLoginUser");
}

// Builds one vehicle record in the shape the service answers with, with Available as the string
// "true". answerChecks edits single fields of it to reach each refusal, and callers pass 11-digit
// terminal numbers.
QJsonObject vehicleRecord(const QString &terminal)
{
    return QJsonObject { { "VehicleNO", "京a12345" }, { "TerminalID", terminal }, { "Available", "true" },
                         { "PHHost", "127.0.0.1" },   { "PHPort", "8674" },       { "DBHost", "127.0.0.1" } };
}

// Serialises the array to one-line JSON text, the form setResult takes as an answer.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Builds a fleet answer: a one-element array whose group object lists `vehicles` records under
// CarMsg. fleetAnswer(0) gives an empty CarMsg, and fleetAnswer(101) is one over the count that
// the tooMany message names.
QString fleetAnswer(int vehicles)
{
    QJsonArray cars;
    for (int i = 0; i < vehicles; ++i)
        cars.append(vehicleRecord(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))));
    return compact({ QJsonObject { { "UserID", "77" }, { "Name", "车队甲" }, { "CarMsg", cars } } });
}

// Encodes a 16x8 image filled with one colour as PNG in memory through a QBuffer. Any pixel of the
// decoded advert then tells which download is on screen.
QByteArray pngOf(const QColor &color)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Samples pixel (1, 1) of the advert now shown. pngOf fills the whole image, so one pixel is
// enough to name the colour.
QRgb shownColor(const VEMLogin *login)
{
    return login->adImageView()->image().toImage().pixel(1, 1);
}

// Counts the requests made to the advert download path, whatever their query, so cached adverts
// can be told from fetched ones.
int advertFetches(const FakeWebService &fake)
{
    int count = 0;
    for (const RecordedRequest &request : fake.requests())
        count += request.path == QLatin1String("/GetAdvertisementImgByName") ? 1 : 0;
    return count;
}

// Adds only the dialect column. Callers add their own further columns and rows after it.
void addDialects()
{
    QTest::addColumn<Dialect>("dialect");
}

// The desktop without a secret service (no session bus): the store reads
// nothing, at once and from the event loop, and keeps passwords for the run only.
class NoSecretService
{
public:
    // Saves both variables before touching them, so the destructor can put them back. It then
    // unsets the bus address and points the runtime directory at an empty temporary one. The store
    // is reset only after the environment has changed.
    NoSecretService()
        : m_bus(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
        , m_runtime(qgetenv("XDG_RUNTIME_DIR"))
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The runtime directory is empty, so no bus socket is found there either.
        qputenv("XDG_RUNTIME_DIR", m_noBus.path().toLocal8Bit());
        SettingManager::secretStore().resetForTest(SecretStore::Backend::Keychain);
    }
    // An empty saved bus address is not written back, so a variable that was unset stays unset.
    // The runtime directory is either restored or unset. The temporary directory is removed once
    // the members are destroyed.
    ~NoSecretService()
    {
        if (!m_bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus);
        m_runtime.isEmpty() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", m_runtime);
    }
    // One guard per scope: a copy would restore the environment a second time.
    NoSecretService(const NoSecretService &) = delete;
    NoSecretService &operator=(const NoSecretService &) = delete;

private:
    QByteArray m_bus;
    QByteArray m_runtime;
    QTemporaryDir m_noBus;
};

// Both login kinds in both dialects.
void addLoginKinds()
{
    addDialects();
    QTest::addColumn<bool>("single");
    // Four rows cover the two dialects times the two login kinds; single is true for a vehicle
    // login and false for a fleet login.
    QTest::newRow("http vehicle") << Dialect::Http << true;
    QTest::newRow("http fleet") << Dialect::Http << false;
    QTest::newRow("soap vehicle") << Dialect::Soap << true;
    QTest::newRow("soap fleet") << Dialect::Soap << false;
}
} // namespace

// QtTest runs each private slot as a test, with init before it and cleanup after it; every *_data
// slot supplies the rows for the test of the same name.
class TestVEMLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void rendersTheScreen_data();
    void rendersTheScreen();
    void setUpOnLoad();
    void failingLoginMakesFourCallsPerPress_data();
    void failingLoginMakesFourCallsPerPress();
    void rejectedLoginShowsTheGroupMessage_data();
    void rejectedLoginShowsTheGroupMessage();
    void answerChecks_data();
    void answerChecks();
    void emptyNameIsRefusedWithoutACall();
    void singleLoginOpensTheVehicle_data();
    void singleLoginOpensTheVehicle();
    void singleLoginTakesTheAlarmBindingFromTheAnswer_data();
    void singleLoginTakesTheAlarmBindingFromTheAnswer();
    void fleetLoginOpensTheFleet_data();
    void fleetLoginOpensTheFleet();
    void returningLogsInAgainOnlyWhenRemembered_data();
    void returningLogsInAgainOnlyWhenRemembered();
    void returningFromTheWebPageWaitsForTheUser_data();
    void returningFromTheWebPageWaitsForTheUser();
    void startUpLogsInFromTheNewestEntry();
    void automaticLoginWaitsForTheSecretStore();
    void pendingPushedAlarmOpensItsDetail();
    void modeSwitches();
    void keyboardRaisesTheFormOnce();
    void formFollowsTheOnScreenKeyboardOnly();
    void advertsRotateOnTheTimerAndBySwipe();
    void advertSlidesOnTheClock();
    void fewerThanThreeAdvertsKeepTheBuiltInOnes();
    void downloadedAdvertsRotateAndBrokenOnesAreSkipped();
    void cachedAdvertsAreNotFetchedAgain();

private:
    // The fixture for the running test: created in init and destroyed in cleanup.
    std::unique_ptr<LoginFixture> f;
};

void TestVEMLogin::init()
{
    // A new fixture per test, so no window or screen from an earlier test is still shown.
    f = std::make_unique<LoginFixture>();
}

void TestVEMLogin::cleanup()
{
    // Destroys the fixture, and with it the window, before the next test's init runs.
    f.reset();
}

void TestVEMLogin::rendersTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("file");
    // One row per screen size, each with the base name of the PNG files it writes.
    QTest::newRow("tall") << ScreenMetrics::tallScreen << "login-tall";
    QTest::newRow("short") << ScreenMetrics::shortScreen << "login-short";
}

void TestVEMLogin::rendersTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, file);
    // The screen size is set before show, so the first layout already uses it.
    ScreenMetrics::setScreenSize(screen);
    f->show();
    VEMLogin *login = f->login();
    const QDir out(QCoreApplication::applicationDirPath());
    // Grabs the whole window, checks that its size equals the screen size, and saves the shot next
    // to the test executable for inspection.
    const auto render = [&](const QString &name) {
        const QImage shot = f->window()->grab().toImage();
        QCOMPARE(shot.size(), screen);
        QVERIFY(shot.save(out.filePath(name)));
        qInfo("login screen rendered to %s", qPrintable(out.filePath(name)));
    };
    render(file + QStringLiteral(".png"));

    // With the history drop-down open over the form.
    for (int i = 1; i <= LoginHistory::maxNames; ++i)
        LoginHistory::saveLoginInfo(QStringLiteral("用户%1").arg(i), QStringLiteral("pw"), QString::number(i % 2));
    // With the history filled to LoginHistory::maxNames entries, their modes alternating as i % 2
    // gives "1" and "0", the name field is set to one of the names, and the drop-down is rebuilt
    // and opened before the second shot.
    login->userNameField()->setText(QStringLiteral("用户5"));
    login->refreshSelectUserData();
    login->selectUser();
    render(file + QStringLiteral("-history.png"));

    // Chinese text has glyphs in the fonts used.
    for (QWidget *widget :
         { static_cast<QWidget *>(login->loginButton()), static_cast<QWidget *>(login->rememberSwitch()),
           static_cast<QWidget *>(login->settingButton()) })
        QVERIFY(QFontMetrics(widget->font()).inFontUcs4(U'登'));

    // Nothing of the form overlaps anything else of it, apart from the
    // pull-down button, which sits inside the user-name field.
    QList<QRect> parts;
    // Child geometry is relative to the panel, so it is shifted by the panel's position before it
    // is compared with the advert area and the screen rectangle. Both text fields and the
    // pull-down button are left out of the overlap check.
    for (QWidget *part : login->formPanel()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (part != login->pulldownButton() && part != login->userNameField() && part != login->passwordField())
            parts.append(part->geometry().translated(login->formPanel()->pos()));
    }
    parts.append(login->adArea()->geometry());
    // Each rectangle must fit in the screen, and each pair is compared once (j starts at i + 1). A
    // failure prints the indices and both rectangles.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QVERIFY2(QRect(QPoint(0, 0), screen).contains(parts[i]), qPrintable(QStringLiteral("part %1").arg(i)));
        for (qsizetype j = i + 1; j < parts.size(); ++j) {
            QVERIFY2(!parts[i].intersects(parts[j]),
                     qPrintable(QStringLiteral("parts %1 and %2 overlap: (%3,%4 %5x%6) (%7,%8 %9x%10)")
                                    .arg(i)
                                    .arg(j)
                                    .arg(parts[i].x())
                                    .arg(parts[i].y())
                                    .arg(parts[i].width())
                                    .arg(parts[i].height())
                                    .arg(parts[j].x())
                                    .arg(parts[j].y())
                                    .arg(parts[j].width())
                                    .arg(parts[j].height())));
        }
    }
    // The open drop-down lies inside the screen, under the user-name field.
    QVERIFY(login->comboBox());
    // selectUser above left the drop-down open, so comboBox() must be non-null here.
    QVERIFY(QRect(QPoint(0, 0), screen).contains(login->comboBox()->geometry()));
}

void TestVEMLogin::setUpOnLoad()
{
    // Automatic login is turned off before show, so loading the screen starts no login and only
    // its defaults are checked.
    SettingManager::sharedInstance().setShouldAutoLogin(false);
    f->show();
    VEMLogin *login = f->login();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // The default configuration text, with the address pointing at the fake's HTTP base URL.
    QCOMPARE(memory.settingConfigText(), QStringLiteral("部标"));
    QCOMPARE(memory.settingConfigAddress(), f->fake().httpBaseUrl());
    QVERIFY(login->isSingleUser());
    QVERIFY(memory.isSingleUser());
    QVERIFY(memory.isSavePass());
    QVERIFY(TerminalIDManager::sharedInstance().isSingleUser());
    // The empty history turned automatic login off again.
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    QVERIFY(login->rememberSwitch()->isChecked());
    QCOMPARE(login->singleUserBox()->imageName(), QStringLiteral("user_select_box_on.png"));
    QCOMPARE(login->groupUserBox()->imageName(), QStringLiteral("user_select_box_off.png"));
    QVERIFY(f->window()->navigationController()->isNavigationBarHidden());
    // The back button title is expected to be an empty string rather than absent.
    QCOMPARE(login->navigationItem()->backButtonTitle(), std::optional<QString>(QString()));
    // The return key reads "next" on the name field and "go" on the password field; modeSwitches
    // checks that "next" really moves the focus.
    QCOMPARE(login->userNameField()->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyNext));
    QCOMPARE(login->passwordField()->inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyGo));
    QCOMPARE(login->passwordField()->echoMode(), QLineEdit::Password);
}

void TestVEMLogin::failingLoginMakesFourCallsPerPress_data()
{
    addLoginKinds();
}

void TestVEMLogin::failingLoginMakesFourCallsPerPress()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, single);
    f->useDialect(dialect);
    // Each call times out (a dropped connection would be tried again by the
    // HTTP layer itself, which would blur the count).
    f->fake().script(dialect, loginOperation(single)).delayMs = 3000;
    HttpClient::setTimeoutScale(0.01);
    f->show();
    if (!single)
        f->login()->selectGroupUser();

    // Two presses in a row. After press n there are n alerts and 4n calls, so press 2 ends at 8,
    // with no progress overlay left and the typed name kept.
    for (int press = 1; press <= 2; ++press) {
        f->type(LoginFixture::plate, LoginFixture::vehiclePassword);
        f->pressLogin();
        QVERIFY(f->waitForOutcome());
        QCOMPARE(f->lastAlertMessage(), QStringLiteral("网络超时!"));
        QCOMPARE(AlertPresenter::shared().history().size(), press);
        // The client may give the last call up before the fake has recorded it.
        QTRY_COMPARE(f->loginCalls(loginOperation(single)), 4 * press);
        QVERIFY(!ProgressOverlay::find(f->login()));
        // The typed texts stay for another try.
        QCOMPARE(f->login()->userNameField()->text(), LoginFixture::plate);
    }
    // Neither press opened any screen.
    QVERIFY(f->opened().isEmpty());
}

void TestVEMLogin::rejectedLoginShowsTheGroupMessage_data()
{
    addLoginKinds();
}

// A wrong password is answered with a refusal rather than a timeout. Unlike a timeout it is
// expected to cost exactly one call, with the alert title and the single button checked as well.
void TestVEMLogin::rejectedLoginShowsTheGroupMessage()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, single);
    f->useDialect(dialect);
    f->show();
    if (!single)
        f->login()->selectGroupUser();
    f->type(single ? LoginFixture::plate : LoginFixture::fleetName, QStringLiteral("wrong"));
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->lastAlertMessage(), rejected);
    QCOMPARE(AlertPresenter::shared().history().last().title, QStringLiteral("温馨提示"));
    QCOMPARE(AlertPresenter::shared().history().last().buttons, QStringList { QStringLiteral("确定") });
    QCOMPARE(f->loginCalls(loginOperation(single)), 1);
    QVERIFY(f->opened().isEmpty());
}

void TestVEMLogin::answerChecks_data()
{
    addDialects();
    QTest::addColumn<bool>("single");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");

    // Starts from a valid vehicle record, applies one change to it, and wraps the result in a
    // one-element array as the answer.
    auto vehicle = [](const std::function<void(QJsonObject &)> &change) {
        QJsonObject record = vehicleRecord(QStringLiteral("13800000001"));
        change(record);
        return compact({ record });
    };
    const QString disabled = QStringLiteral("京a12345已被禁用");
    const QString badPhone = QStringLiteral("手机号不正确，无法登陆!");
    const QString tooMany = QStringLiteral("当前帐户下车辆信息超过100辆,请使用pc客户端或登陆个人用户查询!");
    const QString none = QStringLiteral("当前账户下没有车辆信息");
    for (Dialect dialect : { Dialect::Http, Dialect::Soap }) {
        const char *d = dialect == Dialect::Http ? "http " : "soap ";
        // Each tag is prefixed with its dialect, so the ten rows added per dialect keep twenty
        // unique tags.
        auto row = [d](const char *name) -> QTestData & { return QTest::newRow((QByteArray(d) + name).constData()); };
        // Available set to false in three spellings (lower case, mixed case and a JSON boolean)
        // must all be refused alike.
        row("disabled lower") << dialect << true << vehicle([](QJsonObject &r) { r["Available"] = "false"; })
                              << disabled;
        row("disabled mixed case") << dialect << true << vehicle([](QJsonObject &r) { r["Available"] = "FaLsE"; })
                                   << disabled;
        row("disabled as a JSON false") << dialect << true << vehicle([](QJsonObject &r) { r["Available"] = false; })
                                        << disabled;
        // A valid terminal has 11 digits. Ten digits, a letter or a missing field all give the
        // phone-number message.
        row("ten-digit terminal") << dialect << true << vehicle([](QJsonObject &r) { r["TerminalID"] = "1380000000"; })
                                  << badPhone;
        row("terminal with a letter") << dialect << true
                                      << vehicle([](QJsonObject &r) { r["TerminalID"] = "1380000000A"; }) << badPhone;
        row("terminal missing") << dialect << true << vehicle([](QJsonObject &r) { r.remove("TerminalID"); })
                                << badPhone;
        // Fleet answers that are an empty list, an array lacking CarMsg, or a bare object whose
        // CarMsg is a string all count as having no vehicles.
        row("no vehicles") << dialect << false << fleetAnswer(0) << none;
        row("no vehicle list") << dialect << false << R"([{"UserID":"77","Name":"x"}])" << none;
        row("a vehicle list of another type") << dialect << false << R"({"UserID":"77","CarMsg":"x"})" << none;
        // 101 vehicles is refused with the tooMany message, while fleetLoginOpensTheFleet shows
        // that 100 still opens.
        row("101 vehicles") << dialect << false << fleetAnswer(101) << tooMany;
    }
}

void TestVEMLogin::answerChecks()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, single);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    f->useDialect(dialect);
    // The row's answer replaces the fake's default for this login kind.
    f->fake().setResult(dialect, loginOperation(single), answer);
    f->show();
    if (!single)
        f->login()->selectGroupUser();
    // The name is typed in capitals; singleLoginOpensTheVehicle shows how such a name is lowered.
    f->type(QStringLiteral("京A12345"), QStringLiteral("pw"));
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->lastAlertMessage(), message);
    QCOMPARE(f->loginCalls(loginOperation(single)), 1);
    QVERIFY(f->opened().isEmpty());
    // A refused login leaves the login screen on top.
    QCOMPARE(f->topScreen(), f->login());
    // Nothing of a refused login is remembered.
    QVERIFY(LoginHistory::read().isEmpty());
    // isNull rather than isEmpty: the stored user name was never set at all.
    QVERIFY(SettingManager::sharedInstance().userName().isNull());
}

// No waitForOutcome here: the alert is expected as soon as the press is handled. The background
// pool is then drained and the events processed before counting, so a call started late would
// still be counted.
void TestVEMLogin::emptyNameIsRefusedWithoutACall()
{
    f->show();
    f->type(QString(), QStringLiteral("pw"));
    f->pressLogin();
    QCOMPARE(f->lastAlertMessage(), QStringLiteral("用户名不能为空!"));
    QCOMPARE(AlertPresenter::shared().history().last().title, QStringLiteral("温馨提示"));
    Background::pool().waitForDone(10000);
    QCoreApplication::processEvents();
    QCOMPARE(f->loginCalls(loginOperation(true)) + f->loginCalls(loginOperation(false)), 0);
}

void TestVEMLogin::singleLoginOpensTheVehicle_data()
{
    addDialects();
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("answer");
    // An empty answer keeps the fake's default vehicle answer.
    QTest::newRow("http remembered") << Dialect::Http << true << QString();
    QTest::newRow("soap remembered") << Dialect::Soap << true << QString();
    QTest::newRow("http not remembered") << Dialect::Http << false << QString();
    QJsonObject withoutAvailable = vehicleRecord(QStringLiteral("13800000001"));
    withoutAvailable.remove("Available");
    // A record without Available still logs in, so a missing field is not taken for disabled.
    QTest::newRow("soap without Available") << Dialect::Soap << true << compact({ withoutAvailable });
}

void TestVEMLogin::singleLoginOpensTheVehicle()
{
    QFETCH(Dialect, dialect);
    QFETCH(bool, remember);
    QFETCH(QString, answer);
    f->useDialect(dialect);
    if (!answer.isEmpty())
        f->fake().setResult(dialect, loginOperation(true), answer);
    // Read before show, to compare later with the address kept in the history entry.
    const QString server = SettingManager::sharedInstance().getUpdateServerAddress();
    f->show();
    f->login()->rememberSwitch()->setChecked(remember);
    // A name typed in capitals is sent, remembered and kept in lower case.
    f->type(QStringLiteral("京A12345"), LoginFixture::vehiclePassword);
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->lastAlertMessage(), QString());
    QCOMPARE(f->loginCalls(loginOperation(true)), 1);
    const FakeWebService::Call call = f->lastLoginCall(loginOperation(true));
    // The two dialects name the arguments differently, but both must carry the lowered name and
    // the unchanged password.
    QCOMPARE(call.argument(dialect == Dialect::Http ? "VehicleNo" : "carNo"), QStringLiteral("京a12345"));
    QCOMPARE(call.argument(dialect == Dialect::Http ? "PassWord" : "pwd"), LoginFixture::vehiclePassword);

    QCOMPARE(f->opened().size(), 1);
    const OpenedScreen opened = f->opened().constFirst();
    QCOMPARE(opened.className, QStringLiteral("VEMSingleUserMain"));
    QCOMPARE(opened.car.TerminalID, LoginFixture::terminal);
    // VehicleNO is compared in upper case, so the test does not depend on the case the answer
    // uses.
    QCOMPARE(opened.car.VehicleNO.toUpper(), QStringLiteral("京A12345"));
    QCOMPARE(opened.loginUserAtCreation, QStringLiteral("京a12345"));
    QTRY_COMPARE(f->topScreen(), opened.screen.data());
    // The fleet's vehicles are not taken for bound to this phone.
    QVERIFY(!opened.bindAtCreation);
    QVERIFY(!TerminalIDManager::sharedInstance().isBind());

    SettingManager &settings = SettingManager::sharedInstance();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    QCOMPARE(settings.userName(), QStringLiteral("京a12345"));
    QCOMPARE(settings.password(), LoginFixture::vehiclePassword);
    QVERIFY(!settings.isGroupUserLogin());
    QCOMPARE(settings.shouldAutoLogin(), remember);
    QCOMPARE(settings.curTerminalID(), LoginFixture::terminal);
    // The current vehicle is kept upper-case, while the login user and the user name are
    // lower-case.
    QCOMPARE(memory.currentVehicle(), QStringLiteral("京A12345"));
    QCOMPARE(memory.loginUser(), QStringLiteral("京a12345"));
    QCOMPARE(memory.userName(), QStringLiteral("京a12345"));
    // A successful login empties both fields.
    QVERIFY(f->login()->userNameField()->text().isEmpty());
    QVERIFY(f->login()->passwordField()->text().isEmpty());

    const LoginHistory history = LoginHistory::read();
    // Only a remembered login writes history: one entry with mode 0 (vehicle), the server address
    // read before show, and the password.
    if (remember) {
        QCOMPARE(history.names(), QStringList { QStringLiteral("京a12345") });
        QCOMPARE(history.entry(QStringLiteral("京a12345"))->mode(), 0);
        QCOMPARE(history.entry(QStringLiteral("京a12345"))->address, server);
        QCOMPARE(history.password(QStringLiteral("京a12345")), std::optional<QString>(LoginFixture::vehiclePassword));
    } else {
        QVERIFY(history.isEmpty());
    }
}

// A login counts as bound only when the answer's PhoneId equals this phone's token string. Rows
// whose flag was true before and is expected false show the earlier value is overwritten either
// way.
void TestVEMLogin::singleLoginTakesTheAlarmBindingFromTheAnswer_data()
{
    addDialects();
    // The phone's token as the push service handed it over; empty: none yet.
    QTest::addColumn<QByteArray>("token");
    // The answer's "PhoneId": "token" stands for this phone's hash.
    QTest::addColumn<QString>("phoneId");
    QTest::addColumn<bool>("boundBefore");
    QTest::addColumn<bool>("bound");
    const QByteArray token = QByteArray::fromHex("a1b2c3d4e5f60718");
    QTest::newRow("http bound to this phone") << Dialect::Http << token << QStringLiteral("token") << false << true;
    QTest::newRow("soap bound to this phone") << Dialect::Soap << token << QStringLiteral("token") << false << true;
    QTest::newRow("bound to another phone")
        << Dialect::Http << token << QStringLiteral("0123456789abcdef0123456789abcdef") << true << false;
    QTest::newRow("bound to no phone") << Dialect::Http << token << QString() << true << false;
    QTest::newRow("no token yet, no phone") << Dialect::Soap << QByteArray() << QString() << true << false;
}

void TestVEMLogin::singleLoginTakesTheAlarmBindingFromTheAnswer()
{
    QFETCH(Dialect, dialect);
    QFETCH(QByteArray, token);
    QFETCH(QString, phoneId);
    QFETCH(bool, boundBefore);
    QFETCH(bool, bound);
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    if (!token.isEmpty())
        memory.processDeviceToken(token);
    // Sets the PhoneId the fake returns for the fixture's terminal. The placeholder "token"
    // becomes memory.deviceTokenString() after processDeviceToken, and any other value is used as
    // it is.
    f->fake().vehicle(LoginFixture::terminal)->phoneId
        = phoneId == QLatin1String("token") ? memory.deviceTokenString() : phoneId;
    // What an earlier session left behind is not what this login finds.
    TerminalIDManager::sharedInstance().setIsBind(boundBefore);
    f->useDialect(dialect);
    f->show();
    f->type(LoginFixture::plate, LoginFixture::vehiclePassword);
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->lastAlertMessage(), QString());
    QCOMPARE(f->opened().size(), 1);
    // Set before the vehicle screen exists, so its first report is judged by it.
    QCOMPARE(f->opened().constFirst().bindAtCreation, bound);
    QCOMPARE(TerminalIDManager::sharedInstance().isBind(), bound);
}

void TestVEMLogin::fleetLoginOpensTheFleet_data()
{
    addDialects();
    QTest::addColumn<int>("vehicles");
    QTest::newRow("http fake fleet") << Dialect::Http << 0;
    QTest::newRow("soap fake fleet") << Dialect::Soap << 0;
    QTest::newRow("http 100 vehicles") << Dialect::Http << 100;
    QTest::newRow("soap 100 vehicles") << Dialect::Soap << 100;
}

void TestVEMLogin::fleetLoginOpensTheFleet()
{
    QFETCH(Dialect, dialect);
    QFETCH(int, vehicles);
    f->useDialect(dialect);
    if (vehicles > 0)
        f->fake().setResult(dialect, loginOperation(false), fleetAnswer(vehicles));
    AppMemoryData::sharedInstance().setLoginUser(QStringLiteral("earlier"));
    // A bound vehicle's session before this one.
    TerminalIDManager::sharedInstance().setIsBind(true);
    f->show();
    f->login()->selectGroupUser();
    f->type(LoginFixture::fleetName, LoginFixture::fleetPassword);
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->lastAlertMessage(), QString());
    QCOMPARE(f->opened().size(), 1);
    const OpenedScreen opened = f->opened().constFirst();
    QCOMPARE(opened.className, QStringLiteral("VEMGroupUserMain"));
    QCOMPARE(opened.group.UserID, QStringLiteral("77"));
    // With the default answer the fleet has one vehicle; otherwise it has as many vehicles as the
    // scripted answer lists.
    QCOMPARE(opened.group.CarMsgs->size(), vehicles > 0 ? vehicles : 1);
    QTRY_COMPARE(f->topScreen(), opened.screen.data());
    // The fleet's vehicles are not taken for bound to this phone.
    QVERIFY(!opened.bindAtCreation);
    QVERIFY(!TerminalIDManager::sharedInstance().isBind());

    SettingManager &settings = SettingManager::sharedInstance();
    QVERIFY(settings.isGroupUserLogin());
    QVERIFY(settings.shouldAutoLogin());
    QCOMPARE(settings.userName(), QStringLiteral("fleet"));
    QVERIFY(AppMemoryData::sharedInstance().loginUser().isNull());
    const LoginHistory history = LoginHistory::read();
    QCOMPARE(history.names(), QStringList { QStringLiteral("fleet") });
    // A fleet entry is kept with mode 1, whereas a vehicle entry gets mode 0.
    QCOMPARE(history.entry(QStringLiteral("fleet"))->mode(), 1);
    QCOMPARE(history.password(QStringLiteral("fleet")), std::optional<QString>(LoginFixture::fleetPassword));
}

void TestVEMLogin::returningLogsInAgainOnlyWhenRemembered_data()
{
    QTest::addColumn<bool>("rememberLast");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered at the last login") << false;
}

void TestVEMLogin::returningLogsInAgainOnlyWhenRemembered()
{
    // The first login is always made with the default switch state. Only the second login's switch
    // decides whether returning logs in again.
    QFETCH(bool, rememberLast);
    f->show();
    VEMLogin *login = f->login();
    NavigationController *navigation = f->window()->navigationController();
    f->type(LoginFixture::plate, LoginFixture::vehiclePassword);
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->opened().size(), 1);

    // Switching the user turns automatic login off: back on the login screen
    // nothing happens by itself, although the history holds the login.
    SettingManager::sharedInstance().setShouldAutoLogin(false);
    // Popping to the root brings back the same VEMLogin instance, so its state after returning is
    // observed on the same object.
    navigation->popToRootViewControllerAnimated(false);
    QTRY_COMPARE(f->topScreen(), login);
    QVERIFY(!ProgressOverlay::find(login));
    QVERIFY(login->userNameField()->text().isEmpty());

    // The remember switch of the latest login, not the history, sets shouldAutoLogin and decides
    // the third pass.
    login->rememberSwitch()->setChecked(rememberLast);
    f->type(LoginFixture::plate, LoginFixture::vehiclePassword);
    f->pressLogin();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->opened().size(), 2);
    QCOMPARE(SettingManager::sharedInstance().shouldAutoLogin(), rememberLast);

    navigation->popToRootViewControllerAnimated(false);
    QTRY_COMPARE(f->topScreen(), login);
    // When remembered, the overlay is already up when the screen returns, and a third screen opens
    // for the same terminal.
    if (rememberLast) {
        // Filled from the history and logged in without a press.
        QVERIFY(ProgressOverlay::find(login));
        QVERIFY(f->waitForOutcome());
        QCOMPARE(f->opened().size(), 3);
        QCOMPARE(f->opened().last().car.TerminalID, LoginFixture::terminal);
        QTRY_COMPARE(f->topScreen(), f->opened().last().screen.data());
    } else {
        // When not remembered, the pool is drained and the events processed, so a late automatic
        // login would have shown up as a third screen or a third call.
        QVERIFY(!ProgressOverlay::find(login));
        QVERIFY(Background::pool().waitForDone(10000));
        QCoreApplication::processEvents();
        QCOMPARE(f->opened().size(), 2);
        QCOMPARE(f->loginCalls(loginOperation(true)), 2);
        QVERIFY(login->userNameField()->text().isEmpty());
    }
}

void TestVEMLogin::returningFromTheWebPageWaitsForTheUser_data()
{
    QTest::addColumn<QString>("filled"); // how the form came to hold a login
    QTest::newRow("a name picked from the history") << "picked";
    QTest::newRow("a name typed") << "name";
    QTest::newRow("a name and a password typed") << "both";
}

// Without a secret service no password outlives its run, so the history of an
// earlier run offers its names without one. Back from the web page, the
// screen leaves whatever the form holds to the user: only a remembered
// password logs in by itself.
void TestVEMLogin::returningFromTheWebPageWaitsForTheUser()
{
    QFETCH(QString, filled);
    const NoSecretService noSecrets;
    const QString name = LoginFixture::plate.toLower();
    // The entry is saved during this run, so the store keeps its password only in memory.
    LoginHistory::saveLoginInfo(name, LoginFixture::vehiclePassword, QStringLiteral("0"));
    // The next run: the entry is on disk, its password went with the last run.
    SettingManager::secretStore().resetForTest(SecretStore::Backend::Keychain);
    f->show();
    VEMLogin *login = f->login();
    // The events are processed after the store is ready, so anything done on readiness has run
    // before the empty form is checked.
    QTRY_VERIFY(SettingManager::secretStore().isReady());
    QCoreApplication::processEvents();
    QVERIFY(login->userNameField()->text().isEmpty());
    // Automatic login stays on, yet without a password nothing was filled in.
    QVERIFY(SettingManager::sharedInstance().shouldAutoLogin());

    if (filled == QLatin1String("picked")) {
        QTest::mouseClick(login->pulldownButton(), Qt::LeftButton);
        QVERIFY(login->comboBox());
        // Clicks at (40, 20) inside the first drop-down cell, which holds the saved name.
        QTest::mouseClick(login->comboBox()->cells().at(0), Qt::LeftButton, {}, QPoint(40, 20));
        QCOMPARE(login->userNameField()->text(), name);
    } else {
        // The plate is typed with the password left empty, unless the row is "both".
        f->type(LoginFixture::plate, filled == QLatin1String("both") ? LoginFixture::vehiclePassword : QString());
    }
    // What the form holds before the web page, to compare with what it holds after returning.
    const QString typedName = login->userNameField()->text();
    const QString typedPassword = login->passwordField()->text();

    QTest::mouseClick(login->webButton(), Qt::LeftButton);
    // The web view is recognised by its object name, and the back button of its navigation item
    // returns to the login screen.
    QTRY_COMPARE(f->topScreen()->objectName(), QStringLiteral("VEMWebView"));
    ImageButton *back = f->topScreen()->navigationItem()->backButton();
    QVERIFY(back && back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(f->topScreen(), login);

    // After returning, no overlay, no login call, no alert and no opened screen are allowed, even
    // after the pool is drained.
    QVERIFY(!ProgressOverlay::find(login));
    QVERIFY(Background::pool().waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(f->loginCalls(loginOperation(true)), 0);
    QCOMPARE(f->lastAlertMessage(), QString());
    QVERIFY(f->opened().isEmpty());
    // The form as the user left it, for the login button.
    QCOMPARE(login->userNameField()->text(), typedName);
    QCOMPARE(login->passwordField()->text(), typedPassword);
}

void TestVEMLogin::startUpLogsInFromTheNewestEntry()
{
    // A fleet login remembered against the SOAP group, while the settings
    // now point at the HTTP group.
    f->useDialect(Dialect::Soap);
    // The SOAP server address, read while SOAP is selected, so the saved entry carries it.
    const QString soapServer = SettingManager::sharedInstance().getUpdateServerAddress();
    LoginHistory::saveLoginInfo(QStringLiteral("fleet"), LoginFixture::fleetPassword, QStringLiteral("1"));
    f->useDialect(Dialect::Http);

    // The automatic login must use the newest entry's dialect and credentials, not the HTTP
    // settings now in force. The settings then adopt that entry's server, its display text and
    // fleet mode.
    f->show();
    QVERIFY(f->waitForOutcome());
    QCOMPARE(f->lastAlertMessage(), QString());
    QCOMPARE(f->opened().size(), 1);
    QCOMPARE(f->opened().constFirst().className, QStringLiteral("VEMGroupUserMain"));
    const FakeWebService::Call call = f->lastLoginCall(loginOperation(false));
    QCOMPARE(call.dialect, Dialect::Soap);
    QCOMPARE(call.argument("userName"), QStringLiteral("fleet"));
    QCOMPARE(call.argument("pwd"), LoginFixture::fleetPassword);
    SettingManager &settings = SettingManager::sharedInstance();
    QCOMPARE(settings.getUpdateServerAddress(), soapServer);
    QCOMPARE(settings.getUpdateServerAddressText(), QStringLiteral("C 组"));
    QVERIFY(!f->login()->isSingleUser());
    QVERIFY(!TerminalIDManager::sharedInstance().isSingleUser());
}

void TestVEMLogin::automaticLoginWaitsForTheSecretStore()
{
    // Under the guard the store starts out not ready, so the test can observe what happens before
    // readiness.
    const NoSecretService noSecrets;
    SecretStore &store = SettingManager::secretStore();
    LoginHistory::saveLoginInfo(QStringLiteral("京a12345"), LoginFixture::vehiclePassword, QStringLiteral("0"));
    QVERIFY(!store.isReady());

    bool seenReady = false;
    // Sentinels that fail the later comparisons if the ready handler never runs.
    QString nameWhenReady = QStringLiteral("unset");
    int callsWhenReady = -1;
    // Captures the name field and the call count at the moment the store turns ready. An empty
    // name and zero calls show the automatic login waited for the store.
    connect(&store, &SecretStore::ready, this, [&] {
        seenReady = true;
        nameWhenReady = f->login()->userNameField()->text();
        callsWhenReady = f->loginCalls(loginOperation(true));
    });
    f->show();
    QVERIFY(f->waitForOutcome());
    QVERIFY(seenReady);
    QCOMPARE(nameWhenReady, QString());
    QCOMPARE(callsWhenReady, 0);
    QCOMPARE(f->opened().size(), 1);
    // The password sent is the one kept in the store for this run.
    QCOMPARE(f->lastLoginCall(loginOperation(true)).argument("PassWord"), LoginFixture::vehiclePassword);
    // The store belongs to SettingManager and outlives this test, so the connection is removed by
    // hand.
    store.disconnect(this);
}

void TestVEMLogin::pendingPushedAlarmOpensItsDetail()
{
    f->show();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // Posted without a pending alarm, the notification opens nothing.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::goAlarmDetailView));
    QVERIFY(f->opened().isEmpty());

    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = QStringLiteral("京A12345");
    memory.setPushAlarm(alarm);
    // With an alarm pending, the same notification opens its detail screen, takes the alarm out of
    // memory and shows the navigation bar.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::goAlarmDetailView));
    QCOMPARE(f->opened().size(), 1);
    QCOMPARE(f->opened().constFirst().className, QStringLiteral("VEMAlarmDetailView"));
    QCOMPARE(f->opened().constFirst().alarm, alarm);
    QVERIFY(!memory.pushAlarm());
    QVERIFY(!f->window()->navigationController()->isNavigationBarHidden());
    QTRY_COMPARE(f->topScreen(), f->opened().constFirst().screen.data());
}

void TestVEMLogin::modeSwitches()
{
    f->show();
    VEMLogin *login = f->login();
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    QTest::mouseClick(login->groupUserBox(), Qt::LeftButton);
    QVERIFY(!login->isSingleUser());
    QVERIFY(!memory.isSingleUser());
    QCOMPARE(login->singleUserBox()->imageName(), QStringLiteral("user_select_box_off.png"));
    QCOMPARE(login->groupUserBox()->imageName(), QStringLiteral("user_select_box_on.png"));
    QTest::mouseClick(login->singleUserBox(), Qt::LeftButton);
    QVERIFY(login->isSingleUser());
    QVERIFY(memory.isSingleUser());

    // The argument 0 selects fleet mode and 1 selects vehicle mode, and each also updates
    // TerminalIDManager.
    login->onSwitchUserType(0);
    QVERIFY(!login->isSingleUser());
    QVERIFY(!TerminalIDManager::sharedInstance().isSingleUser());
    login->onSwitchUserType(1);
    QVERIFY(login->isSingleUser());
    QVERIFY(TerminalIDManager::sharedInstance().isSingleUser());

    // The return key of the name field moves on to the password field.
    f->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window()));
    login->userNameField()->setFocus();
    QTest::keyClick(login->userNameField(), Qt::Key_Return);
    QVERIFY(login->passwordField()->hasFocus());
}

void TestVEMLogin::keyboardRaisesTheFormOnce()
{
    f->show();
    VEMLogin *login = f->login();
    const int restY = login->formPanel()->y();
    const int shift = login->keyboardShift();
    QCOMPARE(shift, 62);
    // A second notice of either kind leaves the form where it is.
    const QList<QPair<bool, int>> steps {
        { true, restY - shift }, { true, restY - shift }, { false, restY }, { false, restY }
    };
    // Shows twice and hides twice: the second notice of each kind keeps the position reached by
    // the first.
    for (const auto &[show, expected] : steps) {
        login->keyboardWillShowOrHide(show);
        QCOMPARE(login->isShow(), show);
        QCOMPARE(login->formPanel()->y(), expected);
    }
    // The shift follows the current screen size without reshowing the screen.
    ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen);
    QCOMPARE(login->keyboardShift(), 53);
}

void TestVEMLogin::formFollowsTheOnScreenKeyboardOnly()
{
    f->show();
    VEMLogin *login = f->login();
    f->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window()));
    QVERIFY(!login->isShow());
    const int restY = login->formPanel()->y();

    // A desktop without an on-screen keyboard: a click into a field moves
    // nothing, so the next click aimed at the password field lands there.
    QTest::mouseClick(login->userNameField(), Qt::LeftButton);
    QVERIFY(login->userNameField()->hasFocus());
    QCoreApplication::processEvents();
    QVERIFY(!login->isShow());
    QCOMPARE(login->formPanel()->y(), restY);
    QTest::mouseClick(login->passwordField(), Qt::LeftButton);
    QVERIFY(login->passwordField()->hasFocus());
    QCOMPARE(login->formPanel()->y(), restY);

    // An input method shows its keyboard: the form makes room, once.
    OnScreenKeyboard::shared().simulate(true, QRectF(0, 352, 320, 216));
    QVERIFY(login->isShow());
    QCOMPARE(login->formPanel()->y(), restY - login->keyboardShift());
    OnScreenKeyboard::shared().simulate(true, QRectF(0, 330, 320, 238));
    QCOMPARE(login->formPanel()->y(), restY - login->keyboardShift());
    OnScreenKeyboard::shared().simulate(false);
    QVERIFY(!login->isShow());
    QCOMPARE(login->formPanel()->y(), restY);
}

void TestVEMLogin::advertsRotateOnTheTimerAndBySwipe()
{
    f->show();
    VEMLogin *login = f->login();
    // The first change comes at once.
    QCOMPARE(login->curImageNum(), 1);
    QCOMPARE(login->pageControl()->numberOfPages(), 3);
    QCOMPARE(login->pageControl()->currentPage(), 1);
    f->clock().advance(VEMLogin::adIntervalMs);
    QCOMPARE(login->curImageNum(), 2);
    // Index 2 wraps to 0, and index n shows adimage(n+1).png.
    f->clock().advance(VEMLogin::adIntervalMs);
    QCOMPARE(login->curImageNum(), 0);
    QCOMPARE(login->pageControl()->currentPage(), 0);
    QCOMPARE(login->adImageView()->image().toImage(), Images::pixmap("adimage1.png").toImage());

    QWidget *area = login->adArea();
    // A leftward drag of 130 px counts as a swipe and moves on one advert.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(250, 80));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(120, 90));
    QCOMPARE(login->curImageNum(), 1);
    // A short or rightward drag is no swipe.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(250, 80));
    QCOMPARE(login->curImageNum(), 1);
    // The advert view fills the whole advert area.
    QCOMPARE(login->adImageView()->geometry(), area->rect());
}

void TestVEMLogin::advertSlidesOnTheClock()
{
    f->show();
    VEMLogin *login = f->login();
    TimedAnimation::setEnabled(true);
    // The guard turns the animations off again even when a failed check returns early.
    auto off = qScopeGuard([] { TimedAnimation::setEnabled(false); });
    // A QPointer, so the outgoing view's deletion can be observed.
    QPointer<ImageView> before = login->adImageView();
    f->clock().advance(VEMLogin::adIntervalMs);
    // Index 2 comes in from the right while index 1 leaves to the left.
    ImageView *incoming = login->adImageView();
    QVERIFY(incoming != before);
    // Halfway through the slide, the incoming view sits inside the area and the outgoing one is
    // partly off its left edge.
    f->clock().advance(VEMLogin::adSlideTimerMs / 2);
    QVERIFY(incoming->x() > 0 && incoming->x() < login->adArea()->width());
    QVERIFY(before && before->x() < 0);
    f->clock().advance(VEMLogin::adSlideTimerMs);
    QCOMPARE(incoming->pos(), QPoint(0, 0));
    // Running the deferred deletes shows the outgoing view was queued for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!before);

    // Back to index 0 at the next tick: in from the left.
    f->clock().advance(VEMLogin::adIntervalMs - VEMLogin::adSlideTimerMs * 3 / 2);
    QCOMPARE(login->curImageNum(), 0);
    f->clock().advance(VEMLogin::adSlideTimerMs / 2);
    QVERIFY(login->adImageView()->x() < 0);
    // A swipe ends the slide under way and slides faster.
    login->showImageChange(true);
    QCOMPARE(login->adImageView()->x(), login->adArea()->width());
    f->clock().advance(VEMLogin::adSlideSwipeMs + 50);
    QCOMPARE(login->adImageView()->pos(), QPoint(0, 0));
}

void TestVEMLogin::fewerThanThreeAdvertsKeepTheBuiltInOnes()
{
    f->fake().addAdvert(QStringLiteral("one.png"), pngOf(Qt::red));
    f->fake().addAdvert(QStringLiteral("two.png"), pngOf(Qt::green));
    f->show();
    VEMLogin *login = f->login();
    // Two downloads succeed, yet over four ticks there stay three pages, each showing the built-in
    // image for its index.
    QTRY_COMPARE(login->adImages().size(), 2);
    for (int tick = 0; tick < 4; ++tick) {
        f->clock().advance(VEMLogin::adIntervalMs);
        QCOMPARE(login->pageControl()->numberOfPages(), 3);
        const QString builtIn = QStringLiteral("adimage%1.png").arg(login->curImageNum() + 1);
        QCOMPARE(login->adImageView()->image().toImage(), Images::pixmap(builtIn).toImage());
    }
}

void TestVEMLogin::downloadedAdvertsRotateAndBrokenOnesAreSkipped()
{
    FakeWebService &fake = f->fake();
    fake.addAdvert(QStringLiteral("red.png"), pngOf(Qt::red));
    fake.addAdvert(QStringLiteral("broken.png"), QByteArray("not a picture"));
    fake.addAdvert(QStringLiteral("green.png"), pngOf(Qt::green));
    // A name that would split the query if it went into the address as it is.
    fake.addAdvert(QStringLiteral("a b&c=1#.png"), pngOf(Qt::blue));
    f->show();
    VEMLogin *login = f->login();
    // Four downloads are attempted; the broken one is dropped, leaving three images.
    QTRY_COMPARE(advertFetches(fake), 4);
    QTRY_COMPARE(login->adImages().size(), 3);
    // The name with a space, an ampersand, an equals sign and a hash must reach the fake
    // percent-encoded.
    bool encoded = false;
    for (const RecordedRequest &request : fake.requests())
        encoded = encoded || request.query == QLatin1String("Name=a%20b%26c%3D1%23.png");
    QVERIFY(encoded);

    QSet<QRgb> shown;
    // Three ticks must show each of the three colours once, with the page indicator following the
    // index.
    for (int tick = 0; tick < 3; ++tick) {
        f->clock().advance(VEMLogin::adIntervalMs);
        QCOMPARE(login->pageControl()->numberOfPages(), 3);
        QCOMPARE(login->pageControl()->currentPage(), login->curImageNum());
        shown.insert(shownColor(login));
    }
    QCOMPARE(shown, (QSet<QRgb> { QColor(Qt::red).rgb(), QColor(Qt::green).rgb(), QColor(Qt::blue).rgb() }));
}

void TestVEMLogin::cachedAdvertsAreNotFetchedAgain()
{
    FakeWebService &fake = f->fake();
    // Three adverts, each named after its colour's name.
    for (const QColor color : { QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue) })
        fake.addAdvert(color.name() + QStringLiteral(".png"), pngOf(color));
    f->show();
    QTRY_COMPARE(f->login()->adImages().size(), 3);
    QCOMPARE(advertFetches(fake), 3);

    // Closing and showing again keeps the count at 3: the second load takes the adverts from the
    // cache rather than fetching them again.
    f->close();
    f->show();
    QTRY_COMPARE(f->login()->adImages().size(), 3);
    QCOMPARE(advertFetches(fake), 3);
}

QUONDA_TEST(TestVEMLogin)
#include "tst_VEMLogin.moc"
