// The demo back end's answers about one vehicle and one day tell one story:
// the day's mileage, the last mileage of the day's chart and the distance
// along the day's track agree, the stop periods are where the track stands,
// and the chart's speeds are the track's.
#include "peers/DemoDrive.h"
#include "peers/DemoPeers.h"
#include "peers/FakeWebService.h"
#include "peers/PeerWait.h"
#include "platform/HttpClient.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <cmath>

namespace {
// A Saturday afternoon; the demo has been running for some minutes. Some
// weeks into the drives, so that the month of records holds the day the
// offline vehicles went off.
const QDateTime demoStart(QDate(2025, 2, 8), QTime(15, 20));
constexpr int minutesRunning = 10;
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

enum Kind { Single, RingRoad, Parked, Offline };

QDateTime readTime(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), timeFormat);
}
} // namespace

class TestDemoAgreement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void oneDayOneDrive_data();
    void oneDayOneDrive();
    void theTrackShowsTheDrivesSpeeds();
    void theMobileSitesLinkLeadsToItsSecondPage();

private:
    QByteArray get(const QString &operation, const QList<QPair<QString, QString>> &arguments);
    QJsonArray rows(const QString &operation, const QList<QPair<QString, QString>> &arguments);
    const DemoVehicle *vehicleOf(int kind) const;

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<DemoPeers> m_peers;
};

void TestDemoAgreement::initTestCase()
{
    m_clock = std::make_unique<VirtualClock>(demoStart);
    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.alarmIntervalMs = 0;
    m_peers = std::make_unique<DemoPeers>(settings);
    QString error;
    QVERIFY2(m_peers->start(&error), qPrintable(error));
    // The vehicles report as the minutes pass.
    m_clock->advance(minutesRunning * 60 * 1000);
}

void TestDemoAgreement::cleanupTestCase()
{
    m_peers.reset();
    m_clock.reset();
}

QByteArray TestDemoAgreement::get(const QString &operation, const QList<QPair<QString, QString>> &arguments)
{
    QUrl url(m_peers->webService().httpBaseUrl() + u'/' + operation);
    QUrlQuery query;
    query.setQueryItems(arguments);
    url.setQuery(query);
    HttpRequest request;
    request.url = url;
    request.timeoutMs = 60000;
    const HttpReply reply = callWhileServing([request] { return HttpClient::get(request); });
    return reply.isSuccess() ? reply.body : QByteArray("failed");
}

QJsonArray TestDemoAgreement::rows(const QString &operation, const QList<QPair<QString, QString>> &arguments)
{
    return QJsonDocument::fromJson(get(operation, arguments)).array();
}

const DemoVehicle *TestDemoAgreement::vehicleOf(int kind) const
{
    for (const DemoVehicle &v : m_peers->world()->vehicles()) {
        const bool fits = kind == Single ? !v.inFleet
            : kind == RingRoad           ? v.online && v.route == 4
            : kind == Parked             ? v.route < 0
                                         : !v.online;
        if (fits)
            return &v;
    }
    return nullptr;
}

void TestDemoAgreement::oneDayOneDrive_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("daysAgo");
    QTest::newRow("single vehicle, today so far") << int(Single) << 0;
    QTest::newRow("single vehicle, yesterday") << int(Single) << 1;
    QTest::newRow("single vehicle, a month ago") << int(Single) << 30;
    QTest::newRow("ring-road vehicle, a week ago") << int(RingRoad) << 7;
    // An offline vehicle's day is the one it went off, weeks before.
    QTest::newRow("offline vehicle, the day it went off") << int(Offline) << 0;
    QTest::newRow("parked vehicle, yesterday") << int(Parked) << 1;
}

