#include "app/AppDelegate.h"

#include "common/CommUtility.h"
#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/DeviceTokenManager.h"
#include "core/util/LooseValue.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifier.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApp, "quonda.app.delegate")

namespace {
AppDelegate *running = nullptr;

void post(const char *name)
{
    NotificationCenter::defaultCenter().post(QLatin1String(name));
}
} // namespace

AppDelegate::AppDelegate(ScreenFactory makeLoginScreen, QObject *parent)
    : QObject(parent)
    , m_makeLoginScreen(std::move(makeLoginScreen))
    , m_lifecycle(new AppLifecycle(this))
{
    Q_ASSERT(!running);
    running = this;
    connect(m_lifecycle, &AppLifecycle::didEnterBackground, this, &AppDelegate::applicationDidEnterBackground);
    connect(m_lifecycle, &AppLifecycle::willEnterForeground, this, &AppDelegate::applicationWillEnterForeground);
    connect(m_lifecycle, &AppLifecycle::didBecomeActive, this, &AppDelegate::applicationDidBecomeActive);
}

AppDelegate::~AppDelegate()
{
    m_lifecycle->watch(nullptr);
    if (running == this)
        running = nullptr;
}

AppDelegate &AppDelegate::sharedInstance()
{
    Q_ASSERT(running);
    return *running;
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions)
{
    if (m_window)
        return true;
    // An alarm push that started the application is taken in before anything
    // else, so the login screen finds it pending.
    if (!launchOptions.isEmpty())
        AppMemoryData::sharedInstance().handlePush(
            LooseValue::mapValue(launchOptions.value(QLatin1String(remoteNotificationKey))));
    // The archive right after it, so that the launch push stands first and
    // the alarms of every session (fleet sessions too) are kept.
    AlarmManager::globalAlarmManager();

    // The window has no status bar to hide, and the map layer reads its
    // service key from the deployment configuration itself.
    Screen *login = m_makeLoginScreen ? m_makeLoginScreen() : nullptr;
    if (!login)
        login = new Screen;
    m_viewControllerLogin = login;
    m_window = std::make_unique<PhoneWindow>(login);
    m_window->show();
    m_lifecycle->watch(m_window.get());

    // The delegate hears the service before it is set up: the token of an
    // earlier run comes back during the set-up itself.
    PushService &push = PushService::sharedInstance();
    connect(&push, &PushService::stateChanged, this, &AppDelegate::notificationResponder);
    connect(&push, &PushService::didReceiveMessage, this, &AppDelegate::receiveNotification);
    connect(&push, &PushService::didRegisterForRemoteNotificationsWithDeviceToken, this,
            &AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken);
    connect(&push, &PushService::didFailToRegisterForRemoteNotificationsWithError, this,
            &AppDelegate::didFailToRegisterForRemoteNotificationsWithError);
    connect(&push, &PushService::didReceiveRemoteNotification, this,
            [this](const QVariantMap &userInfo) { didReceiveRemoteNotification(userInfo, [](FetchResult) {}); });
    connect(&push, &PushService::didOpenRemoteNotification, this, &AppDelegate::didOpenRemoteNotification);
    // What the phone's system shows for an application registered for alerts
    // while it is not in front: the desktop's notifications, under the name
    // the screens carry.
    push.setIsInFront([self = QPointer<AppDelegate>(this)] { return self && self->isInFront(); });
    push.desktopNotifier().setApplicationName(tr("Quonda北斗"));
    // One token per installation: the saved one is presented, so that an
    // alarm binding made with it still names this phone; without one the
    // channel issues a new token.
    push.registerDeviceToken(DeviceTokenManager::sharedInstance().deviceToken());
    push.registerForRemoteNotificationTypes(remoteNotificationTypes);
    push.setupWithOption(launchOptions);
    return true;
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken)
{
    AppMemoryData::sharedInstance().processDeviceToken(deviceToken);
    PushService::sharedInstance().registerDeviceToken(deviceToken);
    DeviceTokenManager &tokens = DeviceTokenManager::sharedInstance();
    tokens.setDeviceToken(deviceToken);
    tokens.save();
    qCInfo(lcApp) << "----deviceToken--- received";
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString &) { }

void AppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo)
{
    PushService &push = PushService::sharedInstance();
    push.handleRemoteNotification(userInfo);
    AppMemoryData::sharedInstance().handlePush(userInfo);
    push.setBadge(0);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo,
                                               const std::function<void(FetchResult)> &completionHandler)
{
    PushService::sharedInstance().handleRemoteNotification(userInfo);
    if (completionHandler)
        completionHandler(FetchResult::NoData);
}

void AppDelegate::didOpenRemoteNotification(const QVariantMap &userInfo)
{
    if (m_window) {
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    AppMemoryData::sharedInstance().handlePush(userInfo);
}

bool AppDelegate::isInFront() const
{
    return m_window && m_window->isVisible() && !m_window->isMinimized() && m_window->isActiveWindow();
}

void AppDelegate::applicationWillResignActive() { }

void AppDelegate::applicationDidEnterBackground()
{
    post(NotificationNames::DisConnectServer);
    post(NotificationNames::stopButtonAction);
    post(NotificationNames::uploadNoReadAlarmCount);
    post(NotificationNames::hideDateTime);
    post(NotificationNames::stopPictures);
    post(NotificationNames::picturesInDone);
}

void AppDelegate::applicationWillEnterForeground()
{
    // Posted after this handler, once the links are rebuilt.
    if (!AppMemoryData::sharedInstance().isDownload())
        QMetaObject::invokeMethod(
            this, [] { post(NotificationNames::initDateTime); }, Qt::QueuedConnection);
    post(NotificationNames::viewWillAppear);
    post(NotificationNames::allButtonAction);
}

void AppDelegate::applicationDidBecomeActive()
{
    PushService::sharedInstance().setBadge(0);
}

void AppDelegate::applicationWillTerminate() { }

void AppDelegate::notificationResponder(PushService::State state)
{
    if (state == PushService::State::DidRegister)
        qCInfo(lcApp) << "已注册";
}

void AppDelegate::receiveNotification(const QVariantMap &userInfo)
{
    qCInfo(lcApp) << "收到推送消息。。。";
    if (!userInfo.isEmpty()) {
        auto alarm = std::make_shared<Alarm>();
        alarm->content = LooseValue::stringValue(userInfo.value(QStringLiteral("content")));
        if (userInfo.contains(QStringLiteral("extras"))) {
            const QVariantMap extras = LooseValue::mapValue(userInfo.value(QStringLiteral("extras")));
            // Millionths of a degree and tenths of km/h, divided in single precision.
            if (extras.contains(QStringLiteral("LonLat"))) {
                const QVariantMap lonLat = LooseValue::mapValue(extras.value(QStringLiteral("LonLat")));
                alarm->latitude = float(LooseValue::doubleValue(lonLat.value(QStringLiteral("Lat")))) / 1000000.0f;
                alarm->longitude = float(LooseValue::doubleValue(lonLat.value(QStringLiteral("Lon")))) / 1000000.0f;
            }
            alarm->speed = float(LooseValue::doubleValue(extras.value(QStringLiteral("Speed")))) / 10.0f;
            alarm->state = 0;
            alarm->vehicle = LooseValue::stringValue(extras.value(QStringLiteral("Vehicle"))).toUpper();
        }
        alarm->date = Clock::instance().now();
        if (CommUtility::isAlarm(alarm.get())) {
            AppMemoryData::sharedInstance().setIsPushAlarm(true);
            NotificationCenter::defaultCenter().post(
                QLatin1String(NotificationNames::alarm_receive_notification), {},
                { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(AlarmPtr(alarm)) } });
        }
    }
    PushService::sharedInstance().setBadge(0);
}
