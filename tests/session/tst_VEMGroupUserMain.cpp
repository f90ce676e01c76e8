/*
 * Drives the fleet screen VEMGroupUserMain against loopback relays and checks what it writes,
 * shows and counts. FleetRelay keeps every frame each connection sends, tagged with its connection
 * number, and its answersLogin and answersQueries flags hold back answers; FakeRelay plays whole
 * terminals and can split or batch its frames. Each test builds a FleetScreen with a fleet of cars
 * and moves its virtual clock with advance or pass, so the heartbeat, reconnection, refresh lock
 * and speed refresh fire only when a test says so. Written frames are compared as "id:terminal ID"
 * strings built by framesOn and the login, stateQuery and positionQuery helpers, which makes both
 * the order and the connection of each write visible.
 */
#include "FleetRelay.h"
#include "FleetTestSupport.h"
#include "peers/FakeRelay.h"
#include "peers/FakeWebService.h"

#include "core/terminal/MessageId.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/Background.h"
#include "platform/Timer.h"
#include "platform/ui/ImageButton.h"
#include "session/vehicle/VEMSingleUserMain.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

using namespace FleetTestSupport;

namespace {
// Most fleets below list these three terminals in this order, so rows and queries follow T1, T2,
// T3.
const QString T1 = QStringLiteral("13500000001");
const QString T2 = QStringLiteral("13500000002");
const QString T3 = QStringLiteral("13500000003");

// All three cars point at one relay port, so the whole fleet talks over a single connection,
// numbered 0 in FleetRelay.
GroupMsgEntity threeVehiclesOn(const FleetRelay &relay)
{
    return fleet({ car(QStringLiteral("皖a00001"), T1, QStringLiteral("127.0.0.1"), relay.port()),
                   car(QStringLiteral("皖a00002"), T2, QStringLiteral("127.0.0.1"), relay.port()),
                   car(QStringLiteral("皖a00003"), T3, QStringLiteral("127.0.0.1"), relay.port()) });
}

// "id:terminal ID" of each frame received on one connection, from the given frame on.
QStringList framesOn(const FleetRelay &relay, int connection, int from = 0)
{
    // The id is printed as four hex digits padded with '0', and the first character of the
    // received terminal number is dropped, so a 12-character number such as "013500000001" shows
    // as "13500000001".
    QStringList frames;
    for (const FleetRelay::Received &r : relay.received()) {
        if (r.connection == connection)
            frames << QStringLiteral("%1:%2").arg(r.id, 4, 16, QLatin1Char('0')).arg(r.terminalNumber.mid(1));
    }
    // from skips the frames of an earlier round, for example the first 7 (login plus two queries
    // for each of three vehicles).
    return frames.mid(from);
}

QString login()
{
    // Matches the login frame checked byte by byte in connectsToTheLastVehiclesRelayAndLogsIn,
    // once its terminal number is cut by framesOn.
    return QStringLiteral("8fe1:00000000000");
}

QString stateQuery(const QString &terminalId)
{
    // Each vehicle gets a state query followed by a position query, so these two helpers appear in
    // pairs in the expected lists.
    return QStringLiteral("8fe6:") + terminalId;
}

QString positionQuery(const QString &terminalId)
{
    return QStringLiteral("8201:") + terminalId;
}

// Answers -1 when no row shows that terminal ID.
int rowOf(const VEMGroupUserMain &screen, const QString &terminalId)
{
    for (int row = 0; row < screen.table()->rowCount(); ++row) {
        if (screen.terminalIdOfRow(row) == terminalId)
            return row;
    }
    return -1;
}

// Reads VehicleNO of each car map in order, so the result shows how carmsgs is sorted.
QStringList plates(const QVariantList &cars)
{
    QStringList list;
    for (const QVariant &car : cars)
        list << car.toMap().value(QStringLiteral("VehicleNO")).toString();
    return list;
}

// Collects the objects posted as "updateMuticarInfo".
struct MuticarInfoRecorder
{
    // Each post's object is a map from terminal ID to the frame bytes kept for it, as the checks
    // in forwardsPositionsToTheFleetMap read it.
    QList<QVariantMap> posts;
    // Posts sent before the recorder is built are not seen, so it is created only after the first
    // round of frames.
    NotificationObserver token = NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(NotificationNames::updateMuticarInfo),
        [this](const Notification &n) { posts.append(n.object.toMap()); });
};
} // namespace

class TestVEMGroupUserMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectsToTheLastVehiclesRelayAndLogsIn_data();
    void connectsToTheLastVehiclesRelayAndLogsIn();
    void asksEveryVehicleWithoutState();
    void onlyTheFleetLoginAnswerStartsTheQueries_data();
    void onlyTheFleetLoginAnswerStartsTheQueries();
    void countersFollowTheAnswers_data();
    void countersFollowTheAnswers();
    void framesOfOneReadAreHandledInOrder();
    void heartbeatCarriesTheUserId();
    void refreshLocksUntilTheFirstAnswer();
    void refreshWithoutAnswerUnlocksAfter30Ticks();
    void refreshLogsInAgainWithCopiesOfTheCredentials();
    void noNetworkLeavesTheRefreshUnlocked();
    void sortsBySpeedOnlyOnceEveryVehicleAnswered();
    void forwardsPositionsToTheFleetMap();
    void writesTheFleetMapsPositionQueries();
    void reconnectsEvery3sUntilDataArrives();
    void droppedLinkWaitsForRefreshOrAppearance();
    void openingAVehicleSwitchesLinks();
    void halfAFrameOfAnEarlierLinkIsDropped();
    void idsOfEveryLengthAreCounted();
    void unansweredLoginConnectsAgain();
    void notificationsActUntilTheFirstDisappearance();
    void backLeavesTheFleet();
    void observerThatReconnectsEndsTheRead();
    void fleetOnTheFakeRelay_data();
    void fleetOnTheFakeRelay();
    void openedVehicleLogsInOnItsOwnLink();
};

