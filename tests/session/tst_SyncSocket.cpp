#include "LoopbackPeer.h"

#include "core/manager/AppMemoryData.h"
#include "platform/Background.h"
#include "platform/VirtualClock.h"
#include "session/linkhelpers/SyncSocket.h"

#include "TestRegistry.h"

#include <QFuture>
#include <QScopeGuard>
#include <QTest>
#include <QtConcurrent>

namespace {
constexpr quint16 singleUserLoginId = 0x8FE2;

CarMsgEntity vehicleAt(const QString &host, const QString &port)
{
    CarMsgEntity car;
    car.VehicleNO = QStringLiteral("皖A12345");
    car.TerminalID = QStringLiteral("13800138000");
    car.PHHost = host;
    car.PHPort = port;
    return car;
}

// Runs call on a pool thread and answers its result. The future is waited for
// by polling: QFuture::result() may run a task that has not started yet on
// the calling thread, the very thread the socket refuses to wait on.
template<typename Call> bool onWorker(Call call)
{
    QFuture<bool> future = QtConcurrent::run(std::move(call));
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return false;
    return future.result();
}

// A socket connected to the peer from a worker, as its callers use it.
struct Fixture
{
    LoopbackPeer peer;
    SyncSocket socket { 60, 60, 60 };

    Fixture() { socket.setCarMsg(vehicleAt(QStringLiteral("127.0.0.1"), QString::number(peer.port()))); }
    bool connectNow()
    {
        return onWorker([this] { return socket.connectToHost(); })
            && QTest::qWaitFor([&] { return peer.connectionCount() == 1; });
    }
    QFuture<bool> writeOnWorker(const QByteArray &bytes)
    {
        return QtConcurrent::run([this, bytes] { return socket.writeData(bytes); });
    }
};

// The future has not finished, after the event loops have had their chance.
bool stillWaiting(const QFuture<bool> &future)
{
    QTest::qWait(50); // real loopback traffic and a worker: give both time to act
    return !future.isFinished();
}
} // namespace

class TestSyncSocket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void connectsAndLogsInFromAWorker();
    void writeReturnsOnlyOnceTheWriteIsDone();
    void writeReturnsWhenTheLinkCloses_data();
    void writeReturnsWhenTheLinkCloses();
    void callsThatCouldNotEndAnswerAtOnce();
    void connectFailuresAnswerFalse();
    void quitEndsAWaitingWrite();
    void sharedInstanceAndAccessors();
};

void TestSyncSocket::init()
{
    AppMemoryData::sharedInstance().resetForTest();
}

void TestSyncSocket::connectsAndLogsInFromAWorker()
{
    Fixture f;
    QVERIFY(!f.socket.isConnected());
    QVERIFY(f.connectNow());
    QVERIFY(f.socket.isConnected());
    QVERIFY(!f.socket.waiting());

    QVERIFY(onWorker([&] { return f.socket.sendLoginQuery(); }));
    QTRY_COMPARE(messageIds(f.peer.last().received), QList<quint16> { singleUserLoginId });
    QCOMPARE(f.peer.last().received.mid(5, 6), QByteArray::fromHex("013800138000"));

    // Reads go on while the peer talks; nothing of it blocks a later write.
    f.peer.last().socket->write(QByteArray::fromHex("7e8fe200007e"));
    QVERIFY(onWorker([&] { return f.socket.writeData(QByteArray("after")); }));
    QTRY_VERIFY(f.peer.last().received.endsWith("after"));
}

void TestSyncSocket::writeReturnsOnlyOnceTheWriteIsDone()
{
    Fixture f;
    QVERIFY(f.connectNow());
    f.socket.setWritesPausedForTest(true);
    QFuture<bool> write = f.writeOnWorker("held back");
    QVERIFY(stillWaiting(write));
    QVERIFY(f.socket.waiting());
    QVERIFY(f.peer.last().received.isEmpty());

    f.socket.setWritesPausedForTest(false);
    QTRY_VERIFY(write.isFinished());
    QVERIFY(write.result());
    QVERIFY(!f.socket.waiting());
    QTRY_COMPARE(f.peer.last().received, QByteArray("held back"));
}

void TestSyncSocket::writeReturnsWhenTheLinkCloses_data()
{
    QTest::addColumn<bool>("peerCloses");
    QTest::newRow("peer closes") << true;
    QTest::newRow("write time-out") << false;
}

void TestSyncSocket::writeReturnsWhenTheLinkCloses()
{
    QFETCH(bool, peerCloses);
    VirtualClock clock;
    Fixture f;
    QVERIFY(f.connectNow());
    f.socket.setWritesPausedForTest(true);
    QFuture<bool> write = f.writeOnWorker("never sent");
    // The write's time-out is armed on the link's thread.
    QTRY_COMPARE(clock.activeTimerCount(), 1);
    clock.advance(59999);
    QVERIFY(stillWaiting(write));

    if (peerCloses)
        f.peer.last().socket->disconnectFromHost();
    else
        clock.advance(1);
    QTRY_VERIFY(write.isFinished());
    QVERIFY(!write.result());
    QVERIFY(!f.socket.waiting());
    QTRY_VERIFY(!f.socket.isConnected());

    // A closed link takes no writes, and a new connection may be made.
    QVERIFY(!onWorker([&] { return f.socket.writeData(QByteArray("late")); }));
    QVERIFY(onWorker([&] { return f.socket.connectToHost(); }));
    QTRY_COMPARE(f.peer.connectionCount(), 2);
}

