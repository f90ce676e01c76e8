/*
 * Exercises TcpLink against a real loopback QTcpServer. Each test connects a link to a Peer, then
 * drives writes, reads and closes, and compares the exact sequence of callbacks that a
 * RecordingDelegate logged. Reads are driven by requests: data reaches the delegate only after
 * readData, and each request gets one delivery. The write-timeout test builds a VirtualClock so
 * that the timeout fires when time is advanced by hand rather than after a real wait.
 */
#include "platform/TcpLink.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
// Records every callback as one line.
class RecordingDelegate : public TcpLinkDelegate
{
public:
    // Ordered log that tests compare as a whole list, so both the order and the tags of callbacks
    // are checked.
    QStringList events;
    // Concatenation of every chunk passed to didReadData, so tests check the content however the
    // bytes were split.
    QByteArray received;
    // Returned by socketWillConnect; refusedConnects sets it false to check that connectToHost
    // then fails without any callback.
    bool allowConnect = true;
    // Optional hook run after each read is logged; oneReadPerRequest uses it to request the next
    // read from inside the callback.
    std::function<void(TcpLink *)> onRead;

    bool socketWillConnect(TcpLink *) override { return allowConnect; }
    void didConnectToHost(TcpLink *, const QString &, quint16) override { events << QStringLiteral("connected"); }
    void didReadData(TcpLink *link, const QByteArray &data, long tag) override
    {
        events << QStringLiteral("read:%1").arg(tag);
        received += data;
        if (onRead)
            onRead(link);
    }
    void didWriteDataWithTag(TcpLink *, long tag) override { events << QStringLiteral("written:%1").arg(tag); }
    // Always returns 0, and writeTimeoutClosesWithError expects that answer to end in
    // willDisconnect and disconnected; elapsed is logged as received, which that test expects to
    // be 10 after 10000 virtual ms.
    double shouldTimeoutWriteWithTag(TcpLink *, long tag, double elapsed, qint64) override
    {
        events << QStringLiteral("writeTimeout:%1@%2").arg(tag).arg(elapsed);
        return 0;
    }
    void willDisconnectWithError(TcpLink *, const QString &) override { events << QStringLiteral("willDisconnect"); }
    void socketDidDisconnect(TcpLink *) override { events << QStringLiteral("disconnected"); }
};

// Loopback server on a port the OS picks (port 0); client stays null until the link's connection
// is accepted, so tests can wait on it.
struct Peer
{
    QTcpServer server;
    QPointer<QTcpSocket> client;

    Peer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        // Keeps only the latest pending connection, so a reconnect replaces client.
        QObject::connect(&server, &QTcpServer::newConnection, [this] { client = server.nextPendingConnection(); });
    }
    quint16 port() const { return server.serverPort(); }
};
} // namespace

class TestTcpLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queuedWritesGoOutOnceConnected();
    void oneReadPerRequest();
    void writeTimeoutClosesWithError();
    void peerCloseReportsAnError();
    void disconnectReportsOnlyTheClose();
    void detachedDelegateHearsNothing();
    void refusedConnects();
};

// Writes issued before the connection exists are queued and sent in order once connected: the two
// 5-byte payloads arrive as one 10-byte stream, and the written callbacks keep their tags 0 then
// 520.
void TestTcpLink::queuedWritesGoOutOnceConnected()
{
    Peer peer;
    RecordingDelegate delegate;
    TcpLink link(&delegate);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    link.writeData(QByteArray::fromHex("7e8fe2007e"), 20000, 0);
    link.writeData(QByteArray::fromHex("7e8fe3007e"), 10000, 520);
    QTRY_VERIFY(peer.client);
    // Waits for all 10 bytes, since they may arrive in more than one segment.
    QTRY_COMPARE(peer.client->bytesAvailable(), 10);
    QCOMPARE(peer.client->readAll(), QByteArray::fromHex("7e8fe2007e7e8fe3007e"));
    QTRY_COMPARE(
        delegate.events,
        (QStringList { QStringLiteral("connected"), QStringLiteral("written:0"), QStringLiteral("written:520") }));
    QVERIFY(link.isConnected());
}

void TestTcpLink::oneReadPerRequest()
{
    Peer peer;
    RecordingDelegate delegate;
    TcpLink link(&delegate);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(peer.client);
    QTRY_VERIFY(link.isConnected());

    peer.client->write("first");
    QTest::qWait(50); // real loopback traffic; no read is pending, nothing may be delivered
    QVERIFY(delegate.received.isEmpty());

    // Tag 7 requests one read of any length (-1); only the bytes already buffered, "first", are
    // delivered.
    link.readData(-1, 7);
    QTRY_COMPARE(delegate.received, QByteArray("first"));
    // With its one delivery done, no read is pending, so "second" must stay buffered in the link.
    peer.client->write("second");
    QTest::qWait(50);
    QCOMPARE(delegate.received, QByteArray("first"));

    // A delegate asking for the next read inside its callback gets the bytes later, not recursively.
    int depth = 0;
    // depth would reach 2 if readData(-1, 8) delivered the buffered bytes synchronously inside
    // this callback, and the QCOMPARE would then fail.
    delegate.onRead = [&](TcpLink *l) {
        QCOMPARE(++depth, 1);
        l->readData(-1, 8);
        --depth;
    };
    // Read 9 delivers the buffered "second"; the nested request 8 then waits and takes "third"
    // when it arrives.
    link.readData(-1, 9);
    QTRY_COMPARE(delegate.received, QByteArray("firstsecond"));
    peer.client->write("third");
    QTRY_COMPARE(delegate.received, QByteArray("firstsecondthird"));
    // mid(1) skips "connected"; the order 7, 9, 8 shows that each request got exactly one
    // delivery.
    QCOMPARE(delegate.events.mid(1),
             (QStringList { QStringLiteral("read:7"), QStringLiteral("read:9"), QStringLiteral("read:8") }));
}

