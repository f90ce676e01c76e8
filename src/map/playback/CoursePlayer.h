#pragma once

#include "map/playback/CourseTrack.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class DetailAnnotation;
class Timer;

// What the player asks of the screen that shows the track: the map's
// operations and the controls that follow the current step.
class CoursePlayerHost
{
public:
    virtual ~CoursePlayerHost() = default;

    // Every annotation and overlay of the track leaves the map.
    virtual void removeAllAnnotationsAndOverlays() = 0;
    // A line from one drawn step to another.
    virtual void addLine(int fromStep, int toStep) = 0;
    // The vehicle marker leaves the map; an earlier position's marker
    // ("location_marker.png") takes its place at its step.
    virtual void replaceVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle, int step) = 0;
    virtual void addVehicleMarker(const std::shared_ptr<DetailAnnotation> &vehicle) = 0;
    // Whether the vehicle's marker at a step lies where the user sees it
    // (inside the map and clear of what covers it), and moving the map so
    // that it does, with the vehicle in the middle of that part.
    virtual bool showsVehicleAt(const CourseStep &step) const = 0;
    virtual void centerOnVehicleAt(const CourseStep &step) = 0;
    // The list scrolls to the offset and repaints (red row: stepIndex - 1), and
    // the slider moves to stepIndex.
    virtual void followStep(int stepIndex, double listOffset) = 0;
    // Playing was switched off by the player itself (the last step, a jump).
    virtual void playbackPaused() = 0;
    // The last step has been drawn.
    virtual void playFinished() = 0;
};

// The step logic of the track player, free of widgets: which step is drawn
// with which marker, when a line is drawn and the map recentred, when
// playback ends, and the replay of a jump. Main thread; its timer runs on
// the Clock.
class CoursePlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr double defaultIntervalSeconds = 0.6;
    static constexpr double rowHeight = 25;

    explicit CoursePlayer(CoursePlayerHost *host, QObject *parent = nullptr);
    ~CoursePlayer() override;

    // A new track: step index 0, nothing drawn.
    void setTrack(std::shared_ptr<const CourseTrack> track);
    const CourseTrack &track() const { return *m_track; }
    std::shared_ptr<const CourseTrack> sharedTrack() const { return m_track; }
    qsizetype stepCount() const { return m_track->size(); }

    // The step interval of the settings; 0 or less (absent, not a number): 0.6 s.
    static double stepIntervalSeconds();
    // The vehicle's picture at a step: standing or driving.
    static QString vehicleImageName(const CourseStep &step);
    // Line mode: the settings' play method is 0.
    static bool isLineMode();
    // The list's top offset with the step index i of n steps.
    static double listOffset(quint64 i, quint64 n);

    bool isPlaying() const { return _isPlaying; }
    bool isPlayEnd() const { return isPlayEnd_; }
    quint64 curPlayIndex() const { return _curPlayIndex; }
    quint64 oldPlayIndex() const { return _oldPlayIndex; }
    void setCurPlayIndex(quint64 index) { _curPlayIndex = index; }
    const QList<int> &indexArray() const { return m_indexArray; }
    std::shared_ptr<DetailAnnotation> oldAnnotation() const { return m_oldAnnotation; }
    Timer *timer() const { return timer_; }

    // Inverts the playing flag: true when now playing (the screen then starts
    // the timer with start()).
    bool togglePlaying();
    // The timer starts (the screen has disabled the controls).
    void start();
    // Timer stopped, playing off, step index 0.
    void clearCoursePlayTimer();
    // Timer stopped; playing off (reported to the host) when it was on.
    void pause();
    // Draws the step at the step index.
    void playPath();
    // Redraws steps 0 .. k (k = -1: none) and leaves the index at k + 1; the
    // list and slider follow once, at the end.
    void changeView(qint64 k);
    // A jump from the slider to step s (the player pauses first).
    void jumpTo(qint64 s);
    // A jump from the list to row r.
    void selectRow(qint64 r);
    // Stops the timer and leaves the playing flag as it is (the screen left).
    void suspend() { stopTimer(); }
    // The map-independent part of stop: nothing drawn, index 0.
    void reset();

    // The corrected position of a step.
    MapCoordinate locationAtIndexAfterAdjust(qsizetype index) const;

private:
    void stopTimer();

    CoursePlayerHost *m_host;
    std::shared_ptr<const CourseTrack> m_track;
    quint64 _curPlayIndex = 0;
    quint64 _oldPlayIndex = 0;
    // The steps drawn since the last restart at 0, in drawing order; the flags
    // answer "drawn already?" at once on a long track.
    QList<int> m_indexArray;
    std::vector<bool> m_drawn;
    std::shared_ptr<DetailAnnotation> m_oldAnnotation;
    bool _isPlaying = false;
    bool isPlayEnd_ = false;
    Timer *timer_ = nullptr;
    // A jump replays its steps without moving the list each time.
    bool m_replaying = false;
    int m_pendingFollow = -1;
};