void TestDemoAgreement::oneDayOneDrive()
{
    QFETCH(int, kind);
    QFETCH(int, daysAgo);
    const DemoVehicle *v = vehicleOf(kind);
    QVERIFY(v);
    const QDate date = kind == Offline ? v->time.date() : demoStart.date().addDays(-daysAgo);
    QVERIFY(date >= demoStart.date().addDays(-DemoWorld::HistoryDays));
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    // As the statistics tab asks: the mileage query for the whole day, the
    // other queries from 00:00 to the end time of the dialog.
    const QString begin = day + QStringLiteral(" 00:00:00");
    const QString end = day + QStringLiteral(" 23:59:59");
    const QList<QPair<QString, QString>> period { { QStringLiteral("TerminalID"), v->terminalId },
                                                  { QStringLiteral("ServerHost"), QStringLiteral("127.0.0.1") },
                                                  { QStringLiteral("BeginDate"), begin },
                                                  { QStringLiteral("EndDate"), end } };

    bool read = false;
    const double mileageKm = QString::fromUtf8(get(QStringLiteral("getRange"), period)).toDouble(&read);
    QVERIFY(read);

    const QJsonArray chart
        = rows(QStringLiteral("getFuelamountAndMileage"),
               period
                   + QList<QPair<QString, QString>> { { QStringLiteral("FuelAmount"), QStringLiteral("0") },
                                                      { QStringLiteral("Speed"), QStringLiteral("0") } });
    QVERIFY(!chart.isEmpty());
    // The chart shows the mileage since its first sample, as whole kilometres of the odometer.
    const qint64 chartKm
        = chart.last()[QLatin1String("Mileage")].toInteger() - chart.first()[QLatin1String("Mileage")].toInteger();

    // The minimum speed 0: the standing steps too.
    const QJsonArray track = rows(QStringLiteral("getListGps"),
                                  period + QList<QPair<QString, QString>> { { QStringLiteral("Speed"), "0" } });
    QVERIFY(!track.isEmpty());
    double trackMetres = 0;
    for (qsizetype i = 1; i < track.size(); ++i) {
        const auto point = [&track](qsizetype at) {
            return QPointF(track.at(at)[QLatin1String("Longitude")].toDouble() / 1e6,
                           track.at(at)[QLatin1String("Latitude")].toDouble() / 1e6);
        };
        trackMetres += DemoWorld::metresBetween(point(i - 1), point(i));
    }
    const QString figures = QStringLiteral("mileage %1 km, chart %2 km, track %3 km")
                                .arg(mileageKm)
                                .arg(chartKm)
                                .arg(trackMetres / 1000.0);
    QVERIFY2(std::abs(chartKm - mileageKm) < 1, qPrintable(figures));
    QVERIFY2(std::abs(trackMetres / 1000.0 - mileageKm) < 1, qPrintable(figures));
    if (kind == Parked)
        QCOMPARE(mileageKm, 0.0);
    else if (kind != Offline)
        QVERIFY2(mileageKm > 20, qPrintable(figures));

    // No stop period holds a step at or above the stop threshold, the
    // vehicle stands on the track wherever it stood for a minute or more,
    // and it stands in one place through a stop.
    const QJsonArray stops = rows(QStringLiteral("getStop"), period);
    QVERIFY(!stops.isEmpty());
    QList<QPair<QDateTime, QDateTime>> stopPeriods;
    for (const QJsonValue &stop : stops) {
        const QDateTime from = readTime(stop[QLatin1String("BTime")]);
        const QDateTime to = readTime(stop[QLatin1String("ETime")]);
        // Each stop lasts as long as it says.
        QCOMPARE(stop[QLatin1String("TimeNum")].toString().toLongLong(), from.secsTo(to) / 60);
        stopPeriods.append({ from, to });
    }
    const auto stopOf = [&stopPeriods](const QDateTime &time) -> qsizetype {
        for (qsizetype i = 0; i < stopPeriods.size(); ++i) {
            if (stopPeriods.at(i).first <= time && time <= stopPeriods.at(i).second)
                return i;
        }
        return -1;
    };
    QHash<qsizetype, QSet<QPair<qint64, qint64>>> placesOfStop;
    QDateTime standingSince;
    for (const QJsonValue &step : track) {
        const QDateTime time = readTime(step[QLatin1String("GPSTime")]);
        const bool standing = step[QLatin1String("Speed")].toDouble() < DemoDrive::StopThresholdKmh;
        const qsizetype stop = stopOf(time);
        QVERIFY2(standing || stop < 0, qPrintable(step[QLatin1String("GPSTime")].toString()));
        if (stop >= 0)
            placesOfStop[stop].insert(
                { step[QLatin1String("Latitude")].toInteger(), step[QLatin1String("Longitude")].toInteger() });
        if (!standing)
            standingSince = QDateTime();
        else if (!standingSince.isValid())
            standingSince = time;
        else if (standingSince.secsTo(time) >= 60)
            QVERIFY2(stop >= 0, qPrintable(step[QLatin1String("GPSTime")].toString()));
    }
    // A stop stands in one place.
    for (const QSet<QPair<qint64, qint64>> &places : std::as_const(placesOfStop))
        QCOMPARE(places.size(), 1);
}

