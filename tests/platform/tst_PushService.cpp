/*
 * Tests the shared PushService against PushPeer, a local WebSocket server that stores each JSON
 * text it receives and can send JSON back. Once setupWithOption() runs, the service connects to
 * the endpoint from setEndpoint(). It sends a register message with the kept token as hex text,
 * then the alias if one is set, and turns incoming typed messages into signals and states. When
 * the window is not in front, it also shows alerting remote notifications through its
 * DesktopNotifier, and opening one reports the payload back. The singleton outlives each test, so
 * cleanup() resets it.
 */
#include "platform/DesktopNotifier.h"
#include "platform/PushService.h"
#include "platform/VirtualClock.h"

#include "FakeNotificationService.h"
#include "SessionBus.h"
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
        // Port 0 lets the system pick a free port; url() then reports the port chosen.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            // Only the latest connection is kept, and the QPointer turns null if that socket is
            // destroyed.
            client = server.nextPendingConnection();
            // The server does not own the sockets it hands out.
            client->setParent(&server);
            QObject::connect(client, &QWebSocket::textMessageReceived, [this](const QString &text) {
                // Text that is not a JSON object is stored here as an empty object.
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
    void keptTokenIsHandedBackAtSetUp_data();
    void keptTokenIsHandedBackAtSetUp();
    void nothingIsHandedBackWithoutAToken();
    void remoteNotificationsAreShownOnlyOutOfFront_data();
    void remoteNotificationsAreShownOnlyOutOfFront();
    void openingTheNotificationHandsThePayloadBack();
    void withoutANotificationServicePushesStillArrive();
};

void TestPushService::cleanup()
{
    PushService &push = PushService::sharedInstance();
    // Resets the front check, the notification types, the notifier's service, the connection,
    // endpoint, alias and kept token, so one test's setup does not leak into the next through the
    // singleton.
    push.setIsInFront({});
    push.registerForRemoteNotificationTypes(0);
    push.desktopNotifier().setService(QLatin1String(DesktopNotifier::defaultService));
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
    // The connection is made later, so the test waits for the register message; the kept token
    // goes out as lowercase hex text.
    QTRY_COMPARE(peer.received.size(), 1);
    QCOMPARE(peer.received[0].value("type").toString(), u"register");
    QCOMPARE(peer.received[0].value("token").toString(), u"00112233");
    QCOMPARE(states.at(0).at(0).value<PushService::State>(), PushService::State::NetworkDidSetup);

    // The token presented came back at set-up; the one the service issues follows.
    QCOMPARE(tokens.at(0).at(0).toByteArray(), QByteArray::fromHex("00112233"));
    // The service answers with its own token as hex text, and the second token signal carries it
    // decoded to bytes.
    peer.send({ { "type", "registered" }, { "token", "a1b2c3d4" } });
    QTRY_COMPARE(tokens.size(), 2);
    QCOMPARE(tokens.at(1).at(0).toByteArray(), QByteArray::fromHex("a1b2c3d4"));
    peer.send({ { "type", "login" } });
    peer.send({ { "type", "notification" }, { "payload", QVariantMap { { "Vehicle", "a12345" }, { "Speed", 605 } } } });
    peer.send({ { "type", "message" }, { "content", "紧急报警" }, { "extras", QVariantMap { { "Vehicle", "A1" } } } });
    peer.send({ { "type", "nonsense" } });
    peer.client->sendTextMessage(QStringLiteral("not json"));
    // The unknown type and the text that is not JSON are dropped. Once the message signal arrives,
    // only one notification has been counted, and the state is DidLogin from the login message.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications.at(0).at(0).toMap().value("Vehicle").toString(), u"a12345");
    // didReceiveMessage carries the whole message minus its type field.
    const QVariantMap userInfo = messages.at(0).at(0).toMap();
    QCOMPARE(userInfo.value("content").toString(), u"紧急报警");
    QCOMPARE(userInfo.value("extras").toMap().value("Vehicle").toString(), u"A1");
    QVERIFY(!userInfo.contains("type"));
    QCOMPARE(states.last().at(0).value<PushService::State>(), PushService::State::DidLogin);

    // A registered reply with an empty token is reported as a failure. The spy can be created
    // after the send because the reply is read from the socket only when the event loop runs.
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
    // An alias set before the connection goes out right after the register message, as the second
    // message received.
    QTRY_COMPARE(peer.received.size(), 2);
    QCOMPARE(peer.received[1].value("type").toString(), u"alias");
    QCOMPARE(peer.received[1].value("alias").toString(), u"0123456789abcdef0123456789abcdef");

    // Clearing the alias while connected sends an alias message with an empty alias at once.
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
    // Without an endpoint, set-up opens no connection, and changing the alias then sends nothing
    // and changes no state.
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
    // Stopping one short of 10000 on the virtual clock after the close leaves the service still
    // unconnected. The next single step brings the new connection and its register message.
    clock.advance(9999);
    QVERIFY(!push.isConnected());
    clock.advance(1);
    QTRY_COMPARE(peer.received.size(), 1);
    QCOMPARE(peer.received[0].value("type").toString(), u"register");
}

void TestPushService::keptTokenIsHandedBackAtSetUp_data()
{
    QTest::addColumn<bool>("withEndpoint");
    QTest::newRow("with a push endpoint") << true;
    QTest::newRow("without one") << false;
}

void TestPushService::keptTokenIsHandedBackAtSetUp()
{
    QFETCH(bool, withEndpoint);
    PushPeer peer;
    PushService &push = PushService::sharedInstance();
    QSignalSpy tokens(&push, &PushService::didRegisterForRemoteNotificationsWithDeviceToken);
    const QByteArray kept = QByteArray::fromHex("0a1b2c3d4e5f");
    push.registerDeviceToken(kept);
    if (withEndpoint)
        push.setEndpoint(peer.url());
    // As a phone's push service does, the installation's token comes back at
    // once, whether or not the channel can be reached.
    push.setupWithOption({});
    // The kept token is handed back inside setupWithOption() itself, before any connection exists,
    // so no waiting is needed and the row without an endpoint gets it too.
    QCOMPARE(tokens.size(), 1);
    QCOMPARE(tokens.at(0).at(0).toByteArray(), kept);
    if (!withEndpoint)
        return;
    QTRY_COMPARE(peer.received.size(), 1);
    QCOMPARE(peer.received[0].value("token").toString(), u"0a1b2c3d4e5f");
}

void TestPushService::nothingIsHandedBackWithoutAToken()
{
    PushPeer peer;
    PushService &push = PushService::sharedInstance();
    QSignalSpy tokens(&push, &PushService::didRegisterForRemoteNotificationsWithDeviceToken);
    push.setEndpoint(peer.url());
    push.setupWithOption({});
    QTRY_COMPARE(peer.received.size(), 1);
    // Without a kept token, the register message carries an empty token and no token signal is
    // emitted.
    QCOMPARE(peer.received[0].value("token").toString(), QString());
    QCOMPARE(tokens.size(), 0);
}

namespace {
QVariantMap alarmPayload(const QVariant &alert)
{
    QVariantMap payload { { "Vehicle", "皖A12345" }, { "Speed", 605 } };
    // The alert and a default sound go under aps only for a valid alert, so
    // alarmPayload(QVariant()) yields a payload without aps.
    if (alert.isValid())
        payload.insert("aps", QVariantMap { { "alert", alert }, { "sound", "default" } });
    return payload;
}

// A push channel and a notification service, with the push service
// connected to the one and showing on the other.
struct PresentationRig
{
    PushPeer peer;
    FakeNotificationService desktop;

    bool connect()
    {
        PushService &push = PushService::sharedInstance();
        push.desktopNotifier().setService(desktop.serviceName());
        push.desktopNotifier().setApplicationName(QStringLiteral("Quonda北斗"));
        push.setEndpoint(peer.url());
        push.setupWithOption({});
        // Returns true only when the fake notification service is on the bus and the register
        // message has arrived, so the channel is ready for pushes.
        return desktop.isServing() && QTest::qWaitFor([this] { return peer.client && peer.received.size() == 1; });
    }
};
} // namespace

void TestPushService::remoteNotificationsAreShownOnlyOutOfFront_data()
{
    QTest::addColumn<int>("types");
    QTest::addColumn<bool>("inFront");
    QTest::addColumn<QVariantMap>("payload");
    // Empty: nothing is shown.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("sound");
    const QString text = QStringLiteral("皖A12345 紧急报警");
    // Going by the row names, 7 registers badge, sound and alert, 4 alerts only, and 3 everything
    // but alerts.
    QTest::newRow("behind, badge sound and alert") << 7 << false << alarmPayload(text) << text << true;
    QTest::newRow("in front") << 7 << true << alarmPayload(text) << QString() << false;
    QTest::newRow("behind, alerts only") << 4 << false << alarmPayload(text) << text << false;
    QTest::newRow("behind, not registered for alerts") << 3 << false << alarmPayload(text) << QString() << false;
    QTest::newRow("behind, the alert as a dictionary")
        << 7 << false << alarmPayload(QVariantMap { { "body", text } }) << text << true;
    QTest::newRow("behind, no alert") << 7 << false << alarmPayload(QVariant()) << QString() << false;
    // An alert made only of a blank counts as no alert and shows nothing.
    QTest::newRow("behind, an empty alert") << 7 << false << alarmPayload(QStringLiteral(" ")) << QString() << false;
}

void TestPushService::remoteNotificationsAreShownOnlyOutOfFront()
{
    QUONDA_SKIP_WITHOUT_SESSION_BUS();
    QFETCH(int, types);
    QFETCH(bool, inFront);
    QFETCH(QVariantMap, payload);
    QFETCH(QString, shown);
    QFETCH(bool, sound);
    PresentationRig rig;
    PushService &push = PushService::sharedInstance();
    bool front = inFront;
    push.setIsInFront([&front] { return front; });
    push.registerForRemoteNotificationTypes(types);
    QVERIFY(rig.connect());
    QSignalSpy received(&push, &PushService::didReceiveRemoteNotification);

    rig.peer.send({ { "type", "notification" }, { "payload", payload } });
    QTRY_COMPARE(received.size(), 1);
    // The payload is reported whether or not it is shown.
    QCOMPARE(received.at(0).at(0).toMap(), payload);
    // A notification shown behind the window tells what the row's one did:
    // the service hears them in the order they were sent.
    front = false;
    // This second notification goes out with the window behind and all types registered, so it is
    // shown. The service hears notifications in order, so once it appears, the row's notification
    // has either been shown already or never will be.
    push.registerForRemoteNotificationTypes(7);
    rig.peer.send({ { "type", "notification" }, { "payload", alarmPayload(QStringLiteral("探针")) } });
    QTRY_VERIFY(!rig.desktop.shown().isEmpty() && rig.desktop.shown().last().body == QStringLiteral("探针"));

    const QList<FakeNotificationService::Shown> all = rig.desktop.shown();
    // The second notification accounts for one entry, so a row that shows something leaves two.
    QCOMPARE(all.size(), shown.isEmpty() ? 1 : 2);
    if (shown.isEmpty())
        return;
    QCOMPARE(all.first().body, shown);
    QCOMPARE(all.first().summary, QStringLiteral("Quonda北斗"));
    // Across the 7 and 4 rows, the sound hint appears only when sound is registered besides the
    // alert.
    QCOMPARE(all.first().hints.contains(QStringLiteral("sound-name")), sound);
}

void TestPushService::openingTheNotificationHandsThePayloadBack()
{
    QUONDA_SKIP_WITHOUT_SESSION_BUS();
    PresentationRig rig;
    PushService &push = PushService::sharedInstance();
    push.setIsInFront([] { return false; });
    push.registerForRemoteNotificationTypes(7);
    QVERIFY(rig.connect());
    QSignalSpy opened(&push, &PushService::didOpenRemoteNotification);
    const QVariantMap payload = alarmPayload(QStringLiteral("超速报警"));
    rig.peer.send({ { "type", "notification" }, { "payload", payload } });
    QTRY_COMPARE(rig.desktop.shown().size(), 1);
    QCOMPARE(opened.size(), 0);
    rig.desktop.open(rig.desktop.shown().first().id);
    QTRY_COMPARE(opened.size(), 1);
    // The opened signal carries the payload as it was received, aps part included.
    QCOMPARE(opened.at(0).at(0).toMap(), payload);
}

void TestPushService::withoutANotificationServicePushesStillArrive()
{
    PushPeer peer;
    PushService &push = PushService::sharedInstance();
    push.desktopNotifier().setService(QStringLiteral("org.quonda.test.NoNotifications"));
    push.setIsInFront([] { return false; });
    push.registerForRemoteNotificationTypes(7);
    push.setEndpoint(peer.url());
    push.setupWithOption({});
    QTRY_COMPARE(peer.received.size(), 1);
    QSignalSpy received(&push, &PushService::didReceiveRemoteNotification);
    QSignalSpy messages(&push, &PushService::didReceiveMessage);
    QSignalSpy notShown(&push.desktopNotifier(), &DesktopNotifier::notShown);
    peer.send({ { "type", "notification" }, { "payload", alarmPayload(QStringLiteral("紧急报警")) } });
    peer.send({ { "type", "message" }, { "content", "紧急报警" }, { "extras", QVariantMap { { "Vehicle", "A1" } } } });
    // The failed showing is reported on the notifier. Both push signals still arrive, and the
    // connection stays up.
    QTRY_COMPARE(notShown.size(), 1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(push.isConnected());
}

QUONDA_TEST(TestPushService)
#include "tst_PushService.moc"
