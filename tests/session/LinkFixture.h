#pragma once

#include "QuickTry.h"
#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/SettingManager.h"
#include "core/manager/TerminalIDManager.h"
#include "core/terminal/FlowNumManage.h"
#include "core/terminal/TerminalFrame.h"
#include "core/util/Deployment.h"
#include "core/util/NotificationCenter.h"
#include "peers/FakeRelay.h"
#include "platform/AppPaths.h"
#include "platform/PushService.h"
#include "platform/Reachability.h"
#include "platform/VirtualClock.h"
#include "platform/ui/AlertPresenter.h"
#include "session/vehicle/RealtimeTab.h"
#include "session/vehicle/RemoteControlTab.h"
#include "session/vehicle/StatusTab.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace LinkTest {

inline const QString terminalId = QStringLiteral("12345678901");
inline const QString terminalNumber = QStringLiteral("012345678901");

// Records the posts of one name.
struct PostLog
{
    QList<Notification> posts;
    NotificationObserver observer;

    explicit PostLog(const char *name)
        : observer(NotificationCenter::defaultCenter().addObserver(this, QLatin1String(name),
                                                                   [this](const Notification &n) { posts << n; }))
    { }
};

// Every call the dispatch makes on the tabs, in order, as "tab.operation:argument".
struct TabLog
{
    QStringList calls;
    QList<QByteArray> frames;
};

class FakeRealtimeTab : public RealtimeTab
{
public:
    explicit FakeRealtimeTab(TabLog *log)
        : m_log(log)
    { }
    void setData(const TerminalFrame &frame) override
    {
        m_log->calls << QStringLiteral("realtime.setData");
        m_log->frames << frame.bytes().toByteArray();
    }
    void refreshWithAddress(const QString &address) override
    {
        m_log->calls << QStringLiteral("realtime.refreshWithAddress:") + address;
    }

private:
    TabLog *m_log;
};

class FakeStatusTab : public StatusTab
{
public:
    explicit FakeStatusTab(TabLog *log)
        : m_log(log)
    { }
    void setData(const TerminalFrame &frame) override
    {
        m_log->calls << QStringLiteral("status.setData");
        m_log->frames << frame.bytes().toByteArray();
    }
    void refreshUpdateTime() override { m_log->calls << QStringLiteral("status.refreshUpdateTime"); }
    void refreshPosition() override
    {
        m_log->calls << QStringLiteral("status.refreshPosition");
        if (onRefreshPosition)
            onRefreshPosition();
    }
    void setIsOnLine(bool isOnLine) override { m_log->calls << QStringLiteral("status.setIsOnLine:%1").arg(isOnLine); }
    std::function<void()> onRefreshPosition;

private:
    TabLog *m_log;
};

class FakeRemoteTab : public RemoteControlTab
{
public:
    explicit FakeRemoteTab(TabLog *log)
        : m_log(log)
    { }
    void whetherReceived(bool received, const TerminalFrame *frame) override
    {
        m_log->calls << QStringLiteral("remote.whetherReceived:%1:%2").arg(received).arg(frame != nullptr);
        if (frame)
            m_log->frames << frame->bytes().toByteArray();
        if (onWhetherReceived)
            onWhetherReceived(received);
    }
    void setLableValue(const QString &value) override
    {
        m_log->calls << QStringLiteral("remote.setLableValue:") + value;
    }
    void didGetBindResponse(const TerminalFrame &frame) override
    {
        m_log->calls << QStringLiteral("remote.didGetBindResponse");
        m_log->frames << frame.bytes().toByteArray();
    }
    void _onProcessFirmVersionResponse(const TerminalFrame &frame) override
    {
        m_log->calls << QStringLiteral("remote._onProcessFirmVersionResponse");
        m_log->frames << frame.bytes().toByteArray();
    }
    void setCurrentImageCount(int total) override
    {
        m_log->calls << QStringLiteral("remote.setCurrentImageCount:%1").arg(total);
    }
    void releaseTableView() override { m_log->calls << QStringLiteral("remote.releaseTableView"); }
    std::function<void(bool)> onWhetherReceived;

private:
    TabLog *m_log;
};

