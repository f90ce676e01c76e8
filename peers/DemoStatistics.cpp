/*
 * Answers the web service's statistics queries for the demo world's vehicles from three sources:
 * each vehicle's drive (distance, stops and the chart), alarms and pictures made up per vehicle
 * and day for the time before the world started, and alarms and pictures recorded live since then.
 * day() is the hub: it clips a date to what the vehicle has reported so far and merges the made-up
 * and live records of that date, and daysBetween, findPicture and answer all build on it. answer
 * reads the arguments by dialect, dispatches on the operation name and writes the rows as compact
 * JSON. Live records sit per terminal in m_live, each kind capped at MaxLiveRecords, with the
 * oldest dropped first.
 */
#include "DemoStatistics.h"

#include "DemoOil.h"
#include "DemoTracks.h"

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

// simplified() trims the ends and collapses inner runs of whitespace before parsing; text that
// does not match the format gives an invalid QDateTime, which daysBetween then rejects.
QDateTime readTime(const QString &text)
{
    return QDateTime::fromString(text.simplified(), timeFormat);
}

// Degrees to millionths of a degree, rounded to the nearest; 31.5 gives 31500000.
qint64 micro(double degrees)
{
    return std::llround(degrees * 1e6);
}

// Passes latitude (y) first and longitude (x) second; selector 0 fills the result's x and selector
// 1 its y, which getWarn writes as newLongitude and newLatitude.
QPointF corrected(const QPointF &lonLat)
{
    return { MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lonLat.y(), lonLat.x(), 0),
             MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lonLat.y(), lonLat.x(), 1) };
}

QString compact(const QJsonArray &rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Minutes after the date's midnight; at(d, 90) is 01:30 and at(d, 24 * 60) is the next midnight,
// which is used as the day's end.
QDateTime at(const QDate &date, int minutes)
{
    return QDateTime(date, QTime(0, 0)).addSecs(qint64(minutes) * 60);
}

// The alarm's code as the group's service writes it; absent when the group
// has no such type.
std::optional<int> codeFor(int bit, bool standard)
{
    // In the standard group the bit is itself the code, kept only if the standard table knows it.
    if (standard)
        return AlarmTypes::isKnownCode(bit, true) ? std::optional<int>(bit) : std::nullopt;
    // For the other group the bit goes to its tag through the standard table, then to the other
    // group's code; a miss at either step gives no code.
    const std::optional<int> tag = AlarmTypes::tagOfCode(bit, true);
    return tag ? AlarmTypes::codeOf(*tag, false) : std::nullopt;
}
} // namespace

// m_start is taken once here, so later made-up days are cut at this fixed moment; the connection
// records every alarm the world raises from now on.
DemoStatistics::DemoStatistics(DemoWorld &world, quint32 worldNumber, QObject *parent)
    : QObject(parent)
    , m_world(world)
    , m_worldNumber(worldNumber)
    , m_start(world.startedAt())
{
    connect(&world, &DemoWorld::alarmRaised, this, &DemoStatistics::onAlarm);
}

// Adds one record per set bit, stamped with the clock's now and the vehicle's current position,
// rounded speed and direction; a word of 0x5 gives two records, for bits 0 and 2. Unknown
// terminals are ignored.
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

// The ID is terminal, time and the count of live pictures before this one, so the third picture
// gets the suffix 2; findPicture parses the first two parts back.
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

