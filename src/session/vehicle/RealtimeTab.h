#pragma once

#include <QString>

class TerminalFrame;

// What the single-vehicle main screen's receive dispatch asks of its
// real-time position tab.
class RealtimeTab
{
public:
    virtual ~RealtimeTab() = default;

    // A position frame (0x0201 layout; a report 0x0200 arrives widened),
    // valid during the call only: frame.positionRecord() is absent when the
    // body is short.
    virtual void setData(const TerminalFrame &frame) = 0;
    // Moves the vehicle to the last position handed over, labelled with the
    // last address the status tab looked up.
    virtual void refreshWithAddress(const QString &address) = 0;
    // The tab has just been put on show by its tab button.
    virtual void focus() { }
};
