/*
 * Drives UdpLink against a local fake upgrade server that answers "*<number>,A#" queries with
 * GB18030 text, while a delegate records each callback as "kind:tag". init builds a fresh virtual
 * clock, fake and delegate for every test, so receive time-outs fire only when a test moves the
 * clock. Tags given to sendData and receiveData come back in the callbacks, which is how the tests
 * tell which call a callback reports on.
 */
#include "platform/UdpLink.h"

#include "core/util/Gb18030.h"
#include "peers/FakeUpgradeServer.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {
// Records every callback as one line, and every datagram received.
class RecordingDelegate : public UdpLinkDelegate
{
public:
    QStringList events;
    QList<QByteArray> data;
    QString lastHost;
    quint16 lastPort = 0;
    // Optional hook called from inside didReceiveData, after the datagram has been recorded.
    std::function<void(UdpLink *)> onReceive;

    void didReceiveData(UdpLink *link, const QByteArray &bytes, long tag, const QString &host, quint16 port) override
    {
        events << QStringLiteral("received:%1").arg(tag);
        data << bytes;
        lastHost = host;
        lastPort = port;
        if (onReceive)
            onReceive(link);
    }
    void didSendDataWithTag(UdpLink *, long tag) override { events << QStringLiteral("sent:%1").arg(tag); }
    void didNotSendDataWithTag(UdpLink *, long tag, const QString &) override
    {
        events << QStringLiteral("notSent:%1").arg(tag);
    }
    void didNotReceiveDataWithTag(UdpLink *, long tag, const QString &) override
    {
        events << QStringLiteral("notReceived:%1").arg(tag);
    }
};
} // namespace

class TestUdpLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void queryIsAnsweredByTheServer();
    void aHostNameIsLookedUp();
    void datagramsFromOthersAreIgnored();
    void receiveTimesOutOnTheClock();
    void oneDatagramPerReceive();
    void emptyHostIsNotSent();
    void closedLinkReportsNothing();

private:
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<FakeUpgradeServer> m_server;
    RecordingDelegate m_delegate;
};

void TestUdpLink::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_server = std::make_unique<FakeUpgradeServer>();
    QVERIFY(m_server->listen());
    // The delegate is a member shared by all tests; assigning a fresh one drops earlier events.
    m_delegate = RecordingDelegate();
}

void TestUdpLink::cleanup()
{
    // The fake goes first, and the clock last.
    m_server.reset();
    m_clock.reset();
}

