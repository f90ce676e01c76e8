/*
 * Tests how the single-user vehicle screen cuts the bytes it reads into frames and passes each one
 * to its status, realtime and remote-control tabs. It also covers what the screen does with
 * alarms, online states, command replies, interval answers, question answers and picture packages.
 * Most tests use DispatchFixture, which logs in against a silent relay and then calls didReadData
 * directly, so each read's bytes are chosen exactly. A few tests use the relay itself to check
 * real command round trips and how reads are split or batched. The tabs record their calls and the
 * frames passed to them in the fixture's log, which each test compares with an expected list.
 */
#include "session/vehicle/VEMSingleUserMain.h"

#include "LinkFixture.h"
#include "TestRegistry.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/Haptics.h"
#include "platform/Timer.h"

#include <QRandomGenerator>
#include <QTest>

using namespace LinkTest;

namespace {
// A frame whose header declares a body length other than the bytes it holds.
QByteArray frameDeclaring(quint16 messageId, const QByteArray &body, quint16 declaredLength)
{
    // Start flag, message ID, a properties field holding only the declared length, the BCD
    // terminal ID, flow number 0x1000, then the body; the declared length need not match
    // body.size().
    QByteArray bytes = QByteArray(1, 0x7E) + u16(messageId) + u16(declaredLength)
        + ByteUtility::terminalIDStringToBCD(terminalId) + u16(0x1000) + body;
    // The check byte is the XOR of every byte after the start flag, computed before escaping.
    char check = 0;
    for (qsizetype i = 1; i < bytes.size(); ++i)
        check ^= bytes[i];
    bytes.append(check);
    bytes.append(char(0x7E));
    // Escaping comes last, as it does for a frame on the wire.
    ByteUtility::escapeMessage(bytes);
    return bytes;
}

QByteArray onlineFrame(char state)
{
    return frame(FakeRelay::OnlineState, QByteArray(1, state));
}

// A screen on a silent relay, logged in, with the log of its tabs empty.
struct DispatchFixture : LinkFixture
{
    CountingMain *main = nullptr;

    DispatchFixture()
    {
        // The relay is silent and answers nothing by itself, so the test feeds the login answer
        // and every later frame.
        relay.setSilent(true);
        main = open();
        if (!quickWaitFor([this] { return relay.received().size() == 1; }))
            qWarning("the relay got no login frame");
        // A login answer with result 0 logs the screen in.
        feed(frame(FakeRelay::SingleLogin, QByteArray(1, '\0')));
        // Calls, frames and relay traffic from the login are cleared, so each test sees only its
        // own traffic.
        log.calls.clear();
        log.frames.clear();
        relay.clearReceived();
    }

    // Bypasses the socket: the bytes go straight to didReadData as one read, with tag 0.
    void feed(const QByteArray &bytes) { main->didReadData(main->socket(), bytes, 0); }
};

QList<QByteArray> someFrames()
{
    FakeRelay::Terminal moving;
    // Position bytes that must be escaped on the way.
    moving.latitude = 0x017E7D7E;
    moving.longitude = 0x067D7E01;
    moving.speed = 0x7E7D;
    // Each position value holds 0x7E or 0x7D bytes, and the position answer's flow number 0x7E7E
    // does too, so the frames carry escape sequences that a cut can split.
    return { frame(FakeRelay::SingleLogin, QByteArray(1, '\0')),
             frame(FakeRelay::PositionReport, FakeRelay::positionReport(moving)), onlineFrame(0x01),
             frame(FakeRelay::FirmwareAnswer, "V1.0 20250101"),
             frame(FakeRelay::PositionAnswer, u16(0x7E7E) + FakeRelay::positionReport(moving)) };
}
} // namespace

class TestSingleUserDispatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginAndPositionInOneRead();
    void halfAFrameWaitsForTheNextRead();
    void anObserverThatReconnects();
    void framesCutAnywhere();
    void relaySplitsAndBatches();
    void alarmBits_data();
    void alarmBits();
    void alarmWithoutTimeOrVehicle();
    void flowNumberGating_data();
    void flowNumberGating();
    void intervalAnswers_data();
    void intervalAnswers();
    void onlineState_data();
    void onlineState();
    void questionAnswer_data();
    void questionAnswer();
    void framesHandedToTheRemoteTab();
    void pictureFrames();
    void commandRepliesThroughTheRelay();
    void pictureThroughTheRelay();
    void randomReads();
};

