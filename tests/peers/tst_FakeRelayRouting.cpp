#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "peers/FakeRelay.h"

#include "TestRegistry.h"

#include <QTcpSocket>
#include <QTest>

namespace {
// A phone's link to the relay that keeps what the relay sent it.
struct Phone
{
    QTcpSocket socket;
    QByteArray read;

    bool connectTo(const FakeRelay &relay)
    {
        socket.connectToHost(QHostAddress::LocalHost, relay.port());
        return socket.waitForConnected(5000);
    }

    void send(const std::optional<QByteArray> &frame)
    {
        QVERIFY(frame);
        socket.write(*frame);
        socket.flush();
    }

    // "<message ID in hex>:<terminal ID>" of each frame received so far.
    QStringList frames()
    {
        read += socket.readAll();
        QStringList out;
        QList<QByteArray> pieces = read.split(0x7E);
        for (QByteArray piece : pieces) {
            if (piece.isEmpty())
                continue;
            piece.replace("\x7d\x02", "\x7e").replace("\x7d\x01", "\x7d");
            if (piece.size() < 12)
                continue;
            const quint16 id = quint16((quint8(piece[0]) << 8) | quint8(piece[1]));
            out.append(QString::number(id, 16) + u':'
                       + ByteUtility::BCDToTerminalIDString(QByteArrayView(piece).sliced(4, 6)).mid(1));
        }
        return out;
    }
};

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
    relay.setFleet(1001, { vehicleB, vehicleC });

    Phone single;
    Phone fleet;
    Phone reconnected;
    Phone silent;
    for (Phone *phone : { &single, &fleet, &reconnected, &silent })
        QVERIFY(phone->connectTo(relay));
    single.send(DataBuilder::buildSingleUserLoginWithTerminalID(vehicleA));
    fleet.send(DataBuilder::buildGroupUserLoginWithUserID(QStringLiteral("1001")));
    // A link the application opened again sends no login, only heartbeats:
    // the fleet's carry its user ID.
    reconnected.send(DataBuilder::buildHeartbeatDataWithTerminalID(QStringLiteral("1001")));
    QTRY_COMPARE(relay.received().size(), 3);
    QTRY_VERIFY(single.frames().contains(QStringLiteral("8fe2:") + vehicleA));

    for (const QString &terminalId : { vehicleA, vehicleB, vehicleC })
        relay.sendPositionReport(terminalId);
    relay.sendAlarm(vehicleB, 1);
    relay.sendOnlineState(vehicleC, 0);

    const QStringList forFleet { QStringLiteral("200:") + vehicleB, QStringLiteral("200:") + vehicleC,
                                 QStringLiteral("200:") + vehicleB, QStringLiteral("8fe6:") + vehicleC };
    QTRY_COMPARE(fleet.frames().mid(1), forFleet);
    QTRY_COMPARE(reconnected.frames().mid(1), forFleet);
    QTRY_COMPARE(single.frames(),
                 QStringList({ QStringLiteral("8fe2:") + vehicleA, QStringLiteral("200:") + vehicleA }));
    QTest::qWait(50);
    QCOMPARE(silent.frames(), QStringList());
    QCOMPARE(single.frames().size(), 2);

    // A vehicle's link watches the terminals it asks about.
    silent.send(DataBuilder::buildPositionInformationQueryWithTerminalID(vehicleB));
    QTRY_COMPARE(silent.frames().size(), 1);
    relay.sendPositionReport(vehicleB);
    QTRY_COMPARE(silent.frames().size(), 2);
    QCOMPARE(silent.frames().last(), QStringLiteral("200:") + vehicleB);
    QCOMPARE(single.frames().size(), 2);
}

void TestFakeRelayRouting::withoutRoutingEveryLinkHearsEverything()
{
    FakeRelay relay;
    QVERIFY(relay.listen());
    Phone first;
    Phone second;
    QVERIFY(first.connectTo(relay));
    QVERIFY(second.connectTo(relay));
    QTRY_COMPARE(relay.openConnectionCount(), 2);
    relay.sendPositionReport(vehicleA);
    relay.sendOnlineState(vehicleB, 1);
    const QStringList both { QStringLiteral("200:") + vehicleA, QStringLiteral("8fe6:") + vehicleB };
    QTRY_COMPARE(first.frames(), both);
    QTRY_COMPARE(second.frames(), both);
}

QUONDA_TEST(TestFakeRelayRouting)
#include "tst_FakeRelayRouting.moc"
