#include "session/vehicle/VEMSingleUserMain.h"

#include "LinkFixture.h"
#include "TestRegistry.h"

#include "core/terminal/FlowCounter.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/Timer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace LinkTest;

namespace {
const QByteArray firstLoginFrame = QByteArray::fromHex("7e8fe200000123456789010000e57e");

bool isActive(Timer *timer)
{
    return timer && timer->isActive();
}

// Whether every connection the relay accepted opened with a login frame.
bool everyConnectionLoggedIn(const FakeRelay &relay)
{
    for (int connection = 1; connection <= relay.connectionCount(); ++connection) {
        const QList<quint16> ids = relay.receivedIds(connection);
        if (ids.isEmpty() || ids.first() != FakeRelay::SingleLogin)
            return false;
    }
    return true;
}
} // namespace

class TestVEMSingleUserMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstFrameIsTheLogin();
    void stateTableWalk();
    void silentRelayEveryNewConnectionLogsIn();
    void loginAnswerStartsHeartbeatAndQueries();
    void loginTickWhileConnectedOnlyAsksForARead();
    void unansweredLoginConnectsAgain();
    void relayDownForAMinute();
    void idleLinkReconnectsWithoutLogin();
    void peerCloseLogsInAgainWithinThirtySeconds();
    void backgroundAndReturn();
    void commandWriteTimeoutReachesTheTabBeforeTheClose();
    void portIsCutToSixteenBits();
    void refusedConnectKeepsNoLink();
    void networkDownSkipsTheAppearHandling();
    void leavingTheVehicle();
    void destructionClosesTheLink();
};

void TestVEMSingleUserMain::firstFrameIsTheLogin()
{
    LinkFixture f;
    f.relay.setSilent(true);
    FlowCounter::setCurrent(0xFFFF);
    VEMSingleUserMain *screen = f.make();
    QVERIFY(isActive(screen->loginTimer()));
    QCOMPARE(screen->loginTimer()->interval(), 30000);
    QVERIFY(!screen->hasLoggedIn());
    QVERIFY(!screen->socket());

    // The session state learns the vehicle as the screen loads.
    QCOMPARE(TerminalIDManager::sharedInstance().terminalID(), terminalId);
    QCOMPARE(AppMemoryData::sharedInstance().carMsg()->TerminalID, terminalId);

    screen->viewWillAppear(false);
    QVERIFY(screen->socket());
    screen->viewDidAppear(false);
    QVERIFY(isActive(screen->sumvSocketConTimer()));
    QCOMPARE(screen->sumvSocketConTimer()->interval(), 3000);

    QTRY_COMPARE(f.relay.received().size(), 1);
    const FakeRelay::Frame login = f.relay.received().first();
    QCOMPARE(login.wire, firstLoginFrame);
    QVERIFY(login.checkCodeValid);
    QCOMPARE(login.terminalId(), terminalId);
    QVERIFY(!screen->sendHeartbeatTimer());
    QVERIFY(!screen->timeoutTimer());
}