void TestSingleUserDispatch::loginAndPositionInOneRead()
{
    LinkFixture f;
    f.relay.setSilent(true);
    CountingMain *screen = f.open();
    QTRY_COMPARE(f.relay.received().size(), 1);
    f.status.onRefreshPosition = [screen] { screen->setLocationString(QStringLiteral("安徽省合肥市")); };
    f.clock.advance(2000);

    const QByteArray position = frame(FakeRelay::PositionAnswer, u16(0x0042) + FakeRelay::positionReport({}));
    // A login answer and a position answer in one read: the second must be parsed from the bytes
    // left after the first.
    screen->didReadData(screen->socket(), frame(FakeRelay::SingleLogin, QByteArray(1, '\0')) + position, 0);
    QVERIFY(screen->hasLoggedIn());
    // Login stops the connect timer and starts the heartbeat.
    QVERIFY(!screen->sumvSocketConTimer());
    QVERIFY(screen->sendHeartbeatTimer() && screen->sendHeartbeatTimer()->isActive());
    QCOMPARE(screen->lastActiveDate(), f.clock.now());
    // The status tab refreshes the position first; the hook sets the address that the realtime tab
    // then shows.
    QCOMPARE(f.log.calls,
             (QStringList { QStringLiteral("status.setData"), QStringLiteral("status.refreshUpdateTime"),
                            QStringLiteral("status.refreshPosition"), QStringLiteral("realtime.setData"),
                            QStringLiteral("realtime.refreshWithAddress:安徽省合肥市") }));
    // Both tabs get their own copy of the unescaped frame.
    QCOMPARE(f.log.frames, (QList<QByteArray> { position, position }));
    // After login the screen sends a position query and two online-state frames.
    QTRY_COMPARE(f.relay.receivedIds(1),
                 (QList<quint16> { FakeRelay::SingleLogin, FakeRelay::PositionQuery, FakeRelay::OnlineState,
                                   FakeRelay::OnlineState }));
}

void TestSingleUserDispatch::halfAFrameWaitsForTheNextRead()
{
    DispatchFixture f;
    const QByteArray position = frame(FakeRelay::PositionAnswer, u16(1) + FakeRelay::positionReport({}));
    const QDateTime before = f.main->lastActiveDate();
    f.clock.advance(5000);
    // 20 bytes are too few for the frame, so nothing is dispatched and the last-active time stays;
    // a partial frame does not count as activity.
    f.feed(position.left(20));
    QVERIFY(f.log.calls.isEmpty());
    QCOMPARE(f.main->lastActiveDate(), before);
    f.feed(position.mid(20));
    QCOMPARE(f.log.calls.count(QStringLiteral("status.setData")), 1);
    QCOMPARE(f.main->lastActiveDate(), f.clock.now());
    // Once the frame completes, nothing is left buffered.
    QVERIFY(f.main->link()->reassembly().isEmpty());

    // A new connection starts with an empty reassembly buffer.
    f.feed(position.left(30));
    QVERIFY(!f.main->link()->reassembly().isEmpty());
    f.main->reconnectServer();
    // Without emptying the buffer, the 30 stale bytes would sit in front of the next frame and
    // spoil it.
    QVERIFY(f.main->link()->reassembly().isEmpty());
    f.feed(onlineFrame(0x01));
    QCOMPARE(f.log.calls.last(), QStringLiteral("status.setIsOnLine:1"));
}

void TestSingleUserDispatch::anObserverThatReconnects()
{
    DispatchFixture f;
    // Bound, so the alarm bit in the report raises the alarm notification that triggers the
    // observer.
    TerminalIDManager::sharedInstance().setIsBind(true);
    FakeRelay::Terminal alarmed;
    // Bit 0 is one of the alarm bits that carry text.
    alarmed.alarmWord = 1;
    const QByteArray position = frame(FakeRelay::PositionAnswer, u16(0) + FakeRelay::positionReport(alarmed));
    TcpLink *first = f.main->socket();
    const NotificationObserver reconnect = NotificationCenter::defaultCenter().addObserver(
        &f, QLatin1String(NotificationNames::alarm_receive_notification),
        [&](const Notification &) { f.main->reconnectServer(); });

    // The report is completed from the reassembly buffer, and the new
    // connection empties that buffer while the report is being dispatched.
    f.feed(position.left(10));
    // The second read completes the report and then holds an online frame and part of another
    // report; the observer reconnects while the report is being dispatched.
    f.feed(position.mid(10) + onlineFrame(0x01) + position.left(12));
    QVERIFY(f.main->socket() != first);
    // The report still reaches both tabs; the rest of that read belonged to
    // the connection that is gone.
    QCOMPARE(f.log.calls.count(QStringLiteral("status.setData")), 1);
    QCOMPARE(f.log.calls.count(QStringLiteral("realtime.setData")), 1);
    QVERIFY(!f.log.calls.contains(QStringLiteral("status.setIsOnLine:1")));
    QVERIFY(f.main->link()->reassembly().isEmpty());
    // The reconnect opened a second connection at the relay.
    QTRY_COMPARE(f.relay.connectionCount(), 2);
}

void TestSingleUserDispatch::framesCutAnywhere()
{
    DispatchFixture f;
    // Five frames in one stream; the result of reading it whole is the reference for every cut.
    const QByteArray stream = someFrames().join();
    f.feed(stream);
    const QStringList whole = f.log.calls;
    const QList<QByteArray> wholeFrames = f.log.frames;
    QVERIFY(whole.contains(QStringLiteral("remote._onProcessFirmVersionResponse")));
    // Two positions: one from the report and one from the answer.
    QCOMPARE(whole.count(QStringLiteral("realtime.setData")), 2);

    // Every cut point, including those inside escape sequences, is tried across two reads.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        f.log.calls.clear();
        f.log.frames.clear();
        f.feed(stream.left(cut));
        f.feed(stream.mid(cut));
        QCOMPARE(f.log.calls, whole);
        QCOMPARE(f.log.frames, wholeFrames);
    }
    // And one byte per read.
    f.log.calls.clear();
    for (const char byte : stream)
        f.feed(QByteArray(1, byte));
    QCOMPARE(f.log.calls, whole);
}

