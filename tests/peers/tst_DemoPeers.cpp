/*
 * Checks that DemoPeers starts a set of fake servers on the loopback address, writes a deployment
 * configuration that points at each of them, and that they answer from one shared DemoWorld whose
 * time is a VirtualClock. Each test builds its own DemoPeers with basePort 0 and reads every
 * expected address back from the peer's reported port, so no port number is assumed. The peers are
 * exercised the way the application reaches them: HTTP requests through HttpClient, TCP links to
 * the relay through RelayPhone, and a QWebSocket on the push channel. init and cleanup give every
 * test a fresh clock and temporary directory and put back the Deployment configuration file and
 * overrides, so one test's configuration cannot leak into the next.
 */
#include "core/terminal/DataBuilder.h"
#include "core/util/Deployment.h"
#include "peers/DemoPeers.h"
#include "peers/FakeGeocoder.h"
#include "peers/FakePushChannel.h"
#include "peers/FakeRelay.h"
#include "peers/FakeStoreLookup.h"
#include "peers/FakeTileServer.h"
#include "peers/FakeUpgradeServer.h"
#include "peers/FakeWebService.h"
#include "peers/PeerWait.h"
#include "platform/HttpClient.h"
#include "platform/VirtualClock.h"

#include "RelayPhone.h"
#include "TestRegistry.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QtEndian>

#include <algorithm>

// Qt Test runs init before and cleanup after every private slot below, so each test starts with a
// new clock, directory and saved configuration path.
class TestDemoPeers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void configurationPointsAtEveryPeer();
    void configurationThatCannotBeWrittenIsReported();
    void servicesAnswerFromTheWorld();
    void vehiclesReachTheirLinksAndBoundPhones();
    void aTakenPortIsReported();

private:
    // Issues a GET with a 10-second timeout and parses the body as a JSON array. A failed request
    // still yields an array, holding one string with the status code, so a later size or field
    // comparison fails and prints that code. A body that is not an array gives an empty array.
    QJsonArray getJson(const QString &url);

    // The tests move time only through this clock's advance and setNow; the world's positions,
    // report times and GPS times follow it.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousConfig;
};

void TestDemoPeers::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_dir = std::make_unique<QTemporaryDir>();
    // Saved so that cleanup can restore the configuration file after a test has switched it with
    // setConfigFile.
    m_previousConfig = Deployment::configFile();
}

void TestDemoPeers::cleanup()
{
    // Overrides are dropped and the saved file is put back, leaving Deployment as it was before
    // the test.
    Deployment::clearOverrides();
    Deployment::setConfigFile(m_previousConfig);
    // Destroying the QTemporaryDir removes the directory and any configuration written into it.
    m_dir.reset();
    m_clock.reset();
}

QJsonArray TestDemoPeers::getJson(const QString &url)
{
    HttpRequest request;
    request.url = QUrl(url);
    request.timeoutMs = 10000;
    // The request is captured by value, so the lambda owns its own copy while callWhileServing
    // runs it.
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); });
    if (!reply.isSuccess())
        return { QStringLiteral("failed: %1").arg(reply.statusCode) };
    return QJsonDocument::fromJson(reply.body).array();
}

