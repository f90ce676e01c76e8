/*
 * Tests the frames DataBuilder sends. Some are checked against exact wire bytes. For the others,
 * the frame is unescaped, its check code verified and the frame parsed with TerminalFrame to
 * compare ID, terminal number, flow number and body. Rejected inputs must give no frame.
 * FlowCounter is shared by every builder: each call advances it once before use, even a call that
 * fails, and it wraps from 0xFFFF to 0. Some builders also store their flow number, and the
 * question builder its answers, in FlowNumManage. init resets FlowNumManage before each test, and
 * tests that need a known flow set FlowCounter first.
 */
#include "core/terminal/ByteUtility.h"
#include "core/terminal/DataBuilder.h"
#include "core/terminal/FlowCounter.h"
#include "core/terminal/FlowNumManage.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"

#include "TestRegistry.h"

#include <QTest>

#include <functional>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

using Build = std::function<std::optional<QByteArray>()>;
// Registers the std::function type so that QTest data columns can hold builder calls.
Q_DECLARE_METATYPE(Build)

namespace {
// 11 digits, sent in the header as "01 23 45 67 89 01", which parses back as "012345678901".
const QString Terminal = u"12345678901"_s;
// 32 characters. The bind bodies carry it after two bytes, padded with zeros to 60.
const QString Token = u"0123456789abcdef0123456789abcdef"_s;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Unescapes a built frame after checking what the wire must see: flags at
// both ends and none between them.
QByteArray unescaped(const QByteArray &wire)
{
    if (wire.size() < 2 || wire.front() != 0x7E || wire.back() != 0x7E || wire.mid(1, wire.size() - 2).contains(0x7E))
        return {};
    QByteArray frame = wire;
    ByteUtility::dealByte7D(frame);
    return frame;
}

// XOR of every byte in the view. An empty view gives 0.
char xorOf(QByteArrayView bytes)
{
    char check = 0;
    for (const char b : bytes)
        check ^= b;
    return check;
}
} // namespace

class TestDataBuilder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void goldenFrames_data();
    void goldenFrames();
    void bodies_data();
    void bodies();
    void noFrame_data();
    void noFrame();
    void flowNumbersCountEveryCall();
    void flowNumberWraps();
    void flowNumbersAreUniqueAcrossThreads();
    void questionRecordsItsAnswers();
    void escapesBodyAndCheckCode();
};

// QTest calls this before each test function and each data row, so stored flow numbers and answers
// never carry over.
void TestDataBuilder::init()
{
    FlowNumManage::sharedInstance().reset();
}

// counter is the FlowCounter value before the build, and the frame carries counter + 1. So 0xFFFF
// gives flow 0000, and 0x0000 gives 0001.
void TestDataBuilder::goldenFrames_data()
{
    QTest::addColumn<quint16>("counter");
    QTest::addColumn<Build>("build");
    QTest::addColumn<QByteArray>("wire");

    QTest::newRow("single-vehicle login, first frame")
        << quint16(0xFFFF) << Build([] { return DataBuilder::buildSingleUserLoginWithTerminalID(Terminal); })
        << hex("7E 8F E2 00 00 01 23 45 67 89 01 00 00 E5 7E");
    QTest::newRow("heartbeat, second frame")
        << quint16(0x0000) << Build([] { return DataBuilder::buildHeartbeatDataWithTerminalID(Terminal); })
        << hex("7E 8F E3 00 00 01 23 45 67 89 01 00 01 E5 7E");
    // User "25" becomes the 32-bit body 00000019 under an all-zero terminal number.
    QTest::newRow("fleet login user 25") << quint16(0xFFFF)
                                         << Build([] { return DataBuilder::buildGroupUserLoginWithUserID(u"25"_s); })
                                         << hex("7E 8F E1 00 04 00 00 00 00 00 00 00 00 00 00 00 19 73 7E");
    QTest::newRow("empty position answer") << quint16(0xFFFF) << Build([] {
        return DataBuilder::buildDefaultPositionInformationResponseWithTerminalID(Terminal);
    }) << hex("7E 02 01 00 1E 01 23 45 67 89 01 00 00") + QByteArray(30, '\0') + hex("95 7E");
    // The login and heartbeat rows show that the heartbeat header with flow 0000 XORs to E4. Flow
    // 0099 then gives E4 ^ 99 = 7D, which must be escaped to 7D 01.
    QTest::newRow("check code 7D goes out as 7D 01")
        << quint16(0x0098) << Build([] { return DataBuilder::buildHeartbeatDataWithTerminalID(Terminal); })
        << hex("7E 8F E3 00 00 01 23 45 67 89 01 00 99 7D 01 7E");
}

