#include "DemoPeers.h"

#include "DemoStatistics.h"
#include "DemoTracks.h"
#include "FakeGeocoder.h"
#include "FakePushChannel.h"
#include "FakeRelay.h"
#include "FakeStoreLookup.h"
#include "FakeTileServer.h"
#include "FakeUpgradeServer.h"
#include "FakeWebService.h"

#include "core/entities/Alarm.h"
#include "core/geo/MapAdjustClass.h"
#include "core/util/Deployment.h"
#include "platform/Clock.h"
#include "platform/Timer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <QSettings>

#include <cmath>

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString district = QStringLiteral("安徽省合肥市蜀山区");
// The records of a long demo would grow without end.
constexpr int RecordsDropMs = 60 * 1000;
// The number of places set along each ring road, at evenly spaced indices of its points.
constexpr int RingPlaces = 16;
constexpr const char *FirmwareNow = "QD-T1.2.3";
// Bits of the relay terminal's status word that syncVehicle sets; it keeps the word's other bits.
constexpr quint32 AccOn = 1u << 0;
constexpr quint32 Positioned = 1u << 1;
constexpr const char *FirmwareLatest = "QD-T1.3.0";

// Converts degrees to the nearest millionth as an integer, the unit the relay and web records
// hold: 117.2 gives 117,200,000.
qint64 micro(double degrees)
{
    return std::llround(degrees * 1e6);
}

// Where a WGS-84 point lies on the map's grid (GCJ-02).
QPointF corrected(const QPointF &lonLat)
{
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lonLat.y(), lonLat.x(), 0),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lonLat.y(), lonLat.x(), 1) };
}

QByteArray advertImage(const QString &headline, const QString &line, const QColor &from, const QColor &to)
{
    // Draws a 640 × 200 banner with a diagonal gradient, a bold 56-pixel headline above a 30-pixel
    // line, both in white, and returns it as PNG bytes.
    QImage image(640, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(56);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(32, 20, 576, 90), Qt::AlignLeft | Qt::AlignVCenter, headline);
    font.setPixelSize(30);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(32, 110, 576, 60), Qt::AlignLeft | Qt::AlignVCenter, line);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The alarm's names as the application words them, so that the pushed text
// and what the application shows of the same alarm agree.
QString alarmName(quint32 alarmWord)
{
    // The last character of the list is dropped. An alarm word that names nothing falls back to a
    // generic text.
    QString names = Alarm::alarmWordText(alarmWord, u'、');
    names.chop(1);
    return names.isEmpty() ? QStringLiteral("报警") : names;
}

// What one of the vehicle's cameras sees, at the size of the resolution asked
// for: a road ahead, with the plate, the camera and the time stamped on it as
// terminals do.
QByteArray cameraPicture(const QString &plate, const QDateTime &time, int channel = 1, QSize size = QSize(320, 240))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 320 x 240 plan and scaled: every resolution shows the same scene.
    painter.scale(size.width() / 320.0, size.height() / 240.0);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(0x7F, 0xB5, 0xE6));
    sky.setColorAt(1, QColor(0xD8, 0xE8, 0xF2));
    painter.fillRect(QRect(0, 0, 320, 120), sky);
    painter.fillRect(QRect(0, 120, 320, 120), QColor(0x6E, 0x8B, 0x4A));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x55, 0x55, 0x58));
    painter.drawPolygon(QPolygonF({ QPointF(150, 120), QPointF(170, 120), QPointF(300, 240), QPointF(20, 240) }));
    painter.setPen(QPen(QColor(0xF2, 0xF2, 0xF2), 4, Qt::DashLine));
    painter.drawLine(QPointF(160, 124), QPointF(160, 240));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(8, 6, 304, 20), Qt::AlignLeft,
                     QStringLiteral("%1  摄像头%2").arg(plate).arg(qBound(1, channel, 4)));
    painter.drawText(QRect(8, 6, 304, 20), Qt::AlignRight,
                     QStringLiteral("%1*%2").arg(size.width()).arg(size.height()));
    painter.drawText(QRect(8, 214, 304, 20), Qt::AlignRight, time.toString(timeFormat));
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as JPEG at quality 70.
    image.save(&buffer, "JPEG", 70);
    return jpeg;
}

FakePlace placeAt(const QPointF &wgs, const QString &street, const QString &landmark)
{
    // Builds a geocoder place at the map-grid position of a WGS-84 point, the y coordinate before
    // the x. It carries the street, a landmark, a street number and a full postal line.
    const QPointF gcj = corrected(wgs);
    return FakePlace { gcj.y(),
                       gcj.x(),
                       FakeGeocoder::entry(1, district, street),
                       FakeGeocoder::entry(1, district, landmark, 120),
                       FakeGeocoder::entry(1, district, street + QStringLiteral("88号")),
                       QStringLiteral("中国") + district + street + QStringLiteral(" 邮政编码: 230031") };
}
} // namespace

