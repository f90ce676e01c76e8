#pragma once

#include <QString>

#include <functional>

class Screen;
class VehicleTabHost;

// Makes the six tab screens of a vehicle's main screen, by tag (1 real-time
// position, 2 track playback, 3 vehicle status, 4 remote control, 5
// statistics, 6 More). A tab whose screen has been registered is made by its
// maker, which also gives it its set-up (vehicle record, online state, the
// main screen as its parent view); the main screen then finds the dispatch
// interfaces the screen implements (RealtimeTab, PlaybackTab, StatusTab,
// RemoteControlTab, StatisticsTab). A tab without a maker is held by a plain
// screen named after the tab's class and titled with the tab's title.
//
// The application registers the makers at start-up (the tab screens live in
// libraries above this one). Main thread only.
class TabScreenFactory
{
public:
    static constexpr int firstTag = 1;
    static constexpr int lastTag = 6;

    // Made for the vehicle screen, which is loaded and holds its vehicle record.
    using Maker = std::function<Screen *(VehicleTabHost &host)>;

    // An empty maker puts the placeholder back; tags outside 1 to 6 are ignored.
    static void setMaker(int tag, Maker maker);
    static bool hasMaker(int tag);
    // Never null for tags 1 to 6.
    static Screen *make(int tag, VehicleTabHost &host);

    // The tab's screen class ("VEMRealTimePositionView", ...) and title
    // ("实时定位", ...); empty for another tag.
    static QString className(int tag);
    static QString title(int tag);
};