void TestVEMGroupUserMain::connectsToTheLastVehiclesRelayAndLogsIn_data()
{
    // An offset of 65536 must reach the same port, since only the low 16 bits are kept.
    QTest::addColumn<int>("portOffset");
    QTest::newRow("port as given") << 0;
    // The port text is read as a number and cut to 16 bits.
    QTest::newRow("port above 65535") << 65536;
}

// Only the last car of the fleet picks the relay: the two others point at other, which must never
// be connected to.
void TestVEMGroupUserMain::connectsToTheLastVehiclesRelayAndLogsIn()
{
    QFETCH(int, portOffset);
    FleetRelay relay;
    FleetRelay other;
    // Without a login answer the relay receives nothing but the login frame, so the received list
    // stays at size 1.
    relay.answersLogin = false;
    QVariantMap last = car(QStringLiteral("皖a00003"), T3, QStringLiteral("127.0.0.1"));
    last.insert(QStringLiteral("PHPort"), QString::number(relay.port() + portOffset));
    FleetScreen f(fleet({ car(QStringLiteral("皖a00001"), T1, QStringLiteral("127.0.0.1"), other.port()),
                          car(QStringLiteral("皖a00002"), T2, QStringLiteral("127.0.0.1"), other.port()), last }));

    QTRY_COMPARE(relay.received().size(), 1);
    // 0x8FE1, body length 4, six zero bytes of terminal number, flow 100,
    // the user ID 1024 in 4 bytes, check code.
    QCOMPARE(relay.received().first().frame.toHex(), QByteArray("7e8fe100040000000000000064000004000a7e"));
    QCOMPARE(other.connectionCount(), 0);
    // The user ID written in the login frame is the one held by TerminalIDManager.
    QCOMPARE(TerminalIDManager::sharedInstance().userID(), QStringLiteral("1024"));
}

void TestVEMGroupUserMain::asksEveryVehicleWithoutState()
{
    FleetRelay relay;
    // Only T1 and T2 are known to the relay, so only their state queries are answered and allNum
    // reaches 2 with T3 unanswered.
    relay.vehicles.insert(T1, { true, 0 });
    relay.vehicles.insert(T2, { false, 0 });
    FleetScreen f(threeVehiclesOn(relay));

    const QStringList firstRound { login(),           stateQuery(T1), positionQuery(T1), stateQuery(T2),
                                   positionQuery(T2), stateQuery(T3), positionQuery(T3) };
    // Order of the first round: the login, then for each vehicle in fleet order its state query
    // and its position query.
    QTRY_COMPARE(framesOn(relay, 0), firstRound);
    QTRY_COMPARE(f.screen->states().allNum(), 2);

    // A later login answer asks again only for the vehicle that never answered.
    relay.send(FleetRelay::loginAnswer());
    QTRY_COMPARE(framesOn(relay, 0, firstRound.size()), (QStringList { stateQuery(T3), positionQuery(T3) }));
    // The second round goes over the same connection; no new link is opened.
    QCOMPARE(relay.connectionCount(), 1);
}

void TestVEMGroupUserMain::onlyTheFleetLoginAnswerStartsTheQueries_data()
{
    QTest::addColumn<int>("answerId");
    QTest::addColumn<bool>("answersTheLogin");
    // The queries start only on the fleet login answer; the other rows check that neither a
    // single-vehicle login answer, a heartbeat answer nor an unknown ID starts them.
    QTest::newRow("fleet login answer") << int(MessageId::FleetLogin) << true;
    // A single vehicle's login answer on the fleet link is none of the fleet's.
    QTest::newRow("single-vehicle login answer") << int(MessageId::SingleVehicleLogin) << false;
    QTest::newRow("heartbeat answer") << int(MessageId::Heartbeat) << false;
    QTest::newRow("an ID the link does not know") << 0x8FE9 << false;
}

void TestVEMGroupUserMain::onlyTheFleetLoginAnswerStartsTheQueries()
{
    QFETCH(int, answerId);
    QFETCH(bool, answersTheLogin);
    FleetRelay relay;
    // With no automatic login answer, the test alone decides which answer the link sees first.
    relay.answersLogin = false;
    FleetScreen f(threeVehiclesOn(relay));
    // Until something answers the login, only the login is written and the login-answer timer is
    // running.
    QTRY_COMPARE(framesOn(relay, 0), QStringList { login() });
    QVERIFY(f.screen->link()->loginAnswerTimer()->isActive());

    // The state answer behind it shows that the frame before it was handled.
    relay.send(FleetRelay::frame(quint16(answerId), QStringLiteral("00000000000"), QByteArray(1, 0))
               + FleetRelay::stateAnswer(T1, true));
    QTRY_COMPARE(f.screen->states().allNum(), 1);
    // A query written now arrives after any that the answer caused.
    f.screen->postStateQueryForTerminalID(T2);
    QStringList expected { login() };
    if (answersTheLogin) {
        expected << stateQuery(T1) << positionQuery(T1) << stateQuery(T2) << positionQuery(T2) << stateQuery(T3)
                 << positionQuery(T3);
    }
    expected << stateQuery(T2);
    QTRY_COMPARE(framesOn(relay, 0), expected);
    // Only an answer to the login stands the link's watch for one down.
    QCOMPARE(f.screen->link()->loginAnswerTimer()->isActive(), !answersTheLogin);
}

