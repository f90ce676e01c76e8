/*
 * Exercises TerminalFrame parsing of raw terminal frames built with the FrameFixtures helpers. It
 * covers header fields, clipping of the declared body length to the bytes actually received, and
 * the typed readers for position records, alarm and status bits, general responses, parameter
 * answers, small one-field answers, firmware text and multimedia packages. Each test builds bytes
 * with frame() or report(), parses them through read(), and checks both the decoded values and how
 * short or cut bodies are handled. Position reports are widened with ByteUtility before parsing so
 * they can be read the same way as position answers.
 */
#include "core/terminal/ByteUtility.h"
#include "core/terminal/MessageId.h"
#include "core/terminal/TerminalFrame.h"

#include "FrameFixtures.h"
#include "TestRegistry.h"

#include <QTest>

using namespace FrameFixtures;
using namespace Qt::StringLiterals;

namespace {
// Turns readable hex text into bytes; QByteArray::fromHex skips the blanks used below to group
// fields, as in "0005 8801 00".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Shared position timestamp; the tests expect it to read back as the digits 130501083000 and as
// the text 2013-05-01 08:30:00.
const QByteArray Time = hex("130501083000");

// Dereferences the parse result without checking it, so callers must pass bytes that fromBytes
// accepts; tests of refused input call fromBytes directly instead.
TerminalFrame read(const QByteArray &bytes)
{
    return *TerminalFrame::fromBytes(bytes);
}

// Builds a PositionReport frame and widens it in place. The tests then expect a 30-byte declared
// body whose reply flow number reads as 0, so a bare report reads through positionRecord like an
// answer.
TerminalFrame widenedReport(const QByteArray &body)
{
    QByteArray f = frame(MessageId::PositionReport, body);
    ByteUtility::widenPositionReport(f);
    return read(f);
}
} // namespace

class TestTerminalFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void header();
    void needsAWholeHeader();
    void bodyStopsAtTheBytesReceived_data();
    void bodyStopsAtTheBytesReceived();
    void subPackagedHeader();
    void positionRecord();
    void widenedReportReadsAsAnswer();
    void positionNeedsWholeRecord();
    void alarmAndStatusBits_data();
    void alarmAndStatusBits();
    void generalResponse();
    void parameterAnswer_data();
    void parameterAnswer();
    void smallAnswers();
    void firmwareVersion_data();
    void firmwareVersion();
    void multimediaPackages();
};

// The body is the single byte 03, so the declared length in bodyProperties is 1. Without
// sub-package fields the body starts at offset 13, and terminalId drops the leading zero of the
// 12-digit terminal number.
void TestTerminalFrame::header()
{
    const TerminalFrame f = read(frame(MessageId::OnlineState, hex("03"), 0xBEEF, hex("012345678901")));
    QCOMPARE(f.messageId(), MessageId::OnlineState);
    QCOMPARE(f.bodyProperties(), quint16(1));
    QCOMPARE(f.terminalNumber(), u"012345678901"_s);
    QCOMPARE(f.terminalId(), u"12345678901"_s);
    QCOMPARE(f.flowNumber(), quint16(0xBEEF));
    QVERIFY(!f.isSubPackaged());
    QVERIFY(!f.packageTotal());
    QCOMPARE(f.bodyOffset(), 13);
    QCOMPARE(f.body().toByteArray(), hex("03"));
    QVERIFY(f.isBodyComplete());
}

// A header-only Heartbeat frame parses, but its first 14 bytes, a two-byte input and an empty
// input are all refused. Each body reader checked on the empty body returns an empty result.
void TestTerminalFrame::needsAWholeHeader()
{
    const QByteArray f = frame(MessageId::Heartbeat, {});
    QVERIFY(TerminalFrame::fromBytes(f));
    QVERIFY(!TerminalFrame::fromBytes(f.left(14)));
    QVERIFY(!TerminalFrame::fromBytes(hex("7E7E")));
    QVERIFY(!TerminalFrame::fromBytes({}));
    const TerminalFrame empty = read(f);
    QVERIFY(empty.body().isEmpty());
    QVERIFY(!empty.replyFlowNumber());
    QVERIFY(!empty.positionRecord());
    QVERIFY(!empty.isOnline());
    QVERIFY(empty.parameterItems().isEmpty());
}