void TestDataBuilder::goldenFrames()
{
    QFETCH(quint16, counter);
    QFETCH(Build, build);
    QFETCH(QByteArray, wire);
    FlowCounter::setCurrent(counter);
    const auto frame = build();
    QVERIFY(frame);
    QCOMPARE(frame->toHex(' '), wire.toHex(' '));
}

// Each row names a builder, the message ID and terminal number to expect after parsing, the exact
// body, and whether the builder stores its flow number in FlowNumManage.
void TestDataBuilder::bodies_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<quint16>("messageId");
    QTest::addColumn<QString>("terminalNumber");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("recordsFlow");

    const QString number = u"012345678901"_s;
    // Rows default to the padded terminal "012345678901" and to not recording the flow number.
    auto row = [&](const char *name, Build build, quint16 id, const QByteArray &body, bool records = false,
                   const QString &terminal = {}) {
        QTest::newRow(name) << build << id << (terminal.isEmpty() ? number : terminal) << body << records;
    };
    const QByteArray tokenBytes = Token.toLatin1();

    row("single-vehicle login", [] { return DataBuilder::buildSingleUserLoginWithTerminalID(Terminal); },
        MessageId::SingleVehicleLogin, {});
    row("heartbeat", [] { return DataBuilder::buildHeartbeatDataWithTerminalID(Terminal); }, MessageId::Heartbeat, {});
    // A short ID such as "25" is zero-padded to twelve digits in the terminal field.
    row(
        "fleet heartbeat carries the user ID", [] { return DataBuilder::buildHeartbeatDataWithTerminalID(u"25"_s); },
        MessageId::Heartbeat, {}, false, u"000000000025"_s);
    row("position query", [] { return DataBuilder::buildPositionInformationQueryWithTerminalID(Terminal); },
        MessageId::PositionQuery, {});
    row("online-state query", [] { return DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(Terminal); },
        MessageId::OnlineState, {});
    row(
        "empty position answer",
        [] { return DataBuilder::buildDefaultPositionInformationResponseWithTerminalID(Terminal); },
        MessageId::PositionAnswer, QByteArray(30, '\0'));
    row(
        "fleet login", [] { return DataBuilder::buildGroupUserLoginWithUserID(u"25"_s); }, MessageId::FleetLogin,
        hex("00000019"), false, u"000000000000"_s);
    // The user ID is read as leading digits after white space, so " 42abc" gives 42 (0x2A) and
    // "abc" gives 0. The value keeps its low 32 bits, so 4294967297 (2^32 + 1) gives 1.
    row(
        "fleet login, leading digits", [] { return DataBuilder::buildGroupUserLoginWithUserID(u" 42abc"_s); },
        MessageId::FleetLogin, hex("0000002A"), false, u"000000000000"_s);
    row(
        "fleet login, low 32 bits", [] { return DataBuilder::buildGroupUserLoginWithUserID(u"4294967297"_s); },
        MessageId::FleetLogin, hex("00000001"), false, u"000000000000"_s);
    row(
        "fleet login, no digits", [] { return DataBuilder::buildGroupUserLoginWithUserID(u"abc"_s); },
        MessageId::FleetLogin, hex("00000000"), false, u"000000000000"_s);
    // The body is two bytes, then the token's 32 ASCII bytes, then 28 zeros for a 62-byte body. An
    // absent or non-ASCII token is sent as 60 zeros, and a 60-character token fills the field
    // exactly.
    row(
        "bind, 32-character token", [] { return DataBuilder::buildBindTelephoneWithTerminalID(Terminal, Token); },
        MessageId::AlarmPushBinding, hex("0100") + tokenBytes + QByteArray(28, '\0'));
    row(
        "unbind", [] { return DataBuilder::buildUnbindTelephoneWithTerminalID(Terminal, Token); },
        MessageId::AlarmPushBinding, hex("0101") + tokenBytes + QByteArray(28, '\0'));
    row(
        "bind, absent token", [] { return DataBuilder::buildBindTelephoneWithTerminalID(Terminal, QString()); },
        MessageId::AlarmPushBinding, hex("0100") + QByteArray(60, '\0'));
    row(
        "bind, non-ASCII token", [] { return DataBuilder::buildBindTelephoneWithTerminalID(Terminal, u"令牌"_s); },
        MessageId::AlarmPushBinding, hex("0100") + QByteArray(60, '\0'));
    row(
        "bind, 60-character token",
        [] { return DataBuilder::buildBindTelephoneWithTerminalID(Terminal, QString(60, u'x')); },
        MessageId::AlarmPushBinding, hex("0100") + QByteArray(60, 'x'));
    // The body puts the first argument in the leading byte. The count and interval bytes stay 0001
    // 0001 whatever is passed. The resolution byte takes the last argument when it is from 1 to 4,
    // and becomes 01 otherwise.
    row(
        "take picture", [] { return DataBuilder::buildImmediatelyTakePicturesWithTerminalID(Terminal, 1, 1, 1, 2); },
        MessageId::TakePicturesNow, hex("01 0001 0001 00 02 0A 00000000"), true);
    // 0x102 keeps only its low byte, 02. The arguments 5 and 9 are replaced by 0001. Resolution 5
    // is out of range and becomes 01.
    row(
        "take picture, fixed command and interval, bad resolution",
        [] { return DataBuilder::buildImmediatelyTakePicturesWithTerminalID(Terminal, 0x102, 5, 9, 5); },
        MessageId::TakePicturesNow, hex("02 0001 0001 00 01 0A 00000000"), true);
    row(
        "take picture, resolution 0",
        [] { return DataBuilder::buildImmediatelyTakePicturesWithTerminalID(Terminal, 3, 1, 1, 0); },
        MessageId::TakePicturesNow, hex("03 0001 0001 00 01 0A 00000000"), true);
    row(
        "take picture, resolution 4",
        [] { return DataBuilder::buildImmediatelyTakePicturesWithTerminalID(Terminal, 3, 1, 1, 4); },
        MessageId::TakePicturesNow, hex("03 0001 0001 00 04 0A 00000000"), true);
    row(
        "picture package re-request", [] { return DataBuilder::buildPictureSupplementWithTerminalID(Terminal, 10, 3); },
        MessageId::PictureSupplement, hex("000A0003"));
    // Circuit n sets bit 1 << n in the first byte: 0 to 3 give 01, 02, 04 and 08. The next three
    // bytes stay zero.
    row(
        "cut oil", [] { return DataBuilder::buildVehicleRemoteControlWithTerminalID(Terminal, 0); },
        MessageId::OilCircuitControl, hex("01000000"), true);
    row(
        "restore oil", [] { return DataBuilder::buildVehicleRemoteControlWithTerminalID(Terminal, 1); },
        MessageId::OilCircuitControl, hex("02000000"), true);
    row(
        "cut power", [] { return DataBuilder::buildVehicleRemoteControlWithTerminalID(Terminal, 2); },
        MessageId::OilCircuitControl, hex("04000000"), true);
    row(
        "restore power", [] { return DataBuilder::buildVehicleRemoteControlWithTerminalID(Terminal, 3); },
        MessageId::OilCircuitControl, hex("08000000"), true);
    row(
        "lock", [] { return DataBuilder::buildVehicleLockWithTerminalID(Terminal, 1); }, MessageId::VehicleControl,
        hex("01"), true);
    row(
        "unlock", [] { return DataBuilder::buildVehicleLockWithTerminalID(Terminal, 0); }, MessageId::VehicleControl,
        hex("00"), true);
    // Only bit 0 of the lock argument is sent, so 2 gives 00 (unlock).
    row(
        "lock takes the lowest bit", [] { return DataBuilder::buildVehicleLockWithTerminalID(Terminal, 2); },
        MessageId::VehicleControl, hex("00"), true);
    // Call type 0 gives flag 00, and type 3 gives 01. The 11 digits follow as ASCII.
    row(
        "call back", [] { return DataBuilder::buildVehiclePhoneCallWithTerminalID(Terminal, 0, u"13800138000"_s); },
        MessageId::CallBack, hex("00") + "13800138000");
    row(
        "remote listening",
        [] { return DataBuilder::buildVehiclePhoneCallWithTerminalID(Terminal, 3, u"13800138000"_s); },
        MessageId::CallBack, hex("01") + "13800138000");
    row(
        "text, trimmed",
        [] {
            return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, true, false, false, false,
                                                                      u" \t Hello \r\n"_s);
        },
        MessageId::TextMessage, hex("01") + "Hello");
    // The flag bits are emergency 01, display 04, speech 08 and advertising screen 10, so all four
    // give 1D. Chinese text goes out as two bytes per character, the GBK codes BABA D7D6.
    row(
        "text, every flag",
        [] { return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, true, true, true, true, u"汉字"_s); },
        MessageId::TextMessage, hex("1D BABAD7D6"));
    row(
        "text, display",
        [] { return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, true, false, false, u"a"_s); },
        MessageId::TextMessage, hex("04 61"));
    row(
        "text, advertising screen",
        [] { return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, false, true, false, u"a"_s); },
        MessageId::TextMessage, hex("10 61"));
    row(
        "text, speech",
        [] { return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, false, false, true, u"a"_s); },
        MessageId::TextMessage, hex("08 61"));
    // Trimming also removes the ideographic space U+3000, which leaves a body of only the flag
    // byte.
    row(
        "text of white space only",
        [] {
            return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, false, false, false,
                                                                      u" \n\t\u3000"_s);
        },
        MessageId::TextMessage, hex("00"));
    // 1 flag byte plus 1022 text bytes makes 1023 (0x3FF), the largest length the field holds.
    // 1023 text bytes are rejected.
    row(
        "text of 1022 bytes fills the length field",
        [] {
            return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, false, false, false,
                                                                      QString(1022, u'a'));
        },
        MessageId::TextMessage, hex("00") + QByteArray(1022, 'a'));
    // Body layout: flags, question length, question, then for each answer a 1-based ID, a 16-bit
    // length and the text. Answer text is trimmed ("No " goes out as "No"), but the question is
    // not (" Q " keeps its blanks).
    row(
        "question, Yes and No with a trailing blank",
        [] {
            return DataBuilder::buildVehicleAskRequestWithTerminalID(Terminal, u"Ok?"_s, u"Yes\nNo "_s, true, false,
                                                                     false, false);
        },
        MessageId::Question, hex("01 03") + "Ok?" + hex("01 0003") + "Yes" + hex("02 0002") + "No", true);
    row(
        "question, empty lines are answers",
        [] {
            return DataBuilder::buildVehicleAskRequestWithTerminalID(Terminal, u" Q "_s, u"\n"_s, false, false, false,
                                                                     true);
        },
        MessageId::Question, hex("08 03") + " Q " + hex("01 0000 02 0000"), true);
    // 254 newlines make 255 empty answers of 3 bytes each. With the 255-byte question that gives 2
    // + 255 + 765 = 1022 body bytes, which is within the limit.
    row(
        "question of 255 bytes with 255 answers",
        [] {
            return DataBuilder::buildVehicleAskRequestWithTerminalID(Terminal, QString(255, u'q'), QString(254, u'\n'),
                                                                     false, false, false, false);
        },
        MessageId::Question,
        [] {
            QByteArray body = hex("00 FF") + QByteArray(255, 'q');
            for (int i = 1; i <= 255; ++i)
                body.append(char(i)).append(2, '\0');
            return body;
        }(),
        true);
    row(
        "reset", [] { return DataBuilder::buildVehicleResetWithTerminalID(Terminal); }, MessageId::TerminalControl,
        hex("04"));
    // The fields are joined by ';' after a leading 01, and the first field is trimmed. The 6th,
    // 7th and 11th fields become big-endian 16-bit numbers: empty gives 0000, 8080 gives 1F90,
    // "30\n" gives 001E. Text fields go out in GBK, so 厂商 becomes B3A7 C9CC.
    row(
        "upgrade list",
        [] {
            return DataBuilder::buildVehicleUpdateWithTerminalID(Terminal,
                                                                 { u" http://fw "_s, u"apn"_s, u"user"_s, u"pw"_s,
                                                                   u"host"_s, u""_s, u"8080"_s, u"厂商"_s, u"hw"_s,
                                                                   u"fw"_s, u"30\n"_s });
        },
        MessageId::TerminalControl,
        hex("01") + "http://fw;apn;user;pw;host;" + hex("0000") + ";" + hex("1F90") + ";" + hex("B3A7C9CC") + ";hw;fw;"
            + hex("001E"));
    // Numbers come from leading digits and keep their low 16 bits: " 12abc" gives 000C, 70000 −
    // 65536 = 4464 gives 1170, and "x" gives 0000.
    row(
        "upgrade list numbers keep 16 bits and leading digits",
        [] {
            return DataBuilder::buildVehicleUpdateWithTerminalID(
                Terminal, { u""_s, u""_s, u""_s, u""_s, u""_s, u" 12abc"_s, u"70000"_s, u""_s, u""_s, u""_s, u"x"_s });
        },
        MessageId::TerminalControl, hex("01 3B3B3B3B3B 000C 3B 1170 3B3B3B3B 0000"));
    // One parameter, ID 00000029, 4 bytes long, holding the interval: 30 gives 0000001E. Values
    // from 1 to 0xFFFFFFFF are accepted.
    row(
        "reporting interval", [] { return DataBuilder::buildVehicleSendIntervalWithTerminalID(Terminal, 30); },
        MessageId::SetTerminalParameters, hex("01 00000029 04 0000001E"));
    row(
        "reporting interval, 32 bits",
        [] { return DataBuilder::buildVehicleSendIntervalWithTerminalID(Terminal, 0xFFFFFFFFLL); },
        MessageId::SetTerminalParameters, hex("01 00000029 04 FFFFFFFF"));
    row(
        "interval query", [] { return DataBuilder::buildIntervalAskWithTerminalID(Terminal); },
        MessageId::QueryTerminalParameters, {}, true);
    row(
        "firmware version query", [] { return DataBuilder::buildTerminalFireWareVersionWithTerminalID(Terminal); },
        MessageId::FirmwareVersionQuery, {}, true);
    row(
        "firmware version query, other name",
        [] { return DataBuilder::buildAskVehicleFirmwareWithTerminalID(Terminal); }, MessageId::FirmwareVersionQuery,
        {}, true);
}