void TestVEMSingleUserMain::stateTableWalk()
{
    LinkFixture f;
    f.relay.setSilent(true);
    CountingMain *screen = f.make();
    auto state = [screen] {
        if (screen->socket())
            return screen->hasLoggedIn() ? QLatin1Char('C') : QLatin1Char('B');
        return screen->hasLoggedIn() ? QLatin1Char('D') : QLatin1Char('A');
    };
    const QList<quint16> login { FakeRelay::SingleLogin };
    const QList<quint16> loggedIn { FakeRelay::PositionQuery, FakeRelay::OnlineState };
    QCOMPARE(state(), QLatin1Char('A'));

    // Comes into view: A to B, the login frame queued on the new connection.
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    QCOMPARE(state(), QLatin1Char('B'));
    QTRY_COMPARE(f.idsOn(1), login);

    // 3 s tick, nothing read yet: B to B on a new connection, with the login frame.
    f.advance(3000);
    QCOMPARE(state(), QLatin1Char('B'));
    QTRY_COMPARE(f.idsOn(2), login);

    // Data that is no login answer stops the 3 s ticks; the 30 s login tick
    // in B only asks for a read.
    f.relay.sendOnlineState(terminalId, 1);
    QTRY_VERIFY(!screen->sumvSocketConTimer());
    f.advance(27000);
    QCOMPARE(state(), QLatin1Char('B'));
    QCOMPARE(f.relay.connectionCount(), 2);

    // Login answer: B to C, position and online-state queries.
    f.relay.sendFrame(FakeRelay::SingleLogin, terminalNumber, QByteArray(1, '\0'));
    QTRY_COMPARE(state(), QLatin1Char('C'));
    QTRY_COMPARE(f.idsOn(2), login + loggedIn);

    // Idle: the heartbeats go unanswered; 60 s after the last frame the idle
    // tick reconnects, C to C, without a login frame.
    f.advance(59000);
    QCOMPARE(f.relay.connectionCount(), 2);
    QCOMPARE(f.idsOn(2).mid(3), QList<quint16>(11, FakeRelay::Heartbeat));
    f.advance(1000);
    QTRY_COMPARE(f.relay.connectionCount(), 3);
    QCOMPARE(state(), QLatin1Char('C'));

    // Closed by the peer: C to A. The idle check still runs and the last
    // frame is old, so its next tick (at 110 s, before the login tick at
    // 120 s) connects, with a login frame: A to B.
    f.relay.closeConnections();
    QTRY_COMPARE(state(), QLatin1Char('A'));
    f.advance(19000);
    QCOMPARE(state(), QLatin1Char('A'));
    f.advance(1000);
    QCOMPARE(state(), QLatin1Char('B'));
    QTRY_VERIFY(!f.idsOn(4).isEmpty());
    QCOMPARE(f.idsOn(4).first(), quint16(FakeRelay::SingleLogin));
    QVERIFY(!f.idsOn(3).contains(FakeRelay::SingleLogin));

    f.relay.setSilent(false);
    f.relay.sendFrame(FakeRelay::SingleLogin, terminalNumber, QByteArray(1, '\0'));
    QTRY_COMPARE(state(), QLatin1Char('C'));

    // Background: C to D; back: D to C without a login frame.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::DisConnectServer));
    QCOMPARE(state(), QLatin1Char('D'));
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    QCOMPARE(state(), QLatin1Char('C'));
    f.advance(5000);
    QTRY_COMPARE(f.idsOn(5), QList<quint16> { FakeRelay::Heartbeat });
    QCOMPARE(f.relay.connectionCount(), 5);
}

void TestVEMSingleUserMain::silentRelayEveryNewConnectionLogsIn()
{
    LinkFixture f;
    f.relay.setSilent(true);
    VEMSingleUserMain *screen = f.open();
    QTRY_COMPARE(f.relay.received().size(), 1);

    // Nothing arrives, so the link is rebuilt every 3 s; while the session is
    // not logged in each new connection carries the login frame.
    for (int tick = 1; tick <= 4; ++tick) {
        f.advance(3000);
        QTRY_COMPARE(f.relay.connectionCount(), tick + 1);
        QTRY_COMPARE(f.relay.receivedIds(tick + 1), QList<quint16> { FakeRelay::SingleLogin });
    }
    QTRY_COMPARE(f.relay.openConnectionCount(), 1);
    QVERIFY(everyConnectionLoggedIn(f.relay));
    QVERIFY(!screen->hasLoggedIn());
    // Flow numbers go on across connections.
    const QList<FakeRelay::Frame> logins = f.relay.received(FakeRelay::SingleLogin);
    for (qsizetype i = 1; i < logins.size(); ++i)
        QCOMPARE(logins[i].flowNumber, quint16(logins[i - 1].flowNumber + 1));
}

