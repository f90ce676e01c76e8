/*
 * Tests RelayLink, the relay protocol client, without a network: Fixture installs a transport
 * maker so every connection the link opens is a MemoryTransport the test drives by hand, and time
 * moves only through VirtualClock. Recorder turns each event the link raises into a "name:values"
 * string, so a test can compare the whole sequence at once. A typical test connects and accepts,
 * feeds bytes as reads, advances the clock, and then checks the written message IDs, the count of
 * reads asked for, and the recorded events. The maker must be installed before the link is made
 * and cleared only after the link is destroyed, which the fixture's constructor and destructor do
 * in that order.
 */
#include "MemoryTransport.h"
#include "TestRegistry.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/MessageId.h"
#include "peers/FakeRelay.h"
#include "platform/Timer.h"
#include "platform/VirtualClock.h"
#include "session/link/RelayLink.h"
#include "session/link/RelayLinkEvents.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {
// Terminal number put into every frame built here; the online event echoes it back, as in
// "online:1:012345678901".
const QString terminalNumber = QStringLiteral("012345678901");

// Frames are built by FakeRelay with flow number 0x1000 unless one is given.
QByteArray frame(quint16 id, const QByteArray &body, quint16 flow = 0x1000)
{
    return FakeRelay::buildFrame(id, terminalNumber, flow, body);
}

// Big-endian: u16(0x8801) gives the bytes 0x88, 0x01.
QByteArray u16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8)).append(char(v & 0xFF));
    return b;
}

// High half first, so u32(30) gives 00 00 00 1E.
QByteArray u32(quint32 v)
{
    return u16(quint16(v >> 16)) + u16(quint16(v & 0xFFFF));
}

