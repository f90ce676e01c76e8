/*
 * Builds every outgoing relay frame. Each public builder lays out its body big-endian, and the
 * shared assemble() wraps it in header, XOR check code and flags, then escapes it. Builders take a
 * flow number from FlowCounter before any argument check. Those whose command awaits a reply pass
 * RecordFlow::Yes, so assemble() stores that number in FlowNumManage once the frame is built. The
 * binding pair shares bindingBody(), and the empty-body queries share emptyBody(). The question
 * builder also stores its text, for matching the answer later.
 */
#include "core/terminal/DataBuilder.h"

#include "core/terminal/ByteUtility.h"
#include "core/terminal/FlowCounter.h"
#include "core/terminal/FlowNumManage.h"
#include "core/terminal/MessageId.h"
#include "core/util/Gb18030.h"
#include "core/util/LooseValue.h"

namespace {
// Tells assemble() whether to store the frame's flow number in FlowNumManage. That happens only
// after every check has passed, so a rejected build leaves the previously recorded number in
// place.
enum class RecordFlow { No, Yes };

// Fixed width of the token field in the binding body; a shorter token is padded with zero bytes to
// fill it.
constexpr qsizetype DeviceTokenField = 60;
constexpr qsizetype PhoneNumberLength = 11;

// High byte first: 0x8FE3 appends 8F E3.
void appendU16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8)).append(char(value & 0xFF));
}

void appendU32(QByteArray &bytes, quint32 value)
{
    appendU16(bytes, quint16(value >> 16));
    appendU16(bytes, quint16(value & 0xFFFF));
}

// True for the empty string. A true result means toLatin1() gives exactly one byte per character.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

// Header, check code, flags and escaping around a body. A body of nullopt is a
// failed argument check of the builder.
std::optional<QByteArray> assemble(quint16 flow, quint16 messageId, const QString &terminalId,
                                   const std::optional<QByteArray> &body, RecordFlow record = RecordFlow::No)
{
    // The length check comes before the header is written, so quint16(body->size()) below always
    // fits the 10-bit length field and leaves that field's upper bits clear.
    if (!body || terminalId.isEmpty() || body->size() > DataBuilder::MaximumBodyLength)
        return std::nullopt;
    const QByteArray terminal = ByteUtility::terminalIDStringToBCD(terminalId);
    // Six bytes is the only usable length; terminalIDStringToBCD gives empty bytes for an ID
    // longer than 12 characters.
    if (terminal.size() != 6)
        return std::nullopt;

    QByteArray frame;
    // The 15 bytes are two flags, message ID, body length, terminal number, flow number and check
    // code.
    frame.reserve(15 + body->size());
    frame.append(char(0x7E));
    appendU16(frame, messageId);
    appendU16(frame, quint16(body->size()));
    frame.append(terminal);
    appendU16(frame, flow);
    frame.append(*body);
    // The check code is the XOR of every byte after the start flag through the end of the body,
    // taken before escaping. escapeMessage() leaves both flags alone but escapes the check byte
    // itself when it is 0x7D or 0x7E.
    char check = 0;
    for (qsizetype i = 1; i < frame.size(); ++i)
        check ^= frame.at(i);
    frame.append(check).append(char(0x7E));
    ByteUtility::escapeMessage(frame);

    if (record == RecordFlow::Yes)
        FlowNumManage::sharedInstance().setMessgesFlowNum(flow);
    return frame;
}

char textFlags(bool emergency, bool terminalScreen, bool ad, bool tts)
{
    // Each flag has a fixed bit: emergency with tts gives 0x01 | 0x08 = 0x09, and terminalScreen
    // alone gives 0x04.
    return char((emergency ? 0x01 : 0) | (terminalScreen ? 0x04 : 0) | (tts ? 0x08 : 0) | (ad ? 0x10 : 0));
}

