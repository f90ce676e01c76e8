#pragma once

#include "FakeVehicleTabHost.h"
#include "SessionReset.h"
#include "TabDisplay.h"

#include "core/entities/CarMsgEntity.h"
#include "core/manager/MoreManager.h"
#include "core/util/Deployment.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/VirtualClock.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TimedAnimation.h"
#include "stats/statistics/VEMStatisticsManagerView.h"

#include "peers/FakeWebService.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

inline const QString standardGroup = QStringLiteral("部标");
inline const QString otherGroup = QStringLiteral("C 组");
inline const QString testTerminal = QStringLiteral("13800000001");
inline const QString testHost = QStringLiteral("10.1.2.3");

// The vehicle screen as the statistics tab sees it: the tab fills it, and it
// hands the dialog's closing back to the tab as the main screen does.
class FakeStatisticsHost : public FakeVehicleTabHost
{
public:
    explicit FakeStatisticsHost(const CarMsgEntity &car)
        : FakeVehicleTabHost(car)
        , tab(new VEMStatisticsManagerView(this))
    {
        setObjectName(QStringLiteral("FakeStatisticsHost"));
        tab->setCarMsg(car);
        tab->setParentView(this);
        // Showing and hiding the tab run its appearance steps, as the vehicle screen does.
        new TabDisplay(tab);
        m_release = NotificationCenter::defaultCenter().addObserver(
            this, QLatin1String(NotificationNames::releaseStatisticTableView),
            [this](const Notification &) { tab->releaseTableView(); });
    }

    void viewDidLoad() override { tab->loadViewIfNeeded(); }

    VEMStatisticsManagerView *tab;

protected:
    // The tab fills the content area above the main screen's tab strip.
    void resizeEvent(QResizeEvent *) override { tab->setGeometry(0, 0, width(), height() - TabBar::barHeight); }

private:
    NotificationObserver m_release;
};

// One test's session: settings in a fresh folder, the singletons reset, the
// clock standing at a fixed time, the web service of a group on the fake.
class StatisticsSession
{
public:
    explicit StatisticsSession(const QDateTime &now)
        : clock(std::make_unique<VirtualClock>(now))
    {
        AppPaths::setRoot(m_dir.path());
        resetSessionForTest();
        MoreManager::sharedInstance().resetForTest();
        TimedAnimation::setEnabled(false);
        ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
    }

    ~StatisticsSession()
    {
        window.reset();
        // Workers still calling a fake must end before it goes.
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        AlertPresenter::shared().dismissAll();
        AlertSink::setPresenter({});
        Reachability::setOverride(std::nullopt);
        Deployment::clearOverrides();
        ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen);
        AppPaths::setRoot(QString());
    }

    void useGroup(const FakeWebService &service, const QString &group)
    {
        SettingManager &settings = SettingManager::sharedInstance();
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey),
                                 group == standardGroup ? service.httpBaseUrl() : service.soapUrl());
        settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), group);
        settings.save();
    }

    // A window with the vehicle screen on top of a root screen; the tab shown.
    FakeStatisticsHost *open(const CarMsgEntity &car)
    {
        AppMemoryData::sharedInstance().setCarMsg(car);
        AppMemoryData::sharedInstance().setCurrentVehicle(car.VehicleNO.toUpper());
        window = std::make_unique<PhoneWindow>(new Screen);
        window->show();
        auto *host = new FakeStatisticsHost(car);
        window->navigationController()->pushViewController(host, false);
        host->tab->show();
        return host;
    }

    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<PhoneWindow> window;

private:
    QTemporaryDir m_dir;
};

inline CarMsgEntity testCar()
{
    CarMsgEntity car;
    car.VehicleNO = QStringLiteral("皖a12345");
    car.TerminalID = testTerminal;
    car.DBHost = testHost;
    return car;
}

// The alerts shown since the history was last cleared, as "title/message".
inline QStringList shownAlerts()
{
    QStringList out;
    for (const AlertPresenter::Record &record : AlertPresenter::shared().history())
        out << record.title + QLatin1Char('/') + record.message;
    return out;
}
