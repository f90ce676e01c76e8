#pragma once

#include "core/entities/CarMsgEntity.h"
#include "session/more/MoreTabHost.h"

#include <QString>

class ImageButton;
class QWidget;
class RealtimeTab;

// What a tab screen of an open vehicle needs of the vehicle screen that holds
// it: the vehicle, its online state, the link (writes with time-out and tag;
// the link's decoded events reach the tab through the hook interface it
// implements: RealtimeTab, StatusTab, RemoteControlTab, PlaybackTab,
// StatisticsTab), the navigation its screens are pushed onto, the host's view
// and back button, and the picture transfer's switches. Main thread only.
class VehicleTabHost : public MoreTabHost
{
public:
    // Write time-outs (seconds) and tags of the link.
    static constexpr double queryTimeout = 5;
    static constexpr double commandTimeout = 10;
    static constexpr long queryTag = 0;
    // A remote command: its write time-out reaches the remote-control tab.
    static constexpr long commandTag = 11;

    // The open vehicle.
    virtual const CarMsgEntity &carMsg() const = 0;
    // The last online state of the vehicle's terminal.
    virtual bool isOnLine() const = 0;

    // The host's own view: the parent of dialogs and sheets that cover the
    // whole vehicle screen.
    virtual QWidget *hostView() = 0;
    // The back button of the host's navigation bar, which some tabs show and hide.
    virtual ImageButton *backBtn() const = 0;

    // The address of the last position, stored by the status tab; the host
    // hands it to the real-time tab with each position.
    virtual QString locationString() const = 0;
    virtual void setLocationString(const QString &address) = 0;
    // The real-time tab, for a late address (null: none).
    virtual RealtimeTab *realtimeTab() const = 0;

    // The alarm banner while the host shows it over its tabs, else null.
    virtual QWidget *alarmBanner() const { return nullptr; }

    // Asks the terminal for its position, then for its online state.
    virtual void sendPositionInformationQuery() = 0;

    // Picture transfer: packages are taken in while beginPicture is set (the
    // general response to a picture command sets it); isReceiveImageData tells
    // that a package has arrived since the last picture command.
    virtual bool beginPicture() const = 0;
    virtual void setBeginPicture(bool begin) = 0;
    virtual bool isReceiveImageData() const = 0;
    virtual void setIsReceiveImageData(bool received) = 0;
    // Abandons the transfer's re-request and give-up timers.
    virtual void stopPictureTimers() = 0;
};
