/*
 * Checks DemoStatistics, which answers the back end's history queries for a DemoWorld's vehicles:
 * mileage, stops, alarms, picture lists and single pictures, both for the month it makes up before
 * the start and for today as the world is stepped live. A VirtualClock fixed at one start moment
 * makes the history reproducible, and most tests use a world of two single and three fleet
 * vehicles whose statistics camera returns the plate's bytes, so a fetched picture can be traced
 * to its vehicle. Queries go through answer() with a dialect, an operation name and the arguments
 * each group sends, and results are compared as text or JSON rows. Several tests rebuild the world
 * at other start moments and require the same past, and a default world is checked for alarms
 * every day.
 */
#include "peers/DemoStatistics.h"
#include "peers/DemoTracks.h"

#include "TestRegistry.h"

#include "core/entities/AlarmTypes.h"
#include "platform/VirtualClock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
using Dialect = FakeWebService::Dialect;
// The virtual clock's start moment; every period queried below is written relative to it, such as
// the day before or two days before.
const QDateTime start(QDate(2026, 1, 10), QTime(9, 30));

// answer gives no value for a vehicle or operation it does not handle; that, and a reply that is
// not a JSON array, both become an empty array.
QJsonArray rowsOf(const std::optional<QString> &answer)
{
    return answer ? QJsonDocument::fromJson(answer->toUtf8()).array() : QJsonArray();
}

// The standard group sends TerminalID, BeginDate and EndDate; the other group names them imp_tId,
// strDate and endDate and also sends TerminalID. WarnType and MMType are the same fixed values for
// both.
QHash<QString, QString> period(const QString &terminal, const QString &begin, const QString &end, bool http = true)
{
    if (http)
        return { { "TerminalID", terminal },
                 { "BeginDate", begin },
                 { "EndDate", end },
                 { "WarnType", "-1" },
                 { "MMType", "1" } };
    return { { "imp_tId", terminal }, { "TerminalID", terminal }, { "strDate", begin },
             { "endDate", end },      { "WarnType", "-1" },       { "MMType", "1" } };
}
} // namespace

class TestDemoStatistics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pastDaysAreAWorkingDay();
    void theSameWorldGivesTheSameMonth();
    void alarmsCarryTheGroupsCodes_data();
    void alarmsCarryTheGroupsCodes();
    void madeUpOverspeedAlarmsComeAtSpeed();
    void picturesAreListedAndFetched();
    void liveDrivingStopsAlarmsAndPictures();
    void otherVehiclesAndOperationsAreLeftAlone();
    void aRestartTellsTheSamePast_data();
    void aRestartTellsTheSamePast();
    void everyVehicleHasAlarmsEveryDay_data();
    void everyVehicleHasAlarmsEveryDay();
    void anOfflineVehicleTellsTheSamePastFromEveryStart();

private:
    QString movingVehicle() const;

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<DemoWorld> m_world;
    std::unique_ptr<DemoStatistics> m_statistics;
};

void TestDemoStatistics::init()
{
    // The clock exists before the world is built; the restart tests likewise set the clock first
    // and then build a world at that moment.
    m_clock = std::make_unique<VirtualClock>(start);
    DemoWorld::Settings settings;
    settings.singleVehicles = 2;
    settings.fleetVehicles = 3;
    settings.alarmIntervalMs = 0;
    m_world = std::make_unique<DemoWorld>(settings);
    m_statistics = std::make_unique<DemoStatistics>(*m_world, settings.worldNumber);
    // The camera ignores the time and returns the plate as UTF-8, so a picture's bytes identify
    // its vehicle.
    m_statistics->setCamera([](const QString &plate, const QDateTime &) { return plate.toUtf8(); });
}

void TestDemoStatistics::cleanup()
{
    m_statistics.reset();
    m_world.reset();
    m_clock.reset();
}

// Returns the first online vehicle with a non-negative route, or an empty string when there is
// none.
QString TestDemoStatistics::movingVehicle() const
{
    for (const DemoVehicle &v : m_world->vehicles()) {
        if (v.route >= 0 && v.online)
            return v.terminalId;
    }
    return {};
}