void TestDataBuilder::bodies()
{
    QFETCH(Build, build);
    QFETCH(quint16, messageId);
    QFETCH(QString, terminalNumber);
    QFETCH(QByteArray, body);
    QFETCH(bool, recordsFlow);

    // messgesFlowNum is preset to a value no build will use. A builder that does not store its
    // flow number must leave this value in place.
    const quint16 unrelated = quint16(FlowCounter::current() + 1000);
    FlowNumManage::sharedInstance().setMessgesFlowNum(unrelated);
    const auto wire = build();
    QVERIFY(wire);
    const QByteArray raw = unescaped(*wire);
    // The check code is the XOR of every byte from after the opening flag to before the check code
    // itself, which is raw.size() − 3 bytes.
    QCOMPARE(xorOf(QByteArrayView(raw).sliced(1, raw.size() - 3)), raw.at(raw.size() - 2));

    const auto frame = TerminalFrame::fromBytes(raw);
    QVERIFY(frame);
    QCOMPARE(frame->messageId(), messageId);
    // The properties must equal the body length, so no high bit may be set.
    QCOMPARE(frame->bodyProperties(), quint16(body.size())); // the sender sets no other bit
    QCOMPARE(frame->terminalNumber(), terminalNumber);
    QCOMPARE(frame->flowNumber(), FlowCounter::current());
    // The raw frame is 15 bytes of framing plus the body.
    QCOMPARE(raw.size(), 15 + body.size());
    QCOMPARE(frame->body().toByteArray().toHex(' '), body.toHex(' '));
    QCOMPARE(FlowNumManage::sharedInstance().messgesFlowNum(), recordsFlow ? FlowCounter::current() : unrelated);
}