void TestUdpLink::queryIsAnsweredByTheServer()
{
    m_server->setAnswer(QStringLiteral("13800000001"), QStringLiteral("终端已登记,版本V2"));
    UdpLink link(&m_delegate);
    // Time-out -1 and tag 4; the answer is read by the separate receive with tag 5.
    link.sendData("*13800000001,A#", m_server->host(), m_server->port(), -1, 4);
    link.receiveData(-1, 5);
    QTRY_COMPARE(m_delegate.data.size(), 1);
    QCOMPARE(m_server->received(), QList<QByteArray>({ "*13800000001,A#" }));
    // The fake sends its answer in GB18030, so it is decoded before comparing.
    QCOMPARE(Gb18030::decode(m_delegate.data.first()), QStringLiteral("终端已登记,版本V2"));
    QCOMPARE(m_delegate.events, QStringList({ "sent:4", "received:5" }));
    QCOMPARE(m_delegate.lastHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(m_delegate.lastPort, m_server->port());
    // After a send, the link is bound to a real local port.
    QVERIFY(link.localPort() != 0);
}

void TestUdpLink::aHostNameIsLookedUp()
{
    UdpLink link(&m_delegate);
    link.sendData("*13800000001,A#", QStringLiteral("localhost"), m_server->port(), 5000, 0);
    link.receiveData(-1, 0);
    // localhost may be looked up as ::1 first, where nothing listens; the
    // datagram then goes nowhere, which a UDP query accepts.
    QTRY_VERIFY(!m_delegate.events.isEmpty());
    // Either outcome is accepted, since the name may resolve to an address where nothing listens.
    QVERIFY(m_delegate.events.first() == QStringLiteral("sent:0")
            || m_delegate.events.first() == QStringLiteral("notSent:0"));
}

void TestUdpLink::datagramsFromOthersAreIgnored()
{
    // The silent fake records queries but sends no answer, so the only datagram arriving is the
    // stranger's.
    m_server->setSilent(true);
    UdpLink link(&m_delegate);
    link.sendData("*13800000001,A#", m_server->host(), m_server->port(), -1, 0);
    link.receiveData(-1, 0);
    QTRY_COMPARE(m_server->received().size(), 1);
    QTRY_VERIFY(link.localPort() != 0);

    // Another sender on the same machine aims at the link's port.
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram("forged answer", QHostAddress::LocalHost, link.localPort());
    QTest::qWait(50);
    // A datagram from an address and port the link did not query is not handed to the delegate.
    QVERIFY(m_delegate.data.isEmpty());

    // The server asked still gets through.
    m_server->setSilent(false);
    link.sendData("*13800000001,A#", m_server->host(), m_server->port(), -1, 0);
    QTRY_COMPARE(m_delegate.data.size(), 1);
    // No answer was set for this number, so the fake sends its default text.
    QCOMPARE(Gb18030::decode(m_delegate.data.first()), FakeUpgradeServer::answerForUnknown("13800000001"));
}

void TestUdpLink::receiveTimesOutOnTheClock()
{
    m_server->setSilent(true);
    UdpLink link(&m_delegate);
    link.sendData("*1,A#", m_server->host(), m_server->port(), -1, 0);
    link.receiveData(3000, 8);
    QTRY_COMPARE(m_delegate.events, QStringList({ "sent:0" }));
    // One millisecond short of the 3000 ms receive time-out, nothing is reported.
    m_clock->advance(2999);
    QCOMPARE(m_delegate.events.size(), 1);
    m_clock->advance(1);
    // The time-out is reported during advance() itself, so no waiting is needed.
    QCOMPARE(m_delegate.events, QStringList({ "sent:0", "notReceived:8" }));
}

void TestUdpLink::oneDatagramPerReceive()
{
    UdpLink link(&m_delegate);
    link.sendData("*1,A#", m_server->host(), m_server->port(), -1, 0);
    link.sendData("*2,A#", m_server->host(), m_server->port(), -1, 0);
    link.receiveData(-1, 1);
    QTRY_COMPARE(m_delegate.data.size(), 1);
    // With two answers waiting, the receive with tag 1 delivers only one, even after a further
    // wait.
    QTest::qWait(30);
    QCOMPARE(m_delegate.data.size(), 1);
    // The second answer waited for the next receive.
    link.receiveData(-1, 2);
    QTRY_COMPARE(m_delegate.data.size(), 2);
    QCOMPARE(m_delegate.events.last(), QStringLiteral("received:2"));
}

void TestUdpLink::emptyHostIsNotSent()
{
    UdpLink link(&m_delegate);
    // An empty host is reported as notSent with the call's tag, 3.
    link.sendData("*1,A#", QString(), 9888, -1, 3);
    QTRY_COMPARE(m_delegate.events, QStringList({ "notSent:3" }));
}

void TestUdpLink::closedLinkReportsNothing()
{
    auto link = std::make_unique<UdpLink>(&m_delegate);
    link->sendData("*1,A#", m_server->host(), m_server->port(), -1, 0);
    link->receiveData(-1, 0);
    link->close();
    QTest::qWait(50);
    // Once closed, the link hands no answer to the delegate, even though the fake replies.
    QVERIFY(m_delegate.data.isEmpty());
    link.reset();
}

QUONDA_TEST(TestUdpLink)
#include "tst_UdpLink.moc"
