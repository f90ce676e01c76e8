#include "DemoStatistics.h"

#include "core/entities/AlarmTypes.h"
#include "core/geo/MapAdjustClass.h"
#include "platform/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString idTimeFormat = QStringLiteral("yyyyMMddHHmmss");
// Time lost to traffic and lights on a working day.
constexpr double TrafficShare = 0.55;

QDateTime readTime(const QString &text)
{
    return QDateTime::fromString(text.simplified(), timeFormat);
}

qint64 micro(double degrees)
{
    return std::llround(degrees * 1e6);
}

QPointF corrected(const QPointF &lonLat)
{
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lonLat.y(), lonLat.x(), 0),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lonLat.y(), lonLat.x(), 1) };
}

QString compact(const QJsonArray &rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

QDateTime at(const QDate &date, int minutes)
{
    return QDateTime(date, QTime(0, 0)).addSecs(qint64(minutes) * 60);
}

// The alarm's code as the group's service writes it; absent when the group
// has no such type.
std::optional<int> codeFor(int bit, bool standard)
{
    if (standard)
        return AlarmTypes::isKnownCode(bit, true) ? std::optional<int>(bit) : std::nullopt;
    const std::optional<int> tag = AlarmTypes::tagOfCode(bit, true);
    return tag ? AlarmTypes::codeOf(*tag, false) : std::nullopt;
}
} // namespace

DemoStatistics::DemoStatistics(DemoWorld &world, quint32 worldNumber, QObject *parent)
    : QObject(parent)
    , m_world(world)
    , m_worldNumber(worldNumber)
    , m_start(Clock::instance().now())
{
    connect(&world, &DemoWorld::positionReported, this, &DemoStatistics::onReport);
    connect(&world, &DemoWorld::alarmRaised, this, &DemoStatistics::onAlarm);
}

void DemoStatistics::onReport(const QString &terminalId)
{
    const DemoVehicle *v = m_world.vehicle(terminalId);
    if (!v)
        return;
    Live &live = m_live[terminalId];
    const QDateTime now = v->time.isValid() ? v->time : Clock::instance().now();
    live.km[now.date()] += v->speedKmh * m_world.settings().reportIntervalMs / 3600000.0;
    if (v->speedKmh <= 0 && !live.standingSince.isValid()) {
        live.standingSince = now;
    } else if (v->speedKmh > 0 && live.standingSince.isValid()) {
        // A stop counts from a whole minute on.
        if (live.standingSince.secsTo(now) >= 60)
            live.stops.append({ live.standingSince, now });
        live.standingSince = QDateTime();
        if (live.stops.size() > MaxLiveRecords)
            live.stops.removeFirst();
    }
}

void DemoStatistics::onAlarm(const QString &terminalId, quint32 alarmWord)
{
    const DemoVehicle *v = m_world.vehicle(terminalId);
    if (!v)
        return;
    Live &live = m_live[terminalId];
    const QDateTime now = Clock::instance().now();
    for (int bit = 0; bit < 32; ++bit) {
        if (alarmWord & (1u << bit)) {
            live.alarms.append(
                { now, bit, QPointF(v->longitude, v->latitude), int(std::lround(v->speedKmh)), v->direction });
        }
    }
    while (live.alarms.size() > MaxLiveRecords)
        live.alarms.removeFirst();
}

void DemoStatistics::recordPicture(const QString &terminalId, const QDateTime &time, const QByteArray &image)
{
    const DemoVehicle *v = m_world.vehicle(terminalId);
    if (!v)
        return;
    Live &live = m_live[terminalId];
    const QString id
        = QStringLiteral("%1-%2-%3").arg(terminalId, time.toString(idTimeFormat)).arg(live.pictures.size());
    live.pictures.append({ id, time, QPointF(v->longitude, v->latitude), image });
    while (live.pictures.size() > MaxLiveRecords)
        live.pictures.removeFirst();
}

