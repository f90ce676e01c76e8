#include "map/MapTypeLongPress.h"

#include "platform/Timer.h"
#include "platform/ui/MapLongPressRecognizer.h"
#include "platform/ui/MapView.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {
// The application-wide timer and flag of the real-time screen and the fleet
// map. The timer belongs to the press that started it: it goes with that
// press's view.
Timer *sharedTimer = nullptr;
bool sharedSwitched = false;
} // namespace

MapTypeLongPress::MapTypeLongPress(QWidget *view, MapView *map, Scope scope)
    : QObject(view)
    , m_recognizer(new MapLongPressRecognizer(view))
    , m_map(map)
    , m_scope(scope)
{
    m_recognizer->setMinimumPressDuration(minimumPressSeconds);
    connect(m_recognizer, &MapLongPressRecognizer::pressed, this, [this] { updateMapType(); });
    view->installEventFilter(this);
}

bool MapTypeLongPress::eventFilter(QObject *watched, QEvent *event)
{
    // A view hidden mid-press (another tab shown, a screen pushed) never sees
    // the release: its press ends here, or the shared timer would tick on and
    // keep the other map's presses out for good.
    if (event->type() == QEvent::Hide && watched == parent())
        abandonPress();
    return QObject::eventFilter(watched, event);
}

void MapTypeLongPress::abandonPress()
{
    Timer *&timer = timerSlot();
    if (!timer || timer->parent() != this)
        return;
    // Cancelling reports one more event, which finds the timer still there.
    m_recognizer->setEnabled(false);
    delete timer;
    timer = nullptr;
    m_recognizer->setEnabled(true);
}

MapTypeLongPress::~MapTypeLongPress()
{
    Timer *&timer = timerSlot();
    if (timer && timer->parent() == this) {
        // The press being timed goes with this view: nobody would stop its timer.
        delete timer;
        timer = nullptr;
    }
}

Timer *&MapTypeLongPress::timerSlot() const
{
    return m_scope == Scope::Shared ? sharedTimer : const_cast<Timer *&>(m_ownTimer);
}

bool &MapTypeLongPress::flagSlot() const
{
    return m_scope == Scope::Shared ? sharedSwitched : const_cast<bool &>(m_ownSwitched);
}

Timer *MapTypeLongPress::timer() const
{
    return timerSlot();
}

bool MapTypeLongPress::switched() const
{
    return flagSlot();
}

void MapTypeLongPress::updateMapType()
{
    Timer *&timer = timerSlot();
    if (timer)
        return;
    flagSlot() = false;
    timer = new Timer(tickMs, false, this);
    connect(timer, &Timer::timeout, this, [this] { updateMap(); });
    timer->start();
}

void MapTypeLongPress::updateMap()
{
    Timer *&timer = timerSlot();
    if (m_recognizer->state() == MapLongPressRecognizer::Possible) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
            timer = nullptr;
        }
        return;
    }
    bool &switchedFlag = flagSlot();
    if (switchedFlag)
        return;
    switchedFlag = true;
    if (m_map)
        m_map->setMapType(m_map->mapType() == MapView::Satellite ? MapView::Standard : MapView::Satellite);
}

void MapTypeLongPress::resetShared()
{
    delete sharedTimer;
    sharedTimer = nullptr;
    sharedSwitched = false;
}
