#pragma once

#include "FleetRelay.h"
#include "QuickTry.h"

#include "peers/FakeWebService.h"

#include "core/entities/GroupMsgEntity.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/terminal/FlowCounter.h"
#include "core/terminal/TerminalFrame.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Reachability.h"
#include "platform/SecretStore.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "session/fleet/VEMGroupUserMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace FleetTestSupport {

inline QVariantMap car(const QString &plate, const QString &terminalId, const QString &host = QString(),
                       quint16 port = 0, const QString &available = QStringLiteral("true"))
{
    return { { QStringLiteral("VehicleNO"), plate },     { QStringLiteral("TerminalID"), terminalId },
             { QStringLiteral("PHHost"), host },         { QStringLiteral("PHPort"), QString::number(port) },
             { QStringLiteral("Available"), available }, { QStringLiteral("DBHost"), QStringLiteral("127.0.0.1") } };
}

inline GroupMsgEntity fleet(const QVariantList &cars, const QString &userId = QStringLiteral("1024"))
{
    return GroupMsgEntity::initWithDictionary({ { QStringLiteral("UserID"), userId },
                                                { QStringLiteral("Name"), QStringLiteral("fleet") },
                                                { QStringLiteral("CarMsg"), cars } });
}

// A received frame as the receive loop hands it on (unescaped, owned).
inline TerminalFrame received(const QByteArray &escaped)
{
    return *TerminalFrame::fromBytes(FleetRelay::unescape(escaped));
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the routes of the fleet screen were asked to open.
struct Routes
{
    QList<QPair<CarMsgEntity, bool>> vehicles;
    QList<QList<CarMsgEntity>> maps;
    QList<QVariantMap> mapData;
};

// The fleet screen pushed over a root screen in a phone window, on a virtual
// clock, with state and files reset and the routes recorded.
struct FleetScreen
{
    VirtualClock clock;
    QTemporaryDir root;
    // The web service of the refresh's second login; it knows no fleet user
    // unless a test adds one.
    std::unique_ptr<FakeWebService> webService = std::make_unique<FakeWebService>();
    FakeWebService &web = *webService;
    std::unique_ptr<PhoneWindow> window;
    QPointer<Screen> rootScreen;
    QPointer<VEMGroupUserMain> screen;
    std::shared_ptr<Routes> routes = std::make_shared<Routes>();

    explicit FleetScreen(const GroupMsgEntity &group)
    {
        AppPaths::setRoot(root.path());
        Reachability::setOverride(true);
        SettingManager::secretStore().resetForTest(SecretStore::Backend::Memory);
        AppMemoryData::sharedInstance().resetForTest();
        SettingManager::sharedInstance().resetForTest();
        web.listenLocal();
        SettingManager &settings = SettingManager::sharedInstance();
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), web.httpBaseUrl());
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                                 SettingManager::standardGroupText());
        TerminalIDManager::sharedInstance().resetForTest();
        AlertPresenter::shared().dismissAll();
        AlertPresenter::shared().clearHistory();
        VEMGroupUserMain::resetSharedRefreshLockForTest();
        FlowCounter::setCurrent(99);

        std::shared_ptr<Routes> r = routes;
        VEMGroupUserMain::setVehicleRoute([r](const CarMsgEntity &car, bool online) {
            r->vehicles.append({ car, online });
            auto *vehicle = new Screen;
            vehicle->setObjectName(QStringLiteral("vehicle"));
            return vehicle;
        });
        VEMGroupUserMain::setFleetMapRoute(
            [r](const QList<CarMsgEntity> &cars, const QVariantMap &data, VEMGroupUserMain *) {
                r->maps.append(cars);
                r->mapData.append(data);
                auto *map = new Screen;
                map->setObjectName(QStringLiteral("map"));
                return map;
            });

        rootScreen = new Screen;
        window = std::make_unique<PhoneWindow>(rootScreen);
        window->show();
        window->activateWindow();
        // The search bar reports the start of editing only in an active window.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the phone window did not become active");
        screen = new VEMGroupUserMain;
        screen->setGroupMsg(group);
        navigation()->pushViewController(screen, false);
    }

    ~FleetScreen()
    {
        window.reset();
        flushDeletes();
        // A second login still on its way fails at once without its service.
        webService.reset();
        Background::pool().waitForDone();
        VEMGroupUserMain::setVehicleRoute({});
        VEMGroupUserMain::setFleetMapRoute({});
        VEMGroupUserMain::resetSharedRefreshLockForTest();
        AlertPresenter::shared().dismissAll();
        AppMemoryData::sharedInstance().resetForTest();
        Reachability::setOverride(std::nullopt);
        AppPaths::setRoot(QString());
    }

    NavigationController *navigation() const { return window->navigationController(); }

    // Lets time pass in steps, with the loopback traffic of each step handled,
    // so that the link's writes finish before their time-outs.
    void pass(int ms)
    {
        for (int done = 0; done < ms; done += 500) {
            clock.advance(qMin(500, ms - done));
            QTest::qWait(1);
        }
    }
};

} // namespace FleetTestSupport
