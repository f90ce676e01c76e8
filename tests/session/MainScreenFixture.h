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

// A tab screen that records its appearance steps as "name.step", in order.
class RecordingScreen : public Screen
{
public:
    QStringList *steps = nullptr;
    QString name;

    void viewWillAppear(bool animated) override
    {
        Screen::viewWillAppear(animated);
        record("willAppear");
    }
    void viewDidAppear(bool animated) override
    {
        Screen::viewDidAppear(animated);
        record("didAppear");
    }
    void viewWillDisappear(bool animated) override
    {
        Screen::viewWillDisappear(animated);
        record("willDisappear");
    }
    void viewDidDisappear(bool animated) override
    {
        Screen::viewDidDisappear(animated);
        record("didDisappear");
    }

private:
    void record(const char *step)
    {
        if (steps)
            steps->append(name + QLatin1Char('.') + QLatin1String(step));
    }
};

// Tab screens that serve the main screen's hooks and record what they are asked.
class RealtimeScreen : public RecordingScreen, public FakeRealtimeTab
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

class PlaybackScreen : public RecordingScreen, public PlaybackTab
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

class StatusScreen : public RecordingScreen, public FakeStatusTab
{
public:
    using FakeStatusTab::FakeStatusTab;
};

class RemoteScreen : public RecordingScreen, public FakeRemoteTab
{
public:
    using FakeRemoteTab::FakeRemoteTab;
};

class StatisticsScreen : public RecordingScreen, public StatisticsTab
{
public:
    int releases = 0;
    void releaseTableView() override { ++releases; }
};

class MoreScreen : public RecordingScreen
{
public:
    int appearances = 0;
    void viewWillAppear(bool animated) override
    {
        RecordingScreen::viewWillAppear(animated);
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
    // The appearance steps of the recording tabs, in order ("realtime.willAppear", ...).
    QStringList steps;
    template<class T> T *recording(T *screen, const char *name)
    {
        screen->steps = &steps;
        screen->name = QLatin1String(name);
        return screen;
    }
    void registerTabs()
    {
        TabScreenFactory::setMaker(
            1, [this](VehicleTabHost &) { return tabs.realtime = recording(new RealtimeScreen(&log), "realtime"); });
        TabScreenFactory::setMaker(
            2, [this](VehicleTabHost &) { return tabs.playback = recording(new PlaybackScreen, "playback"); });
        TabScreenFactory::setMaker(
            3, [this](VehicleTabHost &) { return tabs.status = recording(new StatusScreen(&log), "status"); });
        TabScreenFactory::setMaker(
            4, [this](VehicleTabHost &) { return tabs.remote = recording(new RemoteScreen(&log), "remote"); });
        TabScreenFactory::setMaker(
            5, [this](VehicleTabHost &) { return tabs.statistics = recording(new StatisticsScreen, "statistics"); });
        TabScreenFactory::setMaker(6,
                                   [this](VehicleTabHost &) { return tabs.more = recording(new MoreScreen, "more"); });
    }
};

} // namespace MainTest
