/*
 * Builds a login-screen test environment: a temporary root folder, a virtual clock, a local fake
 * web service whose namespace and HTTP address become the deployment's values, and one vehicle
 * plus one fleet user registered in that fake. show() puts a VEMLogin in a phone window with
 * routes that record each target opened in m_opened instead of building the real screen. Tests
 * type credentials, press login and wait for either a new route record or a new alert. They then
 * inspect the fake's recorded calls by operation name. The destructor closes the window, waits for
 * background work and puts every global override it touched back.
 */
#include "LoginFixture.h"

#include "SessionReset.h"

#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "platform/SecretStore.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/Toast.h"

#include <QLineEdit>
#include <QTest>

// Given to both the fake and the deployment's SOAP namespace, so requests the app builds carry the
// namespace the fake answers to.
const QString LoginFixture::serviceNamespace = QStringLiteral("urn:quonda-login-test");
const QString LoginFixture::plate = QStringLiteral("京A12345");
const QString LoginFixture::vehiclePassword = QStringLiteral("pw,1");
// The vehicle's terminal and the fleet user's only terminal, so both kinds of login lead to the
// same terminal.
const QString LoginFixture::terminal = QStringLiteral("13800000001");
const QString LoginFixture::fleetName = QStringLiteral("Fleet");
const QString LoginFixture::fleetPassword = QStringLiteral("fleet-pw");

LoginFixture::LoginFixture()
    : m_root(std::make_unique<QTemporaryDir>())
    , m_clock(std::make_unique<VirtualClock>())
{
    // Set first, so settings and history written from here on land in the temporary folder that
    // goes away with m_root.
    AppPaths::setRoot(m_root->path());
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    // If the fake cannot listen, QVERIFY records the failure and returns from the constructor,
    // leaving everything below unset.
    QVERIFY(m_fake.listenLocal());
    m_fake.setServiceNamespace(serviceNamespace);
    Deployment::setValue(Deployment::SoapNamespace, serviceNamespace);
    Deployment::setValue(Deployment::StandardGroupAddress, m_fake.httpBaseUrl());
    Deployment::setValue(Deployment::AdvertServer, m_fake.httpBaseUrl());
    resetSessionForTest();

    FakeVehicle vehicle;
    vehicle.plate = plate;
    vehicle.password = vehiclePassword;
    vehicle.terminalId = terminal;
    m_fake.addVehicle(vehicle);
    FakeFleetUser user;
    user.name = fleetName;
    user.password = fleetPassword;
    user.userId = QStringLiteral("77");
    user.realName = QStringLiteral("车队甲");
    user.terminalIds = { terminal };
    m_fake.addFleetUser(user);
    // HTTP is the default; tests switch to SOAP through useDialect.
    useDialect(FakeWebService::Dialect::Http);
}

LoginFixture::~LoginFixture()
{
    // The window and its login screen go first, so nothing on screen starts new calls while the
    // pool drains.
    close();
    // Calls still running must end before the fake and the folders go.
    Background::pool().waitForDone(30000);
    // Delivers results that finished calls queued to the GUI thread while the fake and the folders
    // still exist.
    QCoreApplication::sendPostedEvents();
    AlertPresenter::shared().dismissAll();
    AlertSink::setPresenter({});
    HttpClient::setTimeoutScale(1.0);
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    m_clock.reset();
    // Cleared here, before m_root is destroyed after this body and its folder is removed.
    AppPaths::setRoot(QString());
}

// Points the update server setting at the fake: HTTP gives httpBaseUrl with the standard group
// text, SOAP gives soapUrl with the C group text.
void LoginFixture::useDialect(FakeWebService::Dialect dialect)
{
    SettingManager &settings = SettingManager::sharedInstance();
    const bool http = dialect == FakeWebService::Dialect::Http;
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                             http ? m_fake.httpBaseUrl() : m_fake.soapUrl());
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                             http ? SettingManager::standardGroupText() : QStringLiteral("C 组"));
    // Written to disk as well, because some tests read the settings file rather than the shared
    // instance.
    settings.save();
}

