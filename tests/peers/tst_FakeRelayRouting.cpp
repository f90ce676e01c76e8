/*
 * Tests which connections a FakeRelay forwards its reports to. RelayPhone connects to the relay
 * and records what it receives as "code:terminal" summaries. With routing by terminal on, a link
 * hears only terminals it has become tied to. A link becomes tied by a single login, a fleet login
 * or fleet heartbeat with the user ID given to setFleet, or a position query for a terminal. With
 * routing off, every open link receives every report.
 */
#include "core/terminal/DataBuilder.h"
#include "peers/FakeRelay.h"

#include "RelayPhone.h"
#include "TestRegistry.h"

#include <QTest>

namespace {
const QString vehicleA = QStringLiteral("13800000001");
const QString vehicleB = QStringLiteral("13800000002");
const QString vehicleC = QStringLiteral("13900000001");
} // namespace

class TestFakeRelayRouting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportsReachTheLinksThatWatchTheTerminal();
    void withoutRoutingEveryLinkHearsEverything();
};

void TestFakeRelayRouting::reportsReachTheLinksThatWatchTheTerminal()
{
    FakeRelay relay;
    QVERIFY(relay.listen());
    relay.setRoutesByTerminal(true);
    // Fleet user 1001 covers vehicles B and C but not A.
    relay.setFleet(1001, { vehicleB, vehicleC });

    RelayPhone single;
    RelayPhone fleet;
    RelayPhone reconnected;
    RelayPhone silent;
    for (RelayPhone *phone : { &single, &fleet, &reconnected, &silent })
        QVERIFY(phone->connectTo(relay.port()));
    QVERIFY(single.send(DataBuilder::buildSingleUserLoginWithTerminalID(vehicleA)));
    QVERIFY(fleet.send(DataBuilder::buildGroupUserLoginWithUserID(QStringLiteral("1001"))));
    // A link the application opened again sends no login, only heartbeats:
    // the fleet's carry its user ID.
    QVERIFY(reconnected.send(DataBuilder::buildHeartbeatDataWithTerminalID(QStringLiteral("1001"))));
    // Waiting until the relay has all three messages ensures every link is tied before any report
    // is sent.
    QTRY_COMPARE(relay.received().size(), 3);
    QTRY_VERIFY(single.summary().contains(QStringLiteral("8fe2:") + vehicleA));

    for (const QString &terminalId : { vehicleA, vehicleB, vehicleC })
        relay.sendPositionReport(terminalId);
    relay.sendAlarm(vehicleB, 1);
    relay.sendOnlineState(vehicleC, 0);

    // Position reports and B's alarm arrive as 200, and C's online state as 8fe6. Nothing for A
    // reaches the fleet links.
    const QStringList forFleet { QStringLiteral("200:") + vehicleB, QStringLiteral("200:") + vehicleC,
                                 QStringLiteral("200:") + vehicleB, QStringLiteral("8fe6:") + vehicleC };
    // mid(1) skips the first entry each fleet link got before the reports.
    QTRY_COMPARE(fleet.summary().mid(1), forFleet);
    QTRY_COMPARE(reconnected.summary().mid(1), forFleet);
    QTRY_COMPARE(single.summary(),
                 QStringList({ QStringLiteral("8fe2:") + vehicleA, QStringLiteral("200:") + vehicleA }));
    // The short wait gives any misrouted message time to arrive before the empty check.
    QTest::qWait(50);
    QCOMPARE(silent.summary(), QStringList());
    QCOMPARE(single.summary().size(), 2);

    // A vehicle's link watches the terminals it asks about.
    QVERIFY(silent.send(DataBuilder::buildPositionInformationQueryWithTerminalID(vehicleB)));
    // The query's answer arrives first; after it, a report for B reaches this link too, while
    // single still hears only A.
    QTRY_COMPARE(silent.summary().size(), 1);
    relay.sendPositionReport(vehicleB);
    QTRY_COMPARE(silent.summary().size(), 2);
    QCOMPARE(silent.summary().last(), QStringLiteral("200:") + vehicleB);
    QCOMPARE(single.summary().size(), 2);
}

void TestFakeRelayRouting::withoutRoutingEveryLinkHearsEverything()
{
    FakeRelay relay;
    QVERIFY(relay.listen());
    RelayPhone first;
    RelayPhone second;
    QVERIFY(first.connectTo(relay.port()));
    QVERIFY(second.connectTo(relay.port()));
    // Both connections must be open before sending, or one link could miss the reports.
    QTRY_COMPARE(relay.openConnectionCount(), 2);
    relay.sendPositionReport(vehicleA);
    relay.sendOnlineState(vehicleB, 1);
    const QStringList both { QStringLiteral("200:") + vehicleA, QStringLiteral("8fe6:") + vehicleB };
    QTRY_COMPARE(first.summary(), both);
    QTRY_COMPARE(second.summary(), both);
}

QUONDA_TEST(TestFakeRelayRouting)
#include "tst_FakeRelayRouting.moc"