// With basePort 0 every expected address below is built from the port the running peer reports, so
// the test holds whatever ports the system hands out.
void TestDemoPeers::configurationPointsAtEveryPeer()
{
    DemoPeers::Settings settings;
    settings.basePort = 0;
    DemoPeers peers(settings);
    QString error;
    QVERIFY2(peers.start(&error), qPrintable(error));
    const QString file = m_dir->filePath(QStringLiteral("quonda.conf"));
    QVERIFY2(DemoPeers::writeConfig(file, peers.deploymentValues(), &error), qPrintable(error));

    // Overrides are cleared before switching files, so every value compared below comes from the
    // file that writeConfig just produced.
    Deployment::clearOverrides();
    Deployment::setConfigFile(file);
    const QString web = QStringLiteral("http://127.0.0.1:%1").arg(peers.webService().port());
    QCOMPARE(Deployment::value(Deployment::StandardGroupAddress), web);
    // The C-group address is the same web service with the SOAP endpoint path appended, while the
    // standard group, adverts and test requests all use the bare base URL.
    QCOMPARE(Deployment::value(Deployment::CGroupAddress), web + QStringLiteral("/WebService.asmx"));
    QCOMPARE(Deployment::value(Deployment::SoapNamespace), peers.webService().serviceNamespace());
    QCOMPARE(Deployment::value(Deployment::AdvertServer), web);
    QCOMPARE(Deployment::value(Deployment::TestRequestServer), web);
    // The test-request plate and password are those of the world's first vehicle, so the login
    // further down can use them.
    QCOMPARE(Deployment::value(Deployment::TestRequestPlate), peers.world()->vehicles().first().plate);
    QCOMPARE(Deployment::value(Deployment::TestRequestPassword), peers.world()->vehicles().first().password);
    QCOMPARE(Deployment::value(Deployment::ProbeHost), QStringLiteral("127.0.0.1"));
    QCOMPARE(Deployment::value(Deployment::GeocoderPrimary),
             QStringLiteral("http://127.0.0.1:%1").arg(peers.primaryGeocoder().port()));
    QCOMPARE(Deployment::value(Deployment::GeocoderFallback),
             QStringLiteral("http://127.0.0.1:%1").arg(peers.fallbackGeocoder().port()));
    QCOMPARE(Deployment::value(Deployment::StoreLookupUrl),
             QStringLiteral("http://127.0.0.1:%1/lookup").arg(peers.storeLookup().port()));
    QCOMPARE(Deployment::value(Deployment::StoreAppId), peers.storeLookup().appId());
    const QString tiles = QStringLiteral("http://127.0.0.1:%1").arg(peers.tiles().port());
    QCOMPARE(Deployment::value(Deployment::TileStandard), tiles + QStringLiteral("/tiles/{z}/{x}/{y}.png"));
    QCOMPARE(Deployment::value(Deployment::TileSatellite), tiles + QStringLiteral("/satellite/{z}/{x}/{y}.png"));
    // No map key is configured for the local tile server; the value must be an empty string.
    QCOMPARE(Deployment::value(Deployment::MapKey), QString());
    QCOMPARE(Deployment::value(Deployment::UpgradeHost), QStringLiteral("127.0.0.1"));
    // Host and port of the upgrade server are separate settings, the port written as decimal text.
    QCOMPARE(Deployment::value(Deployment::UpgradePort), QString::number(peers.upgradeServer().port()));
    QCOMPARE(Deployment::value(Deployment::PushEndpoint),
             QStringLiteral("ws://127.0.0.1:%1").arg(peers.pushChannel().url().port()));
    QCOMPARE(Deployment::value(Deployment::SecretBackend), QStringLiteral("memory"));
    QCOMPARE(Deployment::value(Deployment::MobileSite), web + QStringLiteral("/mobile/"));
    // An empty problem list means the written file leaves no setting missing or malformed; on
    // failure the problems are printed one per line.
    QVERIFY2(Deployment::problems().isEmpty(), qPrintable(Deployment::problems().join(u'\n')));

    // The addresses lead to the peers: a demo login, the mobile site and a tile.
    HttpRequest mobile;
    // The configured values are now followed to the peers themselves, proving each address leads
    // to a server that answers.
    mobile.url = QUrl(Deployment::value(Deployment::MobileSite));
    const HttpReply page = callWhileServing([mobile] { return HttpClient::get(mobile); });
    QCOMPARE(page.statusCode, 200);
    QVERIFY(QString::fromUtf8(page.body).contains(QStringLiteral("Quonda北斗")));
    const DemoVehicle &first = peers.world()->vehicles().first();
    // The plate is percent-encoded before it goes into the query string; the password is inserted
    // as it is.
    const QJsonArray login
        = getJson(Deployment::value(Deployment::StandardGroupAddress)
                  + QStringLiteral("/getLoginCar?VehicleNo=%1&PassWord=%2")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(first.plate)), first.password));
    QCOMPARE(login.size(), 1);
    QCOMPARE(login.first()[QLatin1String("TerminalID")].toString(), first.terminalId);
    QCOMPARE(login.first()[QLatin1String("PHHost")].toString(), QStringLiteral("127.0.0.1"));
    // The login answer sends the phone to the relay on loopback, with the port as text; the link
    // test below connects to that same port.
    QCOMPARE(login.first()[QLatin1String("PHPort")].toString(), QString::number(peers.relay().port()));
    HttpRequest tile;
    // The tile template's {z}, {x} and {y} placeholders are filled in, here for a zoom-18 tile,
    // exactly as a map client would.
    tile.url = QUrl(Deployment::value(Deployment::TileStandard)
                        .replace(QLatin1String("{z}"), QLatin1String("18"))
                        .replace(QLatin1String("{x}"), QLatin1String("216469"))
                        .replace(QLatin1String("{y}"), QLatin1String("106577")));
    const HttpReply reply = callWhileServing([tile] { return HttpClient::get(tile); });
    // A body that does not decode as PNG gives a null image of invalid size, so the comparison
    // fails rather than passing on an empty reply.
    QCOMPARE(QImage::fromData(reply.body, "PNG").size(), QSize(256, 256));
}