void TestVEMSingleUserMain::loginAnswerStartsHeartbeatAndQueries()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    // The relay answers the login; the answer starts the heartbeat and asks
    // for the position and the online state; the position answer is followed
    // by one more online-state query.
    QTRY_VERIFY(screen->hasLoggedIn());
    QVERIFY(!screen->sumvSocketConTimer());
    QVERIFY(isActive(screen->sendHeartbeatTimer()));
    QVERIFY(isActive(screen->timeoutTimer()));
    QCOMPARE(screen->timeoutTimer()->interval(), 20000);
    QTRY_COMPARE(f.idsOn(1),
                 (QList<quint16> { FakeRelay::SingleLogin, FakeRelay::PositionQuery, FakeRelay::OnlineState,
                                   FakeRelay::OnlineState }));
    QTRY_VERIFY(f.log.calls.contains(QStringLiteral("status.setIsOnLine:1")));
    QCOMPARE(f.log.calls.count(QStringLiteral("status.setData")), 1);
    QCOMPARE(f.log.calls.count(QStringLiteral("realtime.setData")), 1);
    QCOMPARE(f.relay.connectionCount(), 1);

    // Heartbeats every 5 s (tag 520), from the terminal ID of the session.
    f.relay.clearReceived();
    f.advance(4999);
    QVERIFY(f.relay.received().isEmpty());
    f.advance(1);
    QTRY_COMPARE(f.relay.receivedIds(), QList<quint16> { FakeRelay::Heartbeat });
    QCOMPARE(f.relay.received().first().terminalId(), terminalId);
    f.advance(10000);
    QTRY_COMPARE(f.relay.received(FakeRelay::Heartbeat).size(), 3);

    // The login timer has nothing to do once logged in; the answered
    // heartbeats keep the idle check quiet.
    f.advance(30000);
    QCOMPARE(f.relay.connectionCount(), 1);
    QVERIFY(f.relay.received(FakeRelay::SingleLogin).isEmpty());

    // Coming into view again rebuilds the link without a login frame and
    // starts the 3 s reconnection again until the next data arrives.
    f.relay.setSilent(true);
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    QVERIFY(isActive(screen->sumvSocketConTimer()));
    QTRY_COMPARE(f.relay.connectionCount(), 2);
    f.relay.setSilent(false);
    f.relay.sendOnlineState(terminalId, 1);
    QTRY_VERIFY(!screen->sumvSocketConTimer());
    QVERIFY(!f.relay.receivedIds(2).contains(FakeRelay::SingleLogin));
}

void TestVEMSingleUserMain::loginTickWhileConnectedOnlyAsksForARead()
{
    LinkFixture f;
    f.relay.setSilent(true);
    CountingMain *screen = f.make();
    // The login frame goes out 10 s into the login timer's period, so that
    // its tick comes while the login may still be answered.
    f.advance(10000);
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    QTRY_COMPARE(f.relay.received().size(), 1);
    // Data that is no login answer stops the 3 s reconnection; the session
    // stays connected and not logged in.
    f.relay.sendOnlineState(terminalId, 1);
    QTRY_COMPARE(screen->reads, 1);
    QVERIFY(!screen->sumvSocketConTimer());

    f.advance(20000);
    QCOMPARE(f.relay.connectionCount(), 1);
    QCOMPARE(f.relay.received().size(), 1);
    QVERIFY(!screen->hasLoggedIn());
    // The read the tick asked for is served like any other.
    f.relay.sendOnlineState(terminalId, 0);
    QTRY_COMPARE(screen->reads, 2);

    QTRY_COMPARE(f.relay.receivedIds(1), QList<quint16> { FakeRelay::SingleLogin });
}

void TestVEMSingleUserMain::unansweredLoginConnectsAgain()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    // The relay drops the link and from now on takes logins in without
    // answering them; it still answers the heartbeats, so the link never goes idle.
    f.relay.setWithholdsLoginAnswers(true);
    f.relay.closeConnections();
    QTRY_VERIFY(!screen->socket());
    QVERIFY(!screen->hasLoggedIn());

    f.advance(30000);
    QCOMPARE(f.relay.connectionCount(), 2);
    QCOMPARE(f.idsOn(2).first(), quint16(FakeRelay::SingleLogin));
    f.advance(29000);
    QCOMPARE(f.relay.connectionCount(), 2);
    QVERIFY(f.idsOn(2).contains(FakeRelay::Heartbeat));
    QVERIFY(!screen->hasLoggedIn());

    // 30 s after its login frame, the connection is given up for a new one with a login frame.
    f.advance(1000);
    QCOMPARE(f.relay.connectionCount(), 3);
    QCOMPARE(f.idsOn(3).first(), quint16(FakeRelay::SingleLogin));
    QTRY_COMPARE(f.relay.openConnectionCount(), 1);

    // A relay that answers again logs the link in on the connection it has.
    f.relay.setWithholdsLoginAnswers(false);
    f.advance(30000);
    QTRY_VERIFY(screen->hasLoggedIn());
    QCOMPARE(f.relay.connectionCount(), 4);
    QCOMPARE(f.relay.openConnectionCount(), 1);
}