void TestDemoStatistics::pastDaysAreAWorkingDay()
{
    const QString terminal = movingVehicle();
    QVERIFY(!terminal.isEmpty());
    // A whole day before the start: the mileage is decimal text with a point, between 20 and 1000
    // km.
    const std::optional<QString> km = m_statistics->answer(
        Dialect::Http, "getRange", period(terminal, "2026-01-09 00:00:00", "2026-01-09 23:59:59"));
    QVERIFY(km);
    QVERIFY2(km->toDouble() > 20 && km->toDouble() < 1000, qPrintable(*km));
    QVERIFY(km->contains(u'.'));

    const QJsonArray stops = rowsOf(
        m_statistics->answer(Dialect::Http, "getStop", period(terminal, "2026-01-09 00:00:00", "2026-01-09 23:59:59")));
    // At least four stops. Times share one fixed-width format, so string comparison orders them by
    // time, and the empty initial previous compares below any of them.
    QVERIFY(stops.size() >= 4);
    QString previous;
    for (const QJsonValue &value : stops) {
        const QJsonObject stop = value.toObject();
        const QString begin = stop.value("BTime").toString();
        QVERIFY(begin.startsWith("2026-01-09"));
        QVERIFY(begin >= previous);
        previous = begin;
        QVERIFY(stop.value("ETime").toString() > begin);
        QVERIFY(stop.value("TimeNum").toString().toInt() >= 0);
    }
    // Overnight: parked from midnight.
    QCOMPARE(stops.first().toObject().value("BTime").toString(), QStringLiteral("2026-01-09 00:00:00"));

    // Today runs up to the start only; tomorrow has nothing yet.
    const double today = m_statistics->day(terminal, start.date()).km;
    QVERIFY(today < km->toDouble() + 1);
    // A day after the start is answered, not refused: mileage text 0.0.
    QCOMPARE(
        m_statistics->answer(Dialect::Http, "getRange", period(terminal, "2026-01-11 00:00:00", "2026-01-11 23:59:59")),
        std::optional<QString>(QStringLiteral("0.0")));
    // Before the month of history: nothing.
    QCOMPARE(m_statistics->day(terminal, start.date().addDays(-40)).stops.size(), 0);
}

void TestDemoStatistics::theSameWorldGivesTheSameMonth()
{
    const QString terminal = movingVehicle();
    const auto args = period(terminal, "2026-01-01 00:00:00", "2026-01-09 23:59:59");
    // A second statistics object on the same world and world number gives the same text, so the
    // history depends on those inputs only; a world one number higher must give other stops.
    const std::optional<QString> first = m_statistics->answer(Dialect::Http, "getStop", args);
    DemoStatistics again(*m_world, m_world->settings().worldNumber);
    QCOMPARE(again.answer(Dialect::Http, "getStop", args), first);
    // The stops are the drive's: another world number drives otherwise.
    DemoWorld::Settings settings = m_world->settings();
    settings.worldNumber += 1;
    DemoWorld otherWorld(settings);
    DemoStatistics other(otherWorld, settings.worldNumber);
    QVERIFY(other.answer(Dialect::Http, "getStop", args) != first);
}

void TestDemoStatistics::alarmsCarryTheGroupsCodes_data()
{
    // Selects the dialect and the argument names, and tells isKnownCode which group's code table
    // to check against.
    QTest::addColumn<bool>("http");
    QTest::newRow("standard group") << true;
    QTest::newRow("other group") << false;
}

void TestDemoStatistics::alarmsCarryTheGroupsCodes()
{
    QFETCH(bool, http);
    const QString terminal = movingVehicle();
    const QJsonArray alarms
        = rowsOf(m_statistics->answer(http ? Dialect::Http : Dialect::Soap, "getWarn",
                                      period(terminal, "2025-12-11 00:00:00", "2026-01-10 09:30:00", http)));
    QVERIFY(alarms.size() > 5);
    for (const QJsonValue &value : alarms) {
        const QJsonObject alarm = value.toObject();
        QVERIFY(AlarmTypes::isKnownCode(alarm.value("WarnType").toInt(), http));
        QVERIFY(alarm.value("GPSTime").toString() <= QStringLiteral("2026-01-10 09:30:00"));
        QVERIFY(alarm.value("Latitude").toInteger() > 31000000);
    }
}