QByteArray bindingBody(char action, const QString &deviceToken, bool &fits)
{
    QByteArray token;
    if (!deviceToken.isNull() && isAscii(deviceToken))
        token = deviceToken.toLatin1();
    fits = token.size() <= DeviceTokenField;
    QByteArray body;
    body.append(char(0x01)).append(action).append(token);
    // An oversized token is still appended, and qMin keeps the padding count at zero rather than
    // negative; binding() then discards that body because fits is false. A fitting token always
    // yields 62 bytes: 0x01, the action byte and 60 token bytes.
    body.append(DeviceTokenField - qMin(token.size(), DeviceTokenField), '\0');
    return body;
}

std::optional<QByteArray> binding(const QString &terminalId, char action, const QString &deviceToken)
{
    const quint16 flow = FlowCounter::next();
    bool fits = false;
    QByteArray body = bindingBody(action, deviceToken, fits);
    // Passing nullopt makes assemble() return no frame, after the flow number has already been
    // taken.
    return assemble(flow, MessageId::AlarmPushBinding, terminalId, fits ? std::optional(body) : std::nullopt);
}

std::optional<QByteArray> emptyBody(quint16 messageId, const QString &terminalId, RecordFlow record = RecordFlow::No)
{
    // With no body the frame is the 15-byte minimum before escaping.
    return assemble(FlowCounter::next(), messageId, terminalId, QByteArray(), record);
}
} // namespace

std::optional<QByteArray> DataBuilder::buildGroupUserLoginWithUserID(const QString &userId)
{
    // The flow number is taken before the check, so even an empty user ID uses one up.
    const quint16 flow = FlowCounter::next();
    if (userId.isEmpty())
        return std::nullopt;
    QByteArray body;
    // The converted number goes out as four big-endian bytes.
    appendU32(body, quint32(LooseValue::intValue(userId)));
    // The fleet login addresses no terminal, so the header's terminal number is twelve zero
    // digits.
    return assemble(flow, MessageId::FleetLogin, QStringLiteral("000000000000"), body);
}

std::optional<QByteArray> DataBuilder::buildSingleUserLoginWithTerminalID(const QString &terminalId)
{
    return emptyBody(MessageId::SingleVehicleLogin, terminalId);
}

std::optional<QByteArray> DataBuilder::buildHeartbeatDataWithTerminalID(const QString &terminalId)
{
    return emptyBody(MessageId::Heartbeat, terminalId);
}

std::optional<QByteArray> DataBuilder::buildPositionInformationQueryWithTerminalID(const QString &terminalId)
{
    return emptyBody(MessageId::PositionQuery, terminalId);
}

std::optional<QByteArray> DataBuilder::buildCarOnlineOrNotQueryWithTerminalID(const QString &terminalId)
{
    return emptyBody(MessageId::OnlineState, terminalId);
}

std::optional<QByteArray> DataBuilder::buildDefaultPositionInformationResponseWithTerminalID(const QString &terminalId)
{
    // Thirty zero bytes match the two-byte reply flow number plus the 28 report bytes that
    // PositionRecord reads.
    return assemble(FlowCounter::next(), MessageId::PositionAnswer, terminalId, QByteArray(30, '\0'));
}

std::optional<QByteArray> DataBuilder::buildBindTelephoneWithTerminalID(const QString &terminalId,
                                                                        const QString &deviceToken)
{
    // Action byte 0x00 here, against 0x01 for unbinding below; everything else in the two frames
    // is the same.
    return binding(terminalId, 0x00, deviceToken);
}

std::optional<QByteArray> DataBuilder::buildUnbindTelephoneWithTerminalID(const QString &terminalId,
                                                                          const QString &deviceToken)
{
    return binding(terminalId, 0x01, deviceToken);
}

std::optional<QByteArray> DataBuilder::buildImmediatelyTakePicturesWithTerminalID(const QString &terminalId,
                                                                                  int channelId, int shootingCom,
                                                                                  int shootingInt, int resolution)
{
    // The terminal is always asked for one picture: the only caller wants that,
    // and the arguments are kept for its sake.
    Q_UNUSED(shootingCom)
    Q_UNUSED(shootingInt)
    const quint16 flow = FlowCounter::next();
    QByteArray body;
    // Only the low eight bits of channelId are sent, so channel 257 goes out as 1.
    body.append(char(channelId & 0xFF));
    appendU16(body, 1); // shooting command: one picture
    appendU16(body, 1); // interval
    body.append(char(0x00)); // save flag
    // The body is 12 bytes in all.
    body.append(char(resolution >= 1 && resolution <= 4 ? resolution : 1));
    body.append(char(10)); // quality
    body.append(4, '\0'); // brightness, contrast, saturation, chroma
    return assemble(flow, MessageId::TakePicturesNow, terminalId, body, RecordFlow::Yes);
}