void TestSingleUserDispatch::relaySplitsAndBatches()
{
    LinkFixture f;
    CountingMain *screen = f.open();
    // Waits until the relay's answers after login have shown the vehicle online twice.
    QTRY_COMPARE(f.log.calls.count(QStringLiteral("status.setIsOnLine:1")), 2);

    // Frames of one moment in one read.
    f.relay.setBatchFrames(true);
    f.relay.setSilent(true);
    int reads = screen->reads;
    f.log.calls.clear();
    f.relay.sendPositionReport(terminalId);
    f.relay.sendOnlineState(terminalId, 0x02);
    f.relay.sendPositionReport(terminalId);
    QTRY_COMPARE(f.log.calls.count(QStringLiteral("realtime.setData")), 2);
    QCOMPARE(screen->reads, reads + 1);
    // State 0x02 shows as offline.
    QCOMPARE(f.log.calls.count(QStringLiteral("status.setIsOnLine:0")), 1);

    // One frame in two reads.
    f.relay.setBatchFrames(false);
    f.relay.setSplitFrames(true);
    // Splitting sends each frame in two parts 100 ms apart, so one frame takes two reads.
    f.relay.setSplitDelayMs(100);
    reads = screen->reads;
    f.log.calls.clear();
    f.relay.sendPositionReport(terminalId);
    QTRY_COMPARE(f.log.calls.count(QStringLiteral("realtime.setData")), 1);
    QCOMPARE(screen->reads, reads + 2);
    QCOMPARE(f.log.calls.count(QStringLiteral("status.setData")), 1);
}

void TestSingleUserDispatch::alarmBits_data()
{
    QTest::addColumn<quint32>("alarmWord");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("content");

    // The seven bits that carry text; the alarm content joins their texts in bit order, each
    // followed by a tab.
    const QList<QPair<int, QString>> bits {
        { 0, QStringLiteral("紧急报警") },  { 1, QStringLiteral("超速报警") },  { 8, QStringLiteral("终端主电源掉电") },
        { 16, QStringLiteral("震动报警") }, { 17, QStringLiteral("刹车报警") }, { 27, QStringLiteral("车辆非法点火") },
        { 31, QStringLiteral("非法开门") }
    };
    for (const auto &[bit, text] : bits) {
        // When the terminal is not bound, the same bit raises no alarm.
        QTest::addRow("bit %d bound", bit) << (1u << bit) << true << text + QLatin1Char('\t');
        QTest::addRow("bit %d not bound", bit) << (1u << bit) << false << QString();
    }
    QTest::newRow("bits 1 and 31") << ((1u << 1) | (1u << 31)) << true << QStringLiteral("超速报警\t非法开门\t");
    QTest::newRow("every bit")
        << 0xFFFFFFFFu << true
        << QStringLiteral("紧急报警\t超速报警\t终端主电源掉电\t震动报警\t刹车报警\t车辆非法点火\t非法开门\t");
    // Bits 2 and 30 carry no text, so no alarm is raised even when bound.
    QTest::newRow("bits not evaluated") << ((1u << 2) | (1u << 30)) << true << QString();
}

void TestSingleUserDispatch::alarmBits()
{
    QFETCH(quint32, alarmWord);
    QFETCH(bool, bound);
    QFETCH(QString, content);

    DispatchFixture f;
    TerminalIDManager::sharedInstance().setIsBind(bound);
    // Set so that a raised alarm can be seen clearing it; with no alarm it stays set.
    AppMemoryData::sharedInstance().setIsPushAlarm(true);
    const int archived = AlarmManager::globalAlarmManager().alarmsCount();
    PostLog alarms(NotificationNames::alarm_receive_notification);
    Haptics::Recorder vibrations;

    FakeRelay::Terminal terminal;
    terminal.alarmWord = alarmWord;
    terminal.latitude = 31859612;
    terminal.longitude = 117271034;
    terminal.speed = 605;
    terminal.time = QDateTime(QDate(2013, 5, 1), QTime(8, 30));
    f.feed(frame(FakeRelay::PositionReport, FakeRelay::positionReport(terminal)));

    // The tabs get the position whatever the alarm.
    QCOMPARE(f.log.calls.count(QStringLiteral("status.setData")), 1);
    QCOMPARE(f.log.calls.count(QStringLiteral("realtime.setData")), 1);
    // With no content there is no vibration, no notification and nothing new in the archive.
    if (content.isEmpty()) {
        QCOMPARE(vibrations.count(), 0);
        QVERIFY(alarms.posts.isEmpty());
        QCOMPARE(AlarmManager::globalAlarmManager().alarmsCount(), archived);
        QVERIFY(AppMemoryData::sharedInstance().isPushAlarm());
        return;
    }
    QCOMPARE(vibrations.count(), 1);
    QCOMPARE(alarms.posts.size(), 1);
    QVERIFY(!alarms.posts[0].object.isValid());
    const AlarmPtr alarm
        = alarms.posts[0].userInfo.value(QLatin1String(NotificationKeys::alarm_user_info_key)).value<AlarmPtr>();
    QVERIFY(alarm);
    QCOMPARE(alarm->content, content);
    QCOMPARE(alarm->vehicle, QStringLiteral("皖A12345"));
    // Coordinates arrive in millionths of a degree, so 31859612 gives 31.859612.
    QCOMPARE(alarm->latitude, float(31859612) / 1000000.0f);
    QCOMPARE(alarm->longitude, float(117271034) / 1000000.0f);
    // Speed arrives in tenths, so 605 gives 60.5.
    QCOMPARE(alarm->speed, 60.5f);
    QCOMPARE(alarm->state, 0);
    QCOMPARE(alarm->date, QDateTime(QDate(2013, 5, 1), QTime(8, 30)));
    QVERIFY(!AppMemoryData::sharedInstance().isPushAlarm());
    // The archive takes it in first.
    QCOMPARE(AlarmManager::globalAlarmManager().alarmsCount(), archived + 1);
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first(), alarm);
}

