#pragma once

// What the single-vehicle main screen asks of its track playback tab when
// another tab is chosen.
class PlaybackTab
{
public:
    virtual ~PlaybackTab() = default;

    virtual bool isPlaying() const = 0;
    // Stops the playback and clears the map.
    virtual void stopButtonAction() = 0;
};