DemoStatistics::Day DemoStatistics::madeUpDay(const DemoVehicle &vehicle, const QDate &date) const
{
    Day day;
    QRandomGenerator random(quint32(qHash(vehicle.terminalId)) ^ m_worldNumber ^ quint32(date.toJulianDay()));
    const QDateTime dayEnd = at(date, 24 * 60).addSecs(-1);
    if (vehicle.route < 0) {
        // Parked the whole day.
        day.stops.append({ at(date, 0), dayEnd });
        return day;
    }
    // A working day: out in the morning, back in the evening, a lunch break
    // and a few short stops in between.
    const int startMinute = 6 * 60 + int(random.bounded(150));
    const int endMinute = 18 * 60 + int(random.bounded(180));
    day.stops.append({ at(date, 0), at(date, startMinute) });
    QList<QPair<int, int>> breaks;
    const int lunch = 11 * 60 + 40 + int(random.bounded(50));
    breaks.append({ lunch, 25 + int(random.bounded(50)) });
    const int shortStops = 1 + int(random.bounded(3));
    for (int i = 0; i < shortStops; ++i)
        breaks.append(
            { startMinute + 30 + int(random.bounded(endMinute - startMinute - 90)), 3 + int(random.bounded(18)) });
    std::sort(breaks.begin(), breaks.end());
    int stopped = 0;
    int last = startMinute;
    for (const auto &[begin, minutes] : std::as_const(breaks)) {
        const int from = std::max(begin, last + 1);
        const int to = std::min(from + minutes, endMinute - 1);
        if (to <= from)
            continue;
        // Some seconds past the minute, as terminals report them.
        day.stops.append({ at(date, from).addSecs(random.bounded(60)), at(date, to).addSecs(random.bounded(60)) });
        stopped += to - from;
        last = to;
    }
    day.stops.append({ at(date, endMinute), dayEnd });
    const double drivingHours = (endMinute - startMinute - stopped) / 60.0;
    day.km = drivingHours * vehicle.cruiseKmh * TrafficShare;

    auto placeAt = [&](int minute) {
        const double metres = vehicle.cruiseKmh / 3.6 * 60.0 * (minute - startMinute) * TrafficShare;
        int bearing = 0;
        const QPointF point = m_world.pointAlong(vehicle.route, metres * (vehicle.reversed ? -1 : 1), &bearing);
        return std::make_pair(point, vehicle.reversed ? (bearing + 180) % 360 : bearing);
    };
    const int alarms = int(random.bounded(4));
    for (int i = 0; i < alarms; ++i) {
        const int minute = startMinute + int(random.bounded(endMinute - startMinute));
        const int bit = DemoWorld::alarmBits().at(int(random.bounded(int(DemoWorld::alarmBits().size()))));
        const auto [point, bearing] = placeAt(minute);
        const int speed
            = bit == 1 ? 96 + int(random.bounded(20)) : int(vehicle.cruiseKmh * (0.6 + 0.4 * random.generateDouble()));
        day.alarms.append({ at(date, minute).addSecs(random.bounded(60)), bit, point, speed, bearing });
    }
    const int pictures = 1 + int(random.bounded(2));
    for (int i = 0; i < pictures; ++i) {
        const int minute = startMinute + int(random.bounded(endMinute - startMinute));
        const QDateTime time = at(date, minute).addSecs(random.bounded(60));
        day.pictures.append({ QStringLiteral("%1-%2").arg(vehicle.terminalId, time.toString(idTimeFormat)),
                              time,
                              placeAt(minute).first,
                              {} });
    }
    std::sort(day.alarms.begin(), day.alarms.end(),
              [](const AlarmRecord &a, const AlarmRecord &b) { return a.time < b.time; });
    std::sort(day.pictures.begin(), day.pictures.end(),
              [](const Picture &a, const Picture &b) { return a.time < b.time; });
    return day;
}

DemoStatistics::Day DemoStatistics::day(const QString &terminalId, const QDate &date) const
{
    Day out;
    const DemoVehicle *v = m_world.vehicle(terminalId);
    const QDateTime now = Clock::instance().now();
    if (!v || !date.isValid() || date > now.date() || date < m_start.date().addDays(-HistoryDays))
        return out;

    // The made-up part ends where the world started.
    if (date <= m_start.date()) {
        Day made = madeUpDay(*v, date);
        const QDateTime cut = std::min(m_start, now);
        if (date == cut.date()) {
            const QDateTime dayStart(date, QTime(0, 0));
            const double share = std::clamp(dayStart.secsTo(cut) / 86400.0, 0.0, 1.0);
            made.km *= share;
            QList<Stop> stops;
            for (Stop stop : std::as_const(made.stops)) {
                if (stop.begin >= cut)
                    continue;
                stop.end = std::min(stop.end, cut);
                stops.append(stop);
            }
            made.stops = stops;
            made.alarms.removeIf([&cut](const AlarmRecord &a) { return a.time >= cut; });
            made.pictures.removeIf([&cut](const Picture &p) { return p.time >= cut; });
        }
        out = made;
    }
    const auto found = m_live.constFind(terminalId);
    if (found == m_live.cend())
        return out;
    const Live &live = *found;
    out.km += live.km.value(date);
    for (const Stop &stop : live.stops) {
        if (stop.begin.date() == date)
            out.stops.append(stop);
    }
    for (const AlarmRecord &alarm : live.alarms) {
        if (alarm.time.date() == date)
            out.alarms.append(alarm);
    }
    for (const Picture &picture : live.pictures) {
        if (picture.time.date() == date)
            out.pictures.append(picture);
    }
    return out;
}

QList<DemoStatistics::Day> DemoStatistics::daysBetween(const QString &terminalId, const QDateTime &from,
                                                       const QDateTime &to) const
{
    QList<Day> days;
    if (!from.isValid() || !to.isValid() || from > to || from.daysTo(to) > 400)
        return days;
    for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
        days.append(day(terminalId, d));
    return days;
}