void TestVEMGroupUserMain::countersFollowTheAnswers_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("counters");
    // Each answer is "terminal ID:1" (online) or ":0"; counters are "online/all" after it.
    QTest::newRow("first answers") << QStringList { T1 + ":1", T2 + ":0" } << QStringList { "1/1", "1/2" };
    QTest::newRow("repeated state changes nothing")
        << QStringList { T1 + ":1", T1 + ":1", T2 + ":0", T2 + ":0" } << QStringList { "1/1", "1/1", "1/2", "1/2" };
    QTest::newRow("online then offline") << QStringList { T1 + ":1", T2 + ":1", T1 + ":0", T1 + ":1" }
                                         << QStringList { "1/1", "2/2", "1/2", "2/2" };
    QTest::newRow("a terminal outside the fleet is not counted")
        << QStringList { QStringLiteral("13999999999:1"), T1 + ":0" } << QStringList { "0/0", "0/1" };
}

void TestVEMGroupUserMain::countersFollowTheAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, counters);
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    // 7 frames are the login plus two queries for each of the three vehicles; with answersQueries
    // off, the counters move only on the answers sent below.
    QTRY_COMPARE(relay.receivedIds().size(), 7);

    for (int i = 0; i < answers.size(); ++i) {
        const QStringList parts = answers.at(i).split(u':');
        // A report of another vehicle behind each answer tells when the answer has been read.
        relay.send(FleetRelay::stateAnswer(parts.at(0), parts.at(1) == QStringLiteral("1"))
                   + FleetRelay::positionReport(T3, quint16(10 * (i + 1))));
        QTRY_COMPARE(f.screen->states().speed(T3), std::optional<int>(i + 1));
        const FleetStateTable &states = f.screen->states();
        // onlineNum and allNum are read after each answer; a terminal outside the fleet leaves
        // both unchanged ("0/0").
        QCOMPARE(QStringLiteral("%1/%2").arg(states.onlineNum()).arg(states.allNum()), counters.at(i));
    }
}

void TestVEMGroupUserMain::framesOfOneReadAreHandledInOrder()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    // The heartbeat is already running once the first frames have come back.
    QVERIFY(f.screen->isHeartbeatRunning());

    // Twelve answers in one write, the state flipping each time: the last one stands.
    QByteArray batch;
    // i = 0, 2, …, 10 mark T1 online and i = 1, 3, …, 11 offline; the last (i = 11) is offline, so
    // T1 ends offline and only T2 is counted online (1 of 2).
    for (int i = 0; i < 12; ++i)
        batch += FleetRelay::stateAnswer(T1, i % 2 == 0);
    batch += FleetRelay::stateAnswer(T2, true);
    relay.send(batch);
    QTRY_COMPARE(f.screen->states().allNum(), 2);
    QCOMPARE(f.screen->states().onlineState(T1), std::optional<bool>(false));
    QCOMPARE(f.screen->states().onlineNum(), 1);
}

void TestVEMGroupUserMain::heartbeatCarriesTheUserId()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);

    // The heartbeat starts with the first frame received and ticks every 5 s.
    f.clock.advance(4999);
    QTest::qWait(30);
    QCOMPARE(relay.receivedIds().size(), 7);
    f.clock.advance(1);
    QTRY_COMPARE(relay.receivedIds().size(), 8);
    const FleetRelay::Received heartbeat = relay.received().last();
    QCOMPARE(heartbeat.id, MessageId::Heartbeat);
    // The heartbeat's terminal number is the user ID 1024 padded with zeros to 12 digits.
    QCOMPARE(heartbeat.terminalNumber, QStringLiteral("000000001024"));
    f.clock.advance(5000);
    QTRY_COMPARE(relay.receivedIds().size(), 9);
}

void TestVEMGroupUserMain::refreshLocksUntilTheFirstAnswer()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    // The button is taken before the wait, since loading already counts as a refresh.
    ImageButton *refresh = f.screen->refreshBtn();
    QTRY_COMPARE(relay.receivedIds().size(), 7);

    // Loading refreshes: locked, with the prohibited picture, until a state answer.
    QVERIFY(!refresh->isEnabled());
    QCOMPARE(refresh->backgroundImageName(), QStringLiteral("refresh_prohibit.png"));
    QVERIFY(!f.screen->listTakesTouches());
    // The lock is checked through a static, so it is shared by every fleet screen.
    QVERIFY(VEMGroupUserMain::isRefreshLockRunning());

    // A position report is data, but no state answer: still locked.
    relay.send(FleetRelay::positionReport(T1, 100));
    // 100 tenths show as a speed of 10 km/h.
    QTRY_COMPARE(f.screen->states().speed(T1), std::optional<int>(10));
    QVERIFY(!refresh->isEnabled());
    QVERIFY(!f.screen->listTakesTouches());

    relay.send(FleetRelay::stateAnswer(T1, true));
    QTRY_VERIFY(refresh->isEnabled());
    QCOMPARE(refresh->backgroundImageName(), QStringLiteral("refresh.png"));
    QVERIFY(f.screen->listTakesTouches());
    QVERIFY(f.screen->refershOk());

    // Pressing it forgets every state and asks again on the same link; the
    // speeds stay until reports bring new ones.
    relay.clearReceived();
    refresh->click();
    QVERIFY(!refresh->isEnabled());
    QVERIFY(!f.screen->listTakesTouches());
    QCOMPARE(f.screen->states().allNum(), 0);
    // States are forgotten but speeds stay, so the 10 km/h from the report is still there.
    QCOMPARE(f.screen->states().speed(T1), std::optional<int>(10));
    QTRY_COMPARE(framesOn(relay, 0),
                 (QStringList { stateQuery(T1), positionQuery(T1), stateQuery(T2), positionQuery(T2), stateQuery(T3),
                                positionQuery(T3) }));
    // The frames are kept for the fleet map.
    QVERIFY(f.screen->dataOfTerminalID().contains(T1));
    // The first state answer after the refresh unlocks again, whether it says online or offline.
    relay.send(FleetRelay::stateAnswer(T2, false));
    QTRY_VERIFY(refresh->isEnabled());
    QVERIFY(f.screen->listTakesTouches());
}