// The seed mixes the terminal ID's hash, the world number and the day's Julian number, so the same
// vehicle, day and world always give the same records, whatever the run.
DemoStatistics::Day DemoStatistics::madeUpDay(const DemoVehicle &vehicle, const QDate &date) const
{
    Day day;
    QRandomGenerator random(quint32(qHash(vehicle.terminalId, 0)) ^ m_worldNumber ^ quint32(date.toJulianDay()));
    const auto alarmAt = [&](const QDateTime &time, int bit) {
        const DemoWorld::Fix fix = m_world.fixAt(vehicle, time);
        day.alarms.append({ time, bit, fix.lonLat, int(std::lround(fix.speedKmh)), fix.direction });
    };
    // The driver change at midnight sets off two alarms at the standing
    // vehicle in its first minutes, so even a demo started just after
    // midnight has alarms of today to show.
    const QList<int> &standingBits = DemoWorld::standingAlarmBits();
    const qsizetype first = random.bounded(int(standingBits.size()));
    // Adds 1 plus a draw from 0 to n-2 to first, modulo n, so second always differs from first;
    // with n = 4 and first = 3, a draw of 0 gives 0. This needs at least two standing bits.
    const qsizetype second = (first + 1 + random.bounded(int(standingBits.size() - 1))) % standingBits.size();
    // The first alarm lands in minutes 1 to 3 and the second in minutes 4 to 7, each plus 0 to 59
    // seconds.
    alarmAt(at(date, 1 + int(random.bounded(3))).addSecs(random.bounded(60)), standingBits.at(first));
    alarmAt(at(date, 4 + int(random.bounded(4))).addSecs(random.bounded(60)), standingBits.at(second));
    // Then some more through the day, each of a kind the vehicle raises as
    // it stands or drives then.
    const int more = 8 + int(random.bounded(5));
    for (int i = 0; i < more; ++i) {
        // From minute 10 to the day's last minute, so these come after the two midnight alarms; 8
        // to 12 of them in all.
        const QDateTime time = at(date, 10 + int(random.bounded(24 * 60 - 10))).addSecs(random.bounded(60));
        // The kind depends on the speed the drive gives at that moment, so a standing vehicle gets
        // standing alarms.
        alarmAt(time, DemoWorld::alarmBitFor(random.generate(), m_world.fixAt(vehicle, time).speedKmh));
    }
    // One or two pictures with empty images; findPicture has the camera draw them when one is
    // asked for.
    const int pictures = 1 + int(random.bounded(2));
    for (int i = 0; i < pictures; ++i) {
        const QDateTime time = at(date, int(random.bounded(24 * 60))).addSecs(random.bounded(60));
        day.pictures.append({ QStringLiteral("%1-%2").arg(vehicle.terminalId, time.toString(idTimeFormat)),
                              time,
                              m_world.fixAt(vehicle, time).lonLat,
                              {} });
    }
    // Times were drawn in no order, so both lists are sorted before callers filter them by time.
    std::sort(day.alarms.begin(), day.alarms.end(),
              [](const AlarmRecord &a, const AlarmRecord &b) { return a.time < b.time; });
    std::sort(day.pictures.begin(), day.pictures.end(),
              [](const Picture &a, const Picture &b) { return a.time < b.time; });
    return day;
}