std::optional<QByteArray> DataBuilder::buildPictureSupplementWithTerminalID(const QString &terminalId,
                                                                            quint16 totalContractCount,
                                                                            quint16 packageId)
{
    const quint16 flow = FlowCounter::next();
    QByteArray body;
    // Both numbers are two bytes big-endian, giving a 4-byte body.
    appendU16(body, totalContractCount);
    appendU16(body, packageId);
    return assemble(flow, MessageId::PictureSupplement, terminalId, body);
}

std::optional<QByteArray> DataBuilder::buildVehicleRemoteControlWithTerminalID(const QString &terminalId, int numBit)
{
    const quint16 flow = FlowCounter::next();
    // The range check keeps 1 << numBit inside one byte. numBit 3 gives 0x08 in the first byte,
    // and the other three body bytes stay zero.
    if (numBit < 0 || numBit > 7)
        return std::nullopt;
    QByteArray body(4, '\0');
    body[0] = char(1 << numBit);
    return assemble(flow, MessageId::OilCircuitControl, terminalId, body, RecordFlow::Yes);
}

std::optional<QByteArray> DataBuilder::buildVehicleLockWithTerminalID(const QString &terminalId, int numBit)
{
    const quint16 flow = FlowCounter::next();
    // Only bit 0 is kept, so 2 sends 0 and 3 sends 1.
    return assemble(flow, MessageId::VehicleControl, terminalId, QByteArray(1, char(numBit & 1)), RecordFlow::Yes);
}

std::optional<QByteArray> DataBuilder::buildVehiclePhoneCallWithTerminalID(const QString &terminalId, int numBit,
                                                                           const QString &youPhone)
{
    const quint16 flow = FlowCounter::next();
    // Exactly 11 ASCII characters make exactly 11 Latin-1 bytes, so the body is always 12 bytes.
    if (youPhone.size() != PhoneNumberLength || !isAscii(youPhone))
        return std::nullopt;
    QByteArray body(1, char(numBit & 1));
    body.append(youPhone.toLatin1());
    return assemble(flow, MessageId::CallBack, terminalId, body);
}

std::optional<QByteArray> DataBuilder::buildVehicleTextRequestWithTerminalID(const QString &terminalId, bool emergency,
                                                                             bool terminalScreen, bool ad, bool tts,
                                                                             const QString &text)
{
    const quint16 flow = FlowCounter::next();
    QByteArray body(1, textFlags(emergency, terminalScreen, ad, tts));
    // The text's length limit is enforced only by assemble()'s body check.
    body.append(Gb18030::encode(text.trimmed()));
    return assemble(flow, MessageId::TextMessage, terminalId, body);
}

std::optional<QByteArray> DataBuilder::buildVehicleAskRequestWithTerminalID(const QString &terminalId,
                                                                            const QString &ask, const QString &answer,
                                                                            bool emergency, bool terminalScreen,
                                                                            bool ad, bool tts)
{
    const quint16 flow = FlowCounter::next();
    // The split keeps empty parts, so an empty answer text is one empty answer, and "Yes\n" is two
    // answers, the second empty.
    const QStringList lines = answer.split(u'\n');
    const QByteArray question = Gb18030::encode(ask);
    // These checks run before building, so char(question.size()) and char(i + 1) below always fit
    // in one byte.
    if (question.size() > MaximumQuestionLength || lines.size() > MaximumAnswers
        || askRequestBodyLength(ask, answer) > MaximumBodyLength)
        return std::nullopt;

    QByteArray body;
    body.append(textFlags(emergency, terminalScreen, ad, tts));
    body.append(char(question.size()));
    body.append(question);
    for (int i = 0; i < lines.size(); ++i) {
        // Answers are trimmed here and in askRequestBodyLength alike, so the computed length
        // matches the body that is built.
        const QByteArray text = Gb18030::encode(lines.at(i).trimmed());
        body.append(char(i + 1));
        appendU16(body, quint16(text.size()));
        body.append(text);
    }
    // Content is recorded only for a built frame. The lines stay untrimmed, so index i matches
    // answer ID i.
    auto frame = assemble(flow, MessageId::Question, terminalId, body, RecordFlow::Yes);
    if (frame)
        FlowNumManage::sharedInstance().setAskRequestContent(QStringList { ask } + lines);
    return frame;
}

