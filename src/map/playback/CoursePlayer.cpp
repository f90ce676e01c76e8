/*
 * Steps through a track one timer tick at a time, telling the host which lines and markers to draw
 * and where the list and slider should follow. Each tick runs playPath(), which draws the step at
 * the current index and advances it; pause() or the last step stops the timer. changeView()
 * rebuilds the map after a jump by replaying steps from 0, and defers the list and slider follow
 * to one call at the end.
 */
#include "map/playback/CoursePlayer.h"

#include "core/manager/SettingManager.h"
#include "core/util/LooseValue.h"
#include "map/DetailAnnotation.h"
#include "platform/Timer.h"

#include <cmath>

CoursePlayer::CoursePlayer(CoursePlayerHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_track(std::make_shared<CourseTrack>())
{ }

CoursePlayer::~CoursePlayer() = default;

void CoursePlayer::setTrack(std::shared_ptr<const CourseTrack> track)
{
    m_track = track ? std::move(track) : std::make_shared<CourseTrack>();
    _curPlayIndex = 0;
    _oldPlayIndex = 0;
    m_indexArray.clear();
    // One flag per step, so this must be resized whenever the track changes, because playPath
    // indexes it by step.
    m_drawn.assign(size_t(m_track->size()), false);
    m_oldAnnotation.reset();
}

double CoursePlayer::stepIntervalSeconds()
{
    const double seconds = LooseValue::doubleValue(SettingManager::sharedInstance().getCoursePlaySpeed());
    // A zero, negative, NaN or infinite setting falls back to the default interval.
    return seconds > 0 && std::isfinite(seconds) ? seconds : defaultIntervalSeconds;
}

QString CoursePlayer::vehicleImageName(const CourseStep &step)
{
    return step.speed == 0 ? QStringLiteral("map_car_3.png") : QStringLiteral("map_car_2.png");
}

bool CoursePlayer::isLineMode()
{
    return LooseValue::intValue(SettingManager::sharedInstance().getCoursePlayMethod()) == 0;
}

double CoursePlayer::listOffset(quint64 i, quint64 n)
{
    // Unsigned on purpose: near the end of a short list b wraps and counts as
    // below 1, which keeps the list at the top.
    const quint64 b = i < n - 2 ? i - 2 : n - 5;
    const qint64 signedB = qint64(b);
    // Example with 10 steps: i = 5 gives b = 3 and an offset of 75; i = 9 gives b = 5 and 125; i =
    // 1 wraps below zero and gives 0.
    return signedB >= 1 ? double(signedB) * rowHeight : 0;
}

MapCoordinate CoursePlayer::locationAtIndexAfterAdjust(qsizetype index) const
{
    return m_track->at(index).coordinate;
}

bool CoursePlayer::togglePlaying()
{
    _isPlaying = !_isPlaying;
    if (isPlayEnd_) {
        _curPlayIndex = 0;
        isPlayEnd_ = false;
    }
    if (!_isPlaying)
        stopTimer();
    return _isPlaying;
}

void CoursePlayer::start()
{
    if (!timer_) {
        timer_ = new Timer(this);
        connect(timer_, &Timer::timeout, this, &CoursePlayer::playPath);
    }
    // Read again on each start so that a changed setting applies; the default of 0.6 s gives 600
    // ms.
    timer_->setInterval(int(std::lround(stepIntervalSeconds() * 1000)));
    timer_->start();
}

void CoursePlayer::stopTimer()
{
    if (timer_) {
        timer_->stop();
        // Uses deleteLater rather than delete because this can run inside playPath, called from
        // this timer's own timeout.
        timer_->deleteLater();
        timer_ = nullptr;
    }
}

void CoursePlayer::clearCoursePlayTimer()
{
    stopTimer();
    _isPlaying = false;
    _curPlayIndex = 0;
}

void CoursePlayer::pause()
{
    stopTimer();
    if (_isPlaying) {
        _isPlaying = false;
        m_host->playbackPaused();
    }
}

void CoursePlayer::reset()
{
    m_indexArray.clear();
    std::fill(m_drawn.begin(), m_drawn.end(), false);
    m_oldAnnotation.reset();
}

void CoursePlayer::playPath()
{
    const quint64 n = quint64(m_track->size());
    const quint64 i = _curPlayIndex;
    // Never past the last step: a tick that finds nothing to draw ends it.
    if (i >= n) {
        pause();
        return;
    }

    // During a replay only the last step's follow is kept, so the list and slider move once.
    if (m_replaying)
        m_pendingFollow = int(i);
    else
        m_host->followStep(int(i), listOffset(i, n));

    // Drawing step 0 restarts the picture, which is how changeView() wipes the earlier state
    // before it replays.
    if (i == 0) {
        m_oldAnnotation.reset();
        m_indexArray.clear();
        std::fill(m_drawn.begin(), m_drawn.end(), false);
        m_host->removeAllAnnotationsAndOverlays();
    }

    const CourseStep &step = m_track->at(qsizetype(i));
    // A step without a usable position keeps its place in the list and on
    // the slider but is not drawn; the line goes on from the last drawn one.
    if (step.isDrawable()) {
        const bool hasPrevious = !m_indexArray.isEmpty();
        // This is the last drawn step, not i - 1, so undrawable steps in between are skipped and
        // the line joins drawable positions.
        if (hasPrevious)
            _oldPlayIndex = quint64(m_indexArray.last());
        if (!m_drawn[size_t(i)]) {
            m_drawn[size_t(i)] = true;
            m_indexArray.append(int(i));
        }
        const MapCoordinate c = step.coordinate;
        if (i != 0 && hasPrevious && isLineMode())
            m_host->addLine(int(_oldPlayIndex), int(i));

        if (!m_host->showsVehicleAt(step))
            m_host->centerOnVehicleAt(step);

        const CourseStep &previous = m_track->at(qsizetype(_oldPlayIndex));
        // At the same raw position as the last drawn step, the current vehicle marker stays and no
        // new one is added.
        const bool samePlace
            = i != 0 && hasPrevious && step.latitude == previous.latitude && step.longitude == previous.longitude;
        if (!samePlace) {
            // The vehicle marker moves on: the old one is swapped for an earlier-position marker
            // at its step.
            if (m_oldAnnotation)
                m_host->replaceVehicleMarker(m_oldAnnotation, int(_oldPlayIndex));
            auto vehicle = std::make_shared<DetailAnnotation>();
            vehicle->setCoordinate(c);
            vehicle->setGPSTime(step.gpsTime);
            vehicle->setSpeed(step.speed);
            vehicle->setDirection(step.direction);
            vehicle->setImageName(vehicleImageName(step));
            m_oldAnnotation = vehicle;
            m_host->addVehicleMarker(vehicle);
        }
    }

    // Reaching the last step marks the end, stops the timer and reports both. The index still
    // moves past the end, so a further tick only pauses.
    if (i == n - 1) {
        isPlayEnd_ = true;
        pause();
        m_host->playFinished();
    }
    _curPlayIndex = i + 1;
}

void CoursePlayer::changeView(qint64 k)
{
    _curPlayIndex = 0;
    m_host->removeAllAnnotationsAndOverlays();
    if (k < 0)
        return;
    // A target past the end is clamped to the last step, and playPath then ends playback when it
    // draws that step.
    const qint64 last = qMin<qint64>(k, m_track->size() - 1);
    m_replaying = true;
    m_pendingFollow = -1;
    for (qint64 j = 0; j <= last; ++j)
        playPath();
    m_replaying = false;
    if (m_pendingFollow >= 0)
        m_host->followStep(m_pendingFollow, listOffset(quint64(m_pendingFollow), quint64(m_track->size())));
    m_pendingFollow = -1;
}

void CoursePlayer::jumpTo(qint64 s)
{
    pause();
    // When s equals the step count, the ended state is kept, so the next toggle restarts from 0.
    if (s != m_track->size())
        isPlayEnd_ = false;
    changeView(s);
}

void CoursePlayer::selectRow(qint64 r)
{
    if (r + 1 != m_track->size())
        isPlayEnd_ = false;
    changeView(r);
}
