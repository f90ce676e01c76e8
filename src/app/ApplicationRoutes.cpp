#include "app/ApplicationRoutes.h"

#include "map/fleet/VEMGroupCarView.h"
#include "session/fleet/VEMGroupUserMain.h"
#include "session/login/LoginRoutes.h"
#include "session/login/VEMLogin.h"
#include "session/more/VEMMoreView.h"
#include "session/more/VEMSettingSystemConfigView.h"
#include "session/more/VEMWebView.h"
#include "session/vehicle/TabScreenFactory.h"
#include "session/vehicle/VEMSingleUserMain.h"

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
    LoginRoutes::setApplicationRoutes(routes);

    VEMGroupUserMain::setFleetMapRoute(
        [](const QList<CarMsgEntity> &cars, const QVariantMap &data, VEMGroupUserMain *parent) -> Screen * {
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

Screen *ApplicationRoutes::makeLoginScreen()
{
    return new VEMLogin;
}
