#pragma once

#include "core/terminal/PositionRecord.h"
#include "core/terminal/TerminalFrame.h"

#include <QString>

#include <optional>

// The typed events of a relay link, one per kind of frame it receives. Each
// carries the frame (borrowed: valid during the call only; owned() keeps it)
// and the values the bounds-checked reader found in it; a value that is not
// in the frame is absent. Every event is optional to handle.
namespace RelayEvent {

// 0x0200 (report, the record without reply flow number, read in place) or
// 0x0201 (answer to a position query).
struct Position
{
    const TerminalFrame &frame;
    bool isReport = false;
    std::optional<PositionRecord> record;
};

// 0x8FE6.
struct OnlineState
{
    const TerminalFrame &frame;
    std::optional<bool> online;
};

// 0x0500 and 0x0F01: the reply flow number and the record that follows it.
struct CommandReply
{
    const TerminalFrame &frame;
    std::optional<quint16> replyFlowNumber;
};

// 0x0302.
struct QuestionAnswer
{
    const TerminalFrame &frame;
    std::optional<quint16> replyFlowNumber;
    std::optional<quint8> answerId;
};

// 0x0104: the items, and the two readings of the reporting interval (the
// standard group's item 0x0029, the other group's first value).
struct ReportingInterval
{
    const TerminalFrame &frame;
    std::optional<quint16> replyFlowNumber;
    std::optional<quint32> standardInterval;
    std::optional<qint32> firstValue;
};

// 0x0F0A.
struct FirmwareVersion
{
    const TerminalFrame &frame;
};

// 0x8FE5.
struct BindAnswer
{
    const TerminalFrame &frame;
    std::optional<quint8> result;
};

// 0x0801 and 0x0F03.
struct PicturePackage
{
    const TerminalFrame &frame;
};

// 0x0001.
struct GeneralResponse
{
    const TerminalFrame &frame;
    std::optional<TerminalFrame::GeneralResponse> response;
};

// 0x8FE1 and 0x8FE2.
struct LoginAnswer
{
    const TerminalFrame &frame;
};

} // namespace RelayEvent

// Receives what a RelayLink hears. Main thread only.
class RelayLinkEvents
{
public:
    virtual ~RelayLinkEvents() = default;

    // A read arrived on the current connection; its frames follow.
    virtual void linkDidRead() { }
    // The connection is closing because of an error (peer, failure, time-out).
    virtual void linkWillDisconnect(const QString &error) { Q_UNUSED(error) }
    // A write reached its time-out (the link then closes with an error).
    virtual void linkWriteTimedOut(long tag) { Q_UNUSED(tag) }

    virtual void loginAnswered(const RelayEvent::LoginAnswer &) { }
    virtual void positionReceived(const RelayEvent::Position &) { }
    virtual void onlineStateReceived(const RelayEvent::OnlineState &) { }
    virtual void commandReplied(const RelayEvent::CommandReply &) { }
    virtual void questionAnswered(const RelayEvent::QuestionAnswer &) { }
    virtual void reportingIntervalReceived(const RelayEvent::ReportingInterval &) { }
    virtual void firmwareVersionReceived(const RelayEvent::FirmwareVersion &) { }
    virtual void bindAnswered(const RelayEvent::BindAnswer &) { }
    virtual void picturePackageReceived(const RelayEvent::PicturePackage &) { }
    virtual void pictureFailed(const RelayEvent::PicturePackage &) { }
    virtual void generalResponseReceived(const RelayEvent::GeneralResponse &) { }
};
