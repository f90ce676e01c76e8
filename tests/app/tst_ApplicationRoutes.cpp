/*
 * Checks that, after ApplicationRoutes::install(), TabScreenFactory builds the concrete view for
 * each vehicle tab index (1 real-time position, 3 status, 5 statistics, 6 more), with the main
 * view as its parent and the car message that was set on the main view beforehand. Each tab test
 * installs the routes itself, so it runs the same in any order. The password and login screens
 * come from static makers instead of the factory.
 */
#include "app/ApplicationRoutes.h"

#include "TestRegistry.h"

#include "control/password/VEMCarModifyPassViewController.h"
#include "control/status/VEMVehicleStatusView.h"
#include "core/entities/CarMsgEntity.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "session/login/LoginFields.h"
#include "session/login/VEMLogin.h"
#include "session/more/VEMMoreView.h"
#include "session/vehicle/TabScreenFactory.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/statistics/VEMStatisticsManagerView.h"

#include <QTest>

#include <memory>

class TestApplicationRoutes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void moreTabIsTheRealOne();
    void statusTabAndPasswordScreenAreTheRealOnes();
    void realtimeTabIsTheRealOne();
    void statisticsTabIsTheRealOne();
    void loginScreenOffersItsFields();
};

void TestApplicationRoutes::statisticsTabIsTheRealOne()
{
    ApplicationRoutes::install();
    QVERIFY(TabScreenFactory::hasMaker(5));
    VEMSingleUserMain main;
    CarMsgEntity car;
    car.TerminalID = QStringLiteral("13800000001");
    main.setCarMsg(car);

    std::unique_ptr<Screen> tab(TabScreenFactory::make(5, main));
    auto *statistics = qobject_cast<VEMStatisticsManagerView *>(tab.get());
    QVERIFY(statistics);
    // The main view is cast to the host interface so both sides are the same pointer type; the
    // cast also adjusts for that base's offset within the main view.
    QCOMPARE(statistics->parentView(), static_cast<VehicleTabHost *>(&main));
    QCOMPARE(statistics->carMsg().TerminalID, car.TerminalID);
    // Beside being the view class, the tab must also be a StatisticsTab.
    QVERIFY(dynamic_cast<StatisticsTab *>(tab.get()));
}

void TestApplicationRoutes::moreTabIsTheRealOne()
{
    ApplicationRoutes::install();
    QVERIFY(TabScreenFactory::hasMaker(6));
    VEMSingleUserMain main;
    CarMsgEntity car;
    car.TerminalID = QStringLiteral("13800000001");
    car.VehicleNO = QStringLiteral("皖A00001");
    main.setCarMsg(car);

    std::unique_ptr<Screen> tab(TabScreenFactory::make(6, main));
    auto *more = qobject_cast<VEMMoreView *>(tab.get());
    QVERIFY(more);
    // The more tab's parent is a different interface of the main view from the one the other tabs
    // use.
    QCOMPARE(more->parentView(), static_cast<MoreTabHost *>(&main));
    QCOMPARE(more->carMsg().TerminalID, car.TerminalID);
    QCOMPARE(more->carMsg().VehicleNO, car.VehicleNO);
}

void TestApplicationRoutes::statusTabAndPasswordScreenAreTheRealOnes()
{
    ApplicationRoutes::install();
    VEMSingleUserMain main;
    CarMsgEntity car;
    car.TerminalID = QStringLiteral("13800000001");
    car.VehicleNO = QStringLiteral("皖A00001");
    main.setCarMsg(car);

    // Index 3 gets no hasMaker check; a null result still fails, since qobject_cast returns null
    // for it.
    std::unique_ptr<Screen> tab(TabScreenFactory::make(3, main));
    auto *status = qobject_cast<VEMVehicleStatusView *>(tab.get());
    QVERIFY(status);
    QCOMPARE(status->parentView(), static_cast<VehicleTabHost *>(&main));
    QCOMPARE(status->carMsg().TerminalID, car.TerminalID);

    // Built from the car message alone, with no main view involved.
    std::unique_ptr<Screen> password(VEMMoreView::makePasswordScreen(car));
    auto *change = qobject_cast<VEMCarModifyPassViewController *>(password.get());
    QVERIFY(change);
    QCOMPARE(change->carMsg().VehicleNO, car.VehicleNO);
}

void TestApplicationRoutes::realtimeTabIsTheRealOne()
{
    ApplicationRoutes::install();
    QVERIFY(TabScreenFactory::hasMaker(1));
    VEMSingleUserMain main;
    CarMsgEntity car;
    car.TerminalID = QStringLiteral("13800000001");
    car.VehicleNO = QStringLiteral("皖A00001");
    main.setCarMsg(car);
    // Set before the tab is made; the check at the end shows the view took it over.
    main.setIsOnLine(true);

    std::unique_ptr<Screen> tab(TabScreenFactory::make(1, main));
    auto *realtime = qobject_cast<VEMRealTimePositionView *>(tab.get());
    QVERIFY(realtime);
    QCOMPARE(realtime->realTimeParentView(), static_cast<VehicleTabHost *>(&main));
    QCOMPARE(realtime->carMsg().TerminalID, car.TerminalID);
    QVERIFY(realtime->isOnLine());
}

void TestApplicationRoutes::loginScreenOffersItsFields()
{
    // No install() here: this maker is called directly.
    std::unique_ptr<Screen> screen(ApplicationRoutes::makeLoginScreen());
    auto *login = qobject_cast<VEMLogin *>(screen.get());
    QVERIFY(login);
    auto *fields = dynamic_cast<LoginFields *>(screen.get());
    QVERIFY(fields);
    QCOMPARE(fields->usernameTextField(), login->userNameField());
    QCOMPARE(fields->passwordTextField(), login->passwordField());
    // Guards against both sides being null, which would let the comparisons above pass without
    // showing anything.
    QVERIFY(fields->usernameTextField());
}

QUONDA_TEST(TestApplicationRoutes)
#include "tst_ApplicationRoutes.moc"