void TestDataBuilder::noFrame_data()
{
    QTest::addColumn<Build>("build");
    // 13 digits, one more than the 12-digit terminal field holds.
    const QString tooLong = u"1234567890123"_s;

    QTest::newRow("login, empty terminal") << Build([] { return DataBuilder::buildSingleUserLoginWithTerminalID({}); });
    QTest::newRow("heartbeat, empty terminal")
        << Build([] { return DataBuilder::buildHeartbeatDataWithTerminalID(u""_s); });
    QTest::newRow("position query, 13-character terminal")
        << Build([=] { return DataBuilder::buildPositionInformationQueryWithTerminalID(tooLong); });
    QTest::newRow("picture, empty terminal")
        << Build([] { return DataBuilder::buildImmediatelyTakePicturesWithTerminalID({}, 1, 1, 1, 1); });
    QTest::newRow("question, empty terminal") << Build([] {
        return DataBuilder::buildVehicleAskRequestWithTerminalID({}, u"Q"_s, u"A"_s, false, false, false, false);
    });
    QTest::newRow("fleet login, empty user") << Build([] { return DataBuilder::buildGroupUserLoginWithUserID({}); });
    // 61 characters is one more than the 60-byte field holds, for both the token and the terminal.
    QTest::newRow("bind, token of 61 characters")
        << Build([] { return DataBuilder::buildBindTelephoneWithTerminalID(Terminal, QString(61, u'x')); });
    QTest::newRow("bind, 61-character terminal")
        << Build([] { return DataBuilder::buildBindTelephoneWithTerminalID(QString(61, u'1'), Token); });
    QTest::newRow("circuit bit 8") << Build(
        [] { return DataBuilder::buildVehicleRemoteControlWithTerminalID(Terminal, 8); });
    QTest::newRow("circuit bit -1") << Build(
        [] { return DataBuilder::buildVehicleRemoteControlWithTerminalID(Terminal, -1); });
    // The number must be exactly 11 ASCII characters. 10 or 12 digits, an absent number and a
    // full-width digit are all rejected.
    QTest::newRow("call back, 10 digits")
        << Build([] { return DataBuilder::buildVehiclePhoneCallWithTerminalID(Terminal, 0, u"1380013800"_s); });
    QTest::newRow("call back, 12 digits")
        << Build([] { return DataBuilder::buildVehiclePhoneCallWithTerminalID(Terminal, 0, u"138001380000"_s); });
    QTest::newRow("call back, absent number")
        << Build([] { return DataBuilder::buildVehiclePhoneCallWithTerminalID(Terminal, 0, QString()); });
    QTest::newRow("call back, non-ASCII number")
        << Build([] { return DataBuilder::buildVehiclePhoneCallWithTerminalID(Terminal, 0, u"1380013800０"_s); });
    QTest::newRow("text of 1023 bytes") << Build([] {
        return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, false, false, false,
                                                                  QString(1023, u'a'));
    });
    // 512 Chinese characters encode to 1024 bytes, past the 1022-byte text limit.
    QTest::newRow("text of 1024 bytes") << Build([] {
        return DataBuilder::buildVehicleTextRequestWithTerminalID(Terminal, false, false, false, false,
                                                                  QString(512, u'汉'));
    });
    // 128 Chinese characters encode to 256 bytes, one more than the question's length byte can
    // count.
    QTest::newRow("question of 256 bytes") << Build([] {
        return DataBuilder::buildVehicleAskRequestWithTerminalID(Terminal, QString(128, u'谁'), u"A"_s, false, false,
                                                                 false, false);
    });
    // 255 newlines make 256 answers, one more than the answer IDs reach.
    QTest::newRow("question with 256 answers") << Build([] {
        return DataBuilder::buildVehicleAskRequestWithTerminalID(Terminal, u"Q"_s, QString(255, u'\n'), false, false,
                                                                 false, false);
    });
    // The two answers fit 16-bit lengths, but the whole body goes past 1023 bytes.
    QTest::newRow("question body past 1023 bytes") << Build([] {
        return DataBuilder::buildVehicleAskRequestWithTerminalID(
            Terminal, u"Q"_s, QString(510, u'a') + u"\n"_s + QString(510, u'b'), false, false, false, false);
    });
    QTest::newRow("upgrade list past 1023 bytes") << Build([] {
        return DataBuilder::buildVehicleUpdateWithTerminalID(Terminal, { QString(1000, u'u'), QString(30, u'a') });
    });
    // Intervals must lie from 1 to 0xFFFFFFFF.
    QTest::newRow("interval 0") << Build(
        [] { return DataBuilder::buildVehicleSendIntervalWithTerminalID(Terminal, 0); });
    QTest::newRow("interval -1") << Build(
        [] { return DataBuilder::buildVehicleSendIntervalWithTerminalID(Terminal, -1); });
    QTest::newRow("interval past 32 bits")
        << Build([] { return DataBuilder::buildVehicleSendIntervalWithTerminalID(Terminal, 0x100000000LL); });
}