// Rows pass an explicit body-properties word as the last frame argument. The body is the smaller
// of the declared length and the bytes received, and it is complete only when every declared byte
// arrived. In the last row 0x0402 still gives length 2, so bit 10 is not part of the length.
void TestTerminalFrame::bodyStopsAtTheBytesReceived_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("complete");
    QTest::newRow("declared length") << frame(0x0F0A, "V1 2013") << QByteArray("V1 2013") << true;
    QTest::newRow("declared longer than received")
        << frame(0x0F0A, "V1 2013", 1, hex("013511221122"), 50) << QByteArray("V1 2013") << false;
    QTest::newRow("declared shorter: only the declared bytes")
        << frame(0x0F0A, "V1 2013", 1, hex("013511221122"), 2) << QByteArray("V1") << true;
    QTest::newRow("high bits are not length")
        << frame(0x0F0A, "V1", 1, hex("013511221122"), 0x0402) << QByteArray("V1") << true;
}

void TestTerminalFrame::bodyStopsAtTheBytesReceived()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, body);
    QFETCH(bool, complete);
    const TerminalFrame f = read(bytes);
    QCOMPARE(f.body().toByteArray(), body);
    QCOMPARE(f.isBodyComplete(), complete);
    // Indexed reads stay inside the body: an index equal to the size or a negative index is
    // refused, and a 4-byte read starting 3 bytes before the end lacks one byte.
    QVERIFY(!f.bodyU8(body.size()));
    QVERIFY(!f.bodyU8(-1));
    QVERIFY(!f.bodyU32(body.size() - 3));
}

void TestTerminalFrame::subPackagedHeader()
{
    // Properties 0x2123 set the sub-package bit 0x2000 and a length of 0x123 = 291. The 4 package
    // bytes (total 000A = 10, index 0002 = 2) move the body offset from 13 to 17 and are not
    // counted in the declared length.
    const QByteArray body(291, '\x55');
    const TerminalFrame f
        = read(frame(MessageId::MultimediaData, hex("000A0002") + body, 1, hex("013511221122"), 0x2123));
    QVERIFY(f.isSubPackaged());
    QCOMPARE(f.declaredBodyLength(), 291);
    QCOMPARE(f.bodyOffset(), 17);
    QCOMPARE(f.packageTotal(), quint16(10));
    QCOMPARE(f.packageIndex(), quint16(2));
    QCOMPARE(f.body().size(), 291);

    // Sub-package flag on a frame that ends inside the package fields.
    const TerminalFrame cut = read(frame(MessageId::MultimediaData, hex("000A"), 1, hex("013511221122"), 0x2000));
    // Only the total fits, so the index reads as empty, the body is empty and no multimedia
    // package is built.
    QCOMPARE(cut.packageTotal(), quint16(10));
    QVERIFY(!cut.packageIndex());
    QVERIFY(cut.body().isEmpty());
    QVERIFY(!cut.multimediaPackage());
}

void TestTerminalFrame::positionRecord()
{
    // The record is a 2-byte reply flow number followed by the report, and the trailing bytes
    // after it are ignored. Latitude 0x01C9C380 = 30000000 millionths reads as 30.0, longitude
    // 114300000 as 114.3, and 0x0258 = 600 reads as speed 60.0.
    const QByteArray record = hex("1234") + report(0x00000002, 0x00000003, 0x01C9C380, 114300000, 0x0258, 271, Time);
    const auto position = read(frame(MessageId::PositionAnswer, record + hex("01040000000A"))).positionRecord();
    QVERIFY(position);
    QCOMPARE(position->replyFlowNumber(), quint16(0x1234));
    QCOMPARE(position->latitude(), 30.0);
    QCOMPARE(position->longitude(), 114.3);
    QCOMPARE(position->speed(), 60.0);
    QCOMPARE(position->direction(), quint16(271));
    QCOMPARE(position->altitude(), quint16(40));
    QCOMPARE(position->timeDigits(), u"130501083000"_s);
    QCOMPARE(position->timeText(), u"2013-05-01 08:30:00"_s);
    QVERIFY(!position->timeIsZero());
}

