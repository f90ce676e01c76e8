#pragma once

#include "LinkFixture.h"

#include "core/manager/VersionManager.h"
#include "platform/Background.h"
#include "platform/IdleInhibitor.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"
#include "session/vehicle/PictureTransfer.h"
#include "session/vehicle/PlaybackTab.h"
#include "session/vehicle/StatisticsTab.h"
#include "session/vehicle/TabScreenFactory.h"
#include "session/vehicle/UniformViewController.h"

#include <QCoreApplication>
#include <QPointer>

namespace MainTest {
using namespace LinkTest;

// Tab screens that serve the main screen's hooks and record what they are asked.
class RealtimeScreen : public Screen, public FakeRealtimeTab
{
public:
    explicit RealtimeScreen(TabLog *log)
        : FakeRealtimeTab(log)
        , m_log(log)
    { }
    void focus() override { m_log->calls << QStringLiteral("realtime.focus"); }

private:
    TabLog *m_log;
};

class PlaybackScreen : public Screen, public PlaybackTab
{
public:
    bool playing = false;
    int stops = 0;
    bool isPlaying() const override { return playing; }
    void stopButtonAction() override
    {
        ++stops;
        playing = false;
    }
};

class StatusScreen : public Screen, public FakeStatusTab
{
public:
    using FakeStatusTab::FakeStatusTab;
};

class RemoteScreen : public Screen, public FakeRemoteTab
{
public:
    using FakeRemoteTab::FakeRemoteTab;
};

class StatisticsScreen : public Screen, public StatisticsTab
{
public:
    int releases = 0;
    void releaseTableView() override { ++releases; }
};

class MoreScreen : public Screen
{
public:
    int appearances = 0;
    void viewWillAppear(bool animated) override
    {
        Screen::viewWillAppear(animated);
        ++appearances;
    }
};

// The application's window over a plain root screen, on which vehicle main
// screens are pushed as the login screen pushes them; the relay, clock and
// session state of LinkFixture. No store lookup unless a test asks for one.
struct MainFixture : LinkFixture
{
    PhoneWindow window { new Screen };
    QPointer<VEMSingleUserMain> main;

    MainFixture()
    {
        VersionManager::sharedInstance().resetForTest();
        VersionManager::sharedInstance().setNowIsUpload(true);
        IdleInhibitor::resetForTest();
        PictureTransfer::shared().resetForTest();
        window.show();
    }

    ~MainFixture()
    {
        for (int tag = TabScreenFactory::firstTag; tag <= TabScreenFactory::lastTag; ++tag)
            TabScreenFactory::setMaker(tag, {});
        UniformViewController::setAlarmDetailMaker({});
        // Workers still calling a fake must end before it goes.
        while (!Background::pool().waitForDone(10))
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        IdleInhibitor::resetForTest();
    }

    NavigationController *navigation() const { return window.navigationController(); }

    // Made as the login screen makes it: initView, the vehicle, the push.
    VEMSingleUserMain *push(const std::optional<CarMsgEntity> &car = std::nullopt)
    {
        auto *screen = new VEMSingleUserMain;
        screen->initView();
        screen->setCarMsg(car.value_or(vehicle()));
        navigation()->pushViewController(screen, false);
        main = screen;
        return screen;
    }

    // Registers the recording tab screens (all but the placeholders asked
    // for) and answers them through the pointers given.
    struct Tabs
    {
        RealtimeScreen *realtime = nullptr;
        PlaybackScreen *playback = nullptr;
        StatusScreen *status = nullptr;
        RemoteScreen *remote = nullptr;
        StatisticsScreen *statistics = nullptr;
        MoreScreen *more = nullptr;
    };
    Tabs tabs;
    void registerTabs()
    {
        TabScreenFactory::setMaker(1, [this](VehicleTabHost &) { return tabs.realtime = new RealtimeScreen(&log); });
        TabScreenFactory::setMaker(2, [this](VehicleTabHost &) { return tabs.playback = new PlaybackScreen; });
        TabScreenFactory::setMaker(3, [this](VehicleTabHost &) { return tabs.status = new StatusScreen(&log); });
        TabScreenFactory::setMaker(4, [this](VehicleTabHost &) { return tabs.remote = new RemoteScreen(&log); });
        TabScreenFactory::setMaker(5, [this](VehicleTabHost &) { return tabs.statistics = new StatisticsScreen; });
        TabScreenFactory::setMaker(6, [this](VehicleTabHost &) { return tabs.more = new MoreScreen; });
    }
};

} // namespace MainTest