qsizetype DataBuilder::askRequestBodyLength(const QString &ask, const QString &answer)
{
    // The flags, the question's length and the question; then each answer's
    // ID, its length (two bytes) and its text.
    qsizetype length = 2 + Gb18030::encode(ask).size();
    // For ASCII text, GB 18030 writes one byte per character. Ask "Go?" with answer "Yes\nNo"
    // gives 2 + 3 + (3 + 3) + (3 + 2) = 16.
    for (const QString &line : answer.split(u'\n'))
        length += 3 + Gb18030::encode(line.trimmed()).size();
    return length;
}

std::optional<QByteArray> DataBuilder::buildVehicleResetWithTerminalID(const QString &terminalId)
{
    return assemble(FlowCounter::next(), MessageId::TerminalControl, terminalId, QByteArray(1, char(0x04)));
}

std::optional<QByteArray> DataBuilder::buildVehicleUpdateWithTerminalID(const QString &terminalId,
                                                                        const QStringList &array)
{
    const quint16 flow = FlowCounter::next();
    // Byte 0x01 is the command. The items follow it with ";" only between items, so ["a", "b"]
    // gives 01 61 3B 62.
    QByteArray body(1, char(0x01));
    for (int i = 0; i < array.size(); ++i) {
        if (i > 0)
            body.append(';');
        const QString item = array.at(i).trimmed();
        // These items become two raw bytes each, with no text form; a value converted to 8080
        // gives 1F 90.
        if (i == 5 || i == 6 || i == 10)
            appendU16(body, quint16(LooseValue::intValue(item) & 0xFFFF));
        else
            body.append(Gb18030::encode(item));
    }
    return assemble(flow, MessageId::TerminalControl, terminalId, body);
}

std::optional<QByteArray> DataBuilder::buildVehicleSendIntervalWithTerminalID(const QString &terminalId,
                                                                              qint64 interval)
{
    const quint16 flow = FlowCounter::next();
    // The upper bound means quint32(interval) below never truncates.
    if (interval < 1 || interval > 0xFFFFFFFFLL)
        return std::nullopt;
    // The layout is a count of 1, the parameter ID as four bytes, a length byte of 4 and the value
    // as four bytes, 10 bytes in all. An interval of 30 ends in 00 00 00 1E.
    QByteArray body(1, char(0x01)); // one parameter
    appendU32(body, 0x0029); // default time-reporting interval
    body.append(char(0x04));
    appendU32(body, quint32(interval));
    return assemble(flow, MessageId::SetTerminalParameters, terminalId, body);
}

std::optional<QByteArray> DataBuilder::buildIntervalAskWithTerminalID(const QString &terminalId)
{
    return emptyBody(MessageId::QueryTerminalParameters, terminalId, RecordFlow::Yes);
}

std::optional<QByteArray> DataBuilder::buildTerminalFireWareVersionWithTerminalID(const QString &terminalId)
{
    return emptyBody(MessageId::FirmwareVersionQuery, terminalId, RecordFlow::Yes);
}

std::optional<QByteArray> DataBuilder::buildAskVehicleFirmwareWithTerminalID(const QString &terminalId)
{
    // Builds a separate frame with its own flow number, the same in layout.
    return buildTerminalFireWareVersionWithTerminalID(terminalId);
}