void TestVEMGroupUserMain::refreshWithoutAnswerUnlocksAfter30Ticks()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    ImageButton *refresh = f.screen->refreshBtn();
    QTRY_COMPARE(relay.receivedIds().size(), 7);

    // The lock counts ticks of one second; 29 of them leave it on and the 30th ends it.
    f.pass(29 * 1000);
    QVERIFY(!refresh->isEnabled());
    QVERIFY(!f.screen->listTakesTouches());
    QVERIFY(VEMGroupUserMain::isRefreshLockRunning());
    f.pass(1000);
    QVERIFY(refresh->isEnabled());
    QCOMPARE(refresh->backgroundImageName(), QStringLiteral("refresh.png"));
    // Without any answer the list would otherwise never take a touch again.
    QVERIFY(f.screen->listTakesTouches());
    QVERIFY(!VEMGroupUserMain::isRefreshLockRunning());
    // Rows without an answer still say they are being asked, on the same link.
    QCOMPARE(f.screen->table()->item(0, 1)->text(), QStringLiteral("查询中..."));
    QCOMPARE(relay.connectionCount(), 1);
    QVERIFY(f.screen->socket());
}

void TestVEMGroupUserMain::refreshLogsInAgainWithCopiesOfTheCredentials()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    // The fake web service knows one vehicle on the relay's port and a fleet user whose only
    // terminal is that vehicle, with user ID 2048.
    FakeVehicle vehicle;
    vehicle.plate = QStringLiteral("皖b00009");
    vehicle.terminalId = QStringLiteral("13500000009");
    vehicle.phPort = QString::number(relay.port());
    f.web.addVehicle(vehicle);
    f.web.addFleetUser({ QStringLiteral("fleet-user"),
                         QStringLiteral("secret"),
                         QStringLiteral("2048"),
                         QStringLiteral("车队"),
                         QStringLiteral("演示车队"),
                         { vehicle.terminalId } });
    AppMemoryData &memory = AppMemoryData::sharedInstance();
    // The refresh reads the user name and password from the session memory.
    memory.setUserName(QStringLiteral("fleet-user"));
    memory.setPassword(QStringLiteral("secret"));
    QTRY_COMPARE(relay.receivedIds().size(), 7);

    // 30 s first, so the lock from loading has run out and the button takes the click.
    f.pass(30 * 1000);
    f.screen->refreshBtn()->click();
    // The worker took copies; the session may change meanwhile.
    memory.setPassword(QStringLiteral("changed"));
    // The web answer replaces the three cars with the one vehicle; table rows and fleet size
    // follow it.
    QTRY_COMPARE(plates(f.screen->carmsgs()), QStringList { QStringLiteral("皖b00009") });
    QCOMPARE(f.web.calls().size(), 1);
    QCOMPARE(f.web.calls().first().operation, QStringLiteral("getLoginUser"));
    QCOMPARE(f.web.calls().first().argument(QStringLiteral("UserName")), QStringLiteral("fleet-user"));
    QCOMPARE(f.web.calls().first().argument(QStringLiteral("PassWord")), QStringLiteral("secret"));
    QCOMPARE(f.screen->groupMsg().UserID, QStringLiteral("2048"));
    QCOMPARE(f.screen->table()->rowCount(), 1);
    QCOMPARE(f.screen->states().fleetSize(), 1);

    // No answer (the password no longer fits): the fleet stays as it is.
    f.pass(30 * 1000);
    f.screen->refreshBtn()->click();
    QTRY_COMPARE(f.web.calls().size(), 2);
    // The fake answers from this thread, so the worker is waited for with the events flowing.
    QTRY_COMPARE(Background::pool().activeThreadCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(f.screen->groupMsg().UserID, QStringLiteral("2048"));
    QCOMPARE(plates(f.screen->carmsgs()), QStringList { QStringLiteral("皖b00009") });
}

void TestVEMGroupUserMain::noNetworkLeavesTheRefreshUnlocked()
{
    FleetRelay relay;
    relay.vehicles.insert(T1, { true, 0 });
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(f.screen->states().allNum(), 1);
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    QVERIFY(f.screen->listTakesTouches());
    relay.clearReceived();

    // With the network reported as down, a refresh neither locks the button nor forgets states nor
    // writes anything.
    Reachability::setOverride(false);
    f.screen->refreshBtn()->click();
    QVERIFY(f.screen->refreshBtn()->isEnabled());
    QVERIFY(f.screen->listTakesTouches());
    // Nothing forgotten, nothing asked.
    QCOMPARE(f.screen->states().allNum(), 1);
    // A real wait, so a frame written by mistake would have time to reach the relay.
    QTest::qWait(30);
    QVERIFY(relay.received().isEmpty());
}