DemoPeers::DemoPeers(QObject *parent)
    : DemoPeers(Settings(), parent)
{ }

// Only creates the servers and the timer. Nothing listens and no world exists until start.
DemoPeers::DemoPeers(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_web(std::make_unique<FakeWebService>())
    , m_relay(std::make_unique<FakeRelay>())
    , m_push(std::make_unique<FakePushChannel>())
    , m_tiles(std::make_unique<FakeTileServer>())
    , m_primary(std::make_unique<FakeGeocoder>(FakeGeocoder::Kind::Primary))
    , m_fallback(std::make_unique<FakeGeocoder>(FakeGeocoder::Kind::Fallback))
    , m_store(std::make_unique<FakeStoreLookup>())
    , m_upgrade(std::make_unique<FakeUpgradeServer>())
    , m_recordsTimer(new Timer(RecordsDropMs, false, this))
{
    // The timer itself is started only at the end of start, once the world runs.
    connect(m_recordsTimer, &Timer::timeout, this, &DemoPeers::dropRecords);
}

DemoPeers::~DemoPeers() = default;

quint16 DemoPeers::portFor(PortOffset offset) const
{
    // Each server listens at the base port plus its own offset. A base port of 0 passes 0 to every
    // server.
    return m_settings.basePort == 0 ? 0 : quint16(m_settings.basePort + offset);
}

bool DemoPeers::start(QString *error)
{
    // A call after a successful start does nothing and returns true.
    if (m_world)
        return true;
    // Fills the error with the failing server and its port and returns false. Servers already
    // bound before it are left listening.
    auto fail = [&](const QString &what, PortOffset offset) {
        if (error) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1 for the %2; is the port in use (another "
                                    "quonda-peers)? Choose another base port.")
                         .arg(portFor(offset))
                         .arg(what);
        }
        return false;
    };
    // A base port whose relay port would pass 65535 fails here, before any server binds, and is
    // reported against the web service.
    if (m_settings.basePort > 65535 - RelayOffset)
        return fail(QStringLiteral("web service"), WebServiceOffset);
    if (!m_web->listenLocal(portFor(WebServiceOffset)))
        return fail(QStringLiteral("web service"), WebServiceOffset);
    if (!m_relay->listen(portFor(RelayOffset)))
        return fail(QStringLiteral("relay"), RelayOffset);
    if (!m_push->listen(portFor(PushOffset)))
        return fail(QStringLiteral("push channel"), PushOffset);
    if (!m_tiles->listenLocal(portFor(TilesOffset)))
        return fail(QStringLiteral("map tiles"), TilesOffset);
    if (!m_primary->listenLocal(portFor(GeocoderPrimaryOffset)))
        return fail(QStringLiteral("primary geocoder"), GeocoderPrimaryOffset);
    if (!m_fallback->listenLocal(portFor(GeocoderFallbackOffset)))
        return fail(QStringLiteral("fallback geocoder"), GeocoderFallbackOffset);
    if (!m_store->listenLocal(portFor(StoreOffset)))
        return fail(QStringLiteral("store lookup"), StoreOffset);
    if (!m_upgrade->listen(portFor(UpgradeOffset)))
        return fail(QStringLiteral("upgrade server"), UpgradeOffset);

    DemoWorld::Settings world = m_settings.world;
    // The relay's host and port are known only once it listens, which is why the world is built
    // after every server has bound.
    world.relayHost = m_relay->host();
    world.relayPort = m_relay->port();
    m_world = std::make_unique<DemoWorld>(world);
    m_statistics = std::make_unique<DemoStatistics>(*m_world, world.worldNumber);
    m_statistics->setCamera([](const QString &plate, const QDateTime &time) { return cameraPicture(plate, time); });
    // Queries reaching the web service are answered by DemoStatistics.
    m_web->setResponder(
        [this](FakeWebService::Dialect dialect, const QString &operation, const QHash<QString, QString> &arguments) {
            return m_statistics->answer(dialect, operation, arguments);
        });
    // populate runs before the signals are connected and the world starts. Every vehicle thus has
    // its web record and relay terminal before its first report or alarm.
    populate();
    connect(m_world.get(), &DemoWorld::positionReported, this, &DemoPeers::report);
    connect(m_world.get(), &DemoWorld::alarmRaised, this, &DemoPeers::raiseAlarm);
    // Picture requests on the relay are drawn and recorded by takePicture.
    m_relay->setCamera([this](const QString &terminalId, int channel, int resolution) {
        return takePicture(terminalId, channel, resolution);
    });
    m_world->start();
    m_recordsTimer->start();
    return true;
}