// The month before the start holds an overspeed alarm only where the
// vehicle's drive had it faster than the limit, as the live world raises them.
void TestDemoStatistics::madeUpOverspeedAlarmsComeAtSpeed()
{
    int overspeed = 0;
    for (const DemoVehicle &v : m_world->vehicles()) {
        // Covers every vehicle for HistoryDays days before the start, today excluded; at least one
        // overspeed alarm must turn up in all that history.
        for (int daysAgo = 1; daysAgo <= DemoStatistics::HistoryDays; ++daysAgo) {
            for (const DemoStatistics::AlarmRecord &alarm :
                 m_statistics->day(v.terminalId, start.date().addDays(-daysAgo)).alarms) {
                if (alarm.bit != DemoWorld::OverspeedBit)
                    continue;
                ++overspeed;
                QVERIFY2(alarm.speedKmh >= DemoWorld::OverspeedKmh,
                         qPrintable(QStringLiteral("%1 at %2 km/h").arg(v.plate).arg(alarm.speedKmh)));
            }
        }
    }
    QVERIFY(overspeed > 0);
}

void TestDemoStatistics::picturesAreListedAndFetched()
{
    const QString terminal = movingVehicle();
    const QJsonArray pictures = rowsOf(m_statistics->answer(
        Dialect::Http, "getMultiMediaList", period(terminal, "2026-01-08 00:00:00", "2026-01-08 23:59:59")));
    // The list gives coordinates as digit strings of fixed lengths, 8 for latitude and 9 for
    // longitude.
    QVERIFY(!pictures.isEmpty());
    const QJsonObject first = pictures.first().toObject();
    QCOMPARE(first.value("Latitude").toString().size(), 8);
    QCOMPARE(first.value("Longitude").toString().size(), 9);
    // The picture is fetched by the listed ID with an empty GPS date; its time matches the listing
    // and its base64 image decodes to the plate's bytes, the camera's output.
    const std::optional<QString> fetched = m_statistics->answer(
        Dialect::Http, "getMultiMedia",
        { { "TerminalID", terminal }, { "MMID", first.value("ID").toString() }, { "GpsDate", "" } });
    QVERIFY(fetched);
    const QJsonObject picture = QJsonDocument::fromJson(fetched->toUtf8()).object();
    QCOMPARE(picture.value("GPSTime").toString(), first.value("GPSTime").toString());
    QCOMPARE(QByteArray::fromBase64(picture.value("Img").toString().toLatin1()),
             m_world->vehicle(terminal)->plate.toUtf8());
}

void TestDemoStatistics::liveDrivingStopsAlarmsAndPictures()
{
    const QString terminal = movingVehicle();
    const double before = m_statistics->day(terminal, start.date()).km;
    // Long enough to drive some way between two stops: the day's mileage
    // grows by as far as the reported speeds carried the vehicle.
    double carriedKm = 0;
    // 480 report intervals. Each step adds the speed read before the clock moves times the
    // interval in hours: 36 km/h over a 5000 ms interval adds 36 times 5000 divided by 3600000,
    // which is 0.05 km.
    for (int i = 0; i < 480; ++i) {
        carriedKm += m_world->vehicle(terminal)->speedKmh * m_world->settings().reportIntervalMs / 3600000.0;
        m_clock->advance(m_world->settings().reportIntervalMs);
        m_world->step();
    }
    const double driven = m_statistics->day(terminal, start.date()).km - before;
    QVERIFY2(driven > 0.5, qPrintable(QString::number(driven)));
    // The day's growth must match those summed speeds within 0.01 km, and exceed 0.5 km so the
    // vehicle really drove.
    QVERIFY2(std::abs(driven - carriedKm) < 0.01, qPrintable(QStringLiteral("%1 %2").arg(driven).arg(carriedKm)));
    // A live alarm on bit 16 and a recorded picture become today's last alarm and last picture,
    // timed at the clock, and the listing up to now ends with that picture's ID.
    QVERIFY(m_world->raiseAlarm(terminal, 1u << 16));
    m_statistics->recordPicture(terminal, m_clock->now(), QByteArray("jpeg"));
    const DemoStatistics::Day today = m_statistics->day(terminal, start.date());
    QCOMPARE(today.alarms.last().bit, 16);
    QCOMPARE(today.alarms.last().time, m_clock->now());
    QCOMPARE(today.pictures.last().image, QByteArray("jpeg"));
    const QJsonArray listed = rowsOf(
        m_statistics->answer(Dialect::Http, "getMultiMediaList",
                             period(terminal, "2026-01-10 00:00:00", m_clock->now().toString("yyyy-MM-dd HH:mm:ss"))));
    QCOMPARE(listed.last().toObject().value("ID").toString(), today.pictures.last().id);
}