void TestVEMGroupUserMain::sortsBySpeedOnlyOnceEveryVehicleAnswered()
{
    FleetRelay relay;
    relay.vehicles.insert(T1, { true, 0 });
    relay.vehicles.insert(T2, { true, 0 });
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(f.screen->states().allNum(), 2);
    // Reports of 100 and 600 tenths give T1 10 km/h and T2 60 km/h.
    relay.send(FleetRelay::positionReport(T1, 100) + FleetRelay::positionReport(T2, 600));
    QTRY_COMPARE(f.screen->states().speed(T2), std::optional<int>(60));

    // Not every vehicle has answered: online first, but not by speed.
    f.clock.advance(10 * 1000);
    QCOMPARE(plates(f.screen->carmsgs()), (QStringList { "皖a00001", "皖a00002", "皖a00003" }));

    relay.send(FleetRelay::stateAnswer(T3, false));
    QTRY_COMPARE(f.screen->states().allNum(), 3);
    QCOMPARE(plates(f.screen->carmsgs()), (QStringList { "皖a00001", "皖a00002", "皖a00003" }));
    // Only the next speed refresh after T3's answer sorts: T2 (60) before T1 (10), and the offline
    // T3 last.
    f.clock.advance(10 * 1000);
    QCOMPARE(plates(f.screen->carmsgs()), (QStringList { "皖a00002", "皖a00001", "皖a00003" }));
}

void TestVEMGroupUserMain::forwardsPositionsToTheFleetMap()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    MuticarInfoRecorder recorder;

    // An answer is kept, but reaches the map only while the map asked.
    const QByteArray answer1 = FleetRelay::positionAnswer(T1, 300, 5);
    relay.send(answer1);
    QTRY_VERIFY(f.screen->dataOfTerminalID().contains(T1));
    QCOMPARE(f.screen->dataOfTerminalID().value(T1).toByteArray(), FleetRelay::unescape(answer1));
    QVERIFY(recorder.posts.isEmpty());
    QVERIFY(!f.screen->states().speed(T1));

    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    const QByteArray answer2 = FleetRelay::positionAnswer(T2, 0, 6);
    relay.send(answer2);
    // Once the map has asked, the post carries every frame kept so far, T1's earlier one included.
    QTRY_COMPARE(recorder.posts.size(), 1);
    QCOMPARE(recorder.posts.first().keys(), (QStringList { T1, T2 }));
    QCOMPARE(recorder.posts.first().value(T2).toByteArray(), FleetRelay::unescape(answer2));

    // A report always reaches the map, widened to the answer's layout, and gives the speed.
    AppMemoryData::sharedInstance().setIsForMutiCar(false);
    // A report is posted even with IsForMutiCar off; 456 tenths give 45 km/h, the remainder
    // dropped.
    relay.send(FleetRelay::positionReport(T1, 456));
    QTRY_COMPARE(recorder.posts.size(), 2);
    const QByteArray widened = recorder.posts.last().value(T1).toByteArray();
    const std::optional<TerminalFrame> frame = TerminalFrame::fromBytes(widened);
    QVERIFY(frame);
    // The report is rebuilt with a declared body length of 30 bytes, the layout of a position
    // answer.
    QCOMPARE(frame->declaredBodyLength(), 30);
    QCOMPARE(frame->positionRecord()->speedTenths(), quint16(456));
    QCOMPARE(f.screen->states().speed(T1), std::optional<int>(45));
}

void TestVEMGroupUserMain::writesTheFleetMapsPositionQueries()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    // The queries are written in the order they were asked, after the first 7 frames.
    f.screen->sendPositionInformationQueryForTerminalID(T2);
    f.screen->sendPositionInformationQueryForTerminalID(T1);
    QTRY_COMPARE(framesOn(relay, 0, 7), (QStringList { positionQuery(T2), positionQuery(T1) }));
}

void TestVEMGroupUserMain::reconnectsEvery3sUntilDataArrives()
{
    FleetRelay relay;
    // With the login never answered no data arrives, so the reconnection keeps going.
    relay.answersLogin = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.connectionCount(), 1);
    QVERIFY(f.screen->isReconnectionRunning());

    // Each new connection logs in.
    QTRY_COMPARE(framesOn(relay, 0), QStringList { login() });
    // Every 3000 ms a new connection opens and logs in; only one is open at a time, so the earlier
    // one is closed.
    f.clock.advance(3000);
    QTRY_COMPARE(framesOn(relay, 1), QStringList { login() });
    QTRY_COMPARE(relay.openConnections(), 1);
    f.clock.advance(3000);
    QTRY_COMPARE(framesOn(relay, 2), QStringList { login() });
    QCOMPARE(relay.connectionCount(), 3);

    // The first data ends the attempts.
    relay.send(FleetRelay::stateAnswer(T1, true));
    QTRY_VERIFY(!f.screen->isReconnectionRunning());
    // 9000 ms would have been three more attempts; after the first data none come.
    f.clock.advance(9000);
    QTest::qWait(30);
    QCOMPARE(relay.connectionCount(), 3);
}

void TestVEMGroupUserMain::droppedLinkWaitsForRefreshOrAppearance()
{
    FleetRelay relay;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    QVERIFY(!f.screen->isReconnectionRunning());

    // The link is dropped after data has arrived, when the reconnection is no longer running, so
    // nothing reopens it, even after 30 s.
    relay.dropConnection();
    QTRY_VERIFY(!f.screen->socket());
    f.clock.advance(30 * 1000);
    QTest::qWait(30);
    QCOMPARE(relay.connectionCount(), 1);

    // A refresh opens it again and logs in.
    f.screen->refreshBtn()->click();
    QTRY_COMPARE(relay.connectionCount(), 2);
    QTRY_COMPARE(framesOn(relay, 1).value(0), login());
}