void TestSingleUserDispatch::alarmWithoutTimeOrVehicle()
{
    DispatchFixture f;
    TerminalIDManager::sharedInstance().setIsBind(true);
    PostLog alarms(NotificationNames::alarm_receive_notification);
    Haptics::Recorder vibrations;
    QByteArray report = FakeRelay::positionReport({});
    // An alarm word of 1 in the first four bytes sets bit 0.
    report.replace(0, 4, u32(1));
    // Six zero bytes from offset 22 leave no valid time, so the alarm is still raised but its date
    // is invalid.
    report.replace(22, 6, QByteArray(6, '\0'));
    f.feed(frame(FakeRelay::PositionAnswer, u16(0) + report));
    QCOMPARE(alarms.posts.size(), 1);
    QVERIFY(!alarms.posts[0].userInfo.value(QStringLiteral("alarm_user_info_key")).value<AlarmPtr>()->date.isValid());

    // A vehicle without a plate: the phone vibrates, no alarm is announced.
    CarMsgEntity car = f.vehicle();
    car.VehicleNO.clear();
    f.main->setCarMsg(car);
    f.feed(frame(FakeRelay::PositionAnswer, u16(0) + report));
    QCOMPARE(vibrations.count(), 2);
    QCOMPARE(alarms.posts.size(), 1);

    // A record too short to read gives no alarm.
    f.main->setCarMsg(f.vehicle());
    // A 20-byte record stops before the fields the alarm needs, so there is not even a vibration.
    f.feed(frame(FakeRelay::PositionAnswer, u16(0) + report.left(20)));
    QCOMPARE(vibrations.count(), 2);
}

void TestSingleUserDispatch::flowNumberGating_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("armed");

    // The test sets FlowNumManage to this value, so replies carrying it count as answers to the
    // last command.
    const quint16 awaited = 0x0102;
    const quint16 other = 0x0103;
    const QString received = QStringLiteral("remote.whetherReceived:1:1");
    auto general = [](quint16 flow, quint16 id, char result) {
        return frame(FakeRelay::GeneralResponse, u16(flow) + u16(id) + QByteArray(1, result));
    };
    // A successful general response to 0x8801 with the awaited flow number arms the picture;
    // nothing is passed to the tabs.
    QTest::newRow("0x0001 to 0x8801, awaited") << general(awaited, 0x8801, 0) << QStringList() << true;
    QTest::newRow("0x0001 to 0x8801, other flow") << general(other, 0x8801, 0) << QStringList() << false;
    // A different answered ID, a failed result or a body with no result byte leaves the screen
    // unarmed.
    QTest::newRow("0x0001 to 0x8F01") << general(awaited, 0x8F01, 0) << QStringList() << false;
    QTest::newRow("0x0001 failed") << general(awaited, 0x8801, 1) << QStringList() << false;
    QTest::newRow("0x0001 of 4 bytes") << frame(FakeRelay::GeneralResponse, u16(awaited) + u16(0x8801)) << QStringList()
                                       << false;
    // Door-control and circuit-control answers with the awaited flow number report receipt to the
    // remote tab; other flow numbers are dropped.
    QTest::newRow("0x0500 awaited") << frame(FakeRelay::DoorControlAnswer, u16(awaited) + FakeRelay::positionReport({}))
                                    << QStringList { received } << false;
    QTest::newRow("0x0500 other flow") << frame(FakeRelay::DoorControlAnswer,
                                                u16(other) + FakeRelay::positionReport({}))
                                       << QStringList() << false;
    QTest::newRow("0x0F01 awaited") << frame(FakeRelay::CircuitControlAnswer, u16(awaited) + '\0')
                                    << QStringList { received } << false;
    // One byte cannot hold a flow number, so nothing is read.
    QTest::newRow("0x0F01 of 1 byte") << frame(FakeRelay::CircuitControlAnswer, QByteArray(1, 0x01)) << QStringList()
                                      << false;
    QTest::newRow("0x0F01 empty") << frame(FakeRelay::CircuitControlAnswer, {}) << QStringList() << false;
    // One parameter item: count 1, ID 0x29, length 4, value 30.
    const QByteArray interval = QByteArray(1, 0x01) + u32(0x29) + '\x04' + u32(30);
    QTest::newRow("0x0104 awaited") << frame(FakeRelay::ParameterAnswer, u16(awaited) + interval)
                                    << QStringList { QStringLiteral("remote.setLableValue:30") } << false;
    QTest::newRow("0x0104 other flow") << frame(FakeRelay::ParameterAnswer, u16(other) + interval) << QStringList()
                                       << false;
}

