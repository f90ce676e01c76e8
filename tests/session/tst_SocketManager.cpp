#include "LoopbackPeer.h"

#include "core/manager/TerminalIDManager.h"
#include "core/terminal/DataBuilder.h"
#include "platform/VirtualClock.h"
#include "session/linkhelpers/SocketManager.h"

#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {
const QString terminalId = QStringLiteral("13800138000");
constexpr quint16 heartbeatId = 0x8FE3;

// A manager connected to the peer, on a virtual clock started at 0.
struct Fixture
{
    VirtualClock clock;
    LoopbackPeer peer;
    SocketManager manager;

    Fixture()
    {
        manager.setHost(QStringLiteral("127.0.0.1"));
        manager.setPort(peer.port());
    }
    bool connectNow()
    {
        if (!manager.connectServer())
            return false;
        return QTest::qWaitFor([&] { return peer.connectionCount() == 1 && manager.socket()->isConnected(); });
    }
};
} // namespace

class TestSocketManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void reconnectsSixtyToHundredTwentySecondsAfterTheLastRead_data();
    void reconnectsSixtyToHundredTwentySecondsAfterTheLastRead();
    void heartbeatsOnlyWithATerminal();
    void timersStartAfreshAndStop();
    void connectDisconnectAndWrites();
    void readsAreUnescapedAndKeepTheLinkActive();
};

void TestSocketManager::init()
{
    TerminalIDManager::sharedInstance().resetForTest();
}

void TestSocketManager::reconnectsSixtyToHundredTwentySecondsAfterTheLastRead_data()
{
    QTest::addColumn<qint64>("readAtMs");
    QTest::addColumn<qint64>("reconnectAtMs");
    // -1: nothing is read after the manager starts.
    QTest::newRow("silent from the start") << qint64(-1) << qint64(60000);
    QTest::newRow("read just after the start") << qint64(1000) << qint64(120000);
    QTest::newRow("read just before a check") << qint64(59999) << qint64(120000);
}

void TestSocketManager::reconnectsSixtyToHundredTwentySecondsAfterTheLastRead()
{
    QFETCH(qint64, readAtMs);
    QFETCH(qint64, reconnectAtMs);
    TerminalIDManager::sharedInstance().setTerminalID(terminalId);
    Fixture f;
    QVERIFY(f.connectNow());
    QSignalSpy reads(&f.manager, &SocketManager::dataRead);
    TcpLink *first = f.manager.socket();

    // The clock stops at every heartbeat and lets its bytes through, as time
    // passing would; a write still in flight at the next one would time out.
    QList<qint64> stops { reconnectAtMs - 1 };
    for (qint64 beat = SocketManager::heartbeatIntervalMs; beat < reconnectAtMs;
         beat += SocketManager::heartbeatIntervalMs)
        stops << beat;
    if (readAtMs >= 0)
        stops << readAtMs;
    std::sort(stops.begin(), stops.end());
    for (const qint64 stop : std::as_const(stops)) {
        f.clock.advance(stop - f.clock.elapsedMs());
        if (stop == readAtMs) {
            f.peer.last().socket->write(QByteArray::fromHex("7e800100007e"));
            QVERIFY(reads.wait());
            QCOMPARE(f.manager.lastActiveDate(), f.clock.now());
        }
        if (stop % SocketManager::heartbeatIntervalMs == 0)
            QTRY_COMPARE(messageIds(f.peer.last().received).size(), int(stop / SocketManager::heartbeatIntervalMs));
        QCOMPARE(f.manager.socket(), first);
    }
    f.clock.advance(1);
    QVERIFY(f.manager.socket() != first);
    QVERIFY(!f.manager.isReconnecting());
    QTRY_COMPARE(f.peer.connectionCount(), 2);
    QTRY_VERIFY(f.manager.socket()->isConnected());

    // The new link carries heartbeats, and neither link ever got a login. The
    // heartbeat due at the reconnection may be on its way already; the clock
    // moves on only once no write is in flight, or that write would time out.
    if (!QTest::qWaitFor([&] { return !f.peer.last().received.isEmpty(); }, 1000)) {
        f.clock.advance(SocketManager::heartbeatIntervalMs);
        QTRY_VERIFY(!f.peer.last().received.isEmpty());
    }
    for (const quint16 id : messageIds(f.peer.allReceived()))
        QCOMPARE(id, heartbeatId);
}