std::optional<DemoStatistics::Picture> DemoStatistics::findPicture(const QString &terminalId, const QString &id) const
{
    const QStringList parts = id.split(u'-');
    if (parts.size() < 2 || parts.first() != terminalId)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(parts.at(1), idTimeFormat);
    if (!time.isValid())
        return std::nullopt;
    const Day d = day(terminalId, time.date());
    for (Picture picture : d.pictures) {
        if (picture.id != id)
            continue;
        if (picture.image.isEmpty() && m_camera) {
            const DemoVehicle *v = m_world.vehicle(terminalId);
            picture.image = m_camera(v ? v->plate : QString(), picture.time);
        }
        return picture;
    }
    return std::nullopt;
}

std::optional<QString> DemoStatistics::answer(FakeWebService::Dialect dialect, const QString &operation,
                                              const QHash<QString, QString> &arguments) const
{
    const bool http = dialect == FakeWebService::Dialect::Http;
    const auto arg = [&arguments](const char *name) { return arguments.value(QLatin1String(name)); };
    QString terminal = (http || operation == QLatin1String("getMultiMedia")) ? arg("TerminalID") : arg("imp_tId");
    terminal = terminal.trimmed();
    if (!m_world.vehicle(terminal))
        return std::nullopt;
    const QDateTime from = readTime(http ? arg("BeginDate") : arg("strDate"));
    const QDateTime to = readTime(http ? arg("EndDate") : arg("endDate"));

    if (operation == QLatin1String("getRange")) {
        const Day d = day(terminal, from.date());
        return QString::number(d.km, 'f', 1);
    }
    if (operation == QLatin1String("getWarn")) {
        const int wanted = arg("WarnType").toInt();
        QJsonArray rows;
        int index = 0;
        for (const Day &d : daysBetween(terminal, from, to)) {
            for (const AlarmRecord &alarm : d.alarms) {
                const std::optional<int> code = codeFor(alarm.bit, http);
                if (alarm.time < from || alarm.time > to || !code || (wanted != -1 && *code != wanted))
                    continue;
                const QPointF gcj = corrected(alarm.lonLat);
                rows.append(QJsonObject { { QStringLiteral("Index"), ++index },
                                          { QStringLiteral("GPSTime"), alarm.time.toString(timeFormat) },
                                          { QStringLiteral("Latitude"), micro(alarm.lonLat.y()) },
                                          { QStringLiteral("Longitude"), micro(alarm.lonLat.x()) },
                                          { QStringLiteral("newLatitude"), micro(gcj.y()) },
                                          { QStringLiteral("newLongitude"), micro(gcj.x()) },
                                          { QStringLiteral("Speed"), alarm.speedKmh },
                                          { QStringLiteral("Direction"), alarm.direction },
                                          { QStringLiteral("State"), QStringLiteral("0") },
                                          { QStringLiteral("PostionID"), index },
                                          { QStringLiteral("PostionType"), 1 },
                                          { QStringLiteral("ProcessTime"), alarm.time.toString(timeFormat) },
                                          { QStringLiteral("SecondNum"), 30 },
                                          { QStringLiteral("Src"), QStringLiteral("1") },
                                          { QStringLiteral("WarnType"), *code } });
            }
        }
        return compact(rows);
    }
    if (operation == QLatin1String("getStop")) {
        QJsonArray rows;
        for (const Day &d : daysBetween(terminal, from, to)) {
            for (const Stop &stop : d.stops) {
                if (stop.begin < from || stop.begin > to)
                    continue;
                rows.append(
                    QJsonObject { { QStringLiteral("BTime"), stop.begin.toString(timeFormat) },
                                  { QStringLiteral("ETime"), stop.end.toString(timeFormat) },
                                  { QStringLiteral("TimeNum"), QString::number(stop.begin.secsTo(stop.end) / 60) } });
            }
        }
        return compact(rows);
    }
    const bool list
        = operation == QLatin1String("getMultiMediaList") || (!http && operation == QLatin1String("getMultiMedia"));
    if (list) {
        if (arg("MMType").trimmed() != QLatin1String("1"))
            return QStringLiteral("[]");
        QJsonArray rows;
        for (const Day &d : daysBetween(terminal, from, to)) {
            for (const Picture &picture : d.pictures) {
                if (picture.time < from || picture.time > to)
                    continue;
                rows.append(QJsonObject { { QStringLiteral("ID"), picture.id },
                                          { QStringLiteral("GPSTime"), picture.time.toString(timeFormat) },
                                          { QStringLiteral("Latitude"), QString::number(micro(picture.lonLat.y())) },
                                          { QStringLiteral("Longitude"), QString::number(micro(picture.lonLat.x())) },
                                          { QStringLiteral("MMType"), QStringLiteral("1") } });
            }
        }
        return compact(rows);
    }
    if (http && operation == QLatin1String("getMultiMedia")) {
        const std::optional<Picture> picture = findPicture(terminal, arg("MMID").trimmed());
        if (!picture)
            return QStringLiteral("{}");
        return QString::fromUtf8(
            QJsonDocument(QJsonObject { { QStringLiteral("GPSTime"), picture->time.toString(timeFormat) },
                                        { QStringLiteral("Img"), QString::fromLatin1(picture->image.toBase64()) } })
                .toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}