void TestSingleUserDispatch::flowNumberGating()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, calls);
    QFETCH(bool, armed);

    DispatchFixture f;
    // The standard group selects the parsing that looks for parameter 0x29.
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                                                     SettingManager::standardGroupText());
    FlowNumManage::sharedInstance().setMessgesFlowNum(0x0102);
    f.feed(bytes);
    QCOMPARE(f.log.calls, calls);
    // Only the row that arms the picture leaves beginPicture() set.
    QCOMPARE(f.main->beginPicture(), armed);
    // A receipt passes the remote tab the frame exactly as fed.
    if (!calls.isEmpty() && calls.first().startsWith(QStringLiteral("remote.whetherReceived")))
        QCOMPARE(f.log.frames, QList<QByteArray> { bytes });
}

void TestSingleUserDispatch::intervalAnswers_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("label");

    const QString standard = SettingManager::standardGroupText();
    const QString cGroup = QStringLiteral("C 组");
    const QByteArray flow = u16(0x0102);
    // An item is a 32-bit ID, one length byte, then the value.
    auto item = [](quint32 id, const QByteArray &value) { return u32(id) + char(value.size()) + value; };
    auto answer = [&](const QByteArray &items, char count = 1) {
        return frame(FakeRelay::ParameterAnswer, flow + QByteArray(1, count) + items);
    };

    // In the standard group, the 0x29 item's value is read at its declared length, as an unsigned
    // number.
    QTest::newRow("standard, 30 s") << standard << answer(item(0x29, u32(30))) << QStringLiteral("30");
    QTest::newRow("standard, second item")
        << standard << answer(item(0x01, u32(5)) + item(0x29, u32(60)), 2) << QStringLiteral("60");
    QTest::newRow("standard, 2-byte value") << standard << answer(item(0x29, u16(30))) << QStringLiteral("30");
    // Of six value bytes only the first four form the value, giving 45.
    QTest::newRow("standard, 6-byte value")
        << standard << answer(item(0x29, u32(45) + u16(0xFFFF))) << QStringLiteral("45");
    QTest::newRow("standard, unsigned") << standard << answer(item(0x29, u32(0xFFFFFFFF)))
                                        << QStringLiteral("4294967295");
    QTest::newRow("standard, other parameter") << standard << answer(item(0x01, u32(30))) << QString();
    // The length byte says 4, but only two bytes follow.
    QTest::newRow("standard, value past the body") << standard << answer(u32(0x29) + '\x04' + u16(30)) << QString();
    // The header declares 12 body bytes (2 flow, 1 count and 9 of item), but only 6 item bytes are
    // present, so the body is 9.
    QTest::newRow("standard, body shorter than declared")
        << standard << frameDeclaring(FakeRelay::ParameterAnswer, flow + '\x01' + item(0x29, u32(30)).left(6), 12)
        << QString();
    // Other groups read the first item's value as a signed 32-bit number whatever its ID, so
    // 0xFFFFFFFF gives -1.
    QTest::newRow("other group, -1") << cGroup << answer(item(0x29, u32(0xFFFFFFFF))) << QStringLiteral("-1");
    QTest::newRow("other group, first item whatever its ID")
        << cGroup << answer(item(0x01, u32(120))) << QStringLiteral("120");
    // Two value bytes are too few for that 32-bit read.
    QTest::newRow("other group, truncated") << cGroup << answer(item(0x29, u16(30))) << QString();
    // Here 7 of the 9 item bytes give a 10-byte body, still short of the 12 declared.
    QTest::newRow("other group, body shorter than declared")
        << cGroup << frameDeclaring(FakeRelay::ParameterAnswer, flow + '\x01' + item(0x29, u32(30)).left(7), 12)
        << QString();
    QTest::newRow("other group, empty") << cGroup << frame(FakeRelay::ParameterAnswer, {}) << QString();
}

void TestSingleUserDispatch::intervalAnswers()
{
    QFETCH(QString, group);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, label);

    DispatchFixture f;
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                                                     group);
    FlowNumManage::sharedInstance().setMessgesFlowNum(0x0102);
    // The frame after it in the same read is dispatched as well.
    f.feed(bytes + onlineFrame(0x01));
    QStringList expected;
    if (!label.isEmpty())
        expected << QStringLiteral("remote.setLableValue:") + label;
    expected << QStringLiteral("status.setIsOnLine:1");
    // Rejected rows give no label, yet the online call still follows.
    QCOMPARE(f.log.calls, expected);
}

