/*
 * Tests DatePicker and its modal DatePickerSheet. The picker starts at the clock's now, so a
 * VirtualClock fixes its first value. valueChanged is emitted for changes made through the wheels
 * or pick(), and not for setDate. The mode shows either the calendar or the hour and minute
 * wheels, and the sheet answers its handler with the picked value on confirm or with an empty
 * optional on cancel.
 */
#include "platform/VirtualClock.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/DatePickerSheet.h"
#include "platform/ui/KeyWindow.h"

#include "TestRegistry.h"

#include <QCalendarWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

class TestDatePicker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsAtTheClocksNow();
    void reportsTheUsersChangesOnly();
    void modeChoosesTheWheels();
    void sheetAnswersWithTheValueOrNothing();
};

void TestDatePicker::startsAtTheClocksNow()
{
    VirtualClock clock(QDateTime(QDate(2013, 6, 1), QTime(9, 30)));
    DatePicker picker;
    QCOMPARE(picker.date(), QDateTime(QDate(2013, 6, 1), QTime(9, 30)));
    QCOMPARE(picker.calendar()->selectedDate(), QDate(2013, 6, 1));
}

void TestDatePicker::reportsTheUsersChangesOnly()
{
    DatePicker picker;
    picker.setMode(DatePicker::Mode::Time);
    picker.resize(320, 260);
    QSignalSpy changed(&picker, &DatePicker::valueChanged);
    // setDate emits nothing but still moves the wheels, as the hour wheel showing 8 proves.
    picker.setDate(QDateTime(QDate(2013, 6, 1), QTime(8, 0)), true);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker.hourWheel()->value(), 8);

    // Changing the minute wheel counts as a user change: one signal, and the date keeps its day
    // and hour.
    picker.minuteWheel()->setValue(45);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(picker.date(), QDateTime(QDate(2013, 6, 1), QTime(8, 45)));

    // pick() emits with the new value as the signal's first argument.
    picker.pick(QDateTime(QDate(2013, 5, 31), QTime(23, 59)));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toDateTime(), QDateTime(QDate(2013, 5, 31), QTime(23, 59)));
}

void TestDatePicker::modeChoosesTheWheels()
{
    QWidget window;
    auto *picker = new DatePicker(&window);
    picker->setGeometry(0, 255, 320, 260);
    window.resize(320, 568);
    window.show();
    picker->setMode(DatePicker::Mode::Date);
    QVERIFY(picker->calendar()->isVisible());
    QVERIFY(!picker->hourWheel()->isVisible());
    picker->setDate(QDateTime(QDate(2013, 6, 1), QTime(10, 20)));
    // In date mode the time is kept as it was.
    picker->calendar()->setSelectedDate(QDate(2013, 6, 3));
    QCOMPARE(picker->date(), QDateTime(QDate(2013, 6, 3), QTime(10, 20)));
    picker->setMode(DatePicker::Mode::Time);
    QVERIFY(!picker->calendar()->isVisible());
    QVERIFY(picker->hourWheel()->isVisible());
    // The picker is expected to use a Chinese locale.
    QCOMPARE(picker->locale().language(), QLocale::Chinese);
}

void TestDatePicker::sheetAnswersWithTheValueOrNothing()
{
    QWidget window;
    window.resize(320, 568);
    window.show();
    KeyWindow::set(&window);
    QList<std::optional<QDateTime>> answers;
    const QDateTime start(QDate(2013, 6, 1), QTime(8, 0));
    // A null parent places the sheet on the KeyWindow.
    DatePickerSheet::showIn(nullptr, DatePicker::Mode::DateAndTime, start,
                            [&](std::optional<QDateTime> value) { answers << value; });
    DatePickerSheet *sheet = DatePickerSheet::current();
    QVERIFY(sheet);
    QCOMPARE(sheet->parentWidget(), &window);
    sheet->picker()->pick(start.addDays(-1));
    // confirm closes the sheet and answers with the picked value, one day before start.
    sheet->confirm();
    QVERIFY(!DatePickerSheet::current());
    DatePickerSheet::showIn(&window, DatePicker::Mode::Date, start,
                            [&](std::optional<QDateTime> value) { answers << value; });
    // cancel answers with an empty optional.
    DatePickerSheet::current()->cancel();
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0), std::optional<QDateTime>(start.addDays(-1)));
    QVERIFY(!answers.at(1));
    // Resets the KeyWindow so that it does not point at this local window after it is destroyed.
    KeyWindow::set(nullptr);
}

QUONDA_TEST(TestDatePicker)
#include "tst_DatePicker.moc"
