#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QSpinBox;

// A date or time picker that sits in a screen (a calendar for the day, hour
// and minute wheels for the time), with the Chinese locale. valueChanged is
// sent for the user's changes only, not for setDate(). Return typed in the
// calendar is left to the dialog around the picker, as in the wheels.
//
// Escape: a picker that the screen has given its way of putting it away is,
// while shown, the innermost thing open, so Escape closes it before the
// dialog or screen around it answers the key (the dialog keys and the
// navigation stack ask for it).
class DatePicker : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Date, Time, DateAndTime };

    explicit DatePicker(QWidget *parent = nullptr);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }

    QDateTime date() const { return m_value; }
    // animated is accepted for the callers' sake; the picker jumps at once.
    void setDate(const QDateTime &date, bool animated = false);

    // As if the user had picked this value (tests).
    void pick(const QDateTime &date);

    // How the screen puts the picker away when the user is done with it (a tap
    // beside it, its button again), with what that does to the value: Escape
    // runs the same.
    void setDismissAction(std::function<void()> action) { m_dismissAction = std::move(action); }
    // Runs the dismissal of a shown picker; false when it is hidden or has none.
    bool dismiss();
    // The shown picker with a dismissal in area (area itself included), or null.
    static DatePicker *dismissibleIn(const QWidget *area);

    QCalendarWidget *calendar() const { return m_calendar; }
    QSpinBox *hourWheel() const { return m_hour; }
    QSpinBox *minuteWheel() const { return m_minute; }

    // The least the picker needs in its mode: the calendar's rows, or the
    // wheels only (a time needs far less than a day).
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void valueChanged(const QDateTime &date);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValue();
    void takeUserValue();
    void layoutParts();

    Mode m_mode = Mode::DateAndTime;
    QDateTime m_value;
    QCalendarWidget *m_calendar;
    QWidget *m_calendarDays;
    QWidget *m_timePanel;
    QSpinBox *m_hour;
    QSpinBox *m_minute;
    bool m_updating = false;
    std::function<void()> m_dismissAction;
};