void TestDemoAgreement::theTrackShowsTheDrivesSpeeds()
{
    const DemoVehicle *v = vehicleOf(Single);
    const QString day = demoStart.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QList<QPair<QString, QString>> period {
        { QStringLiteral("TerminalID"), v->terminalId },
        { QStringLiteral("ServerHost"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("BeginDate"), day + QStringLiteral(" 00:00:00") },
        { QStringLiteral("EndDate"), day + QStringLiteral(" 23:59:59") },
    };
    const QJsonArray all = rows(QStringLiteral("getListGps"),
                                period + QList<QPair<QString, QString>> { { QStringLiteral("Speed"), "0" } });
    QHash<QString, int> speedAt;
    for (const QJsonValue &step : all)
        speedAt.insert(step[QLatin1String("GPSTime")].toString(), step[QLatin1String("Speed")].toInt());

    // The chart's speed line is the track's speeds, and they vary as a vehicle in town drives.
    const QJsonArray chart
        = rows(QStringLiteral("getFuelamountAndMileage"),
               period
                   + QList<QPair<QString, QString>> { { QStringLiteral("FuelAmount"), QStringLiteral("0") },
                                                      { QStringLiteral("Speed"), QStringLiteral("0") } });
    QSet<int> speeds;
    for (const QJsonValue &sample : chart) {
        const QString time = sample[QLatin1String("GPSTime")].toString();
        QVERIFY2(speedAt.contains(time), qPrintable(time));
        QCOMPARE(sample[QLatin1String("Speed")].toInt(), speedAt.value(time));
        speeds.insert(sample[QLatin1String("Speed")].toInt());
    }
    QVERIFY2(speeds.size() > 10, qPrintable(QString::number(speeds.size())));
    QVERIFY(speeds.contains(0));

    // The minimum speed of the download leaves out the slower steps, the
    // standing ones with the first-run setting 1.
    for (const int minimum : { 1, 30 }) {
        const QJsonArray fast
            = rows(QStringLiteral("getListGps"),
                   period + QList<QPair<QString, QString>> { { QStringLiteral("Speed"), QString::number(minimum) } });
        qsizetype expected = 0;
        for (const int speed : std::as_const(speedAt))
            expected += speed >= minimum ? 1 : 0;
        QCOMPARE(fast.size(), expected);
        QVERIFY(fast.size() < all.size());
    }
}

void TestDemoAgreement::theMobileSitesLinkLeadsToItsSecondPage()
{
    const QUrl site(m_peers->webService().mobileSiteUrl());
    HttpRequest request;
    request.url = site;
    request.timeoutMs = 10000;
    const HttpReply home = callWhileServing([request] { return HttpClient::get(request); });
    QCOMPARE(home.statusCode, 200);
    const QString page = QString::fromUtf8(home.body);
    const qsizetype link = page.indexOf(QStringLiteral("了解更多"));
    QVERIFY(link > 0);
    const qsizetype hrefAt = page.lastIndexOf(QStringLiteral("href=\""), link);
    QVERIFY(hrefAt > 0);
    const qsizetype hrefStart = hrefAt + 6;
    const QString href = page.mid(hrefStart, page.indexOf(u'"', hrefStart) - hrefStart);
    // The link stays on the demo back end, as the page view follows it.
    request.url = site.resolved(QUrl(href));
    QCOMPARE(request.url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(request.url.port(), site.port());
    const HttpReply more = callWhileServing([request] { return HttpClient::get(request); });
    QCOMPARE(more.statusCode, 200);
    QVERIFY(more.body.contains("<html"));
    QVERIFY(QString::fromUtf8(more.body).contains(QStringLiteral("功能介绍")));
    // And that page leads back.
    QVERIFY(more.body.contains("href=\"./\""));
    request.url = site.resolved(QUrl(QStringLiteral("nothing.html")));
    QCOMPARE(callWhileServing([request] { return HttpClient::get(request); }).statusCode, 404);
}

QUONDA_TEST(TestDemoAgreement)
#include "tst_DemoAgreement.moc"