// The earlier FlowNumManage state is preset so that a rejected build can be seen to leave both the
// stored flow number and the stored answers untouched.
void TestDataBuilder::noFrame()
{
    QFETCH(Build, build);
    FlowNumManage &manage = FlowNumManage::sharedInstance();
    manage.setMessgesFlowNum(0x4242);
    manage.setAskRequestContent({ u"earlier"_s, u"answer"_s });
    const quint16 before = FlowCounter::current();

    QVERIFY(!build());
    QCOMPARE(FlowCounter::current(), quint16(before + 1)); // the number is used up all the same
    QCOMPARE(manage.messgesFlowNum(), quint16(0x4242));
    QCOMPARE(manage.AskRequestContent(), (QStringList { u"earlier"_s, u"answer"_s }));
}

// Starting from 0xFFFF, the builds get flows 0, 1 and 2. The failed heartbeat uses 3, so the next
// build gets 4.
void TestDataBuilder::flowNumbersCountEveryCall()
{
    auto flowOf = [](const std::optional<QByteArray> &wire) {
        return TerminalFrame::fromBytes(unescaped(*wire))->flowNumber();
    };
    FlowCounter::setCurrent(0xFFFF);
    QCOMPARE(flowOf(DataBuilder::buildSingleUserLoginWithTerminalID(Terminal)), quint16(0));
    QCOMPARE(flowOf(DataBuilder::buildHeartbeatDataWithTerminalID(Terminal)), quint16(1));
    QCOMPARE(flowOf(DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(Terminal)), quint16(2));
    QVERIFY(!DataBuilder::buildHeartbeatDataWithTerminalID({}));
    QCOMPARE(flowOf(DataBuilder::buildHeartbeatDataWithTerminalID(Terminal)), quint16(4));
}

