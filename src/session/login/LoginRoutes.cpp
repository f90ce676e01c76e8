/*
 * Keeps one process-wide set of login routes and turns each route call into a screen. A set route
 * builds the real screen; an unset one gives a bare Screen named after the class it stands for and
 * titled with the application title.
 */
#include "session/login/LoginRoutes.h"

#include "platform/ui/Screen.h"

namespace {
// A function-local static, created on first use. applicationRoutes hands out copies and
// setApplicationRoutes overwrites this one, so a copy taken earlier is not changed by a later set.
LoginRoutes &sharedRoutes()
{
    static LoginRoutes routes;
    return routes;
}

const QString appTitle = QStringLiteral("Quonda北斗");
} // namespace

LoginRoutes LoginRoutes::applicationRoutes()
{
    return sharedRoutes();
}

void LoginRoutes::setApplicationRoutes(const LoginRoutes &routes)
{
    sharedRoutes() = routes;
}

Screen *LoginRoutes::placeholder(const QString &className, const QString &title)
{
    auto *screen = new Screen;
    screen->setObjectName(className);
    screen->setTitle(title);
    return screen;
}

Screen *LoginRoutes::makeSingleUserMain(const CarMsgEntity &car) const
{
    return singleUserMain ? singleUserMain(car) : placeholder(QStringLiteral("VEMSingleUserMain"), appTitle);
}

Screen *LoginRoutes::makeGroupUserMain(const GroupMsgEntity &group) const
{
    return groupUserMain ? groupUserMain(group) : placeholder(QStringLiteral("VEMGroupUserMain"), appTitle);
}

Screen *LoginRoutes::makeAlarmDetail(const AlarmPtr &alarm) const
{
    return alarmDetail ? alarmDetail(alarm) : placeholder(QStringLiteral("VEMAlarmDetailView"), appTitle);
}

Screen *LoginRoutes::makeSettingSystemConfig() const
{
    return settingSystemConfig ? settingSystemConfig()
                               : placeholder(QStringLiteral("VEMSettingSystemConfigView"), appTitle);
}

Screen *LoginRoutes::makeWebView() const
{
    return webView ? webView() : placeholder(QStringLiteral("VEMWebView"), appTitle);
}