void TestTerminalFrame::widenedReportReadsAsAnswer()
{
    const TerminalFrame f = widenedReport(report(0x80000002, 0, 30000000, 114300000, 600, 90, Time));
    QCOMPARE(f.messageId(), MessageId::PositionReport);
    // Widening adds 2 bytes to the 28-byte report, giving 30, and the inserted reply flow number
    // reads as 0 while the alarm word is kept.
    QCOMPARE(f.declaredBodyLength(), 30);
    const auto position = f.positionRecord();
    QVERIFY(position);
    QCOMPARE(position->replyFlowNumber(), quint16(0));
    QCOMPARE(position->alarmWord(), 0x80000002u);
    QCOMPARE(position->timeText(), u"2013-05-01 08:30:00"_s);

    // The all-zero placeholder: every field reads as zero.
    const auto zero = read(frame(MessageId::PositionAnswer, QByteArray(30, '\0'))).positionRecord();
    QVERIFY(zero);
    QCOMPARE(zero->latitude(), 0.0);
    QVERIFY(zero->timeIsZero());
    QVERIFY(zero->activeAlarms().isEmpty());
}

void TestTerminalFrame::positionNeedsWholeRecord()
{
    // A full record is 30 bytes: 2 of reply flow number and 28 of report. One byte short, whether
    // in received or in declared length, gives no record. fromReport accepts the bare 28-byte
    // report with reply flow number 0 and refuses 27 bytes.
    const QByteArray record = hex("0000") + report(1, 2, 3, 4, 5, 6, Time);
    QVERIFY(read(frame(MessageId::PositionAnswer, record)).positionRecord());
    QVERIFY(!read(frame(MessageId::PositionAnswer, record.left(29))).positionRecord());
    // Declared 30, only 29 received.
    QVERIFY(!read(frame(MessageId::PositionAnswer, record.left(29), 1, hex("013511221122"), 30)).positionRecord());
    QVERIFY(!PositionRecord::fromReport(record.mid(2, 27)));
    QCOMPARE(PositionRecord::fromReport(record.mid(2))->replyFlowNumber(), quint16(0));
}

void TestTerminalFrame::alarmAndStatusBits_data()
{
    using P = PositionRecord;
    QTest::addColumn<quint32>("alarm");
    QTest::addColumn<QList<P::AlarmBit>>("alarms");
    // Only seven alarm bits are evaluated: bit 1 is overspeed and bit 31 illegal door opening,
    // while bits 2, 7 and 30 are ignored. activeAlarms lists the evaluated bits in the fixed order
    // of the last row.
    QTest::newRow("none") << 0u << QList<P::AlarmBit> {};
    QTest::newRow("overspeed and door") << ((1u << 1) | (1u << 31))
                                        << QList { P::OverspeedAlarm, P::IllegalDoorOpening };
    QTest::newRow("bits not evaluated") << ((1u << 2) | (1u << 7) | (1u << 30)) << QList<P::AlarmBit> {};
    QTest::newRow("all seven in order") << 0xFFFFFFFFu
                                        << QList { P::EmergencyAlarm,    P::OverspeedAlarm, P::MainPowerLost,
                                                   P::VibrationAlarm,    P::BrakeAlarm,     P::IllegalIgnition,
                                                   P::IllegalDoorOpening };
}

void TestTerminalFrame::alarmAndStatusBits()
{
    QFETCH(quint32, alarm);
    QFETCH(QList<PositionRecord::AlarmBit>, alarms);
    // The same word is passed as both alarm and status. hasAlarm must agree with activeAlarms for
    // every evaluated bit.
    const auto position = widenedReport(report(alarm, alarm, 0, 0, 0, 0, Time)).positionRecord();
    QCOMPARE(position->activeAlarms(), alarms);
    for (const auto bit : PositionRecord::EvaluatedAlarms)
        QCOMPARE(position->hasAlarm(bit), alarms.contains(bit));

    // Four status bits are set; of the nine states checked, only AccOn, OilCircuitCut,
    // FrontDoorOpen and Armed read true.
    const quint32 status = (1u << 0) | (1u << 10) | (1u << 13) | (1u << 29);
    const auto state = widenedReport(report(0, status, 0, 0, 0, 0, Time)).positionRecord();
    QVERIFY(state->hasStatus(PositionRecord::AccOn));
    QVERIFY(!state->hasStatus(PositionRecord::Positioned));
    QVERIFY(state->hasStatus(PositionRecord::OilCircuitCut));
    QVERIFY(!state->hasStatus(PositionRecord::PowerCircuitCut));
    QVERIFY(!state->hasStatus(PositionRecord::DoorsLocked));
    QVERIFY(state->hasStatus(PositionRecord::FrontDoorOpen));
    QVERIFY(!state->hasStatus(PositionRecord::Braking));
    QVERIFY(!state->hasStatus(PositionRecord::VibrationAlarmOn));
    QVERIFY(state->hasStatus(PositionRecord::Armed));
}

