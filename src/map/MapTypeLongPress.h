#pragma once

#include <QObject>
#include <QPointer>

class MapLongPressRecognizer;
class MapView;
class QWidget;
class Timer;

// The map-type long press of the map screens: a press held on the screen's
// view for 0.3 s starts a repeating 1.0 s timer (updateMapType); the first
// tick while the press lasts switches the map between standard and satellite
// and sets the switched flag, later ticks of the same press do nothing, and
// the first tick after the press ended stops the timer (updateMap). One press
// thus switches the map once, about 1.3 s after it began; a shorter press
// switches nothing.
//
// The real-time screen and the fleet map share one timer and one flag for the
// whole application (Scope::Shared): while a press on one of them is being
// timed, a press on the other is ignored. The track player and the alarm
// detail keep their own (Scope::Own). A press whose view is hidden before it
// ends is abandoned without a switch. Main thread only; timers run on the Clock.
class MapTypeLongPress : public QObject
{
    Q_OBJECT
public:
    enum class Scope {
        Shared,
        Own,
    };
    static constexpr double minimumPressSeconds = 0.3;
    static constexpr int tickMs = 1000;

    // Watches view (and the map inside it); owned by view.
    MapTypeLongPress(QWidget *view, MapView *map, Scope scope);
    ~MapTypeLongPress() override;

    MapLongPressRecognizer *recognizer() const { return m_recognizer; }
    MapView *map() const { return m_map; }
    Scope scope() const { return m_scope; }

    // Each event of the recogniser.
    void updateMapType();
    // Each tick of the timer.
    void updateMap();

    // The timer and flag this press uses (the shared ones for Scope::Shared);
    // the timer is null while no press is being timed.
    Timer *timer() const;
    bool switched() const;

    // Forgets the application-wide timer and flag (tests).
    static void resetShared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abandonPress();
    Timer *&timerSlot() const;
    bool &flagSlot() const;

    MapLongPressRecognizer *m_recognizer;
    QPointer<MapView> m_map;
    Scope m_scope;
    Timer *m_ownTimer = nullptr;
    bool m_ownSwitched = false;
};