void TestSingleUserDispatch::onlineState_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("online"); // -1: nothing happens

    // An online-state frame is 15 bytes plus its body; only a one-byte body is accepted.
    QTest::newRow("15 bytes") << frame(FakeRelay::OnlineState, {}) << -1;
    QTest::newRow("16 bytes, 01") << onlineFrame(0x01) << 1;
    // In these rows 01 and 03 mean online, and 00 and 02 mean offline.
    QTest::newRow("16 bytes, 03") << onlineFrame(0x03) << 1;
    QTest::newRow("16 bytes, 02") << onlineFrame(0x02) << 0;
    QTest::newRow("16 bytes, 00") << onlineFrame(0x00) << 0;
    // Exactly 16 bytes, but the header declares no body, so the frame is rejected.
    QTest::newRow("16 bytes declaring no body") << frameDeclaring(FakeRelay::OnlineState, QByteArray(1, 0x01), 0) << -1;
    QTest::newRow("17 bytes") << frame(FakeRelay::OnlineState, QByteArray::fromHex("0100")) << -1;
    // Unescaped, the body's third byte closes a run of 16 bytes from the start flag.
    QTest::newRow("18 bytes holding a 16-byte run")
        << frame(FakeRelay::OnlineState, QByteArray::fromHex("01007e")) << 1;
}

void TestSingleUserDispatch::onlineState()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, online);

    DispatchFixture f;
    // Starts from the opposite of the expected state so that a change is posted; rejected rows
    // start online.
    AppMemoryData::sharedInstance().setIsOnLine(online != 1);
    PostLog changes(NotificationNames::online_state_change);
    f.feed(bytes);
    if (online < 0) {
        QVERIFY(changes.posts.isEmpty());
        QVERIFY(f.log.calls.isEmpty());
        return;
    }
    // The post's object and its user info carry the same map.
    const QVariantMap state { { QStringLiteral("isOnLine"), bool(online) } };
    QCOMPARE(changes.posts.size(), 1);
    QCOMPARE(changes.posts[0].object.toMap(), state);
    QCOMPARE(changes.posts[0].userInfo, state);
    QCOMPARE(AppMemoryData::sharedInstance().isOnLine(), bool(online));
    QCOMPARE(f.log.calls, QStringList { QStringLiteral("status.setIsOnLine:%1").arg(online) });
}

void TestSingleUserDispatch::questionAnswer_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown"); // null: no alert

    // The request's answers are the lines of its answer text; the answer byte picks one, counting
    // from 1.
    const QString question = QStringLiteral("发送的问题：去哪里?\n收到终端应答: ");
    QTest::newRow("answer 1") << true << QByteArray(1, 0x01) << question + QStringLiteral("合肥");
    QTest::newRow("answer 2") << true << QByteArray(1, 0x02) << question + QStringLiteral("南京 ");
    // 3, 0 and 255 match no line, so the number itself is shown.
    QTest::newRow("answer 3 of 2") << true << QByteArray(1, 0x03) << question + QStringLiteral("3");
    QTest::newRow("answer 0") << true << QByteArray(1, 0x00) << question + QStringLiteral("0");
    QTest::newRow("answer 255") << true << QByteArray(1, char(0xFF)) << question + QStringLiteral("255");
    // Bytes after the first are ignored.
    QTest::newRow("two bytes") << true << QByteArray::fromHex("0205") << question + QStringLiteral("南京 ");
    QTest::newRow("no answer byte") << true << QByteArray() << QString();
    // With no question pending, an answer shows nothing.
    QTest::newRow("nothing asked") << false << QByteArray(1, 0x01) << QString();
}

void TestSingleUserDispatch::questionAnswer()
{
    QFETCH(bool, asked);
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);

    DispatchFixture f;
    if (asked)
        QVERIFY(DataBuilder::buildVehicleAskRequestWithTerminalID(
            terminalId, QStringLiteral("去哪里?"), QStringLiteral("合肥\n南京 "), false, true, false, false));
    // The answer frame echoes the current flow number.
    const quint16 flow = FlowNumManage::sharedInstance().messgesFlowNum();
    f.feed(frame(FakeRelay::QuestionAnswer, u16(flow) + answer));
    const QList<AlertPresenter::Record> alerts = AlertPresenter::shared().history();
    if (shown.isNull()) {
        QVERIFY(alerts.isEmpty());
        return;
    }
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts[0].title, QStringLiteral("提问应答"));
    QCOMPARE(alerts[0].message, shown);
    QCOMPARE(alerts[0].buttons, QStringList { QStringLiteral("好") });
}

void TestSingleUserDispatch::framesHandedToTheRemoteTab()
{
    DispatchFixture f;
    // A version text holding bytes that travel escaped: the tab gets the frame unescaped.
    const QByteArray firmware = frame(FakeRelay::FirmwareAnswer, "V2~} 20250101");
    // The ~ in the version text is carried as 7D 02.
    QVERIFY(firmware.contains(QByteArray::fromHex("7d02")));
    const QByteArray bind = frame(FakeRelay::AlarmBinding, QByteArray(1, '\0'));
    // The empty firmware and binding frames that follow are not passed on.
    f.feed(firmware + bind + frame(FakeRelay::FirmwareAnswer, {}) + frame(FakeRelay::AlarmBinding, {}));
    QCOMPARE(f.log.calls,
             (QStringList { QStringLiteral("remote._onProcessFirmVersionResponse"),
                            QStringLiteral("remote.didGetBindResponse") }));
    QByteArray unescaped = firmware;
    ByteUtility::dealByte7D(unescaped);
    QCOMPARE(f.log.frames[0], unescaped);
    QCOMPARE(f.log.frames[1], bind);

    // Without tabs nothing is handed on, and nothing fails.
    f.main->setRemoteControlTab(nullptr);
    f.main->setStatusTab(nullptr);
    f.main->setRealtimeTab(nullptr);
    f.log.calls.clear();
    f.feed(someFrames().join());
    QVERIFY(f.log.calls.isEmpty());
}