void DemoPeers::populate()
{
    // Any past period of a vehicle has its track, from the drive its reports come from.
    DemoTracks::install(*m_web, *m_world);
    // Each vehicle gets a web record pointing at the relay, a relay terminal filled by
    // syncVehicle, and an upgrade answer naming the current and latest firmware. A vehicle outside
    // the fleet gets a personal department.
    for (const DemoVehicle &v : m_world->vehicles()) {
        FakeVehicle record;
        record.plate = v.plate;
        record.password = v.password;
        record.terminalId = v.terminalId;
        record.phHost = m_world->settings().relayHost;
        record.phPort = QString::number(m_world->settings().relayPort);
        record.department = v.inFleet ? m_world->fleet().department : QStringLiteral("演示个人车辆");
        m_web->addVehicle(record);
        syncVehicle(v.terminalId);
        m_upgrade->setAnswer(v.terminalId,
                             QStringLiteral("终端%1：当前固件%2，服务器最新固件%3，可以升级")
                                 .arg(v.terminalId, QLatin1String(FirmwareNow), QLatin1String(FirmwareLatest)));
    }
    const DemoFleet &fleet = m_world->fleet();
    // A fleet user and the relay's fleet are added only when the fleet has terminals.
    if (!fleet.terminalIds.isEmpty()) {
        m_web->addFleetUser(FakeFleetUser { fleet.name, fleet.password, fleet.userId, fleet.realName, fleet.department,
                                            fleet.terminalIds });
        m_relay->setFleet(fleet.userId.toUInt(), fleet.terminalIds);
    }
    // Each link hears only its own vehicles, as from the real relay.
    m_relay->setRoutesByTerminal(true);
    m_web->addAdvert(QStringLiteral("ad1.png"),
                     advertImage(QStringLiteral("Quonda北斗"), QStringLiteral("实时定位 · 轨迹回放 · 远程控制"),
                                 QColor(0x1E, 0x5A, 0xA8), QColor(0x3C, 0xA0, 0xD8)));
    m_web->addAdvert(QStringLiteral("ad2.png"),
                     advertImage(QStringLiteral("车队管理"), QStringLiteral("一个账号，看全车队"),
                                 QColor(0x2E, 0x7D, 0x32), QColor(0x9C, 0xCC, 0x65)));

    // Roads go onto the tiles in map-grid coordinates, with main roads drawn apart from streets.
    for (const DemoRoad &road : m_world->roads()) {
        QList<QPointF> onGrid;
        for (const QPointF &point : road.points)
            onGrid.append(corrected(point));
        m_tiles->addRoad(onGrid, road.main ? FakeTileServer::RoadKind::MainRoad : FakeTileServer::RoadKind::Street);
    }

    // A place at every crossing of the grid and along the ring road, so that
    // each position has a street and a landmark nearby.
    const QList<DemoRoad> &roads = m_world->roads();
    // An east-west road here is one of exactly two points with equal y, a north-south road one of
    // two points with equal x. Each such pair gets a place where their lines meet, named after the
    // east-west road. Both geocoders get the same places.
    for (const DemoRoad &eastWest : roads) {
        if (eastWest.points.size() != 2 || eastWest.points.at(0).y() != eastWest.points.at(1).y())
            continue;
        for (const DemoRoad &northSouth : roads) {
            if (northSouth.points.size() != 2 || northSouth.points.at(0).x() != northSouth.points.at(1).x())
                continue;
            const QPointF crossing(northSouth.points.at(0).x(), eastWest.points.at(0).y());
            const FakePlace place
                = placeAt(crossing, eastWest.name, eastWest.name + northSouth.name + QStringLiteral("路口"));
            m_primary->addPlace(place);
            m_fallback->addPlace(place);
        }
    }
    // Any road of more than two points is treated as a ring. With 161 points, place i goes at
    // index i × 160 / 16, so every tenth point from the first.
    for (const DemoRoad &ring : roads) {
        if (ring.points.size() <= 2)
            continue;
        for (int i = 0; i < RingPlaces; ++i) {
            const QPointF at = ring.points.at(i * (ring.points.size() - 1) / RingPlaces);
            const FakePlace place = placeAt(at, ring.name, ring.name + QStringLiteral("服务区"));
            m_primary->addPlace(place);
            m_fallback->addPlace(place);
        }
    }

    // The store lookup offers the configured version, with an app link on the store server itself.
    m_store->addVersion(m_settings.storeVersion, m_store->baseUrl() + QStringLiteral("/app/quonda"));
}

