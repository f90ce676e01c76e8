#pragma once

#include "core/entities/Alarm.h"
#include "core/entities/CarMsgEntity.h"
#include "core/entities/GroupMsgEntity.h"

#include <functional>

class Screen;

// The screens the login screen opens, made by the application: the login
// screen knows what to open and with which record, the application knows the
// classes. Each route returns a new screen for the login screen to push; an
// unset route gives a plain placeholder screen named after the screen it
// stands for.
struct LoginRoutes
{
    // The single-vehicle main screen for a vehicle record (initView done).
    std::function<Screen *(const CarMsgEntity &car)> singleUserMain;
    // The fleet main screen for a fleet record.
    std::function<Screen *(const GroupMsgEntity &group)> groupUserMain;
    // The alarm detail screen showing a pushed alarm.
    std::function<Screen *(const AlarmPtr &alarm)> alarmDetail;
    // The server-group screen.
    std::function<Screen *()> settingSystemConfig;
    // The web screen.
    std::function<Screen *()> webView;

    // The routes every new login screen starts with (set once by the application).
    static LoginRoutes applicationRoutes();
    static void setApplicationRoutes(const LoginRoutes &routes);

    Screen *makeSingleUserMain(const CarMsgEntity &car) const;
    Screen *makeGroupUserMain(const GroupMsgEntity &group) const;
    Screen *makeAlarmDetail(const AlarmPtr &alarm) const;
    Screen *makeSettingSystemConfig() const;
    Screen *makeWebView() const;

    // A plain screen with the class name as its object name and the title.
    static Screen *placeholder(const QString &className, const QString &title);
};
