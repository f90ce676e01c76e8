/*
 * Combines a QCalendarWidget for the day with two wrapping spin boxes for hour and minute around
 * one stored QDateTime, showing only the parts the mode needs. showValue pushes the value into the
 * parts while m_updating is set, so their change signals are ignored. takeUserValue rebuilds the
 * value from the shown parts and emits valueChanged. A filter on the calendar's day view passes
 * plain Return on to the picker, and dismiss() and dismissibleIn() run the dismissal action the
 * screen has set.
 */
#include "platform/ui/DatePicker.h"

#include "platform/Clock.h"
#include "platform/ui/SystemFont.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {
QSpinBox *makeWheel(int max, const QString &suffix, QWidget *parent)
{
    auto *wheel = new QSpinBox(parent);
    wheel->setRange(0, max);
    // Wrapping lets the minute step from 59 to 0 and the hour from 23 to 0.
    wheel->setWrapping(true);
    wheel->setAlignment(Qt::AlignCenter);
    wheel->setFont(SystemFont::ofSize(22));
    wheel->setSuffix(suffix);
    wheel->setMinimumHeight(44);
    wheel->setMinimumWidth(90);
    return wheel;
}
} // namespace

DatePicker::DatePicker(QWidget *parent)
    : QWidget(parent)
    , m_value(Clock::instance().now())
    , m_calendar(new QCalendarWidget(this))
    , m_calendarDays(m_calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview")))
    , m_timePanel(new QWidget(this))
    , m_hour(makeWheel(23, QStringLiteral(" 时"), m_timePanel))
    , m_minute(makeWheel(59, QStringLiteral(" 分"), m_timePanel))
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    setLocale(chinese);
    m_calendar->setLocale(chinese);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setFont(SystemFont::ofSize(13));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *row = new QHBoxLayout(m_timePanel);
    row->addStretch();
    row->addWidget(m_hour);
    auto *colon = new QLabel(QStringLiteral(":"), m_timePanel);
    colon->setFont(SystemFont::boldOfSize(22));
    row->addWidget(colon);
    row->addWidget(m_minute);
    row->addStretch();

    // The day view is found by the object name QCalendarWidget gives it; when none is found,
    // Return stays with the calendar.
    if (m_calendarDays)
        m_calendarDays->installEventFilter(this);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DatePicker::takeUserValue);
    connect(m_hour, &QSpinBox::valueChanged, this, &DatePicker::takeUserValue);
    connect(m_minute, &QSpinBox::valueChanged, this, &DatePicker::takeUserValue);
    setMode(Mode::DateAndTime);
    showValue();
}

void DatePicker::setMode(Mode mode)
{
    m_mode = mode;
    m_calendar->setVisible(mode != Mode::Time);
    m_timePanel->setVisible(mode != Mode::Date);
    layoutParts();
}

void DatePicker::setDate(const QDateTime &date, bool animated)
{
    Q_UNUSED(animated);
    if (!date.isValid())
        return;
    m_value = date;
    // setDate emits nothing, because showValue's m_updating flag silences takeUserValue. pick
    // emits once itself.
    showValue();
}

void DatePicker::pick(const QDateTime &date)
{
    if (!date.isValid())
        return;
    setDate(date);
    Q_EMIT valueChanged(m_value);
}

bool DatePicker::dismiss()
{
    if (!m_dismissAction || !isVisible())
        return false;
    // A copy: the action may put a new one in place or destroy the picker.
    const std::function<void()> action = m_dismissAction;
    action();
    return true;
}

DatePicker *DatePicker::dismissibleIn(const QWidget *area)
{
    if (!area)
        return nullptr;
    const auto dismissible = [](DatePicker *picker) { return picker->m_dismissAction && picker->isVisible(); };
    // The area itself is tried first, then its descendants in findChildren order; the first
    // dismissible one wins.
    if (auto *picker = qobject_cast<DatePicker *>(const_cast<QWidget *>(area)); picker && dismissible(picker))
        return picker;
    const QList<DatePicker *> pickers = area->findChildren<DatePicker *>();
    const auto found = std::find_if(pickers.cbegin(), pickers.cend(), dismissible);
    return found != pickers.cend() ? *found : nullptr;
}

void DatePicker::showValue()
{
    // Each setter below fires takeUserValue. Without the flag, moving 10:30 to 14:45 would emit a
    // half-updated 14:30 after setValue(14), before the minute is set.
    m_updating = true;
    m_calendar->setSelectedDate(m_value.date());
    m_hour->setValue(m_value.time().hour());
    m_minute->setValue(m_value.time().minute());
    m_updating = false;
}

void DatePicker::takeUserValue()
{
    if (m_updating)
        return;
    // In Time mode the day comes from the stored value, and in Date mode the time does, so hidden
    // parts cannot change it. Seconds become zero.
    const QDate day = m_mode == Mode::Time ? m_value.date() : m_calendar->selectedDate();
    const QTime time = m_mode == Mode::Date ? m_value.time() : QTime(m_hour->value(), m_minute->value());
    m_value = QDateTime(day, time);
    Q_EMIT valueChanged(m_value);
}

QSize DatePicker::minimumSizeHint() const
{
    const QSize days = m_calendar->minimumSizeHint();
    const QSize wheels = m_timePanel->minimumSizeHint();
    switch (m_mode) {
    case Mode::Date:
        return days;
    case Mode::Time:
        return wheels;
    case Mode::DateAndTime:
        break;
    }
    // The 60-pixel floor matches the strip layoutParts gives the wheels in this mode.
    return QSize(qMax(days.width(), wheels.width()), days.height() + qMax(wheels.height(), 60));
}

void DatePicker::layoutParts()
{
    const QRect area = rect();
    if (m_mode == Mode::Date) {
        m_calendar->setGeometry(area);
    } else if (m_mode == Mode::Time) {
        m_timePanel->setGeometry(area);
    } else {
        const int timeHeight = 60;
        m_calendar->setGeometry(area.adjusted(0, 0, 0, -timeHeight));
        // area.bottom() is height − 1, so the wheels take the last 60 rows and the calendar the
        // rest.
        m_timePanel->setGeometry(area.left(), area.bottom() - timeHeight + 1, area.width(), timeHeight);
    }
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_calendarDays && event->type() == QEvent::KeyPress) {
        auto *press = static_cast<QKeyEvent *>(event);
        const bool enter = press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter;
        // Only a bare Return (the keypad flag allowed) is passed on; with other modifiers the
        // calendar keeps the key.
        if (enter && !(press->modifiers() & ~Qt::KeypadModifier)) {
            // The day under the keys is picked already; the key goes on
            // from the picker up to whatever holds it.
            QKeyEvent onward(press->type(), press->key(), press->modifiers(), press->text(), press->isAutoRepeat());
            // Sent to the picker itself: QWidget's default key handling ignores it, so the key
            // propagates to the picker's parents. Returning true keeps it from the calendar.
            QCoreApplication::sendEvent(this, &onward);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}