// A regular file stands where writeConfig would need a directory, so the write must fail and the
// error must name the file it could not write.
void TestDemoPeers::configurationThatCannotBeWrittenIsReported()
{
    QFile blocker(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // A single key and value are enough; the failure comes from the path, not from the content.
    QVERIFY(!DemoPeers::writeConfig(blocker.fileName() + QStringLiteral("/quonda.conf"),
                                    { { QStringLiteral("webservice/standard"), QStringLiteral("x") } }, &error));
    QVERIFY(error.contains(QStringLiteral("quonda.conf")));
}

void TestDemoPeers::servicesAnswerFromTheWorld()
{
    DemoPeers::Settings settings;
    settings.basePort = 0;
    // Four fleet vehicles, so the fleet login below must list exactly four.
    settings.world.fleetVehicles = 4;
    settings.world.alarmIntervalMs = 0;
    DemoPeers peers(settings);
    QVERIFY(peers.start());
    const QString web = peers.webService().httpBaseUrl();
    // A vehicle that drives: its last position is where the world has it,
    // after every report.
    const DemoVehicle *driving = nullptr;
    // Keeps the last vehicle that is online and has a non-negative route; the loop does not stop
    // at the first match.
    for (const DemoVehicle &v : peers.world()->vehicles()) {
        if (v.online && v.route >= 0)
            driving = &v;
    }
    QVERIFY(driving);
    const QString lastGps = web + QStringLiteral("/getLastGps?TerminalID=%1&ServerHost=x").arg(driving->terminalId);
    for (int i = 0; i < 3; ++i) {
        // Each pass moves one report interval, then the last GPS row must equal the vehicle's
        // state as the world holds it now. Coordinates are integers in millionths of a degree,
        // rounded with llround: a latitude of 31.2345678 compares as 31234568.
        m_clock->advance(peers.world()->settings().reportIntervalMs);
        const QJsonArray now = getJson(lastGps);
        QCOMPARE(now.size(), 1);
        const QJsonObject row = now.first().toObject();
        QCOMPARE(row[QLatin1String("Latitude")].toInteger(), std::llround(driving->latitude * 1e6));
        QCOMPARE(row[QLatin1String("Longitude")].toInteger(), std::llround(driving->longitude * 1e6));
        QCOMPARE(row[QLatin1String("Direction")].toInt(), driving->direction);
        // GPSTime is the virtual clock's time to the second, in the same fixed-width format the
        // service answers in.
        QCOMPARE(row[QLatin1String("GPSTime")].toString(),
                 m_clock->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

    // The fleet user logs in with the fleet's vehicles.
    const DemoFleet &fleet = peers.world()->fleet();
    const QJsonArray group
        = getJson(web + QStringLiteral("/getLoginUser?UserName=%1&PassWord=%2").arg(fleet.name, fleet.password));
    QCOMPARE(group.size(), 1);
    // CarMsg carries one entry per fleet vehicle, matching settings.world.fleetVehicles.
    QCOMPARE(group.first()[QLatin1String("CarMsg")].toArray().size(), 4);

    // A track of the past hours follows the loop up to where the vehicle is.
    const QDateTime now = m_clock->now();
    // The window runs from one hour before the clock to the clock. Qt::ISODate gives a T between
    // date and time, which is replaced by a space, and the result is percent-encoded because it
    // holds a space and colons.
    const QJsonArray track = getJson(
        web
        + QStringLiteral("/getListGps?TerminalID=%1&ServerHost=x&BeginDate=%2&EndDate=%3&Speed=0")
              .arg(driving->terminalId,
                   QString::fromLatin1(
                       QUrl::toPercentEncoding(now.addSecs(-3600).toString(Qt::ISODate).replace(u'T', u' '))),
                   QString::fromLatin1(QUrl::toPercentEncoding(now.toString(Qt::ISODate).replace(u'T', u' ')))));
    // An hour of track must hold at least 25 points, and its last point is the vehicle's current
    // position at the current time.
    QVERIFY(track.size() >= 25);
    const QJsonObject last = track.last().toObject();
    QCOMPARE(last[QLatin1String("GPSTime")].toString(), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QCOMPARE(last[QLatin1String("Latitude")].toInteger(), std::llround(driving->latitude * 1e6));
    QCOMPARE(last[QLatin1String("Longitude")].toInteger(), std::llround(driving->longitude * 1e6));
    // Consecutive points are converted back from millionths to degrees, with longitude as x and
    // latitude as y, and their distance is bounded.
    for (qsizetype i = 1; i < track.size(); ++i) {
        auto point = [&track](qsizetype at) {
            const QJsonObject row = track.at(at).toObject();
            return QPointF(row[QLatin1String("Longitude")].toInteger() / 1e6,
                           row[QLatin1String("Latitude")].toInteger() / 1e6);
        };
        const double apart = DemoWorld::metresBetween(point(i - 1), point(i));
        // A report interval's drive at most; nothing while at a stop.
        QVERIFY(apart <= driving->cruiseKmh / 3.6 * 5 + 1);
    }

    // The geocoders know the streets of the town, the store lists the
    // application's own version.
    const QJsonDocument address
        = QJsonDocument::fromJson(callWhileServing([url = peers.primaryGeocoder().baseUrl()
                                                        + QStringLiteral("/regeocoding?l=%1,%2&type=111")
                                                              .arg(DemoWorld::CentreLatitude)
                                                              .arg(DemoWorld::CentreLongitude + 0.005)] {
                                      // Braced like the other requests, with the URL first and the
                                      // same 10000 ms timeout as getJson; the two fields between
                                      // are left default.
                                      return HttpClient::get(HttpRequest { QUrl(url), {}, {}, 10000 });
                                  }).body);
    QCOMPARE(address[QLatin1String("addrList")].toArray().size(), 3);
    const QJsonDocument store
        = QJsonDocument::fromJson(callWhileServing([url = peers.storeLookup().lookupUrl() + QStringLiteral("?id=")
                                                        + peers.storeLookup().appId()] {
                                      return HttpClient::get(HttpRequest { QUrl(url), {}, {}, 10000 });
                                  }).body);
    // The store lookup reports the version given in the settings, so a test can choose what the
    // application sees as the published version.
    QCOMPARE(store[QLatin1String("results")][0][QLatin1String("version")].toString(), settings.storeVersion);
}

void TestDemoPeers::vehiclesReachTheirLinksAndBoundPhones()
{
    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = 2;
    settings.world.fleetVehicles = 3;
    settings.world.alarmIntervalMs = 0;
    DemoPeers peers(settings);
    QVERIFY(peers.start());
    DemoWorld &world = *peers.world();
    const DemoVehicle &single = world.vehicles().at(0);
    const DemoFleet &fleet = world.fleet();

    // Two separate TCP links to the relay: one logs in as a single vehicle's terminal, the other
    // as the fleet user. Each must first receive exactly one frame, the answer to its login.
    RelayPhone singleLink;
    RelayPhone fleetLink;
    QVERIFY(singleLink.connectTo(peers.relay().port()));
    QVERIFY(fleetLink.connectTo(peers.relay().port()));
    QVERIFY(singleLink.send(DataBuilder::buildSingleUserLoginWithTerminalID(single.terminalId)));
    QVERIFY(fleetLink.send(DataBuilder::buildGroupUserLoginWithUserID(fleet.userId)));
    // QTRY_COMPARE keeps processing events and retries until the value matches or its default
    // five-second timeout runs out.
    QTRY_COMPARE(singleLink.frames().size(), 1);
    QTRY_COMPARE(fleetLink.frames().size(), 1);

    // One report interval: each link hears its own vehicles, where the
    // world has them.
    m_clock->advance(settings.world.reportIntervalMs);
    QTRY_COMPARE(singleLink.frames().size(), 2);
    QTRY_COMPARE(fleetLink.frames().size(), 1 + fleet.terminalIds.size());
    const RelayPhone::Frame report = singleLink.frames().last();
    QCOMPARE(report.messageId, quint16(FakeRelay::PositionReport));
    QCOMPARE(report.terminalId, single.terminalId);
    // The report body is read big-endian: latitude at byte 8 and longitude at byte 12 in
    // millionths of a degree, speed at byte 18 in tenths of km/h, so 42.3 km/h arrives as 423.
    QCOMPARE(qFromBigEndian<quint32>(report.body.constData() + 8), quint32(std::llround(single.latitude * 1e6)));
    QCOMPARE(qFromBigEndian<quint32>(report.body.constData() + 12), quint32(std::llround(single.longitude * 1e6)));
    QCOMPARE(qFromBigEndian<quint16>(report.body.constData() + 18), quint16(std::lround(single.speedKmh * 10)));
    QStringList fleetHeard;
    // mid(1) skips the login answer; the remaining frames must name the fleet's terminals in the
    // order of fleet.terminalIds.
    for (const RelayPhone::Frame &frame : fleetLink.frames().mid(1))
        fleetHeard.append(frame.terminalId);
    QCOMPARE(fleetHeard, fleet.terminalIds);

    // A phone bound to the vehicle on the relay gets its alarms pushed.
    QWebSocket push;
    QStringList pushed;
    connect(&push, &QWebSocket::textMessageReceived, this, [&pushed](const QString &text) { pushed.append(text); });
    // The phone registers on the push channel and takes the 32-character hash as its alias, then
    // binds that same hash to the vehicle over the relay. Both sides must see the binding before
    // an alarm is raised: the channel maps its first token to the alias, and the relay lists the
    // hash among the terminal's bound tokens.
    push.open(peers.pushChannel().url());
    QTRY_VERIFY(push.state() == QAbstractSocket::ConnectedState);
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    push.sendTextMessage(QStringLiteral(R"({"type":"register"})"));
    push.sendTextMessage(QStringLiteral(R"({"type":"alias","alias":"%1","tags":[]})").arg(hash));
    QVERIFY(singleLink.send(DataBuilder::buildBindTelephoneWithTerminalID(single.terminalId, hash)));
    QTRY_COMPARE(peers.pushChannel().aliasOf(peers.pushChannel().tokens().value(0)), hash);
    QTRY_VERIFY(peers.relay().terminal(single.terminalId).boundTokens.contains(hash));
    // Replies to the registration received so far are dropped; the lookups below still skip any
    // that arrive late by their type.
    pushed.clear();

    // Raises alarm bit 0 for the single vehicle; raiseAlarm returns whether the world accepted it.
    QVERIFY(world.raiseAlarm(single.terminalId, 1u << 0));
    // The channel's answers to the registration may still be on their way: take the alarm's message.
    const auto alarmMessage = [&pushed] {
        for (const QString &text : std::as_const(pushed)) {
            const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
            if (object[QLatin1String("type")].toString() == QLatin1String("message"))
                return object;
        }
        return QJsonObject();
    };
    QTRY_VERIFY(!alarmMessage().isEmpty());
    const QJsonObject message = alarmMessage();
    QCOMPARE(message[QLatin1String("type")].toString(), QStringLiteral("message"));
    // The message text is the plate followed by the alarm's wording, and the extras carry the
    // plate and the latitude of the world's current position.
    QCOMPARE(message[QLatin1String("content")].toString(), single.plate + QStringLiteral(" 紧急报警"));
    const QJsonObject extras = message[QLatin1String("extras")].toObject();
    QCOMPARE(extras[QLatin1String("Vehicle")].toString(), single.plate);
    QCOMPARE(extras[QLatin1String("LonLat")][QLatin1String("Lat")].toInteger(), std::llround(single.latitude * 1e6));
    // The same alarm as a remote notification: its alert, and the fields read into an alarm beside it.
    const auto alarmNotification = [&pushed] {
        for (const QString &text : std::as_const(pushed)) {
            const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
            if (object[QLatin1String("type")].toString() == QLatin1String("notification"))
                return object[QLatin1String("payload")].toObject();
        }
        return QJsonObject();
    };
    QTRY_VERIFY(!alarmNotification().isEmpty());
    const QJsonObject notification = alarmNotification();
    QCOMPARE(notification[QLatin1String("aps")][QLatin1String("alert")].toString(),
             single.plate + QStringLiteral(" 紧急报警"));
    QCOMPARE(notification[QLatin1String("Vehicle")].toString(), single.plate);
    // The notification must carry the same speed and position objects as the message's extras, so
    // both forms describe one fix.
    QCOMPARE(notification[QLatin1String("Speed")], extras[QLatin1String("Speed")]);
    QCOMPARE(notification[QLatin1String("LonLat")], extras[QLatin1String("LonLat")]);
    QTRY_VERIFY(singleLink.frames().size() >= 4);
    const RelayPhone::Frame alarm = singleLink.frames().last();
    QCOMPARE(alarm.messageId, quint16(FakeRelay::PositionReport));
    // The first big-endian word of the report body holds the alarm bits, and 1 is bit 0, the alarm
    // just raised.
    QCOMPARE(qFromBigEndian<quint32>(alarm.body.constData()), 1u);
    // The next report carries no alarm.
    m_clock->advance(settings.world.reportIntervalMs);
    QTRY_COMPARE(qFromBigEndian<quint32>(singleLink.frames().last().body.constData()), 0u);
    const auto alarmMessages = std::count_if(pushed.cbegin(), pushed.cend(), [](const QString &text) {
        return QJsonDocument::fromJson(text.toUtf8()).object()[QLatin1String("type")].toString()
            == QLatin1String("message");
    });
    QCOMPARE(alarmMessages, 1);

    // A picture asked for arrives in packages and shows the vehicle.
    QVERIFY(singleLink.send(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(single.terminalId, 1, 1, 1, 1)));
    QTRY_VERIFY(!peers.relay().terminal(single.terminalId).picture.isEmpty());
    const QImage picture = QImage::fromData(peers.relay().terminal(single.terminalId).picture, "JPEG");
    QCOMPARE(picture.size(), QSize(320, 240));
    QTRY_VERIFY(!singleLink.frames().isEmpty()
                && singleLink.frames().last().messageId == quint16(FakeRelay::MultimediaData));
}

void TestDemoPeers::aTakenPortIsReported()
{
    // Another server holds a port first, and basePort is set to that port, so DemoPeers cannot
    // listen on it.
    FakeWebService squatter;
    QVERIFY(squatter.listenLocal());
    DemoPeers::Settings settings;
    settings.basePort = squatter.port();
    DemoPeers peers(settings);
    QString error;
    // The expected critical message is declared in advance; Qt Test fails the test if it never
    // appears and would otherwise print it as unexpected.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("listen failed")));
    QVERIFY(!peers.start(&error));
    // The error must name the taken port, and a failed start leaves no world behind.
    QVERIFY2(error.contains(QString::number(squatter.port())), qPrintable(error));
    QVERIFY(!peers.world());
}

QUONDA_TEST(TestDemoPeers)
#include "tst_DemoPeers.moc"
