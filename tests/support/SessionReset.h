#pragma once

// Header only: the test areas that include it link the application's libraries;
// the support library itself does not.

#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/DeviceTokenManager.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/util/AlertSink.h"
#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "platform/SecretStore.h"
#include "platform/ui/AlertPresenter.h"

// Every singleton of the session back to its first state, passwords in memory,
// the network reported up, and the alerts of core code shown by the alert
// presenter, where tests read them. Set AppPaths' root first: the alarm
// archive reads its file anew.
inline void resetSessionForTest()
{
    Reachability::setOverride(true);
    AlertSink::setPresenter([](const AlertRequest &alert) {
        AlertPresenter::shared().show(alert.title, alert.message, alert.buttons, alert.onButton);
    });
    AlertPresenter::shared().dismissAll();
    AlertPresenter::shared().clearHistory();
    HttpClient::clearImageCache();
    SettingManager::secretStore().resetForTest(SecretStore::Backend::Memory);
    SettingManager::sharedInstance().resetForTest();
    AppMemoryData::sharedInstance().resetForTest();
    DeviceTokenManager::sharedInstance().resetForTest();
    TerminalIDManager::sharedInstance().resetForTest();
    AlarmManager::globalAlarmManager().resetForTest();
}
