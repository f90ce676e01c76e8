#include "platform/PushService.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
// A push service on 127.0.0.1 that records what the phone sends.
struct PushPeer
{
    QWebSocketServer server { QStringLiteral("push"), QWebSocketServer::NonSecureMode };
    QPointer<QWebSocket> client;
    QList<QJsonObject> received;

    PushPeer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            client = server.nextPendingConnection();
            // The server does not own the sockets it hands out.
            client->setParent(&server);
            QObject::connect(client, &QWebSocket::textMessageReceived, [this](const QString &text) {
                received << QJsonDocument::fromJson(text.toUtf8()).object();
            });
        });
    }
    QUrl url() const { return server.serverUrl(); }
    void send(const QVariantMap &message)
    {
        client->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(message)).toJson()));
    }
};
} // namespace

class TestPushService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void registersAndDeliversPushes();
    void aliasIsSentNowOrOnConnect();
    void noEndpointNoConnection();
    void reconnectsAfterALostConnection();
};

void TestPushService::cleanup()
{
    PushService &push = PushService::sharedInstance();
    push.close();
    push.setEndpoint(QUrl());
    push.setTagsAndAlias({}, QString());
    push.registerDeviceToken(QByteArray());
}

void TestPushService::registersAndDeliversPushes()
{
    PushPeer peer;
    PushService &push = PushService::sharedInstance();
    QSignalSpy states(&push, &PushService::stateChanged);
    QSignalSpy tokens(&push, &PushService::didRegisterForRemoteNotificationsWithDeviceToken);
    QSignalSpy notifications(&push, &PushService::didReceiveRemoteNotification);
    QSignalSpy messages(&push, &PushService::didReceiveMessage);

    push.registerDeviceToken(QByteArray::fromHex("00112233"));
    push.setEndpoint(peer.url());
    push.setupWithOption({});
    QTRY_COMPARE(peer.received.size(), 1);
    QCOMPARE(peer.received[0].value("type").toString(), u"register");
    QCOMPARE(peer.received[0].value("token").toString(), u"00112233");
    QCOMPARE(states.at(0).at(0).value<PushService::State>(), PushService::State::NetworkDidSetup);

    peer.send({ { "type", "registered" }, { "token", "a1b2c3d4" } });
    QTRY_COMPARE(tokens.size(), 1);
    QCOMPARE(tokens.at(0).at(0).toByteArray(), QByteArray::fromHex("a1b2c3d4"));
    peer.send({ { "type", "login" } });
    peer.send({ { "type", "notification" }, { "payload", QVariantMap { { "Vehicle", "a12345" }, { "Speed", 605 } } } });
    peer.send({ { "type", "message" }, { "content", "紧急报警" }, { "extras", QVariantMap { { "Vehicle", "A1" } } } });
    peer.send({ { "type", "nonsense" } });
    peer.client->sendTextMessage(QStringLiteral("not json"));
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications.at(0).at(0).toMap().value("Vehicle").toString(), u"a12345");
    const QVariantMap userInfo = messages.at(0).at(0).toMap();
    QCOMPARE(userInfo.value("content").toString(), u"紧急报警");
    QCOMPARE(userInfo.value("extras").toMap().value("Vehicle").toString(), u"A1");
    QVERIFY(!userInfo.contains("type"));
    QCOMPARE(states.last().at(0).value<PushService::State>(), PushService::State::DidLogin);

    peer.send({ { "type", "registered" }, { "token", "" } });
    QSignalSpy failures(&push, &PushService::didFailToRegisterForRemoteNotificationsWithError);
    QTRY_COMPARE(failures.size(), 1);
}

void TestPushService::aliasIsSentNowOrOnConnect()
{
    PushPeer peer;
    PushService &push = PushService::sharedInstance();
    push.setTagsAndAlias({}, QStringLiteral("0123456789abcdef0123456789abcdef"));
    push.setEndpoint(peer.url());
    push.setupWithOption({});
    QTRY_COMPARE(peer.received.size(), 2);
    QCOMPARE(peer.received[1].value("type").toString(), u"alias");
    QCOMPARE(peer.received[1].value("alias").toString(), u"0123456789abcdef0123456789abcdef");

    push.setTagsAndAlias({}, QString());
    QTRY_COMPARE(peer.received.size(), 3);
    QCOMPARE(peer.received[2].value("alias").toString(), QString());
    QCOMPARE(push.alias(), QString());
}

void TestPushService::noEndpointNoConnection()
{
    PushService &push = PushService::sharedInstance();
    QSignalSpy states(&push, &PushService::stateChanged);
    push.setupWithOption({});
    QVERIFY(!push.isConnected());
    push.setTagsAndAlias({}, QStringLiteral("alias"));
    QCOMPARE(states.size(), 0);
}

void TestPushService::reconnectsAfterALostConnection()
{
    VirtualClock clock;
    PushPeer peer;
    PushService &push = PushService::sharedInstance();
    QSignalSpy states(&push, &PushService::stateChanged);
    push.setEndpoint(peer.url());
    push.setupWithOption({});
    QTRY_VERIFY(peer.client);
    QTRY_VERIFY(push.isConnected());
    peer.client->close();
    QTRY_VERIFY(states.size() >= 2);
    QCOMPARE(states.last().at(0).value<PushService::State>(), PushService::State::NetworkDidClose);
    peer.received.clear();
    clock.advance(9999);
    QVERIFY(!push.isConnected());
    clock.advance(1);
    QTRY_COMPARE(peer.received.size(), 1);
    QCOMPARE(peer.received[0].value("type").toString(), u"register");
}

QUONDA_TEST(TestPushService)
#include "tst_PushService.moc"