// An empty value prints "-", so each event string shows which fields the link could parse; works
// for std::optional and anything else that tests as bool and dereferences.
QString opt(const auto &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Every event, as "event:values", in order.
class Recorder : public RelayLinkEvents
{
public:
    QStringList events;
    // Called after the position event is recorded, so a test can act from inside the link's
    // dispatch.
    std::function<void()> onPosition;

    // One "read" per delegate read; frameEvents() drops these so tests compare frame events only.
    void linkDidRead() override { events << QStringLiteral("read"); }
    void linkWillDisconnect(const QString &) override { events << QStringLiteral("closing"); }
    void linkWriteTimedOut(long tag) override { events << QStringLiteral("timeout:%1").arg(tag); }
    void loginAnswered(const RelayEvent::LoginAnswer &e) override
    {
        // Message ID as four zero-padded lowercase hex digits: 0x8FE1 gives "login:8fe1".
        events << QStringLiteral("login:%1").arg(e.frame.messageId(), 4, 16, QLatin1Char('0'));
    }
    void positionReceived(const RelayEvent::Position &e) override
    {
        events << QStringLiteral("position:%1:%2:%3")
                      .arg(e.isReport ? QStringLiteral("report") : QStringLiteral("answer"))
                      .arg(e.record ? QString::number(e.record->latitudeMillionths()) : QStringLiteral("-"))
                      .arg(e.record ? QString::number(e.record->speedTenths()) : QStringLiteral("-"));
        if (onPosition)
            onPosition();
    }
    void onlineStateReceived(const RelayEvent::OnlineState &e) override
    {
        events << QStringLiteral("online:%1:%2").arg(opt(e.online), e.frame.terminalNumber());
    }
    void commandReplied(const RelayEvent::CommandReply &e) override
    {
        events << QStringLiteral("command:%1").arg(opt(e.replyFlowNumber));
    }
    void questionAnswered(const RelayEvent::QuestionAnswer &e) override
    {
        events << QStringLiteral("answer:%1:%2").arg(opt(e.replyFlowNumber), opt(e.answerId));
    }
    void reportingIntervalReceived(const RelayEvent::ReportingInterval &e) override
    {
        events << QStringLiteral("interval:%1:%2:%3")
                      .arg(opt(e.replyFlowNumber), opt(e.standardInterval), opt(e.firstValue));
    }
    void firmwareVersionReceived(const RelayEvent::FirmwareVersion &e) override
    {
        events << QStringLiteral("firmware:") + e.frame.firmwareVersion();
    }
    void bindAnswered(const RelayEvent::BindAnswer &e) override
    {
        events << QStringLiteral("bind:%1").arg(opt(e.result));
    }
    void picturePackageReceived(const RelayEvent::PicturePackage &e) override
    {
        events << QStringLiteral("package:%1").arg(e.frame.body().size());
    }
    void pictureFailed(const RelayEvent::PicturePackage &) override { events << QStringLiteral("pictureFailed"); }
    void generalResponseReceived(const RelayEvent::GeneralResponse &e) override
    {
        // All three fields read "-" when the link could not parse a response; the answered ID is
        // printed in hex.
        events << QStringLiteral("general:%1:%2:%3")
                      .arg(e.response ? QString::number(e.response->replyFlowNumber) : QStringLiteral("-"))
                      .arg(e.response ? QString::number(e.response->answeredId, 16) : QStringLiteral("-"))
                      .arg(e.response ? QString::number(e.response->result) : QStringLiteral("-"));
    }
};

// A link of one kind on the virtual clock, its connections in memory.
struct Fixture
{
    VirtualClock clock;
    Recorder events;
    // In order of creation, so last() is the newest connection; QPointer turns a transport the
    // link deletes into null instead of a dangling pointer.
    QList<QPointer<MemoryTransport>> transports;
    // Held by pointer so the destructor can destroy the link before clearing the transport maker.
    std::unique_ptr<RelayLink> link;

    explicit Fixture(RelayLink::Kind kind = RelayLink::Kind::Vehicle)
    {
        // The maker captures this, so it must not outlive the fixture.
        RelayLink::setTransportMakerForTest([this](TcpLinkDelegate *delegate, QObject *parent) {
            auto *transport = new MemoryTransport(delegate, parent);
            transports << transport;
            return transport;
        });
        link = std::make_unique<RelayLink>(kind, &events);
        // MemoryTransport only checks that the host is non-empty; the address is never resolved.
        link->setRelay([] { return std::pair(QStringLiteral("relay.test"), quint16(7000)); });
        // The login frame is written with a 20000 ms write timeout, which
        // loginAnswerStartsTheVehicleTimers checks.
        link->setLoginFrame([] { return frame(0x8FE2, {}); }, 20000);
        link->setHeartbeatFrame([] { return frame(0x8FE3, {}); }, 10000);
    }
    ~Fixture()
    {
        // The link goes first because its transports came from the maker that captures this
        // fixture.
        link.reset();
        RelayLink::setTransportMakerForTest({});
    }

    // Connects and accepts: the login frame is written.
    MemoryTransport *connect()
    {
        // connectServer makes a new transport through the maker; accept() then reports the
        // connection to the link, which writes the login frame.
        link->connectServer();
        MemoryTransport *t = transports.last();
        t->accept();
        return t;
    }
    // The cast holds because every socket the link has was made by the maker above.
    MemoryTransport *current() const { return static_cast<MemoryTransport *>(link->socket()); }
    void feed(const QByteArray &bytes) { current()->feed(bytes); }
    // Drops the read marker, leaving the frame events.
    QStringList frameEvents() const
    {
        QStringList only = events.events;
        only.removeAll(QStringLiteral("read"));
        return only;
    }
};
} // namespace

// Lets RelayLink::Kind be a QTest data column in unansweredLoginConnectsAgain_data.
Q_DECLARE_METATYPE(RelayLink::Kind)

class TestRelayLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dispatchesByMessageId_data();
    void dispatchesByMessageId();
    void positionReportIsReadInPlace();
    void readsCutAnywhereGiveTheSameEvents();
    void oneReadIsAskedForPerRead();
    void loginAnswerStartsTheVehicleTimers();
    void fleetHeartbeatStartsWithTheFirstFrame();
    void newConnectionEmptiesTheReassemblyBuffer();
    void reassemblyBufferIsCapped();
    void handlerThatReconnectsEndsTheRead();
    void idleCheckRebuildsAfterAMinute();
    void unansweredLoginConnectsAgain_data();
    void unansweredLoginConnectsAgain();
    void rebuildWaitsForAnAttemptUnderWay();
    void relayDownTenMinutes();
    void writeTimeoutIsReported();
};