void TestVEMGroupUserMain::openingAVehicleSwitchesLinks()
{
    FleetRelay relay;
    relay.vehicles.insert(T1, { true, 0 });
    relay.vehicles.insert(T2, { false, 0 });
    relay.vehicles.insert(T3, { true, 0 });
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(f.screen->states().allNum(), 3);
    // Reloaded so that the rows, and rowOf, reflect the answered states.
    f.screen->tableviewReload();
    QPointer<TcpLink> fleetLink = f.screen->socket();

    // Selecting T3 hands its car and its online state to the route, opens the vehicle screen and
    // stores the upper-cased plate as current vehicle.
    f.screen->didSelectRow(rowOf(*f.screen, T3));

    QCOMPARE(f.routes->vehicles.size(), 1);
    QCOMPARE(f.routes->vehicles.first().first.TerminalID, T3);
    QCOMPARE(f.routes->vehicles.first().second, true);
    QCOMPARE(f.navigation()->topViewController()->objectName(), QStringLiteral("vehicle"));
    QCOMPARE(AppMemoryData::sharedInstance().currentVehicle(), QStringLiteral("皖A00003"));
    QVERIFY(AppMemoryData::sharedInstance().isOnLine());
    // The fleet link is gone before the vehicle's own opens: detached, closed, no timers.
    QVERIFY(!f.screen->socket());
    // The QPointer is null if the link has been deleted; otherwise it must no longer have a
    // delegate.
    QVERIFY(!fleetLink || !fleetLink->delegate());
    QTRY_COMPARE(relay.openConnections(), 0);
    QVERIFY(!f.screen->isHeartbeatRunning());
    QVERIFY(!f.screen->isReconnectionRunning());
    QVERIFY(!f.screen->isSpeedRefreshRunning());
    const int written = int(relay.received().size());
    // 60 s of clock would fire the heartbeat and other timers; no frame may reach the relay and no
    // connection may open.
    f.clock.advance(60 * 1000);
    QTest::qWait(30);
    QCOMPARE(relay.received().size(), written);
    QCOMPARE(relay.connectionCount(), 1);

    // Back from the vehicle, the fleet connects and logs in anew.
    f.navigation()->popViewControllerAnimated(false);
    QTRY_COMPARE(relay.connectionCount(), 2);
    QTRY_COMPARE(framesOn(relay, 1).value(0), login());
    QVERIFY(f.screen->isSpeedRefreshRunning());
}

void TestVEMGroupUserMain::halfAFrameOfAnEarlierLinkIsDropped()
{
    FleetRelay relay;
    relay.vehicles.insert(T1, { true, 0 });
    relay.vehicles.insert(T2, { true, 0 });
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(f.screen->states().allNum(), 2);
    // The fleet link's connection is left with the start of a frame.
    f.screen->didReadData(f.screen->socket(), FleetRelay::positionAnswer(T1, 10).left(20), 0);
    QVERIFY(!f.screen->link()->reassembly().isEmpty());
    f.screen->didSelectRow(rowOf(*f.screen, T1));
    QCOMPARE(f.navigation()->topViewController()->objectName(), QStringLiteral("vehicle"));
    f.navigation()->popViewControllerAnimated(false);
    // The new connection's login answer is read as a frame of its own, so the
    // vehicle that never answered is asked again.
    QTRY_COMPARE(framesOn(relay, 1), (QStringList { login(), stateQuery(T3), positionQuery(T3) }));
}

void TestVEMGroupUserMain::idsOfEveryLengthAreCounted()
{
    // Terminal IDs of 10, 11 and 12 digits must all be matched and counted.
    const QString ten = QStringLiteral("1380000002");
    const QString eleven = QStringLiteral("13800000011");
    const QString twelve = QStringLiteral("138000000120");
    FleetRelay relay;
    relay.vehicles.insert(ten, { true, 100 });
    relay.vehicles.insert(eleven, { false, 0 });
    relay.vehicles.insert(twelve, { true, 300 });
    FleetScreen f(fleet({ car(QStringLiteral("皖a00001"), eleven, QStringLiteral("127.0.0.1"), relay.port()),
                          car(QStringLiteral("皖a00002"), ten, QStringLiteral("127.0.0.1"), relay.port()),
                          car(QStringLiteral("皖a00003"), twelve, QStringLiteral("127.0.0.1"), relay.port()) }));

    // Every vehicle's answer counts, so the list is sorted and shown.
    QTRY_COMPARE(f.screen->states().allNum(), 3);
    QCOMPARE(f.screen->states().onlineNum(), 2);
    QCOMPARE(f.screen->states().onlineState(ten), std::optional<bool>(true));
    QCOMPARE(f.screen->states().onlineState(twelve), std::optional<bool>(true));
    QCOMPARE(f.screen->states().onlineState(eleven), std::optional<bool>(false));
    // The offline vehicle is sorted to the last of the three rows.
    QTRY_COMPARE(f.screen->terminalIdOfRow(2), eleven);
    QVERIFY(f.screen->dataOfTerminalID().contains(ten));
    for (int row = 0; row < f.screen->table()->rowCount(); ++row)
        QVERIFY(f.screen->table()->item(row, 1)->text() != QStringLiteral("查询中..."));
}

