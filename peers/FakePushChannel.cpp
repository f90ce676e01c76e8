/*
 * Runs a local WebSocket server that stands in for a push service. Each accepted socket becomes a
 * Phone entry with an empty token. All of its JSON text messages are recorded, and "register" and
 * "alias" messages update the token, alias and tag tables and emit signals. Tests push
 * notifications, custom messages and errors to every connected phone or to those whose token
 * carries an alias. Phone entries are never removed; a closed socket leaves a null QPointer, which
 * the counting and sending loops skip.
 */
#include "peers/FakePushChannel.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
// A new device token: 32 random bytes, as the phone platform hands them out.
QString newToken()
{
    // Each byte is drawn separately from the global generator; the 32 bytes come out as 64
    // lowercase hexadecimal characters.
    QByteArray token(32, '\0');
    for (char &byte : token)
        byte = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(token.toHex());
}
} // namespace

FakePushChannel::FakePushChannel(QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("push"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &FakePushChannel::onNewConnection);
}

FakePushChannel::~FakePushChannel()
{
    // Detaching this object's handlers before abort keeps the socket from calling back into a
    // channel that is being destroyed.
    for (const Phone &phone : std::as_const(m_phones)) {
        if (phone.socket) {
            phone.socket->disconnect(this);
            phone.socket->abort();
        }
    }
}

bool FakePushChannel::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QUrl FakePushChannel::url() const
{
    return m_server->serverUrl();
}

int FakePushChannel::phoneCount() const
{
    int count = 0;
    for (const Phone &phone : m_phones)
        count += phone.socket ? 1 : 0;
    return count;
}

void FakePushChannel::onNewConnection()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // Parenting ties each socket's lifetime to the channel; the disconnected signal deletes it
        // earlier, after which the Phone's QPointer reads null.
        socket->setParent(this);
        m_phones.append({ socket, QString() });
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onMessage(socket, text); });
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakePushChannel::onMessage(QWebSocket *socket, const QString &text)
{
    // Text that is not a JSON object becomes an empty object, which is still recorded and then
    // matches neither type.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    m_received.append(message);
    Phone *phone = nullptr;
    for (Phone &candidate : m_phones) {
        if (candidate.socket == socket)
            phone = &candidate;
    }
    if (!phone)
        return;
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("register")) {
        QString token = message.value(QLatin1String("token")).toString();
        // A missing or empty token gets a fresh random one. A repeated token is listed once in
        // m_tokens even if several phones bring it.
        if (token.isEmpty())
            token = newToken();
        phone->token = token;
        if (!m_tokens.contains(token))
            m_tokens.append(token);
        // With answering off, the phone is still registered and the signal still fires; only the
        // two replies are withheld.
        if (m_answersRegistration) {
            send(socket,
                 { { QStringLiteral("type"), QStringLiteral("registered") }, { QStringLiteral("token"), token } });
            send(socket, { { QStringLiteral("type"), QStringLiteral("login") } });
        }
        Q_EMIT phoneRegistered(token);
    } else if (type == QLatin1String("alias")) {
        const QString alias = message.value(QLatin1String("alias")).toString();
        // Aliases and tags are keyed by token, so phones sharing a token share one alias, and an
        // alias sent before register is stored under the empty token.
        m_aliases.insert(phone->token, alias);
        m_tags.insert(phone->token, message.value(QLatin1String("tags")).toVariant().toStringList());
        Q_EMIT aliasSet(phone->token, alias);
    }
}

void FakePushChannel::send(QWebSocket *socket, const QVariantMap &message)
{
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(message)).toJson(QJsonDocument::Compact)));
}

void FakePushChannel::sendToAll(const QVariantMap &message)
{
    for (const Phone &phone : std::as_const(m_phones)) {
        if (phone.socket)
            send(phone.socket, message);
    }
}

bool FakePushChannel::sendToAlias(const QString &alias, const QVariantMap &message)
{
    bool sent = false;
    for (const Phone &phone : std::as_const(m_phones)) {
        // An empty alias matches nothing, not even phones whose stored alias is empty.
        if (phone.socket && !alias.isEmpty() && m_aliases.value(phone.token) == alias) {
            send(phone.socket, message);
            sent = true;
        }
    }
    return sent;
}

void FakePushChannel::deliverNotification(const QVariantMap &payload)
{
    sendToAll({ { QStringLiteral("type"), QStringLiteral("notification") }, { QStringLiteral("payload"), payload } });
}

void FakePushChannel::deliverMessage(const QVariantMap &userInfo)
{
    // The caller's fields go out at the top level beside type, and a "type" key in userInfo is
    // overwritten.
    QVariantMap message = userInfo;
    message.insert(QStringLiteral("type"), QStringLiteral("message"));
    sendToAll(message);
}

void FakePushChannel::reportError(const QString &message)
{
    sendToAll({ { QStringLiteral("type"), QStringLiteral("error") }, { QStringLiteral("message"), message } });
}

bool FakePushChannel::deliverNotificationToAlias(const QString &alias, const QVariantMap &payload)
{
    return sendToAlias(
        alias, { { QStringLiteral("type"), QStringLiteral("notification") }, { QStringLiteral("payload"), payload } });
}

bool FakePushChannel::deliverMessageToAlias(const QString &alias, const QVariantMap &userInfo)
{
    QVariantMap message = userInfo;
    message.insert(QStringLiteral("type"), QStringLiteral("message"));
    return sendToAlias(alias, message);
}

void FakePushChannel::closeConnections()
{
    for (const Phone &phone : std::as_const(m_phones)) {
        // close runs the WebSocket closing handshake rather than aborting; the Phone entries stay.
        if (phone.socket)
            phone.socket->close();
    }
}
