#include "app/AppDelegate.h"
#include "app/ApplicationRoutes.h"

#include "RenderShot.h"
#include "SessionReset.h"
#include "TestRegistry.h"

#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "core/util/AlertSink.h"
#include "core/util/Deployment.h"
#include "peers/DemoPeers.h"
#include "peers/DemoStatistics.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/PushService.h"
#include "platform/Reachability.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreCell.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/statistics/RangeCell.h"
#include "stats/statistics/StopRunCell.h"
#include "stats/statistics/VEMRangeView.h"
#include "stats/statistics/VEMStatisticsManagerView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr int patienceMs = 20000;

void typeText(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void tap(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

// A single-vehicle user of the demo opens the statistics tab and looks at the
// mileage of the last seven days and the stop periods of yesterday: the real
// application against every demo peer, the clock virtual.
class TestStatisticsRoad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void mileageOfTheWeekAndYesterdaysStops();

private:
    Screen *topScreen() const;
    VEMStatisticsManagerView *openStatisticsTab();

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<DemoPeers> m_peers;
    std::unique_ptr<AppDelegate> m_delegate;
};

void TestStatisticsRoad::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setRoot(m_root->path());
    ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2026, 1, 8), QTime(16, 20)));

    DemoPeers::Settings settings;
    settings.basePort = 0;
    settings.world.singleVehicles = 2;
    settings.world.fleetVehicles = 2;
    settings.world.alarmIntervalMs = 0;
    QCoreApplication::setApplicationVersion(settings.storeVersion);
    m_peers = std::make_unique<DemoPeers>(settings);
    QString error;
    QVERIFY2(m_peers->start(&error), qPrintable(error));
    for (const auto &[key, value] : m_peers->deploymentValues())
        Deployment::setValue(key.toUtf8().constData(), value);

    resetSessionForTest();
    MoreManager::sharedInstance().resetForTest();
    VEMGroupUserMain::resetSharedRefreshLockForTest();
    PushService::sharedInstance().setEndpoint(QUrl(Deployment::value(Deployment::PushEndpoint)));

    ApplicationRoutes::install();
    m_delegate = std::make_unique<AppDelegate>(&ApplicationRoutes::makeLoginScreen);
    QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
    QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
}

void TestStatisticsRoad::cleanup()
{
    m_delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PushService &push = PushService::sharedInstance();
    push.close();
    push.setEndpoint(QUrl());
    push.registerDeviceToken(QByteArray());
    Background::pool().waitForDone(30000);
    QCoreApplication::sendPostedEvents();
    AlertPresenter::shared().dismissAll();
    AlertSink::setPresenter({});
    Reachability::setOverride(std::nullopt);
    Deployment::clearOverrides();
    m_peers.reset();
    QCoreApplication::setApplicationVersion(QString());
    QTest::qWait(1);
    m_clock.reset();
    AppPaths::setRoot(QString());
    m_root.reset();
}

Screen *TestStatisticsRoad::topScreen() const
{
    return m_delegate->window()->navigationController()->topViewController();
}

VEMStatisticsManagerView *TestStatisticsRoad::openStatisticsTab()
{
    const DemoVehicle vehicle = m_peers->world()->vehicles().first();
    auto *login = qobject_cast<VEMLogin *>(m_delegate->viewControllerLogin());
    if (!login)
        return nullptr;
    typeText(login->usernameTextField(), vehicle.plate);
    typeText(login->passwordTextField(), vehicle.password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([this] { return qobject_cast<VEMSingleUserMain *>(topScreen()); }, patienceMs))
        return nullptr;
    auto *main = qobject_cast<VEMSingleUserMain *>(topScreen());
    if (!QTest::qWaitFor([main] { return main->tabScreen(5) != nullptr; }, patienceMs))
        return nullptr;
    QTest::mouseClick(main->tabBar()->button(5), Qt::LeftButton);
    QTest::qWaitFor([main] { return main->tabBar()->selectedTag() == 5; }, patienceMs);
    auto *tab = qobject_cast<VEMStatisticsManagerView *>(main->tabScreen(5));
    if (tab)
        QTest::qWaitFor([tab] { return tab->isVisible(); }, patienceMs);
    return tab;
}

void TestStatisticsRoad::mileageOfTheWeekAndYesterdaysStops()
{
    VEMStatisticsManagerView *tab = openStatisticsTab();
    QVERIFY(tab);
    const QString terminal = m_peers->world()->vehicles().first().terminalId;
    QCOMPARE(tab->carMsg().TerminalID, terminal);
    const QDate today = m_clock->now().date();

    // The mileage of the last seven days: from six days ago to today.
    tap(tab->cellForRow(0, 1));
    QVERIFY(tab->chooseTimeView());
    tap(tab->beginDate());
    QVERIFY(tab->isDatePickerShown());
    tab->datePicker()->pick(QDateTime(today.addDays(-6), QTime(0, 0)));
    QCOMPARE(tab->beginDate()->text(), QStringLiteral(" 2026-01-02"));
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("statistics_dialog_app.png")));
    tap(tab->okButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMRangeView *>(topScreen()), patienceMs);
    auto *range = qobject_cast<VEMRangeView *>(topScreen());
    QCOMPARE(range->rangerData().size(), 7);
    QCOMPARE(range->numberOfRows(), 9);
    qint64 sum = 0;
    for (int i = 0; i < 7; ++i) {
        const QDate day = today.addDays(i - 6);
        const double km = m_peers->statistics()->day(terminal, day).km;
        RangeCell *cell = range->cellForRow(i + 1);
        QCOMPARE(cell->drivingDate()->text(), day.toString(Qt::ISODate));
        QCOMPARE(cell->drivingMileage()->text(), QString::number(km, 'f', 1));
        sum += qint64(QString::number(km, 'f', 1).toDouble());
    }
    QVERIFY(sum > 0);
    QCOMPARE(range->cellForRow(8)->texts(), (QStringList { QStringLiteral("合计"), QString::number(sum) }));
    QCOMPARE(range->queryDate()->text(), QStringLiteral("查询日期:2026-01-02 -- 2026-01-08"));
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("statistics_mileage.png")));

    // Back on the menu, which takes touches again; yesterday's stops.
    range->onBack();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMSingleUserMain *>(topScreen()), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(tab->isTableInteractionEnabled(), patienceMs);
    tap(tab->cellForRow(0, 2));
    QVERIFY(tab->chooseTimeView());
    QCOMPARE(tab->beginDate()->text(), QStringLiteral(" 2026-01-07"));
    tap(tab->okButton());
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VEMStopRuningView *>(topScreen()), patienceMs);
    auto *stops = qobject_cast<VEMStopRuningView *>(topScreen());
    const DemoStatistics::Day yesterday = m_peers->statistics()->day(terminal, today.addDays(-1));
    QCOMPARE(stops->stopRunData().size(), yesterday.stops.size());
    QVERIFY(!yesterday.stops.isEmpty());
    StopRunCell *first = stops->cellForRow(1);
    QCOMPARE(first->bTime()->text(), yesterday.stops.first().begin.toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(first->eTime()->text(), yesterday.stops.first().end.toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(stops->chooseDate()->text(), QStringLiteral("查询日期: 2026-01-07"));
    QVERIFY(AlertPresenter::shared().history().isEmpty());
    QVERIFY(RenderShot::save(m_delegate->window()->grab().toImage(), QStringLiteral("statistics_stops_demo.png")));
}

QUONDA_TEST(TestStatisticsRoad)
#include "tst_StatisticsRoad.moc"
