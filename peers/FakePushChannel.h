#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class QWebSocket;
class QWebSocketServer;

// The push channel on 127.0.0.1: a WebSocket server speaking the push
// service's JSON messages (see platform/PushService.h). A phone that registers
// without a token is given a new one; a phone that brings its token keeps it.
// The channel records what each phone sends and the alias it set, and
// delivers remote notifications and custom messages to every connected phone
// or to the phone of one alias.
class FakePushChannel : public QObject
{
    Q_OBJECT
public:
    explicit FakePushChannel(QObject *parent = nullptr);
    ~FakePushChannel() override;

    // Listens on 127.0.0.1 (port 0: any free port).
    bool listen(quint16 port = 0);
    QUrl url() const;

    // Phones connected now.
    int phoneCount() const;
    // Every message the phones sent, in order.
    QList<QJsonObject> received() const { return m_received; }
    // Tokens (hexadecimal) of the phones that registered, in order.
    QStringList tokens() const { return m_tokens; }
    // The alias a token set last (null: none set).
    QString aliasOf(const QString &token) const { return m_aliases.value(token); }
    QStringList tagsOf(const QString &token) const { return m_tags.value(token); }

    // Delivered to every connected phone.
    void deliverNotification(const QVariantMap &payload);
    // userInfo as the custom message carries it ("content", "extras", ...).
    void deliverMessage(const QVariantMap &userInfo);
    void reportError(const QString &message);
    // Delivered to the phones whose alias is alias; false when none is connected.
    bool deliverNotificationToAlias(const QString &alias, const QVariantMap &payload);
    bool deliverMessageToAlias(const QString &alias, const QVariantMap &userInfo);

    // Registration is answered with "registered" and then "login" while true.
    void setAnswersRegistration(bool answers) { m_answersRegistration = answers; }
    void closeConnections();

Q_SIGNALS:
    void phoneRegistered(const QString &token);
    void aliasSet(const QString &token, const QString &alias);

private:
    struct Phone
    {
        QPointer<QWebSocket> socket;
        QString token;
    };

    void onNewConnection();
    void onMessage(QWebSocket *socket, const QString &text);
    void send(QWebSocket *socket, const QVariantMap &message);
    bool sendToAlias(const QString &alias, const QVariantMap &message);
    void sendToAll(const QVariantMap &message);

    QWebSocketServer *m_server;
    QList<Phone> m_phones;
    QList<QJsonObject> m_received;
    QStringList m_tokens;
    QMap<QString, QString> m_aliases;
    QMap<QString, QStringList> m_tags;
    bool m_answersRegistration = true;
};
