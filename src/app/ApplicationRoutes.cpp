#include "app/ApplicationRoutes.h"

#include "session/LoginRoutes.h"
#include "session/VEMGroupUserMain.h"
#include "session/VEMLogin.h"
#include "session/VEMSettingSystemConfigView.h"
#include "session/VEMSingleUserMain.h"
#include "session/VEMWebView.h"

void ApplicationRoutes::install()
{
    LoginRoutes routes;
    routes.singleUserMain = [](const CarMsgEntity &car) -> Screen * {
        auto *screen = new VEMSingleUserMain;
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
}

Screen *ApplicationRoutes::makeLoginScreen()
{
    return new VEMLogin;
}
