#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;
class Timer;

// A long press on a widget or on anything inside it (a map inside a screen's
// view): recognised once the press has been held for the minimum duration
// without moving further than the allowable movement. It then reports Began,
// Changed for each move and Ended on release, through pressed(); between
// presses it is in the Possible state. The duration runs on Timer, so tests
// drive it with the virtual clock.
class MapLongPressRecognizer : public QObject
{
    Q_OBJECT
public:
    enum State {
        Possible,
        Began,
        Changed,
        Ended,
        Cancelled,
    };
    Q_ENUM(State)

    // Watches view and its children; owned by view.
    explicit MapLongPressRecognizer(QWidget *view);
    ~MapLongPressRecognizer() override;

    QWidget *view() const { return m_view; }
    State state() const { return m_state; }
    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = seconds; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Where the press is, in the view's coordinates.
    QPointF location() const;

Q_SIGNALS:
    // Emitted with the state Began, Changed, Ended or Cancelled.
    void pressed(MapLongPressRecognizer *recognizer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void begin();
    void finish(State state);
    void reset();

    QPointer<QWidget> m_view;
    Timer *m_timer;
    State m_state = Possible;
    double m_minimumPressDuration = 0.5;
    double m_allowableMovement = 10;
    bool m_enabled = true;
    bool m_tracking = false;
    QPointF m_startGlobal;
    QPointF m_lastGlobal;
};
