#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One class operation per outgoing frame of the relay link. Each returns the
// finished, escaped frame, or no frame when an argument fails its check.
//
// Every call takes the next flow number first (FlowCounter), so a call that
// builds no frame still uses one up. Common checks of every builder: the
// terminal ID is not empty and has at most 12 characters (the header holds
// exactly 12 digits), and the body fits the 10-bit length field (at most 1023
// bytes; a longer length would set the encryption bits). The builders of
// commands that await a reply record their flow number in FlowNumManage.
class DataBuilder
{
public:
    DataBuilder() = delete;

    // Relay session.
    // 0x8FE1; the header carries terminal "000000000000", the body the user
    // ID's leading decimal digits as 32 bits. No frame for an empty user ID.
    static std::optional<QByteArray> buildGroupUserLoginWithUserID(const QString &userId);
    static std::optional<QByteArray> buildSingleUserLoginWithTerminalID(const QString &terminalId); // 0x8FE2
    static std::optional<QByteArray> buildHeartbeatDataWithTerminalID(const QString &terminalId); // 0x8FE3
    static std::optional<QByteArray> buildPositionInformationQueryWithTerminalID(const QString &terminalId); // 0x8201
    static std::optional<QByteArray> buildCarOnlineOrNotQueryWithTerminalID(const QString &terminalId); // 0x8FE6
    // 0x0201 with an all-zero position record: never sent, kept by screens as a
    // placeholder until the first real record arrives.
    static std::optional<QByteArray> buildDefaultPositionInformationResponseWithTerminalID(const QString &terminalId);

    // 0x8FE5. The device token goes out as ASCII padded with zeros to 60 bytes;
    // an absent or non-ASCII token writes 60 zeros; a longer one gives no frame.
    static std::optional<QByteArray> buildBindTelephoneWithTerminalID(const QString &terminalId,
                                                                      const QString &deviceToken);
    static std::optional<QByteArray> buildUnbindTelephoneWithTerminalID(const QString &terminalId,
                                                                        const QString &deviceToken);

    // 0x8801 (flow recorded): one picture, interval 1, whatever shootingCom and
    // shootingInt say; a resolution other than 1 to 4 is sent as 1.
    static std::optional<QByteArray> buildImmediatelyTakePicturesWithTerminalID(const QString &terminalId,
                                                                                int channelId, int shootingCom,
                                                                                int shootingInt, int resolution);
    // 0x8FE7: re-request of one missing picture package.
    static std::optional<QByteArray>
    buildPictureSupplementWithTerminalID(const QString &terminalId, quint16 totalContractCount, quint16 packageId);

    // Remote commands.
    // 0x8F01 (flow recorded): one byte with only bit numBit set: 0 cuts the oil
    // circuit, 1 restores it, 2 cuts the power circuit, 3 restores it. No frame
    // for a bit outside 0 to 7.
    static std::optional<QByteArray> buildVehicleRemoteControlWithTerminalID(const QString &terminalId, int numBit);
    // 0x8500 (flow recorded): the lowest bit of numBit, 1 lock, 0 unlock.
    static std::optional<QByteArray> buildVehicleLockWithTerminalID(const QString &terminalId, int numBit);
    // 0x8400: the lowest bit of numBit (0 call back, 1 remote listening) and the
    // phone number, which must be exactly 11 ASCII characters.
    static std::optional<QByteArray> buildVehiclePhoneCallWithTerminalID(const QString &terminalId, int numBit,
                                                                         const QString &youPhone);
    // 0x8300: the text trimmed at both ends, GB 18030; no frame when it takes
    // more than 1022 bytes.
    static std::optional<QByteArray> buildVehicleTextRequestWithTerminalID(const QString &terminalId, bool emergency,
                                                                           bool terminalScreen, bool ad, bool tts,
                                                                           const QString &text);
    // 0x8302 (flow recorded): every line of the answer text is one answer.
    // Records [question, line 1, ..., line n] in FlowNumManage. No frame for a
    // question of more than 255 encoded bytes, more than 255 answers, or a body
    // past 1023 bytes.
    static std::optional<QByteArray> buildVehicleAskRequestWithTerminalID(const QString &terminalId, const QString &ask,
                                                                          const QString &answer, bool emergency,
                                                                          bool terminalScreen, bool ad, bool tts);
    static std::optional<QByteArray> buildVehicleResetWithTerminalID(const QString &terminalId); // 0x8105 command 4
    // 0x8105 command 1: the upgrade form's items, trimmed, joined by ";";
    // items 5, 6 and 10 as 16-bit numbers, the others as GB 18030 text.
    static std::optional<QByteArray> buildVehicleUpdateWithTerminalID(const QString &terminalId,
                                                                      const QStringList &array);
    // 0x8103: the default reporting interval (parameter 0x0029) in seconds; no
    // frame unless it is a positive 32-bit number.
    static std::optional<QByteArray> buildVehicleSendIntervalWithTerminalID(const QString &terminalId, qint64 interval);
    static std::optional<QByteArray> buildIntervalAskWithTerminalID(const QString &terminalId); // 0x8104, recorded
    static std::optional<QByteArray> buildTerminalFireWareVersionWithTerminalID(const QString &terminalId); // 0x8F0A
    // Same frame as buildTerminalFireWareVersionWithTerminalID.
    static std::optional<QByteArray> buildAskVehicleFirmwareWithTerminalID(const QString &terminalId);

    // Largest body that the 10-bit length field holds.
    static constexpr qsizetype MaximumBodyLength = 1023;
    // A text message's body holds its flag byte besides the text.
    static constexpr qsizetype MaximumTextLength = MaximumBodyLength - 1;
    // A question's length has one byte, and so has each answer's ID.
    static constexpr qsizetype MaximumQuestionLength = 255;
    static constexpr qsizetype MaximumAnswers = 255;
    // The body a question with these answers (one a line) takes, as
    // buildVehicleAskRequestWithTerminalID lays it out.
    static qsizetype askRequestBodyLength(const QString &ask, const QString &answer);
};