void TestTerminalFrame::generalResponse()
{
    // The body is reply flow 0005, answered message id 8801 and result 00. With the result byte
    // missing no general response is built, yet the reply flow number is still read from the first
    // two bytes.
    const auto response = read(frame(MessageId::TerminalGeneralResponse, hex("0005 8801 00"))).generalResponse();
    QVERIFY(response);
    QCOMPARE(response->replyFlowNumber, quint16(5));
    QCOMPARE(response->answeredId, MessageId::TakePicturesNow);
    QCOMPARE(response->result, quint8(0));
    const TerminalFrame shortOne = read(frame(MessageId::TerminalGeneralResponse, hex("0005 8801")));
    QVERIFY(!shortOne.generalResponse());
    QCOMPARE(shortOne.replyFlowNumber(), quint16(5));
}

void TestTerminalFrame::parameterAnswer_data()
{
    // Bodies are a reply flow number, an item count byte, then items of a 4-byte id, a 1-byte
    // length and the value. Id 0x29 supplies reportInterval, and an item that runs past the body
    // ends the list.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("items");
    QTest::addColumn<std::optional<quint32>>("interval");
    QTest::addColumn<std::optional<qint32>>("firstValue");
    QTest::newRow("interval first") << hex("0007 01 00000029 04 0000001E") << 1 << std::optional<quint32>(30)
                                    << std::optional<qint32>(30);
    QTest::newRow("other group reads -1")
        << hex("0007 01 00000001 04 FFFFFFFF") << 1 << std::optional<quint32>() << std::optional<qint32>(-1);
    // firstParameterValue reads 4 bytes at the first value's offset whenever they lie in the body,
    // so the 2-byte value 6162 runs into the next id's leading 0000 and gives 0x61620000.
    // reportInterval takes the first 4 bytes of the 6-byte value, 0000003C = 60.
    QTest::newRow("interval second, long value counts 4 bytes")
        << hex("0007 02 00000013 02 6162 00000029 06 0000003C0102") << 2 << std::optional<quint32>(60)
        << std::optional<qint32>(0x61620000);
    // A 1-byte value still gives an interval of 5, but no 4 bytes remain for firstParameterValue.
    QTest::newRow("short value") << hex("0007 01 00000029 01 05") << 1 << std::optional<quint32>(5)
                                 << std::optional<qint32>();
    QTest::newRow("item runs past the body") << hex("0007 02 00000001 01 05 00000029 04 0000") << 1
                                             << std::optional<quint32>() << std::optional<qint32>(0x05000000);
    // With only 3 bytes after the count no item fits, since an item needs at least 5.
    QTest::newRow("fewer than 5 bytes left")
        << hex("0007 01 000000") << 0 << std::optional<quint32>() << std::optional<qint32>();
    QTest::newRow("empty") << QByteArray() << 0 << std::optional<quint32>() << std::optional<qint32>();
}

void TestTerminalFrame::parameterAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(int, items);
    QFETCH(std::optional<quint32>, interval);
    QFETCH(std::optional<qint32>, firstValue);
    const TerminalFrame f = read(frame(MessageId::TerminalParameterAnswer, body));
    QCOMPARE(f.parameterItems().size(), items);
    QCOMPARE(f.reportInterval(), interval);
    QCOMPARE(f.firstParameterValue(), firstValue);
}

