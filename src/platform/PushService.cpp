/*
 * Keeps one WebSocket channel to the configured push endpoint and turns its JSON text frames into
 * this service's signals. setupWithOption marks the channel as wanted and opens it. onConnected
 * sends the registration with the hex token, then the alias, and onDisconnected restarts the retry
 * timer while the channel is still wanted, so the timer's timeout reopens it. Incoming frames are
 * dispatched by their "type". A notification is always signalled, and is shown on the desktop only
 * when present() allows it. close() clears the wanted flag so that no retry follows.
 */
#include "platform/PushService.h"

#include "platform/DesktopNotifier.h"
#include "platform/Timer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcPush, "quonda.platform.push")

namespace {
// A lost connection is tried again after this long.
constexpr int RetryMs = 10000;
} // namespace

PushService &PushService::sharedInstance()
{
    static PushService *instance = new PushService;
    return *instance;
}

PushService::PushService(QObject *parent)
    : QObject(parent)
    , m_retry(new Timer(RetryMs, true, this))
    , m_notifier(new DesktopNotifier(this))
{
    // Each tick calls connectToEndpoint, which does nothing once close() has cleared m_wanted or
    // while the socket is not unconnected.
    connect(m_retry, &Timer::timeout, this, &PushService::connectToEndpoint);
    connect(m_notifier, &DesktopNotifier::opened, this, &PushService::didOpenRemoteNotification);
}

void PushService::registerForRemoteNotificationTypes(int types)
{
    m_types = types;
}

void PushService::setupWithOption(const QVariantMap &)
{
    // The token belongs to the installation, not to a connection: the
    // application knows it before the channel answers, or when it never does.
    if (!m_token.isEmpty())
        Q_EMIT didRegisterForRemoteNotificationsWithDeviceToken(m_token);
    // An empty or invalid URL leaves m_wanted false, so no socket is made and no retry ever
    // starts.
    if (m_endpoint.isEmpty() || !m_endpoint.isValid()) {
        qCInfo(lcPush) << "no push endpoint configured: no pushes";
        return;
    }
    m_wanted = true;
    connectToEndpoint();
}

void PushService::connectToEndpoint()
{
    // This guards against opening twice. Example: if a timer tick or a second setupWithOption
    // arrives while the first open is still connecting, the state is not Unconnected, so it
    // returns.
    if (!m_wanted || (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState))
        return;
    if (!m_socket) {
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(m_socket, &QWebSocket::connected, this, &PushService::onConnected);
        connect(m_socket, &QWebSocket::disconnected, this, &PushService::onDisconnected);
        connect(m_socket, &QWebSocket::textMessageReceived, this, &PushService::onTextMessage);
    }
    m_socket->open(m_endpoint);
}

void PushService::registerDeviceToken(const QByteArray &token)
{
    m_token = token;
}

void PushService::handleRemoteNotification(const QVariantMap &)
{
    // Nothing to acknowledge: the service counts a notification as delivered
    // once it has been sent.
}

void PushService::setTagsAndAlias(const QStringList &tags, const QString &alias)
{
    m_tags = tags;
    m_alias = alias;
    // While disconnected the values are only stored; onConnected sends them after the
    // registration.
    if (isConnected())
        sendAlias();
}

bool PushService::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void PushService::close()
{
    // Cleared first, so the disconnected signal that close triggers does not restart the retry
    // timer.
    m_wanted = false;
    m_retry->stop();
    if (m_socket)
        m_socket->close();
}

void PushService::onConnected()
{
    Q_EMIT stateChanged(State::NetworkDidSetup);
    send({ { QStringLiteral("type"), QStringLiteral("register") },
           { QStringLiteral("token"), QString::fromLatin1(m_token.toHex()) } });
    if (!m_alias.isEmpty() || !m_tags.isEmpty())
        sendAlias();
}

void PushService::onDisconnected()
{
    Q_EMIT stateChanged(State::NetworkDidClose);
    if (m_wanted)
        m_retry->start();
}

void PushService::onTextMessage(const QString &text)
{
    // Text that is not a JSON object gives an empty object, whose empty type falls through to the
    // debug branch.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("registered")) {
        // A missing token decodes to an empty array, which is reported as a failure with no state
        // change.
        const QByteArray token = QByteArray::fromHex(message.value(QLatin1String("token")).toString().toLatin1());
        if (token.isEmpty()) {
            Q_EMIT didFailToRegisterForRemoteNotificationsWithError(QStringLiteral("no device token"));
            return;
        }
        Q_EMIT stateChanged(State::DidRegister);
        Q_EMIT didRegisterForRemoteNotificationsWithDeviceToken(token);
    } else if (type == QLatin1String("login")) {
        Q_EMIT stateChanged(State::DidLogin);
    } else if (type == QLatin1String("notification")) {
        const QVariantMap payload = message.value(QLatin1String("payload")).toObject().toVariantMap();
        Q_EMIT didReceiveRemoteNotification(payload);
        present(payload);
    } else if (type == QLatin1String("message")) {
        // The whole frame minus its type is handed on, so "content", "extras" and any other fields
        // reach the listener as they came.
        QVariantMap userInfo = message.toVariantMap();
        userInfo.remove(QStringLiteral("type"));
        Q_EMIT didReceiveMessage(userInfo);
    } else if (type == QLatin1String("error")) {
        qCWarning(lcPush) << "push service error:" << message.value(QLatin1String("message")).toString();
        Q_EMIT stateChanged(State::ServiceError);
    } else {
        qCDebug(lcPush) << "ignored a push message of type" << type;
    }
}

void PushService::send(const QVariantMap &message)
{
    // Messages sent while disconnected are dropped, not queued; the registration and alias are
    // sent again on each connect.
    if (isConnected())
        m_socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact)));
}

void PushService::present(const QVariantMap &payload)
{
    // Without an isInFront callback the application counts as in front, so nothing is shown; Sound
    // or Badge without Alert shows nothing either.
    if (!(m_types & Alert) || !m_isInFront || m_isInFront())
        return;
    // The alert is a text, or a dictionary whose "body" is the text.
    const QVariant alert = payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    // Example: {"aps":{"alert":{"body":"Door open"}}} and {"aps":{"alert":"Door open"}} both show
    // "Door open".
    const QString text = alert.typeId() == QMetaType::QVariantMap
        ? alert.toMap().value(QStringLiteral("body")).toString()
        : alert.toString();
    if (text.trimmed().isEmpty())
        return;
    m_notifier->notify(text, m_types & Sound, payload);
}

void PushService::sendAlias()
{
    send({ { QStringLiteral("type"), QStringLiteral("alias") },
           { QStringLiteral("alias"), m_alias },
           { QStringLiteral("tags"), m_tags } });
}