void TestSocketManager::heartbeatsOnlyWithATerminal()
{
    Fixture f;
    QVERIFY(f.connectNow());
    f.clock.advance(40000);
    QTest::qWait(20); // real loopback traffic: nothing may arrive
    QVERIFY(f.peer.last().received.isEmpty());

    TerminalIDManager::sharedInstance().setTerminalID(terminalId);
    f.clock.advance(19999);
    QTest::qWait(20);
    QVERIFY(f.peer.last().received.isEmpty());
    f.clock.advance(1);
    QTRY_COMPARE(messageIds(f.peer.last().received), QList<quint16> { heartbeatId });
    // The frame names the terminal.
    QCOMPARE(f.peer.last().received.mid(5, 6), QByteArray::fromHex("013800138000"));
}

void TestSocketManager::timersStartAfreshAndStop()
{
    VirtualClock clock;
    SocketManager manager;
    QCOMPARE(clock.activeTimerCount(), 2);
    manager.beginTimer();
    manager.beginTimer();
    QCOMPARE(clock.activeTimerCount(), 2);
    manager.cancelTimer();
    QCOMPARE(clock.activeTimerCount(), 0);
    clock.advance(600000);
    QVERIFY(!manager.socket());
}

void TestSocketManager::connectDisconnectAndWrites()
{
    Fixture f;
    QObject listener;
    f.manager.setDelegate(&listener);
    QCOMPARE(f.manager.delegate(), &listener);

    // Nothing to write on, and nothing to write.
    f.manager.writeData(QByteArray("early"), 5, 0);
    QVERIFY(!f.manager.socket());
    QVERIFY(f.connectNow());
    TcpLink *link = f.manager.socket();
    f.manager.writeData(std::nullopt, 5, 0);
    f.manager.writeData(QByteArray("bytes"), 5, 0);
    QTRY_COMPARE(f.peer.last().received, QByteArray("bytes"));

    // An existing link is kept: connecting again only asks it for a read.
    QVERIFY(f.manager.connectServer());
    QCOMPARE(f.manager.socket(), link);
    QCOMPARE(f.peer.connectionCount(), 1);

    f.manager.disconnectServer();
    QVERIFY(!f.manager.socket());
    QVERIFY(!f.manager.isReconnecting());
    QTRY_VERIFY(!f.peer.last().socket || f.peer.last().socket->state() != QAbstractSocket::ConnectedState);

    // A connect call the link refuses answers false.
    f.manager.setHost(QString());
    QVERIFY(!f.manager.connectServer());
}

void TestSocketManager::readsAreUnescapedAndKeepTheLinkActive()
{
    Fixture f;
    QVERIFY(f.connectNow());
    QSignalSpy reads(&f.manager, &SocketManager::dataRead);
    f.clock.advance(30000);
    f.peer.last().socket->write(QByteArray::fromHex("7e00017d027d01007e"));
    QVERIFY(reads.wait());
    QCOMPARE(reads.first().first().toByteArray(), QByteArray::fromHex("7e00017e7d007e"));
    QCOMPARE(f.manager.lastActiveDate(), f.clock.now());
    // Reading goes on.
    f.peer.last().socket->write(QByteArray::fromHex("7e02007e"));
    QVERIFY(reads.wait());
    QCOMPARE(reads.size(), 2);
}

QUONDA_TEST(TestSocketManager)
#include "tst_SocketManager.moc"
