#pragma once

#include <QByteArray>

class NavigationController;

// What the More tab needs of the vehicle screen that holds it: the vehicle's
// link, to write the alarm-binding frames, and the navigation its screens are
// pushed onto. Switch user also finds every such screen on the navigation
// stack and stops its link.
class MoreTabHost
{
public:
    virtual ~MoreTabHost() = default;

    // Writes a frame on the vehicle's link with a time-out in seconds and a tag.
    virtual void writeData(const QByteArray &data, double timeoutSeconds, long tag) = 0;
    // The navigation the host screen is on (null while it is on none). A
    // Screen answers with Screen::navigationController().
    virtual NavigationController *navigationController() const = 0;
    // Stops the link's timers.
    virtual void cancelTimer() = 0;
    // Drops the link.
    virtual void disconnectServer() = 0;
};