void TestSingleUserDispatch::pictureFrames()
{
    DispatchFixture f;
    PostLog failed(NotificationNames::picturesInFailed);
    // Package 1 of 3: a 36-byte zero header followed by four picture bytes.
    const QByteArray package
        = FakeRelay::buildPackage(FakeRelay::MultimediaData, terminalNumber, 7, 3, 1, QByteArray(36, '\0') + "jpeg");
    // Not armed: packages and failures are ignored.
    f.feed(package + frame(FakeRelay::PictureFailed, {}));
    QVERIFY(f.main->pictureIndices.isEmpty());
    QVERIFY(!f.main->isReceiveImageData());
    QVERIFY(failed.posts.isEmpty());

    FlowNumManage::sharedInstance().setMessgesFlowNum(0x0200);
    // The arming general response and a package share one read, and the package is taken at once.
    f.feed(frame(FakeRelay::GeneralResponse, u16(0x0200) + u16(0x8801) + '\0') + package);
    QCOMPARE(f.main->pictureIndices, QList<quint16> { 1 });
    QVERIFY(f.main->isReceiveImageData());
    QVERIFY(f.main->beginPicture());

    // A picture failure posts one notification and disarms the screen.
    f.feed(frame(FakeRelay::PictureFailed, {}));
    QCOMPARE(failed.posts.size(), 1);
    QVERIFY(!f.main->beginPicture());
    QVERIFY(!f.main->isReceiveImageData());
}