void TestRelayLink::dispatchesByMessageId_data()
{
    // Each row is one whole frame and the one event it should raise, or an empty string for none.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("event");

    FakeRelay::Terminal moving;
    moving.latitude = 31000000;
    moving.speed = 456;
    const QByteArray record = FakeRelay::positionReport(moving);
    // Body: reply flow 7, answered ID 0x8801, result 0, which gives "general:7:8801:0".
    QTest::newRow("general response") << frame(0x0001, u16(7) + u16(0x8801) + QByteArray(1, '\0'))
                                      << QStringLiteral("general:7:8801:0");
    // A two-byte body is too short to parse, so every field of the response reads "-".
    QTest::newRow("general response, short") << frame(0x0001, u16(7)) << QStringLiteral("general:-:-:-");
    // Reply flow 9, one item with ID 0x0029, length 4 and value 30, so both the standard interval
    // and the first value come out as 30.
    QTest::newRow("parameters") << frame(0x0104, u16(9) + QByteArray(1, 1) + u32(0x0029) + QByteArray(1, 4) + u32(30))
                                << QStringLiteral("interval:9:30:30");
    QTest::newRow("parameters, empty") << frame(0x0104, {}) << QStringLiteral("interval:-:-:-");
    QTest::newRow("report") << frame(0x0200, record) << QStringLiteral("position:report:31000000:456");
    // Twenty bytes cannot hold a record; the report event is still raised, with no record.
    QTest::newRow("report, short") << frame(0x0200, record.left(20)) << QStringLiteral("position:report:-:-");
    // The answer carries a two-byte reply flow number in front of the same record.
    QTest::newRow("answer") << frame(0x0201, u16(3) + record) << QStringLiteral("position:answer:31000000:456");
    QTest::newRow("question answer") << frame(0x0302, u16(5) + QByteArray(1, 2)) << QStringLiteral("answer:5:2");
    QTest::newRow("vehicle control") << frame(0x0500, u16(6) + record) << QStringLiteral("command:6");
    QTest::newRow("oil circuit") << frame(0x0F01, u16(6)) << QStringLiteral("command:6");
    QTest::newRow("picture package") << frame(0x0801, QByteArray(40, 'p')) << QStringLiteral("package:40");
    QTest::newRow("picture failed") << frame(0x0F03, {}) << QStringLiteral("pictureFailed");
    // The expected version stops at the space, keeping it, and the text after it is left out.
    QTest::newRow("firmware") << frame(0x0F0A, "QD-T1.2.3 20251201") << QStringLiteral("firmware:QD-T1.2.3 ");
    QTest::newRow("fleet login") << frame(0x8FE1, QByteArray(1, '\0')) << QStringLiteral("login:8fe1");
    QTest::newRow("vehicle login") << frame(0x8FE2, QByteArray(1, '\0')) << QStringLiteral("login:8fe2");
    QTest::newRow("bind") << frame(0x8FE5, QByteArray(1, '\0')) << QStringLiteral("bind:0");
    QTest::newRow("online") << frame(0x8FE6, QByteArray(1, 1)) << QStringLiteral("online:1:012345678901");
    QTest::newRow("online, empty") << frame(0x8FE6, {}) << QStringLiteral("online:-:012345678901");
    // Heartbeat answers and unknown IDs raise no frame event at all.
    QTest::newRow("heartbeat answer") << frame(0x8FE4, {}) << QString();
    QTest::newRow("unknown") << frame(0x1234, "x") << QString();
    // A frame too short to hold a header is dropped silently.
    QTest::newRow("too short") << QByteArray::fromHex("7e0200000000007e") << QString();
}

void TestRelayLink::dispatchesByMessageId()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, event);
    // Each row gets a fresh link and connection, so earlier rows leave nothing behind.
    Fixture f;
    f.connect();
    f.feed(bytes);
    QCOMPARE(f.frameEvents(), event.isEmpty() ? QStringList() : QStringList { event });
}

