/*
 * Wires each screen the application opens to the class that makes it. install fills in the login
 * routes, map tiles, vehicle tabs by index, and the routes of the more, statistics, alarm and
 * fleet screens, each a maker that returns a new screen. install must run before the first login
 * screen is made. makeLoginScreen is the factory the delegate uses for the window's root.
 */
#include "app/ApplicationRoutes.h"

#include "control/password/VEMCarModifyPassViewController.h"
#include "control/remote/VEMRemoteOperation.h"
#include "control/status/VEMVehicleStatusView.h"
#include "map/BaseMapViewController.h"
#include "map/fleet/VEMGroupCarView.h"
#include "map/playback/VEMCoursePlaybackView.h"
#include "map/realtime/VEMRealTimePositionView.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/LoginRoutes.h"
#include "session/login/VEMLogin.h"
#include "session/more/MoreNibs.h"
#include "session/more/VEMMoreView.h"
#include "session/more/VEMSettingSystemConfigView.h"
#include "session/more/VEMWebView.h"
#include "session/vehicle/TabScreenFactory.h"
#include "session/vehicle/UniformViewController.h"
#include "session/vehicle/VEMSingleUserMain.h"
#include "stats/StatisticsRoutes.h"
#include "stats/alarms/VEMAlarmDetailView.h"
#include "stats/alarms/VEMAlarmInfoView.h"
#include "stats/chart/VEMOilStatisticsView.h"

namespace {
// Shared by the login routes and UniformViewController, so an alarm opened from either place gets
// the same detail screen, already holding the alarm.
Screen *makeAlarmDetail(const AlarmPtr &alarm)
{
    auto *detail = new VEMAlarmDetailView;
    detail->setData(alarm);
    return detail;
}
} // namespace
#include "stats/statistics/VEMStatisticsManagerView.h"

void ApplicationRoutes::install()
{
    LoginRoutes routes;
    routes.singleUserMain = [](const CarMsgEntity &car) -> Screen * {
        auto *screen = new VEMSingleUserMain;
        // The tabs are made by a queued task, after the record is set.
        screen->initView();
        screen->setCarMsg(car);
        return screen;
    };
    routes.groupUserMain = [](const GroupMsgEntity &group) -> Screen * {
        auto *screen = new VEMGroupUserMain;
        screen->setGroupMsg(group);
        return screen;
    };
    routes.settingSystemConfig = []() -> Screen * { return new VEMSettingSystemConfigView; };
    routes.webView = []() -> Screen * { return new VEMWebView; };
    routes.alarmDetail = &makeAlarmDetail;
    // The login screens are handed the routes only after every field above is filled.
    LoginRoutes::setApplicationRoutes(routes);
    MoreNibs::registerAll();
    // Every map, also one opened before any map screen (an alarm from a push), draws the configured tiles.
    BaseMapViewController::installTileSource();

    // Each tab maker takes the car record from its host and makes the host the new screen's parent
    // view; the maker is stored under its tab index, here 4 for remote operation.
    TabScreenFactory::setMaker(4, [](VehicleTabHost &host) -> Screen * {
        auto *remote = new VEMRemoteOperation;
        remote->setCarMsg(host.carMsg());
        remote->setParentView(&host);
        return remote;
    });
    TabScreenFactory::setMaker(3, [](VehicleTabHost &host) -> Screen * {
        auto *status = new VEMVehicleStatusView;
        status->setCarMsg(host.carMsg());
        status->setParentView(&host);
        return status;
    });
    VEMMoreView::setPasswordScreenRoute([](const CarMsgEntity &car) -> Screen * {
        auto *password = new VEMCarModifyPassViewController;
        password->setCarMsg(car);
        return password;
    });

    UniformViewController::setAlarmDetailMaker(&makeAlarmDetail);
    // The alarm-info route passes the list of records to a new VEMAlarmInfoView.
    StatisticsRoutes::setAlarmInfoMaker([](const QList<AlarmInfoEntity> &alarmInfos) -> Screen * {
        auto *screen = new VEMAlarmInfoView;
        screen->setAlarmInfoData(alarmInfos);
        return screen;
    });
    StatisticsRoutes::setOilStatisticsMaker(
        [](const QJsonArray &records, const QString &startTime, const QString &endTime) -> Screen * {
            // The oil chart gets the records and its time range through its constructor.
            return new VEMOilStatisticsView(records, startTime, endTime);
        });

    TabScreenFactory::setMaker(1, [](VehicleTabHost &host) -> Screen * {
        auto *realtime = new VEMRealTimePositionView;
        realtime->setCarMsg(host.carMsg());
        // The real-time tab also takes the host's online state, and sets its parent through its
        // own setter, as the playback tab does.
        realtime->setIsOnLine(host.isOnLine());
        realtime->setRealTimeParentView(&host);
        return realtime;
    });
    TabScreenFactory::setMaker(5, [](VehicleTabHost &host) -> Screen * {
        auto *statistics = new VEMStatisticsManagerView;
        statistics->setCarMsg(host.carMsg());
        statistics->setParentView(&host);
        return statistics;
    });
    TabScreenFactory::setMaker(2, [](VehicleTabHost &host) -> Screen * {
        auto *playback = new VEMCoursePlaybackView;
        playback->setCarMsg(host.carMsg());
        playback->setCourseParentView(&host);
        return playback;
    });
    VEMGroupUserMain::setFleetMapRoute(
        [](const QList<CarMsgEntity> &cars, const QVariantMap &data, VEMGroupUserMain *parent) -> Screen * {
            // The fleet map is built from the group's cars and data, and is given the group main
            // screen that asked for it.
            auto *map = new VEMGroupCarView(cars, data);
            map->setParentGroupView(parent);
            return map;
        });

    TabScreenFactory::setMaker(6, [](VehicleTabHost &host) -> Screen * {
        auto *more = new VEMMoreView;
        more->setCarMsg(host.carMsg());
        more->setParentView(&host);
        return more;
    });
}

// Each call makes a new login screen; main passes this function to AppDelegate, which calls it
// once at launch.
Screen *ApplicationRoutes::makeLoginScreen()
{
    return new VEMLogin;
}
