#include "app/ApplicationRoutes.h"

#include "SessionReset.h"
#include "TestRegistry.h"

#include "core/util/Deployment.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "session/login/LoginRoutes.h"
#include "session/vehicle/UniformViewController.h"
#include "stats/StatisticsRoutes.h"
#include "stats/alarms/VEMAlarmDetailView.h"
#include "stats/alarms/VEMAlarmInfoView.h"
#include "stats/chart/VEMOilStatisticsView.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The alarm detail, the alarm statistics and the chart are the real screens
// wherever the application opens them: the banner of the vehicle screen, the
// login screen's launch push and the statistics results. (Its file name keeps it
// after the start-up tests, which need the alarm archive not made yet.)
class TestStatsRoutes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void alarmDetailFromTheBannerAndTheLaunchPush();
    void statisticsResults();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStatsRoutes::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppPaths::setRoot(m_dir->path());
    resetSessionForTest();
    // The detail screens look addresses up: nobody answers here.
    Deployment::setValue(Deployment::GeocoderPrimary, QStringLiteral("http://127.0.0.1:1"));
    Deployment::setValue(Deployment::GeocoderFallback, QStringLiteral("http://127.0.0.1:1"));
    ApplicationRoutes::install();
}

void TestStatsRoutes::cleanup()
{
    // Address lookups of the detail screens end before the folder goes.
    Background::pool().waitForDone(30000);
    QCoreApplication::processEvents();
    Deployment::clearOverrides();
    AppPaths::setRoot(QString());
    m_dir.reset();
}

void TestStatsRoutes::alarmDetailFromTheBannerAndTheLaunchPush()
{
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = QStringLiteral("皖A12345");
    alarm->content = QStringLiteral("紧急报警");
    std::unique_ptr<Screen> fromBanner(UniformViewController::makeAlarmDetailView(alarm));
    auto *detail = qobject_cast<VEMAlarmDetailView *>(fromBanner.get());
    QVERIFY(detail);
    QCOMPARE(detail->data(), alarm);
    std::unique_ptr<Screen> fromLaunch(LoginRoutes::applicationRoutes().makeAlarmDetail(alarm));
    detail = qobject_cast<VEMAlarmDetailView *>(fromLaunch.get());
    QVERIFY(detail);
    QCOMPARE(detail->data(), alarm);
}

void TestStatsRoutes::statisticsResults()
{
    std::unique_ptr<Screen> alarms(StatisticsRoutes::makeAlarmInfo({ AlarmInfoEntity() }));
    auto *info = qobject_cast<VEMAlarmInfoView *>(alarms.get());
    QVERIFY(info);
    QCOMPARE(info->alarmInfoData().size(), 1);
    const QJsonArray records { QJsonObject { { QStringLiteral("GPSTime"), QStringLiteral("2026-01-01 08:00:00") },
                                             { QStringLiteral("Mileage"), 100 } } };
    std::unique_ptr<Screen> chart(
        StatisticsRoutes::makeOilStatistics(records, QStringLiteral(" 2026-01-01  08:00:00"), QString()));
    auto *oil = qobject_cast<VEMOilStatisticsView *>(chart.get());
    QVERIFY(oil);
    QCOMPARE(oil->chartData().count(), 1);
    QCOMPARE(oil->startTime(), QStringLiteral(" 2026-01-01  08:00:00"));
}

QUONDA_TEST(TestStatsRoutes)
#include "tst_StatsRoutes.moc"
