#pragma once

#include <QByteArray>
#include <QString>

// What the single-vehicle main screen's receive dispatch asks of its
// real-time position tab.
class RealtimeTab
{
public:
    virtual ~RealtimeTab() = default;

    // A position frame (0x0201 layout; a report 0x0200 arrives widened), the
    // tab's own copy.
    virtual void setData(const QByteArray &frame) = 0;
    // Moves the vehicle to the last position handed over, labelled with the
    // last address the status tab looked up.
    virtual void refreshWithAddress(const QString &address) = 0;
};
