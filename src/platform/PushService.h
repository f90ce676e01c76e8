#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class DesktopNotifier;
class QWebSocket;
class Timer;

// The push-notification service of the phone platform, over a WebSocket to the
// push endpoint of the deployment configuration. The service hands out the
// device token, routes alarm pushes to the alias it was given, and delivers
// remote notifications and custom messages. Without an endpoint nothing is
// connected and no push arrives; the rest of the application works as usual.
//
// Messages are JSON text frames with a "type":
//   to the service:   {"type":"register","token":hex}  {"type":"alias","alias":text,"tags":[...]}
//   from the service: {"type":"registered","token":hex}  {"type":"login"}
//                     {"type":"notification","payload":{...}}
//                     {"type":"message","content":text,"extras":{...}}
//                     {"type":"error","message":text}
class PushService : public QObject
{
    Q_OBJECT
public:
    // The service's state changes, delivered as the phone's push kit names them.
    enum class State { NetworkDidSetup, NetworkDidClose, DidRegister, DidLogin, ServiceError };
    Q_ENUM(State)

    static PushService &sharedInstance();

    enum NotificationType { Badge = 1, Sound = 2, Alert = 4 };
    // Types as a mask of NotificationType: alert shows remote notifications
    // on the desktop, sound gives them the desktop's message sound.
    void registerForRemoteNotificationTypes(int types);
    // Whether the application is in front now; until one is given it counts
    // as in front, so nothing is shown.
    void setIsInFront(std::function<bool()> isInFront) { m_isInFront = std::move(isInFront); }
    DesktopNotifier &desktopNotifier() { return *m_notifier; }
    // The push endpoint (from the deployment configuration); empty: none.
    void setEndpoint(const QUrl &endpoint) { m_endpoint = endpoint; }
    // Connects to the endpoint, and again whenever the connection is lost.
    // A token already known (see registerDeviceToken) is handed back at once
    // through didRegisterForRemoteNotificationsWithDeviceToken, as a phone's
    // push service hands an installation its token at every launch.
    void setupWithOption(const QVariantMap &launchOptions);
    // The installation's device token: the application presents the one it
    // saved before setting the service up, and hands back each token it has
    // taken in. It goes with every registration; a new one is asked for only
    // while none is known.
    void registerDeviceToken(const QByteArray &token);
    QByteArray deviceToken() const { return m_token; }
    // The application hands over each remote notification it received.
    void handleRemoteNotification(const QVariantMap &payload);
    // Sets the alias (and tags) under which pushes reach this phone; an empty
    // alias and no tags clear them.
    void setTagsAndAlias(const QStringList &tags, const QString &alias);
    QString alias() const { return m_alias; }
    void setBadge(int badge) { m_badge = badge; }
    int badge() const { return m_badge; }

    bool isConnected() const;
    // Closes the connection and forgets the session (tests, shutdown).
    void close();

Q_SIGNALS:
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &error);
    void didReceiveRemoteNotification(const QVariantMap &payload);
    // The user opened the desktop notification of a remote notification.
    void didOpenRemoteNotification(const QVariantMap &payload);
    void didReceiveMessage(const QVariantMap &userInfo);
    void stateChanged(PushService::State state);

private:
    explicit PushService(QObject *parent = nullptr);
    void connectToEndpoint();
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString &text);
    void send(const QVariantMap &message);
    void sendAlias();
    void present(const QVariantMap &payload);

    QWebSocket *m_socket = nullptr;
    Timer *m_retry = nullptr;
    DesktopNotifier *m_notifier = nullptr;
    std::function<bool()> m_isInFront;
    QUrl m_endpoint;
    QByteArray m_token;
    QString m_alias;
    QStringList m_tags;
    int m_types = 0;
    int m_badge = 0;
    bool m_wanted = false;
};
