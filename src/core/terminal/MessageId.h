#pragma once

#include <QtGlobal>

// Message IDs of the relay link.
namespace MessageId {
// Received.
inline constexpr quint16 TerminalGeneralResponse = 0x0001;
inline constexpr quint16 TerminalParameterAnswer = 0x0104;
inline constexpr quint16 PositionReport = 0x0200; // widened to the PositionAnswer layout before it is read
inline constexpr quint16 PositionAnswer = 0x0201; // also built, never sent, as an all-zero placeholder
inline constexpr quint16 QuestionAnswer = 0x0302;
inline constexpr quint16 VehicleControlAnswer = 0x0500;
inline constexpr quint16 MultimediaData = 0x0801;
inline constexpr quint16 OilCircuitControlAnswer = 0x0F01;
inline constexpr quint16 PictureFailed = 0x0F03;
inline constexpr quint16 FirmwareVersionAnswer = 0x0F0A;

// Sent.
inline constexpr quint16 SetTerminalParameters = 0x8103;
inline constexpr quint16 QueryTerminalParameters = 0x8104;
inline constexpr quint16 TerminalControl = 0x8105;
inline constexpr quint16 PositionQuery = 0x8201;
inline constexpr quint16 TextMessage = 0x8300;
inline constexpr quint16 Question = 0x8302;
inline constexpr quint16 CallBack = 0x8400;
inline constexpr quint16 VehicleControl = 0x8500;
inline constexpr quint16 TakePicturesNow = 0x8801;
inline constexpr quint16 OilCircuitControl = 0x8F01;
inline constexpr quint16 FirmwareVersionQuery = 0x8F0A;
inline constexpr quint16 Heartbeat = 0x8FE3;
inline constexpr quint16 PictureSupplement = 0x8FE7;

// Sent, and received as the relay's answer.
inline constexpr quint16 FleetLogin = 0x8FE1;
inline constexpr quint16 SingleVehicleLogin = 0x8FE2;
inline constexpr quint16 AlarmPushBinding = 0x8FE5;
inline constexpr quint16 OnlineState = 0x8FE6;
} // namespace MessageId
