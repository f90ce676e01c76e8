#pragma once

#include "platform/PushService.h"
#include "platform/ui/Screen.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class AppLifecycle;
class PhoneWindow;

// The application's delegate: the launch that builds the window around the
// login screen, the push service's registration and the intake of pushed
// alarms, the device token, and the notifications with which the rest of the
// application learns that it goes to the background or comes back. One
// exists while the application runs. Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<Screen *()>;
    // Key of the launch options under which a remote-notification payload arrives.
    static constexpr char remoteNotificationKey[] = "UIApplicationLaunchOptionsRemoteNotificationKey";
    // Badge, sound and alert.
    static constexpr int remoteNotificationTypes = 7;

    enum class FetchResult { NewData, NoData, Failed };

    // makeLoginScreen makes the root screen of the window at launch.
    explicit AppDelegate(ScreenFactory makeLoginScreen, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The running delegate (one must exist).
    static AppDelegate &sharedInstance();

    PhoneWindow *window() const { return m_window.get(); }
    Screen *viewControllerLogin() const { return m_viewControllerLogin; }
    // Set by the loader of the coordinate tables; nothing here reads it.
    bool fileIsOver() const { return m_fileIsOver; }
    void setFileIsOver(bool over) { m_fileIsOver = over; }
    AppLifecycle *lifecycle() const { return m_lifecycle; }

    // Life cycle.
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions);
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &error);
    // A remote notification while the application runs.
    void didReceiveRemoteNotification(const QVariantMap &userInfo);
    // The same with a completion: the form the platform uses when both exist.
    void didReceiveRemoteNotification(const QVariantMap &userInfo,
                                      const std::function<void(FetchResult)> &completionHandler);
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // The user opened the desktop notification of a remote notification: the
    // window comes forward and the payload is taken in as a push that opened
    // the application, so that its alarm opens.
    void didOpenRemoteNotification(const QVariantMap &userInfo);
    // The window is shown, not minimised, and has the focus: the user sees it.
    bool isInFront() const;

    // The push service's state changes.
    void notificationResponder(PushService::State state);
    // A custom message of the push service.
    void receiveNotification(const QVariantMap &userInfo);

private:
    ScreenFactory m_makeLoginScreen;
    std::unique_ptr<PhoneWindow> m_window;
    QPointer<Screen> m_viewControllerLogin;
    AppLifecycle *m_lifecycle;
    bool m_fileIsOver = false;
};