void TestRelayLink::positionReportIsReadInPlace()
{
    // The report's record, read in its own layout, is the record of the same
    // report widened to the answer's layout.
    FakeRelay::Terminal moving;
    moving.latitude = 29123456;
    moving.longitude = 114654321;
    moving.speed = 1234;
    moving.alarmWord = 0x80000002;
    // Bytes are appended after the record, so reading in place must stop at the record's own end.
    const QByteArray wire = frame(0x0200, FakeRelay::positionReport(moving) + QByteArray::fromHex("0104000000ff"));
    QByteArray widened = wire;
    // The expected record is built the other way: unescape first, then widen to the answer layout
    // and parse that.
    ByteUtility::dealByte7D(widened);
    QVERIFY(ByteUtility::widenPositionReport(widened));
    const auto expected = TerminalFrame::fromBytes(widened)->positionRecord();
    QVERIFY(expected);

    struct Taker : RelayLinkEvents
    {
        std::optional<PositionRecord> record;
        void positionReceived(const RelayEvent::Position &e) override { record = e.record; }
    } taker;
    VirtualClock clock;
    // No connection is made; receive() is fed the wire bytes directly on a fleet link.
    RelayLink link(RelayLink::Kind::Fleet, &taker);
    link.receive(wire);
    QVERIFY(taker.record);
    QCOMPARE(taker.record->alarmWord(), expected->alarmWord());
    QCOMPARE(taker.record->statusWord(), expected->statusWord());
    QCOMPARE(taker.record->latitudeMillionths(), expected->latitudeMillionths());
    QCOMPARE(taker.record->longitudeMillionths(), expected->longitudeMillionths());
    QCOMPARE(taker.record->speedTenths(), expected->speedTenths());
    QCOMPARE(taker.record->direction(), expected->direction());
    QCOMPARE(taker.record->timeText(), expected->timeText());
}

void TestRelayLink::readsCutAnywhereGiveTheSameEvents()
{
    FakeRelay::Terminal moving;
    moving.speed = 0x7E7D; // travels escaped
    // Five frames whose flags and escape bytes sit in the speed, the flow number, the firmware
    // text and the question body.
    const QByteArray stream = frame(0x8FE2, QByteArray(1, '\0')) + frame(0x0200, FakeRelay::positionReport(moving))
        + frame(0x8FE6, QByteArray(1, 1), 0x7E7D) + frame(0x0F0A, "V1\x7e 2025") + frame(0x0302, u16(1) + "\x7d");

    Fixture whole;
    whole.connect();
    whole.feed(stream);
    const QStringList expected = whole.frameEvents();
    QCOMPARE(expected.size(), 5);

    // Every cut point, including one inside an escape pair, must give exactly the events of a
    // single whole read.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        Fixture f;
        f.connect();
        f.feed(stream.left(cut));
        f.feed(stream.mid(cut));
        QCOMPARE(f.frameEvents(), expected);
    }
}

void TestRelayLink::oneReadIsAskedForPerRead()
{
    Fixture f;
    MemoryTransport *t = f.connect();
    // MemoryTransport::feed uses up one outstanding read, so a count that stays at 1 shows the
    // link asks for exactly one new read after each read.
    QCOMPARE(t->readsAsked, 1);
    // Twelve frames in one read, half a frame, nothing of a frame: one new read each.
    QByteArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve += frame(0x8FE6, QByteArray(1, 1));
    f.feed(twelve);
    QCOMPARE(t->readsAsked, 1);
    f.feed(twelve.left(7));
    QCOMPARE(t->readsAsked, 1);
    f.feed("noise");
    QCOMPARE(t->readsAsked, 1);
    QCOMPARE(f.frameEvents().size(), 12);
}

void TestRelayLink::loginAnswerStartsTheVehicleTimers()
{
    Fixture f;
    MemoryTransport *t = f.connect();
    QCOMPARE(t->writtenIds(), QList<quint16> { 0x8FE2 });
    QCOMPARE(t->writes.first().timeoutMs, 20000);
    QVERIFY(!f.link->hasLoggedIn());
    // No heartbeat timer exists before the login answer.
    QVERIFY(!f.link->heartbeatTimer());

    f.feed(frame(0x8FE2, QByteArray(1, '\0')));
    QVERIFY(f.link->hasLoggedIn());
    QVERIFY(f.link->heartbeatTimer() && f.link->idleTimer());
    // Within 5 s of the login answer the heartbeat frame is written, tagged heartbeatTag.
    f.clock.advance(5000);
    QCOMPARE(t->writtenIds(), (QList<quint16> { 0x8FE2, 0x8FE3 }));
    QCOMPARE(t->writes.last().tag, RelayLink::heartbeatTag);

    // A rebuild made by the application sends no login frame once logged in.
    f.clock.advance(3000);
    f.link->reconnectServer();
    QVERIFY(f.current() != t);
    QVERIFY(f.current()->writes.isEmpty());
}

