/*
 * The fixture's steps must run in a fixed order: startPeers writes the deployment values,
 * resetSession reads the push endpoint from them, and launch needs both. quitApplication empties
 * the window and channels but keeps the peers. tearDown unwinds everything, quitting the
 * application before the peers go and resetting the clock before the folder root is cleared.
 */
#include "DemoAppRoad.h"

#include "SessionReset.h"

#include "app/ApplicationQuit.h"
#include "app/ApplicationRoutes.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/PushService.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"

#include <QLineEdit>
#include <QTest>

void typeText(QWidget *field, const QString &text)
{
    // Each character is its own click that carries its text, with Qt::Key_unknown as the key, so a
    // plate's leading Chinese character reaches the field like any other.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void DemoAppRoad::startPeers(int singleVehicles, int fleetVehicles, const QDateTime &clockStart)
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setRoot(m_root->path());
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    m_clock = clockStart.isValid() ? std::make_unique<VirtualClock>(clockStart) : std::make_unique<VirtualClock>();

    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = singleVehicles;
    settings.world.fleetVehicles = fleetVehicles;
    settings.world.alarmIntervalMs = 0;
    QCoreApplication::setApplicationVersion(settings.storeVersion);
    m_peers = std::make_unique<DemoPeers>(settings);
    QString error;
    QVERIFY2(m_peers->start(&error), qPrintable(error));
    // Keys are passed as UTF-8 bytes; resetSession reads the push endpoint back from these values.
    for (const auto &[key, value] : m_peers->deploymentValues())
        Deployment::setValue(key.toUtf8().constData(), value);
}

void DemoAppRoad::resetSession()
{
    resetSessionForTest();
    VEMGroupUserMain::resetSharedRefreshLockForTest();
    PushService::sharedInstance().setEndpoint(QUrl(Deployment::value(Deployment::PushEndpoint)));
}

void DemoAppRoad::launch(const QVariantMap &options)
{
    m_delegate = std::make_unique<AppDelegate>(&ApplicationRoutes::makeLoginScreen);
    QVERIFY(m_delegate->didFinishLaunchingWithOptions(options));
    QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
}

void DemoAppRoad::launchToLogin(const QVariantMap &options)
{
    launch(options);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(loginScreen());
}

void DemoAppRoad::startAtLogin(int singleVehicles, int fleetVehicles)
{
    startPeers(singleVehicles, fleetVehicles);
    if (QTest::currentTestFailed())
        return;
    // The road stops here, before any session exists, unless the deployment keeps passwords in
    // memory.
    QCOMPARE(Deployment::value(Deployment::SecretBackend), QStringLiteral("memory"));
    resetSession();
    ApplicationRoutes::install();
    launchToLogin();
}

bool DemoAppRoad::quitApplication()
{
    // The delegate goes first, and its deferred deletions are flushed at once so its widgets are
    // gone before the push channel closes.
    m_delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PushService &push = PushService::sharedInstance();
    push.close();
    push.registerDeviceToken(QByteArray());
    // The result is held until the remaining posted events are delivered and the workers resume,
    // so even a false result leaves the workers serving.
    const bool idle = ApplicationQuit::finish();
    QCoreApplication::sendPostedEvents();
    Background::resumeForTest();
    return idle;
}

void DemoAppRoad::tearDown()
{
    quitApplication();
    PushService::sharedInstance().setEndpoint(QUrl());
    AlertPresenter::shared().dismissAll();
    AlertSink::setPresenter({});
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
    m_peers.reset();
    QCoreApplication::setApplicationVersion(QString());
    // One short wait lets events queued by the closing peers run while the clock still exists.
    QTest::qWait(1);
    m_clock.reset();
    AppPaths::setRoot(QString());
    m_root.reset();
}

Screen *DemoAppRoad::topScreen() const
{
    // The delegate is dereferenced unchecked, so this is only valid between launch and quit.
    return m_delegate->window()->navigationController()->topViewController();
}

VEMLogin *DemoAppRoad::loginScreen() const
{
    // Null when the delegate's login controller is not a VEMLogin, which launchToLogin checks.
    return qobject_cast<VEMLogin *>(m_delegate->viewControllerLogin());
}

void DemoAppRoad::logIn(const QString &name, const QString &password)
{
    VEMLogin *login = loginScreen();
    // Both fields are cleared first, so typed text replaces anything already in them.
    login->usernameTextField()->clear();
    login->passwordTextField()->clear();
    typeText(login->usernameTextField(), name);
    typeText(login->passwordTextField(), password);
    QCOMPARE(login->usernameTextField()->text(), name);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
}

void DemoAppRoad::advance(qint64 ms, int settleMs)
{
    // Virtual time moves in steps of at most 500 ms: advance(1200) moves 500, 500, then 200,
    // waiting settleMs of real time after each; zero or less moves nothing.
    for (qint64 done = 0; done < ms; done += 500) {
        m_clock->advance(qMin<qint64>(500, ms - done));
        QTest::qWait(settleMs);
    }
}