void TestVEMGroupUserMain::unansweredLoginConnectsAgain()
{
    FleetRelay relay;
    relay.answersLogin = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.connectionCount(), 1);
    // Data that is no login answer ends the 3 s reconnection.
    f.screen->didReadData(f.screen->socket(), FleetRelay::stateAnswer(T1, true), 0);
    QVERIFY(!f.screen->isReconnectionRunning());
    // With the reconnection stopped, a login that is never answered opens a new connection after
    // 30 s: none at 29 s, one at 30 s.
    f.clock.advance(29000);
    QTest::qWait(20);
    QCOMPARE(relay.connectionCount(), 1);
    f.clock.advance(1000);
    QTRY_COMPARE(relay.connectionCount(), 2);
    // The new connection starts with the fleet login, and the old one is closed.
    QTRY_COMPARE(relay.receivedIds(1).value(0), quint16(MessageId::FleetLogin));
    QTRY_COMPARE(relay.openConnections(), 1);
}

void TestVEMGroupUserMain::notificationsActUntilTheFirstDisappearance()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    NotificationCenter &center = NotificationCenter::defaultCenter();

    // Background: the link goes. Foreground: it comes back, with the timers.
    center.post(QString::fromLatin1(NotificationNames::DisConnectServer));
    QVERIFY(!f.screen->socket());
    QTRY_COMPARE(relay.openConnections(), 0);
    center.post(QString::fromLatin1(NotificationNames::viewWillAppear));
    QVERIFY(f.screen->socket());
    QVERIFY(f.screen->isReconnectionRunning());
    QVERIFY(f.screen->isSpeedRefreshRunning());
    QTRY_COMPARE(relay.connectionCount(), 2);

    // Once the screen has disappeared, they are no longer heard.
    QTRY_VERIFY(f.screen->states().allNum() == 0 && relay.receivedIds(1).size() == 7);
    // Pushing and popping a screen makes the fleet screen disappear and appear again; after that,
    // DisConnectServer no longer removes the link.
    f.navigation()->pushViewController(new Screen, false);
    f.navigation()->popViewControllerAnimated(false);
    QTRY_VERIFY(f.screen->socket());
    center.post(QString::fromLatin1(NotificationNames::DisConnectServer));
    QVERIFY(f.screen->socket());
}

void TestVEMGroupUserMain::backLeavesTheFleet()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    // The login user and auto-login are set so the test can see the back button clear them.
    AppMemoryData::sharedInstance().setLoginUser(QStringLiteral("fleet-user"));
    SettingManager::sharedInstance().setShouldAutoLogin(true);

    // Back closes the link, returns to the root screen, turns off auto-login, sets save-pass and
    // single user, and clears the login user.
    f.screen->backBtn()->click();
    QVERIFY(!f.screen || !f.screen->socket());
    QTRY_COMPARE(relay.openConnections(), 0);
    QCOMPARE(f.navigation()->topViewController(), f.rootScreen.data());
    QVERIFY(!SettingManager::sharedInstance().shouldAutoLogin());
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    QVERIFY(memory.isSavePass());
    QVERIFY(memory.isSingleUser());
    QVERIFY(memory.loginUser().isNull());
    // The screen is deleted later, so f.screen becomes null only once the pending deletions have
    // run.
    flushDeletes();
    QVERIFY(!f.screen);
}

void TestVEMGroupUserMain::observerThatReconnectsEndsTheRead()
{
    FleetRelay relay;
    relay.answersQueries = false;
    FleetScreen f(threeVehiclesOn(relay));
    QTRY_COMPARE(relay.receivedIds().size(), 7);
    AppMemoryData::sharedInstance().setIsForMutiCar(true);
    int posts = 0;
    // This observer calls scokeReconnection from inside the handling of a completed frame,
    // replacing the link during the read.
    NotificationObserver token = NotificationCenter::defaultCenter().addObserver(
        &posts, QString::fromLatin1(NotificationNames::updateMuticarInfo), [&posts, &f](const Notification &) {
            ++posts;
            f.screen->scokeReconnection();
        });

    // A position answer completed in the reassembly buffer by the next read,
    // whose observer rebuilds the link while the frame is being handled.
    const QByteArray answer = FleetRelay::positionAnswer(T1, 100);
    TcpLink *link = f.screen->socket();
    // The first read leaves half of T1's answer in the reassembly buffer; the second completes it
    // and adds T2's state answer.
    f.screen->didReadData(link, answer.left(20), 0);
    f.screen->didReadData(link, answer.mid(20) + FleetRelay::stateAnswer(T2, true), 0);
    // Only T1's completed answer is posted; T2's answer behind it is dropped with the old
    // connection.
    QCOMPARE(posts, 1);
    QVERIFY(f.screen->socket() && f.screen->socket() != link);
    // The completed frame is still kept for T1, even though the link was replaced while it was
    // handled.
    QCOMPARE(f.screen->dataOfTerminalID().value(T1).toByteArray(), FleetRelay::unescape(answer));
    // The rest of the read came on the connection that is gone.
    QVERIFY(!f.screen->states().onlineState(T2));
    QVERIFY(f.screen->link()->reassembly().isEmpty());
    QTRY_COMPARE(relay.connectionCount(), 2);
}

// The fleet against the relay of the peers, with its terminals, also when the
// relay splits every frame across two writes or batches its answers.
void TestVEMGroupUserMain::fleetOnTheFakeRelay_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("batched");
    // Four rows: frames one by one, split across two writes, batched together, and both.
    QTest::newRow("frame by frame") << false << false;
    QTest::newRow("frames split") << true << false;
    QTest::newRow("frames batched") << false << true;
    QTest::newRow("batches split") << true << true;
}

