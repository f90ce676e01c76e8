#pragma once

class TerminalFrame;

// What the single-vehicle main screen's receive dispatch asks of its vehicle
// status tab.
class StatusTab
{
public:
    virtual ~StatusTab() = default;

    // A position frame (0x0201 layout), valid during the call only:
    // frame.positionRecord() is absent when the body is short.
    virtual void setData(const TerminalFrame &frame) = 0;
    virtual void refreshUpdateTime() = 0;
    // Looks the address of the position up off the main thread and hands it
    // to the main screen (setLocationString) when it is known.
    virtual void refreshPosition() = 0;
    virtual void setIsOnLine(bool isOnLine) = 0;
};