void TestVEMSingleUserMain::relayDownForAMinute()
{
    LinkFixture f;
    // Nothing listens on the relay's port.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    CarMsgEntity car = f.vehicle();
    car.PHPort = QString::number(probe.serverPort());
    probe.close();
    CountingMain *screen = f.make(car);
    screen->viewWillAppear(false);
    screen->viewDidAppear(false);
    // The 30 s login tick falls on a 3 s reconnection tick.
    f.advance(60000, RelayLink::reconnectTimerMs);

    // One attempt on appearing and one per 3 s tick after it, never two at once.
    const QList<qint64> attempts = screen->link()->connectionAttempts();
    QCOMPARE(attempts.size(), 60 / 3 + 1);
    for (qsizetype i = 1; i < attempts.size(); ++i)
        QCOMPARE(attempts[i] - attempts[i - 1], qint64(RelayLink::reconnectTimerMs));
    // No socket is left open: at most the attempt under way.
    QVERIFY(screen->findChildren<QTcpSocket *>().size() <= 1);
}

void TestVEMSingleUserMain::idleLinkReconnectsWithoutLogin()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    QTRY_COMPARE(f.idsOn(1).size(), 4);
    // Both online answers dispatched: nothing the relay sent is still on its way.
    QTRY_COMPARE(f.log.calls.filter(QStringLiteral("status.setIsOnLine")).size(), 2);
    const QDateTime lastFrame = screen->lastActiveDate();

    // From now on the relay answers nothing, so the heartbeats go unanswered.
    f.relay.setSilent(true);
    f.advance(59000);
    QCOMPARE(f.relay.connectionCount(), 1);
    QCOMPARE(screen->lastActiveDate(), lastFrame);
    // The idle tick at 60 s finds the last frame 60 s old and reconnects,
    // without a login frame; the heartbeat goes on on the new connection.
    f.advance(1000);
    QTRY_COMPARE(f.relay.connectionCount(), 2);
    QTRY_COMPARE(f.relay.openConnectionCount(), 1);
    QVERIFY(screen->hasLoggedIn());
    f.advance(10000);
    QTRY_VERIFY(f.idsOn(2).size() >= 2);
    QCOMPARE(f.idsOn(2), QList<quint16>(f.idsOn(2).size(), FakeRelay::Heartbeat));
}

void TestVEMSingleUserMain::peerCloseLogsInAgainWithinThirtySeconds()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    QTRY_COMPARE(f.idsOn(1).size(), 4);

    // 12 s into the login timer's period.
    f.advance(12000);
    f.relay.closeConnections();
    QTRY_VERIFY(!screen->socket());
    QVERIFY(!screen->hasLoggedIn());
    QCOMPARE(screen->loginStatusImageView()->isAnimating(), true);

    // No link: the heartbeat writes nothing; the login timer connects and logs in.
    f.advance(17000);
    QCOMPARE(f.relay.connectionCount(), 1);
    f.advance(1000);
    QTRY_COMPARE(f.relay.connectionCount(), 2);
    QTRY_VERIFY(screen->hasLoggedIn());
    QTRY_COMPARE(f.idsOn(2).first(), quint16(FakeRelay::SingleLogin));
    QVERIFY(everyConnectionLoggedIn(f.relay));
    QCOMPARE(screen->loginStatusImageView()->displayedImageName(), QStringLiteral("tcp_online.png"));
}

void TestVEMSingleUserMain::backgroundAndReturn()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    QTRY_COMPARE(f.idsOn(1).size(), 4);

    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::DisConnectServer));
    QVERIFY(!screen->socket());
    QVERIFY(screen->hasLoggedIn());
    QVERIFY(!screen->timeoutTimer());
    QVERIFY(isActive(screen->sendHeartbeatTimer()));
    QTRY_COMPARE(f.relay.openConnectionCount(), 0);
    // The heartbeat keeps ticking and writes nothing without a link.
    f.advance(10000);
    QCOMPARE(f.relay.connectionCount(), 1);
    QCOMPARE(f.idsOn(1).size(), 4);

    // Back from the background: a new connection with heartbeats and no login
    // frame; the login timer stays quiet.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    QVERIFY(screen->socket());
    QTRY_COMPARE(f.relay.connectionCount(), 2);
    f.advance(30000);
    QTRY_COMPARE(f.idsOn(2).size(), 6);
    QCOMPARE(f.idsOn(2), QList<quint16>(6, FakeRelay::Heartbeat));
    QCOMPARE(f.relay.connectionCount(), 2);
}