void TestDemoStatistics::otherVehiclesAndOperationsAreLeftAlone()
{
    // An unknown terminal and an unhandled operation get no answer at all, while dates that do not
    // parse get an answer with no rows.
    QVERIFY(!m_statistics->answer(Dialect::Http, "getStop",
                                  period("19999999999", "2026-01-09 00:00:00", "2026-01-09 23:59:59")));
    QVERIFY(!m_statistics->answer(Dialect::Http, "getVehicleInfo",
                                  period(movingVehicle(), "2026-01-09 00:00:00", "2026-01-09 23:59:59")));
    // A period that does not read gives no rows.
    QCOMPARE(rowsOf(m_statistics->answer(Dialect::Http, "getStop", period(movingVehicle(), "x", "y"))).size(), 0);
}

void TestDemoStatistics::aRestartTellsTheSamePast_data()
{
    // Each row names an operation and a period: whole days two days before the start, spans across
    // a midnight for tracks and fuel and mileage, and the morning of the first start before it
    // began.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    const QString day = QStringLiteral("2026-01-08");
    for (const char *operation : { "getRange", "getStop", "getWarn", "getMultiMediaList" }) {
        QTest::addRow("%s, two days before", operation)
            << QString::fromLatin1(operation) << day + QStringLiteral(" 00:00:00") << day + QStringLiteral(" 23:59:59");
    }
    for (const char *operation : { "track", "getFuelamountAndMileage" }) {
        QTest::addRow("%s, over a midnight", operation)
            << QString::fromLatin1(operation) << day + QStringLiteral(" 23:30:00")
            << QStringLiteral("2026-01-09 00:29:59");
    }
    // The morning of the first start, before it.
    QTest::newRow("track, the first start's morning")
        << QStringLiteral("track") << QStringLiteral("2026-01-10 07:00:00") << QStringLiteral("2026-01-10 08:00:00");
    QTest::newRow("getFuelamountAndMileage, the first start's morning")
        << QStringLiteral("getFuelamountAndMileage") << QStringLiteral("2026-01-10 07:00:00")
        << QStringLiteral("2026-01-10 08:00:00");
    // Stops that end before the first start (one under way then ends there).
    QTest::newRow("getStop, the first start's morning")
        << QStringLiteral("getStop") << QStringLiteral("2026-01-10 00:00:00") << QStringLiteral("2026-01-10 08:00:00");
    QTest::newRow("getWarn, the first start's morning")
        << QStringLiteral("getWarn") << QStringLiteral("2026-01-10 00:00:00") << QStringLiteral("2026-01-10 09:29:59");
}

// A back end started later tells every vehicle's past as one started earlier did.
void TestDemoStatistics::aRestartTellsTheSamePast()
{
    QFETCH(QString, operation);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    // Collects one answer per vehicle in world order. Speed and FuelAmount arguments are added for
    // operations that read them, and tracks come from DemoTracks as compact JSON, or an empty
    // string when there is none.
    const auto answers = [&](const DemoWorld &world, const DemoStatistics &statistics) {
        QStringList out;
        for (const DemoVehicle &v : world.vehicles()) {
            QHash<QString, QString> arguments = period(v.terminalId, begin, end);
            arguments.insert(QStringLiteral("Speed"), QStringLiteral("0"));
            arguments.insert(QStringLiteral("FuelAmount"), QStringLiteral("0"));
            if (operation == QLatin1String("track")) {
                const auto track = DemoTracks(world).track(v.terminalId, QDateTime::fromString(begin, Qt::ISODate),
                                                           QDateTime::fromString(end, Qt::ISODate));
                out.append(track ? QString::fromUtf8(QJsonDocument(*track).toJson(QJsonDocument::Compact)) : QString());
            } else {
                out.append(statistics.answer(Dialect::Http, operation, arguments).value_or(QString()));
            }
        }
        return out;
    };
    const QStringList first = answers(*m_world, *m_statistics);
    qsizetype told = 0;
    // Counts answers longer than four characters, so at least one vehicle must say more than a
    // short empty answer such as [] or 0.0.
    for (const QString &answer : first)
        told += answer.size() > 4 ? 1 : 0;
    QVERIFY2(told > 0, qPrintable(first.join(u'\n')));

    // Restarts seven and a quarter hours later the same day, and two days later less three hours.
    // Each builds a fresh world with the same settings, and answers are compared vehicle by
    // vehicle, which relies on the vehicles keeping their order.
    for (const QDateTime &restart : { start.addSecs(7 * 3600 + 15 * 60), start.addDays(2).addSecs(-3 * 3600) }) {
        m_clock->setNow(restart);
        DemoWorld world(m_world->settings());
        DemoStatistics statistics(world, world.settings().worldNumber);
        const QStringList again = answers(world, statistics);
        for (qsizetype i = 0; i < first.size(); ++i)
            QCOMPARE(again.at(i), first.at(i));
    }
}

