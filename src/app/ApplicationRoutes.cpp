#include "app/ApplicationRoutes.h"

#include "session/LoginRoutes.h"
#include "session/TabScreenFactory.h"
#include "session/VEMGroupUserMain.h"
#include "session/VEMLogin.h"
#include "session/VEMMoreView.h"
#include "session/VEMSettingSystemConfigView.h"
#include "session/VEMSingleUserMain.h"
#include "session/VEMWebView.h"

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

    TabScreenFactory::setMaker(6, [](VEMSingleUserMain &main) -> Screen * {
        auto *more = new VEMMoreView;
        more->setCarMsg(main.carMsg());
        more->setParentView(&main);
        return more;
    });
}

Screen *ApplicationRoutes::makeLoginScreen()
{
    return new VEMLogin;
}