void TestVEMSingleUserMain::commandWriteTimeoutReachesTheTabBeforeTheClose()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    QTRY_COMPARE(f.idsOn(1).size(), 4);

    bool linkOpenWhenTold = false;
    f.remote.onWhetherReceived = [&](bool) { linkOpenWhenTold = screen->socket() && screen->hasLoggedIn(); };
    screen->socket()->setWritesPaused(true);
    screen->writeData(QByteArray::fromHex("7e8f0100000123456789010042010000007e"), VEMSingleUserMain::commandTimeout,
                      VEMSingleUserMain::commandTag);
    f.clock.advance(9999);
    QVERIFY(f.log.calls.isEmpty() || !f.log.calls.last().startsWith(QStringLiteral("remote.whetherReceived")));
    f.clock.advance(1);
    QCOMPARE(f.log.calls.last(), QStringLiteral("remote.whetherReceived:0:0"));
    QVERIFY(linkOpenWhenTold);
    // Then the link closes with an error.
    QVERIFY(!screen->hasLoggedIn());
    QTRY_VERIFY(!screen->socket());
}

void TestVEMSingleUserMain::portIsCutToSixteenBits()
{
    LinkFixture f;
    f.relay.setSilent(true);
    CarMsgEntity car = f.vehicle();
    car.PHPort = QString::number(65536 * 3 + f.relay.port());
    f.open(car);
    QTRY_COMPARE(f.relay.connectionCount(), 1);
    QTRY_COMPARE(f.relay.receivedIds(1), QList<quint16> { FakeRelay::SingleLogin });
}

void TestVEMSingleUserMain::refusedConnectKeepsNoLink()
{
    LinkFixture f;
    CarMsgEntity car = f.vehicle();
    car.PHHost.clear();
    VEMSingleUserMain *screen = f.open(car);
    QVERIFY(!screen->socket());
    QVERIFY(!screen->connectServer());
    QVERIFY(!screen->socket());

    // Once the vehicle names its relay, the next reconnection connects and logs in.
    screen->setCarMsg(f.vehicle());
    f.advance(3000);
    QTRY_VERIFY(screen->hasLoggedIn());
    QCOMPARE(f.idsOn(f.relay.connectionCount()).first(), quint16(FakeRelay::SingleLogin));
}

void TestVEMSingleUserMain::networkDownSkipsTheAppearHandling()
{
    LinkFixture f;
    Reachability::setOverride(false);
    CountingMain *screen = f.make();
    screen->viewWillAppear(false);
    QVERIFY(!screen->socket());

    // The appeared handling still connects.
    screen->viewDidAppear(false);
    QVERIFY(screen->socket());
    QTRY_VERIFY(screen->hasLoggedIn());
}

void TestVEMSingleUserMain::leavingTheVehicle()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    QTRY_COMPARE(f.idsOn(1).size(), 4);
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    memory.setIsOnLine(true);
    memory.setLoginUser(QStringLiteral("皖A12345"));
    memory.setIsDownload(true);
    int stopPictures = 0;
    const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        &stopPictures, QLatin1String(NotificationNames::stopPictures), [&](const Notification &) { ++stopPictures; });

    screen->back();
    QVERIFY(!screen->socket());
    QVERIFY(!screen->loginTimer());
    QVERIFY(!screen->sumvSocketConTimer());
    QVERIFY(!screen->sendHeartbeatTimer());
    QVERIFY(!screen->timeoutTimer());
    QCOMPARE(stopPictures, 1);
    QVERIFY(!memory.isOnLine());
    QVERIFY(!memory.isDownload());
    QVERIFY(memory.loginUser().isNull());
    QVERIFY(TerminalIDManager::sharedInstance().terminalID().isNull());
    QTRY_COMPARE(f.relay.openConnectionCount(), 0);
    f.settle();
    QCOMPARE(f.clock.activeTimerCount(), 0);
    f.advance(60000);
    QCOMPARE(f.relay.connectionCount(), 1);
}

void TestVEMSingleUserMain::destructionClosesTheLink()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());
    f.screen.reset();
    QTRY_COMPARE(f.relay.openConnectionCount(), 0);
    // Its notifications reach nothing any more.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::viewWillAppear));
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::sendPositionInformationQuery));
    f.settle();
    QCOMPARE(f.relay.connectionCount(), 1);
}

QUONDA_TEST(TestVEMSingleUserMain)
#include "tst_VEMSingleUserMain.moc"