// From 0xFFFF, 65536 calls produce flows 0 to 0xFFFF. One more call wraps to 0.
void TestDataBuilder::flowNumberWraps()
{
    FlowCounter::setCurrent(0xFFFF);
    std::optional<QByteArray> last;
    for (int call = 1; call <= 65536; ++call)
        last = DataBuilder::buildHeartbeatDataWithTerminalID(Terminal);
    QCOMPARE(TerminalFrame::fromBytes(unescaped(*last))->flowNumber(), quint16(0xFFFF));
    last = DataBuilder::buildHeartbeatDataWithTerminalID(Terminal); // the 65537th call
    QCOMPARE(TerminalFrame::fromBytes(unescaped(*last))->flowNumber(), quint16(0));
}

void TestDataBuilder::flowNumbersAreUniqueAcrossThreads()
{
    // The alarm-binding frames are built on a worker while the main thread builds others.
    constexpr int PerThread = 3000;
    // Each thread appends only to its own list, so the lists need no lock.
    QList<quint16> numbers[4];
    std::vector<std::thread> threads;
    for (auto &mine : numbers) {
        threads.emplace_back([&mine] {
            for (int i = 0; i < PerThread; ++i) {
                const auto wire = DataBuilder::buildBindTelephoneWithTerminalID(Terminal, Token);
                mine.append(TerminalFrame::fromBytes(unescaped(*wire))->flowNumber());
            }
        });
    }
    for (auto &t : threads)
        t.join();
    std::set<quint16> unique;
    for (const auto &mine : numbers)
        unique.insert(mine.begin(), mine.end());
    // 4 × 3000 = 12000 numbers, well below 65536, so any duplicate means two threads got the same
    // counter value rather than a wrap.
    QCOMPARE(unique.size(), size_t(4 * PerThread));
}