void TestSingleUserDispatch::commandRepliesThroughTheRelay()
{
    LinkFixture f;
    SettingManager::sharedInstance().setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText),
                                                     SettingManager::standardGroupText());
    // The fake terminal answers interval queries with 45 and questions with answer 2.
    f.relay.terminal(terminalId).reportInterval = 45;
    f.relay.terminal(terminalId).answerId = 2;
    CountingMain *screen = f.open();
    QTRY_COMPARE(f.log.calls.count(QStringLiteral("status.setIsOnLine:1")), 2);
    // Sends a command and waits until the tab call for its reply appears.
    auto command = [&](const std::optional<QByteArray> &frame, const QString &call) {
        f.log.calls.clear();
        screen->writeData(frame, VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
        QTRY_VERIFY2(f.log.calls.contains(call), qPrintable(call));
    };

    command(DataBuilder::buildVehicleRemoteControlWithTerminalID(terminalId, 0),
            QStringLiteral("remote.whetherReceived:1:1"));
    // The remote-control command set bit 10 of the terminal's status word.
    QCOMPARE(f.relay.terminal(terminalId).statusWord & (1u << 10), 1u << 10);
    command(DataBuilder::buildVehicleLockWithTerminalID(terminalId, 1), QStringLiteral("remote.whetherReceived:1:1"));
    command(DataBuilder::buildIntervalAskWithTerminalID(terminalId), QStringLiteral("remote.setLableValue:45"));
    command(DataBuilder::buildTerminalFireWareVersionWithTerminalID(terminalId),
            QStringLiteral("remote._onProcessFirmVersionResponse"));
    command(
        DataBuilder::buildBindTelephoneWithTerminalID(terminalId, QStringLiteral("0123456789abcdef0123456789abcdef")),
        QStringLiteral("remote.didGetBindResponse"));
    QVERIFY(f.relay.terminal(terminalId).boundTokens.contains(QStringLiteral("0123456789abcdef0123456789abcdef")));

    AlertPresenter::shared().clearHistory();
    screen->writeData(DataBuilder::buildVehicleAskRequestWithTerminalID(
                          terminalId, QStringLiteral("好吗?"), QStringLiteral("好\n不好"), false, true, false, false),
                      VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
    QTRY_COMPARE(AlertPresenter::shared().history().size(), 1);
    // Answer 2 picks the second line of the answer text.
    QCOMPARE(AlertPresenter::shared().history().first().message,
             QStringLiteral("发送的问题：好吗?\n收到终端应答: 不好"));

    // A reply to an earlier command is not taken for the answer to the last one.
    f.relay.terminal(terminalId).answersCommands = false;
    const auto unanswered = DataBuilder::buildVehicleRemoteControlWithTerminalID(terminalId, 1);
    screen->writeData(unanswered, VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
    // Two circuit-control frames reached the relay: the one answered at the start of the test and
    // this unanswered one.
    QTRY_COMPARE(f.relay.received(FakeRelay::CircuitControl).size(), 2);
    f.log.calls.clear();
    const quint16 earlier = f.relay.received(FakeRelay::CircuitControl).first().flowNumber;
    // A reply carrying the earlier flow number, followed by an online-state marker that shows when
    // the reply has been read.
    f.relay.sendFrame(FakeRelay::CircuitControlAnswer, terminalNumber, u16(earlier) + '\0');
    f.relay.sendOnlineState(terminalId, 1);
    QTRY_VERIFY(f.log.calls.contains(QStringLiteral("status.setIsOnLine:1")));
    QVERIFY(!f.log.calls.contains(QStringLiteral("remote.whetherReceived:1:1")));
}

void TestSingleUserDispatch::pictureThroughTheRelay()
{
    LinkFixture f;
    // 1300 bytes in 500-byte packages make packages of 500, 500 and 300 bytes, with package 2 held
    // back.
    QByteArray jpeg(1300, '\0');
    for (qsizetype i = 0; i < jpeg.size(); ++i)
        jpeg[i] = char(i * 7);
    FakeRelay::Terminal &terminal = f.relay.terminal(terminalId);
    terminal.picture = jpeg;
    terminal.packageSize = 500;
    terminal.skipPackages = { 2 };
    CountingMain *screen = f.open();
    QTRY_VERIFY(screen->hasLoggedIn());

    screen->writeData(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(terminalId, 1, 1, 1, 1),
                      VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
    // Only packages 1 and 3 arrive on their own.
    QTRY_COMPARE(screen->pictureIndices, (QList<quint16> { 1, 3 }));
    QVERIFY(screen->beginPicture());
    QVERIFY(screen->isReceiveImageData());
    // Asking for package 2 again brings it, and it is appended in order of arrival.
    screen->writeData(DataBuilder::buildPictureSupplementWithTerminalID(terminalId, 3, 2),
                      VEMSingleUserMain::queryTimeout, 0);
    QTRY_COMPARE(screen->pictureIndices, (QList<quint16> { 1, 3, 2 }));

    // A terminal that fails the picture.
    PostLog failed(NotificationNames::picturesInFailed);
    // From now on the terminal answers with a picture failure.
    terminal.failsPictures = true;
    screen->writeData(DataBuilder::buildImmediatelyTakePicturesWithTerminalID(terminalId, 1, 1, 1, 1),
                      VEMSingleUserMain::commandTimeout, VEMSingleUserMain::commandTag);
    QTRY_COMPARE(failed.posts.size(), 1);
    QVERIFY(!screen->beginPicture());
}

void TestSingleUserDispatch::randomReads()
{
    DispatchFixture f;
    TerminalIDManager::sharedInstance().setIsBind(true);
    Haptics::Recorder vibrations;
    // A fixed seed, so every run feeds the same bytes.
    QRandomGenerator random(808);
    auto randomBytes = [&](int count) {
        QByteArray bytes(count, '\0');
        for (char &byte : bytes) {
            const quint32 pick = random.bounded(8);
            // One byte in eight is a flag and one in eight an escape byte, so the noise is full of
            // frame starts and escape sequences.
            byte = pick == 0 ? char(0x7E) : pick == 1 ? char(0x7D) : char(random.bounded(256));
        }
        return bytes;
    };
    auto feedInChunks = [&](const QByteArray &stream) {
        qsizetype at = 0;
        while (at < stream.size()) {
            // Chunks of 1 to 64 bytes that never run past the end.
            const qsizetype chunk = 1 + random.bounded(int(qMin<qsizetype>(stream.size() - at, 64)));
            f.feed(stream.mid(at, chunk));
            at += chunk;
        }
    };

    // Noise: nothing may read past the bytes received.
    for (int round = 0; round < 300; ++round)
        feedInChunks(randomBytes(1 + random.bounded(400)));

    // Frames with random bodies: cut anywhere, they dispatch as they do whole.
    const QList<quint16> ids { 0x0001, 0x0104, 0x0200, 0x0201, 0x0302, 0x0500, 0x0801,
                               0x0F01, 0x0F03, 0x0F0A, 0x8FE2, 0x8FE5, 0x8FE6, 0x1234 };
    // Each of the 40 rounds builds 12 frames with IDs drawn from the list above and random bodies
    // of 0 to 47 bytes.
    for (int round = 0; round < 40; ++round) {
        QList<QByteArray> frames;
        for (int i = 0; i < 12; ++i)
            frames << frame(ids[random.bounded(int(ids.size()))], randomBytes(random.bounded(48)));
        // Noise may have left half a frame; a new connection starts clean.
        if (!f.main->link()->reassembly().isEmpty())
            f.main->reconnectServer();
        // Disarmed before each pass, so a general response among the frames cannot arm one pass
        // and not the other.
        f.main->setBeginPicture(false);
        f.log.calls.clear();
        for (const QByteArray &one : std::as_const(frames))
            f.feed(one);
        const QStringList whole = f.log.calls;
        f.main->setBeginPicture(false);
        f.log.calls.clear();
        feedInChunks(frames.join());
        QCOMPARE(f.log.calls, whole);
        // Alerts raised by question answers are dismissed between rounds.
        AlertPresenter::shared().dismissAll();
    }
}

QUONDA_TEST(TestSingleUserDispatch)
#include "tst_SingleUserDispatch.moc"
