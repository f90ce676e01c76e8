#pragma once

#include <QString>

class TerminalFrame;

// What the single-vehicle main screen's link and receive dispatch ask of its
// remote-control tab. Frames are valid during the call only.
class RemoteControlTab
{
public:
    virtual ~RemoteControlTab() = default;

    // The awaited reply to a command (0x0500 or 0x0F01; the dispatch has
    // matched its flow number), or (false, null) a command's write timed out.
    virtual void whetherReceived(bool received, const TerminalFrame *frame) = 0;
    // The terminal's reporting interval in seconds, as text.
    virtual void setLableValue(const QString &value) = 0;
    // The relay's answer 0x8FE5 to an alarm binding or unbinding.
    virtual void didGetBindResponse(const TerminalFrame &frame) = 0;
    // The terminal's firmware version answer 0x0F0A.
    virtual void _onProcessFirmVersionResponse(const TerminalFrame &frame) = 0;
    // The picture transfer gave up; total is the package count of the picture.
    virtual void setCurrentImageCount(int total) = 0;
    // The picture view was closed: the command list accepts touches again.
    virtual void releaseTableView() { }
};