// The main screen with a count of its reads and a record of the picture
// packages handed to the picture transfer.
class CountingMain : public VEMSingleUserMain
{
public:
    int reads = 0;
    QList<quint16> pictureIndices;

    void linkDidRead() override
    {
        ++reads;
        VEMSingleUserMain::linkDidRead();
    }

protected:
    void getPicturesData(const TerminalFrame &frame) override { pictureIndices << frame.packageIndex().value_or(0); }
};

// A relay on 127.0.0.1, a virtual clock, clean session state in a temporary
// home, and the recording tabs.
struct LinkFixture
{
    QTemporaryDir home;
    VirtualClock clock;
    FakeRelay relay;
    TabLog log;
    FakeRealtimeTab realtime { &log };
    FakeStatusTab status { &log };
    FakeRemoteTab remote { &log };
    std::unique_ptr<CountingMain> screen;

    LinkFixture()
    {
        AppPaths::setRoot(home.path());
        Deployment::setValue(Deployment::SecretBackend, QStringLiteral("memory"));
        AppMemoryData::sharedInstance().resetForTest();
        TerminalIDManager::sharedInstance().resetForTest();
        PictureImageManage::sharedInstance().resetForTest();
        SettingManager::sharedInstance().resetForTest();
        FlowNumManage::sharedInstance().reset();
        AlarmManager::globalAlarmManager().resetForTest();
        AlertPresenter::shared().dismissAll();
        AlertPresenter::shared().clearHistory();
        Reachability::setOverride(true);
        relay.listen();
    }

    ~LinkFixture()
    {
        screen.reset();
        PushService::sharedInstance().setTagsAndAlias({}, QString());
        AlertPresenter::shared().dismissAll();
        Reachability::setOverride(std::nullopt);
        QTest::qWait(1);
        AppPaths::setRoot(QString());
        Deployment::clearOverrides();
    }

    CarMsgEntity vehicle() const
    {
        CarMsgEntity car;
        car.VehicleNO = QStringLiteral("皖a12345");
        car.TerminalID = terminalId;
        car.PHHost = relay.host();
        car.PHPort = QString::number(relay.port());
        return car;
    }

    // Makes the screen for the vehicle (or the one given) with the tabs
    // plugged in, and loads it.
    CountingMain *make(const std::optional<CarMsgEntity> &car = std::nullopt)
    {
        screen = std::make_unique<CountingMain>();
        screen->setCarMsg(car.value_or(vehicle()));
        screen->setRealtimeTab(&realtime);
        screen->setStatusTab(&status);
        screen->setRemoteControlTab(&remote);
        screen->loadViewIfNeeded();
        return screen.get();
    }

    // Makes the screen and shows it: the first connection goes out.
    CountingMain *open(const std::optional<CarMsgEntity> &car = std::nullopt)
    {
        make(car);
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
        return screen.get();
    }

    // Lets the loopback traffic of this moment happen: turns of the event loop
    // until a few in a row bring the relay no new frame and no new connection.
    void settle()
    {
        const auto mark = [this] { return std::pair(relay.received().size(), relay.connectionCount()); };
        auto last = mark();
        for (int turn = 0, quiet = 0; turn < 40 && quiet < 4; ++turn) {
            QTest::qWait(1);
            const auto now = mark();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
    }

    // Moves the virtual clock in steps of at most a second (or stepMs),
    // letting the loopback traffic of each step happen before the next.
    void advance(qint64 ms, qint64 stepMs = 1000)
    {
        while (ms > 0) {
            const qint64 step = qMin<qint64>(ms, stepMs);
            clock.advance(step);
            ms -= step;
            settle();
        }
    }

    // Message IDs the relay received on one connection.
    QList<quint16> idsOn(int connection) const { return relay.receivedIds(connection); }
};

// The relay's answer frame of a message, as a terminal of the test vehicle sends it.
inline QByteArray frame(quint16 messageId, const QByteArray &body, quint16 flow = 0x1000)
{
    return FakeRelay::buildFrame(messageId, terminalNumber, flow, body);
}

inline QByteArray u16(quint16 value)
{
    QByteArray bytes;
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
    return bytes;
}

inline QByteArray u32(quint32 value)
{
    return u16(quint16(value >> 16)) + u16(quint16(value & 0xFFFF));
}

} // namespace LinkTest