// Empty for an unknown vehicle, an invalid date, a date after today or a date before the world's
// history begins.
DemoStatistics::Day DemoStatistics::day(const QString &terminalId, const QDate &date) const
{
    Day out;
    const DemoVehicle *v = m_world.vehicle(terminalId);
    const QDateTime now = Clock::instance().now();
    if (!v || !date.isValid() || date > now.date() || date < m_world.historyStart().date())
        return out;
    const QDateTime dayStart = at(date, 0);
    // The day as far as the vehicle has reported it.
    const QDateTime seen = std::min(at(date, 24 * 60), m_world.lastReport(*v));
    // A vehicle with no report after the day's start has nothing for that day.
    if (seen <= dayStart)
        return out;
    if (const DemoDrive *drive = m_world.drive(terminalId)) {
        out.km = drive->dayMetres(date, seen) / 1000.0;
        for (const DemoDrive::Stop &stop : drive->stopsOn(date)) {
            if (stop.begin <= seen)
                out.stops.append({ stop.begin, std::min(stop.end, DemoDrive::tickStart(seen)) });
        }
    } else {
        // Parked the whole day.
        out.stops.append({ dayStart, std::min(at(date, 24 * 60).addSecs(-1), seen) });
    }

    // The made-up alarms and pictures end where the world started.
    if (date <= m_start.date()) {
        const Day made = madeUpDay(*v, date);
        // Made-up records before the start, live ones after it: on the start day both meet at
        // m_start without overlap.
        const QDateTime cut = std::min(m_start, seen);
        for (const AlarmRecord &alarm : made.alarms) {
            if (alarm.time < cut)
                out.alarms.append(alarm);
        }
        for (const Picture &picture : made.pictures) {
            if (picture.time < cut)
                out.pictures.append(picture);
        }
    }
    // A vehicle with no live alarm or picture yet has only its made-up records.
    const auto found = m_live.constFind(terminalId);
    if (found == m_live.cend())
        return out;
    const Live &live = *found;
    // Live records are matched by date alone; they are not clipped to seen.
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

QString DemoStatistics::chart(const QString &terminalId, const QDateTime &from, const QDateTime &to,
                              qint64 minimumSpeed) const
{
    // An absent or empty track gives an empty JSON array.
    const std::optional<QJsonArray> track = DemoTracks(m_world).track(terminalId, from, to);
    if (!track || track->isEmpty())
        return QStringLiteral("[]");
    // The odometer's reading where the period's track begins.
    double odometerKm = DemoOil::odometerBaseKm(terminalId);
    // Adds the distance driven up to the track's first GPSTime, so the chart's mileage goes on
    // from the odometer reading at that point.
    if (const DemoDrive *drive = m_world.drive(terminalId))
        odometerKm
            += drive->metresAt(readTime(track->first().toObject().value(QLatin1String("GPSTime")).toString())) / 1000.0;
    QJsonArray rows;
    // Keeps the samples whose speed is at least minimumSpeed; a minimum of 0 keeps them all.
    for (const QJsonValue &sample : DemoOil::samplesFromTrack(*track, odometerKm)) {
        if (sample.toObject().value(QLatin1String("Speed")).toInteger() >= minimumSpeed)
            rows.append(sample);
    }
    return compact(rows);
}

QList<DemoStatistics::Day> DemoStatistics::daysBetween(const QString &terminalId, const QDateTime &from,
                                                       const QDateTime &to) const
{
    QList<Day> days;
    // An invalid, reversed or over-400-day range gives no days.
    if (!from.isValid() || !to.isValid() || from > to || from.daysTo(to) > 400)
        return days;
    // One Day per calendar date, both ends included; a range from 23:00 to 01:00 the next day
    // gives two.
    for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
        days.append(day(terminalId, d));
    return days;
}

std::optional<DemoStatistics::Picture> DemoStatistics::findPicture(const QString &terminalId, const QString &id) const
{
    // The first part must be the terminal and the second its time, which picks the day to search;
    // the full ID is then matched, so made-up IDs (terminal-time) and live ones
    // (terminal-time-index) both resolve.
    const QStringList parts = id.split(u'-');
    if (parts.size() < 2 || parts.first() != terminalId)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(parts.at(1), idTimeFormat);
    if (!time.isValid())
        return std::nullopt;
    const Day d = day(terminalId, time.date());
    // Taken by value, so drawing an image changes only the copy returned.
    for (Picture picture : d.pictures) {
        if (picture.id != id)
            continue;
        // Only made-up pictures have empty images; the camera draws them from the plate (empty if
        // the vehicle is gone) and the time. Without a camera the image stays empty.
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
    // HTTP reads TerminalID for every operation; the other dialect reads imp_tId, except
    // getMultiMedia, which uses TerminalID.
    QString terminal = (http || operation == QLatin1String("getMultiMedia")) ? arg("TerminalID") : arg("imp_tId");
    terminal = terminal.trimmed();
    // No answer for a vehicle outside the world, leaving the request to the caller.
    if (!m_world.vehicle(terminal))
        return std::nullopt;
    const QDateTime from = readTime(http ? arg("BeginDate") : arg("strDate"));
    const QDateTime to = readTime(http ? arg("EndDate") : arg("endDate"));

    // The chart exists only in the HTTP dialect.
    if (http && operation == QLatin1String("getFuelamountAndMileage"))
        return chart(terminal, from, to, arg("Speed").toLongLong());
    if (operation == QLatin1String("getRange")) {
        // Only the begin date's distance counts, with one decimal: 12.34 km gives "12.3".
        const Day d = day(terminal, from.date());
        return QString::number(d.km, 'f', 1);
    }
    if (operation == QLatin1String("getWarn")) {
        // A WarnType of -1 asks for every type; any other value is compared with the dialect's
        // code.
        const int wanted = arg("WarnType").toInt();
        QJsonArray rows;
        int index = 0;
        for (const Day &d : daysBetween(terminal, from, to)) {
            for (const AlarmRecord &alarm : d.alarms) {
                const std::optional<int> code = codeFor(alarm.bit, http);
                // Alarms outside the range, or with no code in this dialect, are skipped.
                if (alarm.time < from || alarm.time > to || !code || (wanted != -1 && *code != wanted))
                    continue;
                const QPointF gcj = corrected(alarm.lonLat);
                // Index counts the rows written, from 1, and doubles as PostionID.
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
                // Stops are kept by their begin time; TimeNum is whole minutes, so 10:00:00 to
                // 10:14:59 gives "14".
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
    // getMultiMediaList in either dialect, or getMultiMedia in the other dialect, lists pictures;
    // for an MMType other than "1" the list is empty.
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
    // In HTTP, getMultiMedia returns one picture's time and Base64 image, or "{}" when the ID
    // matches none.
    if (http && operation == QLatin1String("getMultiMedia")) {
        const std::optional<Picture> picture = findPicture(terminal, arg("MMID").trimmed());
        if (!picture)
            return QStringLiteral("{}");
        return QString::fromUtf8(
            QJsonDocument(QJsonObject { { QStringLiteral("GPSTime"), picture->time.toString(timeFormat) },
                                        { QStringLiteral("Img"), QString::fromLatin1(picture->image.toBase64()) } })
                .toJson(QJsonDocument::Compact));
    }
    // Every other operation gets no answer.
    return std::nullopt;
}