void TestRelayLink::fleetHeartbeatStartsWithTheFirstFrame()
{
    Fixture f(RelayLink::Kind::Fleet);
    MemoryTransport *t = f.connect();
    // A fleet link writes no heartbeat during 10 s of silence: only the login frame has gone out.
    f.clock.advance(10000);
    QCOMPARE(t->writtenIds(), QList<quint16> { 0x8FE2 });
    // Any first frame, here an online state, starts the fleet heartbeat.
    f.feed(frame(0x8FE6, QByteArray(1, 0)));
    QVERIFY(f.link->heartbeatTimer());
    f.clock.advance(5000);
    QCOMPARE(t->writtenIds(), (QList<quint16> { 0x8FE2, 0x8FE3 }));
    // Every new connection of a fleet logs in, and a finished write asks for a read.
    f.link->didWriteDataWithTag(t, 0);
    // Two reads: the one from connecting, never used up, plus one for the finished write.
    QCOMPARE(t->readsAsked, 2);
}

void TestRelayLink::newConnectionEmptiesTheReassemblyBuffer()
{
    Fixture f;
    f.connect();
    // Nine bytes leave a partial frame waiting in the reassembly buffer.
    f.feed(frame(0x8FE6, QByteArray(1, 1)).left(9));
    QVERIFY(!f.link->reassembly().isEmpty());
    f.link->reconnectServer();
    QVERIFY(f.link->reassembly().isEmpty());
    f.current()->accept();
    // The new connection's first frame is read as a frame of its own.
    f.feed(frame(0x8FE6, QByteArray(1, 0)));
    QCOMPARE(f.frameEvents(), QStringList { QStringLiteral("online:0:012345678901") });
}

void TestRelayLink::reassemblyBufferIsCapped()
{
    Fixture f;
    f.connect();
    // A start flag and 3000 bytes are all kept; another 2000 bytes go over the cap, and the buffer
    // is emptied instead of trimmed.
    f.feed(QByteArray(1, 0x7E) + QByteArray(3000, 'a'));
    QCOMPARE(f.link->reassembly().size(), 3001);
    f.feed(QByteArray(2000, 'b'));
    QVERIFY(f.link->reassembly().isEmpty());
    // The next start flag begins a frame again.
    f.feed(frame(0x8FE6, QByteArray(1, 1)));
    QCOMPARE(f.frameEvents(), QStringList { QStringLiteral("online:1:012345678901") });
}

void TestRelayLink::handlerThatReconnectsEndsTheRead()
{
    Fixture f;
    MemoryTransport *first = f.connect();
    f.events.onPosition = [&f] { f.link->reconnectServer(); };
    const QByteArray answer = frame(0x0201, u16(0) + FakeRelay::positionReport({}));
    // The answer is completed from the reassembly buffer; the handler's new
    // connection must not free it under the frame being read.
    f.feed(answer.left(10));
    // The second read completes the answer, whose handler reconnects; the online frame and partial
    // answer after it in that read are discarded, not dispatched.
    f.feed(answer.mid(10) + frame(0x8FE6, QByteArray(1, 1)) + answer.left(12));
    QVERIFY(f.current() != first);
    QCOMPARE(f.frameEvents().size(), 1);
    QVERIFY(f.link->reassembly().isEmpty());
    // The new connection asks for its own reads; the old one gets none more.
    QCOMPARE(first->readsAsked, 0);
}

void TestRelayLink::idleCheckRebuildsAfterAMinute()
{
    Fixture f;
    MemoryTransport *t = f.connect();
    f.feed(frame(0x8FE2, QByteArray(1, '\0')));
    // The login answer comes at 0 s and a heartbeat answer at 40 s; by 80 s only 40 s have passed
    // without a frame, so the connection stays.
    f.clock.advance(40000);
    f.feed(frame(0x8FE4, {}));
    f.clock.advance(40000);
    QCOMPARE(f.current(), t);
    // 60 s without a frame: the next 20 s tick rebuilds, without a login frame.
    f.clock.advance(40000);
    QVERIFY(f.current() != t);
    QVERIFY(!f.current()->writtenIds().contains(0x8FE2));
    QVERIFY(f.link->hasLoggedIn());
}

void TestRelayLink::unansweredLoginConnectsAgain_data()
{
    QTest::addColumn<RelayLink::Kind>("kind");
    QTest::addColumn<int>("loginAnswer");
    QTest::newRow("vehicle") << RelayLink::Kind::Vehicle << 0x8FE2;
    QTest::newRow("fleet") << RelayLink::Kind::Fleet << 0x8FE1;
}