void DemoPeers::syncVehicle(const QString &terminalId)
{
    // A terminal unknown to either the world or the web service is left untouched.
    const DemoVehicle *v = m_world->vehicle(terminalId);
    FakeVehicle *record = m_web->vehicle(terminalId);
    if (!v || !record)
        return;
    FakeRelay::Terminal &terminal = m_relay->terminal(terminalId);
    terminal.online = v->online;
    terminal.alarmWord = v->alarmWord;
    // The ignition bit follows whether the vehicle is on a route (route ≥ 0). The fix bit is
    // always set.
    terminal.statusWord = (terminal.statusWord & ~AccOn) | Positioned | (v->route >= 0 ? AccOn : 0);
    terminal.latitude = quint32(micro(v->latitude));
    terminal.longitude = quint32(micro(v->longitude));
    // The relay holds speed in tenths of km/h, so 42.3 km/h becomes 423; the web record rounds to
    // whole km/h.
    terminal.speed = quint16(std::lround(v->speedKmh * 10));
    terminal.direction = quint16(v->direction);
    terminal.time = v->time;

    record->latitude = micro(v->latitude);
    record->longitude = micro(v->longitude);
    record->speed = int(std::lround(v->speedKmh));
    record->direction = v->direction;
    record->gpsTime = v->time.toString(timeFormat);
}

void DemoPeers::report(const QString &terminalId)
{
    // The terminal is synced first, so the report sent carries the vehicle's new state.
    syncVehicle(terminalId);
    m_relay->sendPositionReport(terminalId);
}

void DemoPeers::raiseAlarm(const QString &terminalId, quint32 alarmWord)
{
    const DemoVehicle *v = m_world->vehicle(terminalId);
    const FakeVehicle *record = m_web->vehicle(terminalId);
    if (!v || !record)
        return;
    // As with reports, the terminal is synced before the relay sends the alarm.
    syncVehicle(terminalId);
    m_relay->sendAlarm(terminalId, alarmWord);

    // The push goes to every phone bound to the vehicle, on the relay or
    // on the web service: the alias of a phone is its token hash.
    QSet<QString> phones = m_relay->terminal(terminalId).boundTokens;
    // The set drops duplicates, so a phone bound both on the relay and on the web service gets one
    // message and one notification.
    if (!record->phoneId.isEmpty())
        phones.insert(record->phoneId);
    // Without a bound phone, the alarm goes only to the relay.
    if (phones.isEmpty())
        return;
    // Coordinates are in millionths of a degree and speed in tenths of km/h, as in the relay's
    // report.
    const QVariantMap extras { { QStringLiteral("LonLat"),
                                 QVariantMap { { QStringLiteral("Lat"), micro(v->latitude) },
                                               { QStringLiteral("Lon"), micro(v->longitude) } } },
                               { QStringLiteral("Speed"), int(std::lround(v->speedKmh * 10)) },
                               { QStringLiteral("Vehicle"), v->plate } };
    const QString content = v->plate + u' ' + alarmName(alarmWord);
    const QVariantMap message { { QStringLiteral("content"), content }, { QStringLiteral("extras"), extras } };
    // Also as a remote notification, which the phone's system shows while the
    // application is not in front: the same fields beside the "aps" alert.
    QVariantMap notification = extras;
    notification.insert(QStringLiteral("aps"),
                        QVariantMap { { QStringLiteral("alert"), content },
                                      { QStringLiteral("sound"), QStringLiteral("default") },
                                      { QStringLiteral("badge"), 1 } });
    for (const QString &alias : std::as_const(phones)) {
        m_push->deliverMessageToAlias(alias, message);
        m_push->deliverNotificationToAlias(alias, notification);
    }
}

QByteArray DemoPeers::takePicture(const QString &terminalId, int channel, int resolution)
{
    const DemoVehicle *v = m_world->vehicle(terminalId);
    // A terminal the world does not know gets whatever picture its relay terminal holds.
    if (!v)
        return m_relay->terminal(terminalId).picture;
    // A demo vehicle gets a fresh drawing, stamped with the clock's current time and sized from
    // the resolution asked. The statistics keep a copy of it.
    const QDateTime now = Clock::instance().now();
    const QByteArray picture = cameraPicture(v->plate, now, channel, FakeRelay::pictureSize(resolution));
    m_statistics->recordPicture(terminalId, now, picture);
    return picture;
}