void TestVEMGroupUserMain::fleetOnTheFakeRelay()
{
    QFETCH(bool, split);
    QFETCH(bool, batched);
    FakeRelay relay;
    QVERIFY(relay.listen());
    relay.setSplitFrames(split);
    relay.setBatchFrames(batched);
    constexpr int fleetSize = 6;
    QVariantList cars;
    QStringList expected { QStringLiteral("8fe1:00000000000") };
    // Six terminals "13500000101" to "13500000106"; those with n % 3 != 0 are online (1, 2, 4 and
    // 5, four in all), and each has a speed of n * 100 tenths.
    for (int n = 1; n <= fleetSize; ++n) {
        const QString id = QStringLiteral("1350000010%1").arg(n);
        FakeRelay::Terminal &terminal = relay.terminal(id);
        terminal.online = n % 3 != 0;
        terminal.speed = quint16(n * 100);
        cars << car(QStringLiteral("皖a0000%1").arg(n), id, relay.host(), relay.port());
        expected << stateQuery(id) << positionQuery(id);
    }
    FleetScreen f(fleet(cars));

    QTRY_COMPARE(f.screen->states().allNum(), fleetSize);
    QCOMPARE(f.screen->states().onlineNum(), 4);
    QStringList written;
    for (const FakeRelay::Frame &frame : relay.received())
        written << QStringLiteral("%1:%2").arg(frame.messageId, 4, 16, QLatin1Char('0')).arg(frame.terminalId());
    // Only the first round is compared, since later frames such as heartbeats may follow it.
    QCOMPARE(written.mid(0, expected.size()), expected);
    // The online terminals answered the position queries: their frames wait for the fleet map.
    QTRY_COMPARE(f.screen->dataOfTerminalID().size(), 4);
    QVERIFY(f.screen->listTakesTouches());

    for (int n = 1; n <= fleetSize; ++n) {
        if (n % 3 != 0)
            relay.sendPositionReport(QStringLiteral("1350000010%1").arg(n));
    }
    QTRY_COMPARE(f.screen->states().speed(QStringLiteral("13500000105")), std::optional<int>(50));
    // One speed refresh interval sorts the fleet; the reload then rebuilds the rows: online
    // vehicles by speed, highest first, then the offline ones in fleet order with an empty speed.
    f.pass(VEMGroupUserMain::speedRefreshIntervalMs);
    f.screen->tableviewReload();
    QStringList rows;
    for (int row = 0; row < f.screen->table()->rowCount(); ++row)
        rows << f.screen->table()->item(row, 0)->text() + QLatin1Char(' ') + f.screen->table()->item(row, 1)->text();
    QCOMPARE(rows,
             (QStringList { "皖A00005 50公里/小时", "皖A00004 40公里/小时", "皖A00002 20公里/小时",
                            "皖A00001 10公里/小时", "皖A00003 ", "皖A00006 " }));
    // The caption gives the total of 6 and the 4 online.
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:6    在线数量:4"));
    QCOMPARE(relay.connectionCount(), 1);
}

void TestVEMGroupUserMain::openedVehicleLogsInOnItsOwnLink()
{
    FakeRelay relay;
    QVERIFY(relay.listen());
    QVariantList cars;
    for (int n = 1; n <= 3; ++n)
        cars << car(QStringLiteral("皖a0000%1").arg(n), QStringLiteral("1350000010%1").arg(n), relay.host(),
                    relay.port());
    FleetScreen f(fleet(cars));
    // An empty route is set, and the selection below is then expected to put a VEMSingleUserMain
    // on top.
    VEMGroupUserMain::setVehicleRoute({});
    QTRY_COMPARE(f.screen->states().allNum(), 3);

    f.screen->didSelectRow(rowOf(*f.screen, QStringLiteral("13500000102")));
    auto *vehicle = qobject_cast<VEMSingleUserMain *>(f.navigation()->topViewController());
    QVERIFY(vehicle);
    QCOMPARE(vehicle->carMsg().TerminalID, QStringLiteral("13500000102"));
    // The opened vehicle takes the online state it had in the fleet.
    QVERIFY(vehicle->isOnLine());
    // The fleet's connection is closed; the vehicle's own logs in as its terminal.
    QTRY_COMPARE(relay.connectionCount(), 2);
    QTRY_COMPARE(relay.openConnectionCount(), 1);
    QTRY_VERIFY(!relay.received(FakeRelay::SingleLogin).isEmpty());
    const FakeRelay::Frame login = relay.received(FakeRelay::SingleLogin).first();
    // FakeRelay numbers connections from 1: the fleet used 1, the vehicle's own link is 2.
    QCOMPARE(login.connection, 2);
    QCOMPARE(login.terminalId(), QStringLiteral("13500000102"));
    // The fleet login was written only once, so returning traffic on the fleet link did not log in
    // again.
    QVERIFY(relay.received(FakeRelay::FleetLogin).size() == 1);
    int onFleetLink = 0;
    for (const FakeRelay::Frame &frame : relay.received())
        onFleetLink += frame.connection == 1 ? 1 : 0;
    // After 20 s on the clock, the closed fleet link must have no new frames.
    f.pass(20 * 1000);
    int stillOnFleetLink = 0;
    for (const FakeRelay::Frame &frame : relay.received())
        stillOnFleetLink += frame.connection == 1 ? 1 : 0;
    QCOMPARE(stillOnFleetLink, onFleetLink);
}

QUONDA_TEST(TestVEMGroupUserMain)
#include "tst_VEMGroupUserMain.moc"