void LoginFixture::show()
{
    auto *login = new VEMLogin;
    LoginRoutes routes;
    routes.singleUserMain = [this](const CarMsgEntity &car) {
        Screen *screen = LoginRoutes::placeholder(QStringLiteral("VEMSingleUserMain"), QStringLiteral("Quonda北斗"));
        // Login user and bind state are read when the route fires, so a test sees the session as
        // it stood when the main screen opened.
        m_opened.append({ QStringLiteral("VEMSingleUserMain"),
                          car,
                          {},
                          {},
                          screen,
                          AppMemoryData::sharedInstance().loginUser(),
                          TerminalIDManager::sharedInstance().isBind() });
        return screen;
    };
    routes.groupUserMain = [this](const GroupMsgEntity &group) {
        Screen *screen = LoginRoutes::placeholder(QStringLiteral("VEMGroupUserMain"), QStringLiteral("Quonda北斗"));
        m_opened.append({ QStringLiteral("VEMGroupUserMain"),
                          {},
                          group,
                          {},
                          screen,
                          AppMemoryData::sharedInstance().loginUser(),
                          TerminalIDManager::sharedInstance().isBind() });
        return screen;
    };
    routes.alarmDetail = [this](const AlarmPtr &alarm) {
        Screen *screen = LoginRoutes::placeholder(QStringLiteral("VEMAlarmDetailView"), QStringLiteral("Quonda北斗"));
        // No login user or bind state is recorded for the alarm detail; those fields keep their
        // defaults.
        m_opened.append({ QStringLiteral("VEMAlarmDetailView"), {}, {}, alarm, screen, {} });
        return screen;
    };
    login->setRoutes(routes);
    m_login = login;
    m_window = std::make_unique<PhoneWindow>(login);
    m_window->show();
    // On failure QVERIFY returns from show(), and the test fails there.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void LoginFixture::close()
{
    m_window.reset();
    // Flushes deleteLater calls, so widgets the window scheduled for deletion are gone when
    // close() returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void LoginFixture::type(const QString &name, const QString &password)
{
    m_login->userNameField()->setText(name);
    m_login->passwordField()->setText(password);
}

void LoginFixture::pressLogin()
{
    QTest::mouseClick(m_login->loginButton(), Qt::LeftButton);
}

// Counts are taken on entry, so only a route or alert that arrives after the call counts. With 1
// route and 2 alerts already recorded, it returns true once either count grows, and false if
// neither grows before the timeout.
bool LoginFixture::waitForOutcome(int timeoutMs)
{
    const qsizetype openedBefore = m_opened.size();
    const qsizetype alertsBefore = AlertPresenter::shared().history().size();
    return QTest::qWaitFor(
        [&] { return m_opened.size() > openedBefore || AlertPresenter::shared().history().size() > alertsBefore; },
        timeoutMs);
}

QString LoginFixture::lastAlertMessage() const
{
    const auto history = AlertPresenter::shared().history();
    // Null string when no alert has been shown.
    return history.isEmpty() ? QString() : history.last().message;
}

// Counts every call the fake recorded whose operation matches; zero if none does.
int LoginFixture::loginCalls(const QString &operation) const
{
    int count = 0;
    for (const FakeWebService::Call &call : m_fake.calls())
        count += call.operation == operation ? 1 : 0;
    return count;
}

FakeWebService::Call LoginFixture::lastLoginCall(const QString &operation) const
{
    const QList<FakeWebService::Call> calls = m_fake.calls();
    // Walks backwards so the most recent matching call is returned; a default Call comes back when
    // none matches.
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->operation == operation)
            return *it;
    }
    return {};
}

Screen *LoginFixture::topScreen() const
{
    // Null when no window is shown, before show() or after close().
    return m_window ? m_window->navigationController()->topViewController() : nullptr;
}