void DemoPeers::dropRecords()
{
    // Clears every server's log of requests and received messages, so a long run does not grow
    // them without end.
    m_web->clearRequests();
    m_web->clearCalls();
    m_tiles->clearRequests();
    m_primary->clearRequests();
    m_fallback->clearRequests();
    m_store->clearRequests();
    m_upgrade->clearReceived();
    m_relay->clearReceived();
}

QList<QPair<QString, QString>> DemoPeers::deploymentValues() const
{
    const QString local = QStringLiteral("127.0.0.1");
    const DemoVehicle *probe = nullptr;
    // The test-request plate and password come from the world's first vehicle. They stay empty
    // before start or when the world has no vehicles.
    if (m_world && !m_world->vehicles().isEmpty())
        probe = &m_world->vehicles().first();
    return {
        { QLatin1String(Deployment::StandardGroupAddress), m_web->httpBaseUrl() },
        { QLatin1String(Deployment::CGroupAddress), m_web->soapUrl() },
        { QLatin1String(Deployment::SoapNamespace), m_web->serviceNamespace() },
        { QLatin1String(Deployment::ProbeHost), local },
        { QLatin1String(Deployment::GeocoderPrimary), m_primary->baseUrl() },
        { QLatin1String(Deployment::GeocoderFallback), m_fallback->baseUrl() },
        { QLatin1String(Deployment::StoreLookupUrl), m_store->lookupUrl() },
        { QLatin1String(Deployment::StoreAppId), m_store->appId() },
        { QLatin1String(Deployment::AdvertServer), m_web->httpBaseUrl() },
        { QLatin1String(Deployment::MobileSite), m_web->mobileSiteUrl() },
        { QLatin1String(Deployment::TileStandard), m_tiles->standardTemplate() },
        { QLatin1String(Deployment::TileSatellite), m_tiles->satelliteTemplate() },
        { QLatin1String(Deployment::MapKey), QString() },
        { QLatin1String(Deployment::PushEndpoint), m_push->url().toString() },
        { QLatin1String(Deployment::UpgradeHost), m_upgrade->host() },
        { QLatin1String(Deployment::UpgradePort), QString::number(m_upgrade->port()) },
        { QLatin1String(Deployment::TestRequestServer), m_web->httpBaseUrl() },
        { QLatin1String(Deployment::TestRequestPlate), probe ? probe->plate : QString() },
        { QLatin1String(Deployment::TestRequestPassword), probe ? probe->password : QString() },
        // The demo keeps no password beyond its own run.
        { QLatin1String(Deployment::SecretBackend), QStringLiteral("memory") },
    };
}

bool DemoPeers::writeConfig(const QString &path, const QList<QPair<QString, QString>> &values, QString *error)
{
    // Clears whatever the INI file held, writes the pairs, and detects failure only through the
    // settings' status after sync.
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    for (const auto &[key, value] : values)
        settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

QString DemoPeers::summary() const
{
    QString out = QStringLiteral("The demo back end runs on 127.0.0.1:\n");
    // Each line pads the server's name to 16 characters. The logins and report interval follow
    // only once the world exists, and the alarm interval only when it is above 0.
    auto line = [&out](const QString &what, const QString &where) {
        out += QStringLiteral("  %1%2\n").arg(what.leftJustified(16), where);
    };
    line(QStringLiteral("web service"),
         m_web->httpBaseUrl() + QStringLiteral(" (部标), ") + m_web->soapUrl() + QStringLiteral(" (C 组)"));
    line(QStringLiteral("relay"), QStringLiteral("%1:%2").arg(m_relay->host()).arg(m_relay->port()));
    line(QStringLiteral("push channel"), m_push->url().toString());
    line(QStringLiteral("map tiles"),
         m_tiles->standardTemplate() + QStringLiteral(", ") + m_tiles->satelliteTemplate());
    line(QStringLiteral("geocoders"), m_primary->baseUrl() + QStringLiteral(", ") + m_fallback->baseUrl());
    line(QStringLiteral("store lookup"), m_store->lookupUrl());
    line(QStringLiteral("upgrade (UDP)"), QStringLiteral("%1:%2").arg(m_upgrade->host()).arg(m_upgrade->port()));
    if (m_world) {
        out += m_world->loginsText();
        out += QStringLiteral("Vehicles report every %1 s").arg(m_world->settings().reportIntervalMs / 1000.0);
        if (m_world->settings().alarmIntervalMs > 0)
            out += QStringLiteral(", one raises an alarm every %1 s").arg(m_world->settings().alarmIntervalMs / 1000.0);
        out += QStringLiteral(".\n");
    }
    return out;
}