void TestDemoStatistics::everyVehicleHasAlarmsEveryDay_data()
{
    QTest::addColumn<QDateTime>("startedAt");
    // Start moments in the morning, just after midnight and late at night, so today's window is
    // long, very short or nearly a whole day.
    QTest::newRow("in the morning") << start;
    QTest::newRow("just after midnight") << QDateTime(start.date(), QTime(0, 10));
    QTest::newRow("late at night") << QDateTime(start.date(), QTime(23, 50));
}

// The statistics tab asks for today's alarms, from midnight to the current
// minute, when it is first opened: on a fresh demo every vehicle has some of
// several types today, and on each day of the month before. They lie where
// the drive had the vehicle, an overspeed alarm only above the limit.
void TestDemoStatistics::everyVehicleHasAlarmsEveryDay()
{
    QFETCH(QDateTime, startedAt);
    // The init world is dropped so that a default DemoWorld is built with the clock already at
    // this start.
    m_statistics.reset();
    m_world.reset();
    m_clock->setNow(startedAt);
    DemoWorld world;
    const DemoStatistics statistics(world, world.settings().worldNumber);
    // Default settings give 23 vehicles.
    QCOMPARE(world.vehicles().size(), 23);
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The month before once; today and yesterday at every start.
    const int days = startedAt == start ? DemoStatistics::HistoryDays : 2;
    for (const DemoVehicle &v : world.vehicles()) {
        for (int daysAgo = 0; daysAgo < days; ++daysAgo) {
            const QDate day = startedAt.date().addDays(-daysAgo);
            const QDateTime from(day, QTime(0, 0));
            // Today's window ends at the 59th second of the start minute: a start at 00:10 queries
            // up to 00:10:59.
            const QDateTime to = daysAgo == 0
                ? QDateTime(day, QTime(startedAt.time().hour(), startedAt.time().minute(), 59))
                : QDateTime(day, QTime(23, 59, 59));
            // An offline vehicle has told nothing since it went off.
            if (!v.online && to > v.time)
                continue;
            const QJsonArray rows = rowsOf(statistics.answer(
                Dialect::Http, "getWarn", period(v.terminalId, from.toString(timeFormat), to.toString(timeFormat))));
            QSet<int> types;
            for (const QJsonValue &row : rows) {
                QVERIFY(AlarmTypes::isKnownCode(row[QLatin1String("WarnType")].toInt(), true));
                types.insert(row[QLatin1String("WarnType")].toInt());
            }
            const QString what = QStringLiteral("%1 on %2: %3 alarms of %4 types")
                                     .arg(v.plate, day.toString(Qt::ISODate))
                                     .arg(rows.size())
                                     .arg(types.size());
            // Today needs at least two alarms of two types, earlier days at least six alarms of
            // three types.
            QVERIFY2(types.size() >= (daysAgo == 0 ? 2 : 3), qPrintable(what));
            QVERIFY2(rows.size() >= (daysAgo == 0 ? 2 : 6), qPrintable(what));

            // Every recorded alarm must lie on the world's fix at its time: the same position, the
            // speed rounded to whole km/h, the same direction, and for overspeed a fix speed above
            // OverspeedKmh.
            for (const DemoStatistics::AlarmRecord &alarm : statistics.day(v.terminalId, day).alarms) {
                const DemoWorld::Fix fix = world.fixAt(v, alarm.time);
                QCOMPARE(alarm.lonLat, fix.lonLat);
                QCOMPARE(alarm.speedKmh, int(std::lround(fix.speedKmh)));
                QCOMPARE(alarm.direction, fix.direction);
                if (alarm.bit == DemoWorld::OverspeedBit)
                    QVERIFY(fix.speedKmh > DemoWorld::OverspeedKmh);
            }
        }
    }
}