void TestSyncSocket::callsThatCouldNotEndAnswerAtOnce()
{
    Fixture f;
    // Not connected: nothing would report the write done.
    QVERIFY(!onWorker([&] { return f.socket.writeData(QByteArray("nowhere")); }));
    QVERIFY(!f.socket.waiting());

    // On the main thread the waits refuse: they would block the screens.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("connectToHost.*worker"));
    QVERIFY(!f.socket.connectToHost());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("writeData.*worker"));
    QVERIFY(!f.socket.writeData(QByteArray("main")));
    QCOMPARE(f.peer.connectionCount(), 0);

    QVERIFY(f.connectNow());
    // A refused connect call (a link already open) answers false at once.
    QVERIFY(!onWorker([&] { return f.socket.connectToHost(); }));
    QVERIFY(f.socket.isConnected());
    // Null or empty bytes are never written.
    QVERIFY(!onWorker([&] { return f.socket.writeData(std::nullopt); }));
    QVERIFY(!onWorker([&] { return f.socket.writeData(QByteArray()); }));
    QVERIFY(!f.socket.waiting());
    QTest::qWait(20); // real loopback traffic: nothing may arrive
    QVERIFY(f.peer.last().received.isEmpty());
}

void TestSyncSocket::connectFailuresAnswerFalse()
{
    SyncSocket socket(60, 60, 60);
    // No vehicle: no host to connect to.
    QVERIFY(!socket.carMsg());
    QVERIFY(!onWorker([&] { return socket.connectToHost(); }));

    // Nothing listens there any more: the connection fails.
    quint16 closedPort = 0;
    {
        LoopbackPeer gone;
        closedPort = gone.port();
    }
    socket.setCarMsg(vehicleAt(QStringLiteral("127.0.0.1"), QString::number(closedPort)));
    QVERIFY(!onWorker([&] { return socket.connectToHost(); }));
    QVERIFY(!socket.waiting());

    // The port is cut to its low 16 bits.
    LoopbackPeer peer;
    socket.setCarMsg(vehicleAt(QStringLiteral("127.0.0.1"), QString::number(peer.port() + 65536)));
    QVERIFY(onWorker([&] { return socket.connectToHost(); }));
    QTRY_COMPARE(peer.connectionCount(), 1);
}

void TestSyncSocket::quitEndsAWaitingWrite()
{
    Fixture f;
    QVERIFY(f.connectNow());
    // The network has stalled: the write would wait for its 60 s time-out.
    f.socket.setWritesPausedForTest(true);
    QFuture<bool> write = f.writeOnWorker("held back");
    QVERIFY(stillWaiting(write));
    // The write waits already: what follows must wake it, not refuse it at its start.
    QVERIFY(f.socket.waiting());
    QVERIFY(f.peer.last().received.isEmpty());

    const auto resume = qScopeGuard([] { Background::resumeForTest(); });
    Background::abandonAll();
    QTRY_VERIFY(write.isFinished());
    QVERIFY(!write.result());
    QVERIFY(!f.socket.waiting());
    // Once quitting, nothing waits any more.
    QVERIFY(!onWorker([&] { return f.socket.writeData(QByteArray("late")); }));
    QVERIFY(!onWorker([&] { return f.socket.connectToHost(); }));
}

void TestSyncSocket::sharedInstanceAndAccessors()
{
    SyncSocket &shared = SyncSocket::sharedInstance();
    QCOMPARE(&SyncSocket::sharedInstance(), &shared);
    QCOMPARE(shared.connectTimeout(), 60.0);
    QCOMPARE(shared.readTimeout(), 60.0);
    QCOMPARE(shared.writeTimeout(), 60.0);
    QVERIFY(shared.nsLog());

    // A new socket takes the session's vehicle; the fleet record is kept only.
    const CarMsgEntity car = vehicleAt(QStringLiteral("10.0.0.1"), QStringLiteral("9000"));
    AppMemoryData::sharedInstance().setCarMsg(car);
    SyncSocket socket(1, 2, 3);
    QCOMPARE(socket.carMsg(), std::optional<CarMsgEntity>(car));
    QCOMPARE(socket.readTimeout(), 2.0);
    QVERIFY(!socket.nsLog());
    QVERIFY(!socket.waiting());
    GroupMsgEntity group;
    group.UserID = QStringLiteral("u1");
    socket.setGroupMsg(group);
    QCOMPARE(socket.groupMsg(), std::optional<GroupMsgEntity>(group));
    socket.setWaiting(true);
    QVERIFY(socket.waiting());
    socket.setNsLog(true);
    QVERIFY(socket.nsLog());
}

QUONDA_TEST(TestSyncSocket)
#include "tst_SyncSocket.moc"