// With writes paused the data never leaves, so the 10000 ms timeout on tag 11 fires at exactly
// 10000 virtual ms and not one earlier, and the delegate's answer of 0 closes the link.
void TestTcpLink::writeTimeoutClosesWithError()
{
    Peer peer;
    RecordingDelegate delegate;
    VirtualClock clock;
    TcpLink link(&delegate);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(link.isConnected());
    link.setWritesPaused(true);
    link.writeData(QByteArray("command"), 10000, 11);
    clock.advance(9999);
    QCOMPARE(delegate.events, QStringList { QStringLiteral("connected") });
    clock.advance(1);
    QCOMPARE(delegate.events,
             (QStringList { QStringLiteral("connected"), QStringLiteral("writeTimeout:11@10"),
                            QStringLiteral("willDisconnect") }));
    // The close itself is reported asynchronously, after willDisconnect.
    QTRY_COMPARE(delegate.events.last(), QStringLiteral("disconnected"));
    QVERIFY(link.isDisconnected());
}

// A close by the peer is reported through willDisconnect before disconnected, and the pending read
// still receives "bye" first.
void TestTcpLink::peerCloseReportsAnError()
{
    Peer peer;
    RecordingDelegate delegate;
    TcpLink link(&delegate);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(peer.client);
    QTRY_VERIFY(link.isConnected());
    link.readData(-1, 0);
    peer.client->write("bye");
    // flush hands the bytes to the socket before the peer closes its side.
    peer.client->flush();
    peer.client->disconnectFromHost();
    QTRY_COMPARE(delegate.events.last(), QStringLiteral("disconnected"));
    QCOMPARE(delegate.received, QByteArray("bye"));
    QCOMPARE(delegate.events,
             (QStringList { QStringLiteral("connected"), QStringLiteral("read:0"), QStringLiteral("willDisconnect"),
                            QStringLiteral("disconnected") }));
}

// A local disconnect() marks the link disconnected at once and reports no willDisconnect, only the
// later "disconnected".
void TestTcpLink::disconnectReportsOnlyTheClose()
{
    Peer peer;
    RecordingDelegate delegate;
    TcpLink link(&delegate);
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(link.isConnected());
    link.disconnect();
    QVERIFY(link.isDisconnected());
    QTRY_COMPARE(delegate.events, (QStringList { QStringLiteral("connected"), QStringLiteral("disconnected") }));
    // A closed link may connect again.
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(link.isConnected());
}

// After setDelegate(nullptr), the old delegate hears neither the incoming data for the pending
// read nor the disconnect; the wait lets queued work and the deleteLater run before the check.
void TestTcpLink::detachedDelegateHearsNothing()
{
    Peer peer;
    RecordingDelegate delegate;
    auto *link = new TcpLink(&delegate);
    QVERIFY(link->connectToHost(QStringLiteral("127.0.0.1"), peer.port()));
    QTRY_VERIFY(link->isConnected());
    link->readData(-1, 0);
    link->setDelegate(nullptr);
    peer.client->write("ignored");
    link->disconnect();
    link->deleteLater();
    QTest::qWait(50);
    QCOMPARE(delegate.events, QStringList { QStringLiteral("connected") });
}

// An empty host and a delegate refusing the connection both make connectToHost return false with
// no callbacks.
void TestTcpLink::refusedConnects()
{
    RecordingDelegate delegate;
    TcpLink link(&delegate);
    QVERIFY(!link.connectToHost(QString(), 80));
    delegate.allowConnect = false;
    QVERIFY(!link.connectToHost(QStringLiteral("127.0.0.1"), 80));
    QVERIFY(delegate.events.isEmpty());

    // A connection that fails reports an error, then the close.
    Peer closed;
    // Takes a free port and then closes its server, so nothing listens there; connectToHost still
    // returns true because the failure is reported later.
    const quint16 port = closed.port();
    closed.server.close();
    delegate.allowConnect = true;
    QVERIFY(link.connectToHost(QStringLiteral("127.0.0.1"), port));
    QTRY_COMPARE(delegate.events, (QStringList { QStringLiteral("willDisconnect"), QStringLiteral("disconnected") }));
}

QUONDA_TEST(TestTcpLink)
#include "tst_TcpLink.moc"