// An offline vehicle went off at one moment, whenever the back end was
// started (at night or at noon, days apart or some minutes): every start
// tells the same drive up to that moment, its alarms and its stops, and
// nothing since.
void TestDemoStatistics::anOfflineVehicleTellsTheSamePastFromEveryStart()
{
    m_statistics.reset();
    m_world.reset();
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // Within a month of the offline vehicles going off, so that their last
    // days are still on record.
    const QList<QDateTime> starts { QDateTime(QDate(2025, 2, 8), QTime(1, 0)),
                                    QDateTime(QDate(2025, 2, 8), QTime(12, 0)),
                                    QDateTime(QDate(2025, 2, 8), QTime(12, 0, 45)),
                                    QDateTime(QDate(2025, 2, 17), QTime(18, 40)) };
    QDateTime wentOff;
    QStringList first;
    for (const QDateTime &startedAt : starts) {
        m_clock->setNow(startedAt);
        DemoWorld world;
        const DemoStatistics statistics(world, world.settings().worldNumber);
        QStringList told;
        int offline = 0;
        for (const DemoVehicle &v : world.vehicles()) {
            if (v.online)
                continue;
            ++offline;
            // Each offline vehicle went off before the start, and its last report is that moment.
            QVERIFY2(v.time < startedAt, qPrintable(v.time.toString(Qt::ISODate)));
            QCOMPARE(world.lastReport(v), v.time);
            if (!wentOff.isValid())
                wentOff = v.time;
            // Everything told is gathered into one list and compared between starts, the went-off
            // times included.
            told.append(v.time.toString(Qt::ISODate));
            // The day before it went off, that day, the day after, and the
            // day before the first starts, as the statistics tab asks.
            const QDate day = v.time.date();
            // The last entry is a fixed day, the day before the first starts.
            for (const QDate &date : { day.addDays(-1), day, day.addDays(1), QDate(2025, 2, 7) }) {
                const QString begin = QDateTime(date, QTime(0, 0)).toString(timeFormat);
                const QString end = QDateTime(date, QTime(23, 59, 59)).toString(timeFormat);
                for (const char *operation : { "getRange", "getWarn", "getStop" })
                    told.append(
                        statistics.answer(Dialect::Http, QLatin1String(operation), period(v.terminalId, begin, end))
                            .value_or(QString()));
            }
            // Its track of the hours before it went off, up to the day's end.
            const auto track
                = DemoTracks(world).track(v.terminalId, v.time.addSecs(-2 * 3600), QDateTime(day, QTime(23, 59, 59)));
            QVERIFY(track && !track->isEmpty());
            told.append(QString::fromUtf8(QJsonDocument(*track).toJson(QJsonDocument::Compact)));
            // It drove up to its last report and told nothing after it.
            QCOMPARE(track->last()[QLatin1String("GPSTime")].toString(), v.time.toString(timeFormat));
            const DemoStatistics::Day last = statistics.day(v.terminalId, day);
            QVERIFY2(last.km > 1, qPrintable(QString::number(last.km)));
            QVERIFY(!last.alarms.isEmpty());
            QVERIFY(last.alarms.last().time <= v.time);
            const DemoStatistics::Day after = statistics.day(v.terminalId, day.addDays(1));
            // The day after it went off has no mileage, alarms or stops.
            QCOMPARE(after.km, 0.0);
            QVERIFY(after.alarms.isEmpty() && after.stops.isEmpty());
        }
        // Two vehicles are offline at every start.
        QCOMPARE(offline, 2);
        if (first.isEmpty())
            first = told;
        else
            QCOMPARE(told, first);
    }
    // It went off weeks before the first start.
    QVERIFY(wentOff < starts.first().addDays(-7));
}

#include "tst_DemoStatistics.moc"
QUONDA_TEST(TestDemoStatistics)