void TestTerminalFrame::smallAnswers()
{
    // Online state 03 reads as online and 02 as offline. A question answer needs a third byte for
    // its answer id, and a one-byte body has no reply flow number.
    QCOMPARE(read(frame(MessageId::OnlineState, hex("03"))).isOnline(), true);
    QCOMPARE(read(frame(MessageId::OnlineState, hex("02"))).isOnline(), false);
    QCOMPARE(read(frame(MessageId::AlarmPushBinding, hex("00"))).bindResult(), quint8(0));
    QCOMPARE(read(frame(MessageId::AlarmPushBinding, hex("01"))).bindResult(), quint8(1));
    const TerminalFrame answer = read(frame(MessageId::QuestionAnswer, hex("007B 02")));
    QCOMPARE(answer.replyFlowNumber(), quint16(123));
    QCOMPARE(answer.answerId(), quint8(2));
    QVERIFY(!read(frame(MessageId::QuestionAnswer, hex("007B"))).answerId());
    QCOMPARE(read(frame(MessageId::VehicleControlAnswer, hex("0009"))).replyFlowNumber(), quint16(9));
    QVERIFY(!read(frame(MessageId::OilCircuitControlAnswer, hex("00"))).replyFlowNumber());
}

void TestTerminalFrame::firmwareVersion_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("version");
    // firmwareVersion keeps the text before the date, trailing blank included, and an empty body
    // gives a null QString. firmwareText is the whole body read as Latin-1.
    QTest::newRow("version, blank, date") << QByteArray("HX-V1.3 2013-05-01") << u"HX-V1.3 "_s;
    QTest::newRow("date right after") << QByteArray("V1.320130501") << u"V1.3"_s;
    QTest::newRow("no date") << QByteArray("V1.3") << u"V1.3"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestTerminalFrame::firmwareVersion()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, version);
    const TerminalFrame f = read(frame(MessageId::FirmwareVersionAnswer, body));
    QCOMPARE(f.firmwareText(), QString::fromLatin1(body));
    QCOMPARE(f.firmwareVersion(), version);
}

void TestTerminalFrame::multimediaPackages()
{
    const QByteArray position = report(1, 2, 3, 4, 5, 6, Time);
    // A first package carries total and index (0003, 0001), then the media header. That header
    // holds id 0000271D, the media type, format, event and channel bytes, and a 28-byte position
    // report, followed by the picture bytes. The declared length counts only the bytes after the
    // package fields.
    const QByteArray first = hex("0000271D 00 00 01 02") + position + hex("FFD8FFE0");
    const auto one = read(frame(MessageId::MultimediaData, hex("0003 0001") + first, 1, hex("013511221122"),
                                0x2000 | first.size()))
                         .multimediaPackage();
    QVERIFY(one);
    QVERIFY(one->subPackaged);
    QCOMPARE(one->total, quint16(3));
    QCOMPARE(one->index, quint16(1));
    QVERIFY(one->carriesMediaHeader());
    QCOMPARE(one->multimediaId, quint32(0x271D));
    QCOMPARE(one->mediaType, quint8(0));
    QCOMPARE(one->event, quint8(1));
    QCOMPARE(one->channel, quint8(2));
    QVERIFY(one->position);
    QCOMPARE(one->position->latitudeMillionths(), 3u);
    QCOMPARE(one->pictureData(), hex("FFD8FFE0"));

    // Later packages carry no media header, so every body byte after total and index is picture
    // data.
    const auto two = read(frame(MessageId::MultimediaData, hex("0003 0002 0102"), 1, hex("013511221122"), 0x2002))
                         .multimediaPackage();
    QVERIFY(two);
    QVERIFY(!two->carriesMediaHeader());
    QVERIFY(!two->multimediaId);
    QCOMPARE(two->pictureData(), hex("0102"));

    // A first package too short for its header: the fields that are there.
    const auto cut
        = read(frame(MessageId::MultimediaData, hex("0003 0001 0000271D 00"), 1, hex("013511221122"), 0x2005))
              .multimediaPackage();
    // The declared 5 bytes hold only the id and the media type, so format, position and picture
    // stay empty.
    QVERIFY(cut);
    QCOMPARE(cut->multimediaId, quint32(0x271D));
    QCOMPARE(cut->mediaType, quint8(0));
    QVERIFY(!cut->format);
    QVERIFY(!cut->position);
    QVERIFY(cut->pictureData().isEmpty());

    // Without the sub-package bit: one package that starts with the header.
    const auto single = read(frame(MessageId::MultimediaData, first)).multimediaPackage();
    QVERIFY(single);
    QVERIFY(!single->subPackaged);
    QVERIFY(single->carriesMediaHeader());
    QCOMPARE(single->pictureData(), hex("FFD8FFE0"));
}

QUONDA_TEST(TestTerminalFrame)
#include "tst_TerminalFrame.moc"