void TestRelayLink::unansweredLoginConnectsAgain()
{
    QFETCH(RelayLink::Kind, kind);
    QFETCH(int, loginAnswer);
    Fixture f(kind);
    MemoryTransport *first = f.connect();
    // Frames keep arriving, never the login answer.
    for (int second = 1; second < 30; ++second) {
        f.clock.advance(1000);
        f.feed(frame(0x8FE4, {}));
    }
    QCOMPARE(f.current(), first);
    f.clock.advance(1000);
    QVERIFY(f.current() != first);
    QVERIFY(first->closed);
    f.current()->accept();
    // Once the new connection is accepted, it writes the login frame again first.
    QCOMPARE(f.current()->writtenIds().first(), quint16(0x8FE2));

    // An answered login keeps its connection.
    MemoryTransport *second = f.current();
    // The answer that counts depends on the kind: 0x8FE2 for a vehicle link, 0x8FE1 for a fleet
    // link.
    f.feed(frame(quint16(loginAnswer), QByteArray(1, '\0')));
    for (int tick = 0; tick < 40; ++tick) {
        f.clock.advance(1000);
        f.feed(frame(0x8FE4, {}));
    }
    QCOMPARE(f.current(), second);
    // 40 s after an answered login there are still only the two attempts.
    QCOMPARE(f.link->connectionAttempts().size(), 2);
}

void TestRelayLink::rebuildWaitsForAnAttemptUnderWay()
{
    Fixture f;
    // The attempt is never accepted, so it stays under way.
    f.link->connectServer();
    MemoryTransport *attempt = f.current();
    // A rebuild in the same moment leaves the attempt alone.
    f.link->reconnectServer();
    QCOMPARE(f.current(), attempt);
    QCOMPARE(f.transports.size(), 1);
    // Once it has had the reconnection interval, it is given up for a new one.
    f.clock.advance(RelayLink::reconnectTimerMs);
    f.link->reconnectServer();
    QVERIFY(f.current() != attempt);
    QCOMPARE(f.link->connectionAttempts().size(), 2);
    // On the virtual clock the second attempt comes exactly reconnectTimerMs after the first.
    QCOMPARE(f.link->connectionAttempts().last() - f.link->connectionAttempts().first(),
             qint64(RelayLink::reconnectTimerMs));
}

void TestRelayLink::relayDownTenMinutes()
{
    Fixture f;
    // The screen's timers: the 30 s login tick and the 3 s reconnection.
    f.link->startLoginTimer();
    f.link->reconnectServer();
    f.link->startReconnectTimer();
    int mostOpen = 0;
    // 6000 steps of 100 ms cover the ten minutes.
    for (qint64 at = 0; at < 10 * 60 * 1000; at += 100) {
        f.clock.advance(100);
        int open = 0;
        for (const QPointer<MemoryTransport> &t : std::as_const(f.transports)) {
            // Every attempt is refused a moment after it starts.
            if (t && t->attempted && !t->closed) {
                ++open;
                if (t == f.current())
                    t->peerCloses();
            }
        }
        mostOpen = std::max(mostOpen, open);
    }
    QCOMPARE(mostOpen, 1);
    const QList<qint64> attempts = f.link->connectionAttempts();
    // One attempt at the start, then one every 3 s for 600 s: 600 / 3 + 1 = 201.
    QCOMPARE(attempts.size(), 10 * 60 / 3 + 1);
    for (qsizetype i = 1; i < attempts.size(); ++i)
        QCOMPARE(attempts[i] - attempts[i - 1], qint64(RelayLink::reconnectTimerMs));
}

void TestRelayLink::writeTimeoutIsReported()
{
    Fixture f;
    MemoryTransport *t = f.connect();
    // The link answers 0.0 for a timed-out write and reports its tag, here 11, as a timeout event.
    QCOMPARE(f.link->shouldTimeoutWriteWithTag(t, 11, 10, 0), 0.0);
    QCOMPARE(f.events.events, QStringList { QStringLiteral("timeout:11") });
    t->peerCloses();
    // After the peer closes, the link holds no socket and has reported that it is closing.
    QVERIFY(!f.link->socket());
    QVERIFY(f.events.events.contains(QStringLiteral("closing")));
}

QUONDA_TEST(TestRelayLink)
#include "tst_RelayLink.moc"