// The question and the answers are stored untrimmed. The answers are split on '\n', keeping empty
// ones, so "Yes\nNo \n\n" stores "Yes", "No ", "" and "". The flow number is stored as well.
void TestDataBuilder::questionRecordsItsAnswers()
{
    const auto wire = DataBuilder::buildVehicleAskRequestWithTerminalID(Terminal, u" 去哪? "_s, u"Yes\nNo \n\n"_s,
                                                                        false, false, false, false);
    QVERIFY(wire);
    QCOMPARE(FlowNumManage::sharedInstance().AskRequestContent(),
             (QStringList { u" 去哪? "_s, u"Yes"_s, u"No "_s, u""_s, u""_s }));
    QCOMPARE(FlowNumManage::sharedInstance().messgesFlowNum(), FlowCounter::current());
    // The length byte counts the encoded question, untrimmed.
    QCOMPARE(TerminalFrame::fromBytes(unescaped(*wire))->bodyU8(1), quint8(7));
}

void TestDataBuilder::escapesBodyAndCheckCode()
{
    // The counter is set so the next flow is 7D7E. The body 7E7D 0001 puts both special bytes in
    // the header and in the body.
    FlowCounter::setCurrent(0x7D7D);
    const auto wire = DataBuilder::buildPictureSupplementWithTerminalID(Terminal, 0x7E7D, 0x0001);
    QVERIFY(wire);
    // Flow 7D 7E and body 7E 7D 00 01 escaped; length and check code count the unescaped body.
    const QByteArray expected = hex("7E 8F E7 00 04 01 23 45 67 89 01 7D 01 7D 02 7D 02 7D 01 00 01");
    QVERIFY2(wire->startsWith(expected), wire->toHex(' ').constData());
    const QByteArray raw = unescaped(*wire);
    // 15 bytes of framing plus a 4-byte body once the escapes are undone.
    QCOMPARE(raw.size(), 19);
    QCOMPARE(xorOf(QByteArrayView(raw).sliced(1, raw.size() - 3)), raw.at(raw.size() - 2));
}

QUONDA_TEST(TestDataBuilder)
#include "tst_DataBuilder.moc"
