/*
 * Tests the alarm archive list screen and its row cell. An alarm is archived by posting the
 * alarm-received notification, and the tests expect it to appear in the alarm manager's archive
 * afterwards. ListFixture archives three alarms and pushes a fresh list screen. The tests drive
 * the table with synthetic clicks, swipes and context-menu events, then check the screen's data,
 * its table model, the screen on top and the action sheet it raises. Calling resetForTest on the
 * alarm manager and reading the archive again checks that a delete or clear reached storage, not
 * only the list.
 */
#include "stats/alarms/VEMAlarmsView.h"

#include "AlarmScreensFixture.h"
#include "TestRegistry.h"

#include "core/util/NotificationNames.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/NavigationItem.h"
#include "stats/alarms/AlarmCell.h"
#include "stats/alarms/AlarmListModel.h"
#include "stats/alarms/VEMAlarmDetailView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>

namespace {
// Builds an alarm at a fixed position on the given day of the month at noon, and posts it so that
// it is archived. A larger day makes a newer alarm, which the list shows higher. The same shared
// pointer is returned, so a test can compare it with what the detail screen receives.
AlarmPtr archived(const QString &vehicle, const QString &content, int day)
{
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = vehicle;
    alarm->content = content;
    alarm->latitude = 31.8596f;
    alarm->longitude = 117.271f;
    alarm->date = QDateTime(QDate(2026, 1, day), QTime(12, 0));
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), {},
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(alarm) } });
    return alarm;
}

// Three archived alarms, the list shown over them.
struct ListFixture : AlarmScreensFixture
{
    // Archive order is a oldest (day 1), b, then c newest (day 3), so the list shows c, b, a.
    AlarmPtr a, b, c;
    VEMAlarmsView *screen = nullptr;
    ListFixture()
    {
        a = archived(QStringLiteral("皖A12345"), QStringLiteral("紧急报警"), 1);
        b = archived(QStringLiteral("皖A67890"), QStringLiteral("超速报警"), 2);
        c = archived(QStringLiteral("皖A13579"), QStringLiteral("非法开门"), 3);
        screen = new VEMAlarmsView;
        push(screen);
    }
    // The plates of the screen's own data list, in display order.
    QStringList vehicles() const
    {
        QStringList plates;
        for (const AlarmPtr &alarm : screen->data())
            plates << alarm->vehicle;
        return plates;
    }
    // The plates read straight from the alarm manager, bypassing the screen, to check what
    // survived a reset.
    static QStringList archivedVehicles()
    {
        QStringList plates;
        for (const AlarmPtr &alarm : AlarmManager::globalAlarmManager().allAlarms())
            plates << alarm->vehicle;
        return plates;
    }
};

// Sends press, move and release synchronously to the viewport. The move reports the left button as
// held, so the view sees one continuous drag rather than two separate clicks.
void drag(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}
} // namespace

class TestVEMAlarmsView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsTheArchiveNewestFirst();
    void cellTexts_data();
    void cellTexts();
    void openedAlarmTurnsBlack();
    void swipeDeletesOneRowForGood();
    void rightClickOffersDelete();
    void clearEmptiesTheArchiveForGood();
    void cancelledClearChangesNothing();
};

void TestVEMAlarmsView::listsTheArchiveNewestFirst()
{
    ListFixture f;
    QCOMPARE(f.vehicles(), (QStringList { "皖A13579", "皖A67890", "皖A12345" }));
    const QAbstractItemModel *model = f.screen->tableView()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("皖A13579"));
    // Column 1 holds only the date part, as yyyy-MM-dd.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("2026-01-03"));
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("非法开门"));
    QCOMPARE(f.screen->tableView()->rowHeight(0), 40);
    auto *clear = qobject_cast<ImageButton *>(f.screen->navigationItem()->rightBarButton());
    QCOMPARE(clear, f.screen->clearButton());
    // The trailing blanks are part of the expected title.
    QCOMPARE(clear->title(), QStringLiteral("清空   "));
    QCOMPARE(clear->size(), QSize(88, 40));
    QCOMPARE(f.screen->headerView()->geometry(), QRect(0, 0, 325, 39));
    // An alarm archived while the list is covered shows when it appears again.
    f.screen->viewWillAppear(false);
    QCOMPARE(model->rowCount(), 3);
    // Day 4 makes this the newest alarm, so after the next refresh it must head the list.
    archived(QStringLiteral("皖AF0001"), QStringLiteral("刹车报警"), 4);
    QCOMPARE(model->rowCount(), 3);
    f.screen->viewWillAppear(false);
    QCOMPARE(f.vehicles().first(), QStringLiteral("皖AF0001"));
}

void TestVEMAlarmsView::cellTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("date");
    // State 0 is unread and drawn red; state 1 is read and drawn black.
    QTest::newRow("unread") << 0 << true << QColor(Qt::red) << QStringLiteral("2026-01-02");
    QTest::newRow("read") << 1 << true << QColor(Qt::black) << QStringLiteral("2026-01-02");
    // Without a date, the date label is an empty string.
    QTest::newRow("no date") << 1 << false << QColor(Qt::black) << QString();
}

void TestVEMAlarmsView::cellTexts()
{
    QFETCH(int, state);
    QFETCH(bool, dated);
    QFETCH(QColor, colour);
    QFETCH(QString, date);
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = QStringLiteral("皖A67890");
    alarm->content = QStringLiteral("超速报警");
    alarm->state = state;
    if (dated)
        alarm->date = QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59));
    AlarmCell cell;
    cell.setAlarm(alarm);
    QCOMPARE(cell.vehicleNumLabel(), QStringLiteral("皖A67890"));
    QCOMPARE(cell.dateLabel(), date);
    QCOMPARE(cell.contentLabel(), QStringLiteral("超速报警"));
    QCOMPARE(cell.textColor(), colour);
}

void TestVEMAlarmsView::openedAlarmTurnsBlack()
{
    ListFixture f;
    const QAbstractItemModel *model = f.screen->tableView()->model();
    // Row 1 is alarm b, and newly archived alarms start unread, so it is red.
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QTableView *table = f.screen->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(1, 1)).center());
    // Delivers any events the click left pending before the top screen is read.
    QCoreApplication::processEvents();
    auto *detail = qobject_cast<VEMAlarmDetailView *>(f.top());
    QVERIFY(detail);
    QCOMPARE(detail->data(), f.b);
    QVERIFY(f.navigation()->popViewControllerAnimated(false));
    AlarmScreensFixture::letGo();
    QCOMPARE(f.top(), f.screen);
    // After returning from the detail screen, the opened alarm's row is black, while row 0, never
    // opened, stays red.
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    QCOMPARE(model->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

void TestVEMAlarmsView::swipeDeletesOneRowForGood()
{
    ListFixture f;
    QTableView *table = f.screen->tableView();
    const QRect row = table->visualRect(table->model()->index(1, 2));
    // A swipe to the left offers "删除" on that row, and opens nothing.
    drag(table->viewport(), row.center(), row.center() - QPoint(VEMAlarmsView::swipeDistance + 5, 0));
    // The drag goes five pixels past swipeDistance to the left, so it clears the threshold. The
    // row offered is the one where the drag began.
    QVERIFY(f.screen->deleteButton());
    QCOMPARE(f.screen->deleteRow(), 1);
    QCOMPARE(f.screen->deleteButton()->title(), QStringLiteral("删除"));
    QCOMPARE(f.top(), f.screen);
    // Clicking the offered button removes only alarm b and withdraws the button.
    QTest::mouseClick(f.screen->deleteButton(), Qt::LeftButton);
    AlarmScreensFixture::letGo();
    QVERIFY(!f.screen->deleteButton());
    QCOMPARE(f.vehicles(), (QStringList { "皖A13579", "皖A12345" }));
    QCOMPARE(table->model()->rowCount(), 2);
    // Kept on disk: the archive read anew after a restart.
    AlarmManager::globalAlarmManager().resetForTest();
    QCOMPARE(ListFixture::archivedVehicles(), (QStringList { "皖A13579", "皖A12345" }));
}

void TestVEMAlarmsView::rightClickOffersDelete()
{
    ListFixture f;
    QTableView *table = f.screen->tableView();
    const QPoint at = table->visualRect(table->model()->index(2, 0)).center();
    // A context menu with the Mouse reason stands in for a right click on row 2, the oldest alarm.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &menu);
    QCOMPARE(f.screen->deleteRow(), 2);
    // A tap elsewhere takes the offer back and opens nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
    AlarmScreensFixture::letGo();
    QVERIFY(!f.screen->deleteButton());
    QCOMPARE(f.top(), f.screen);
    // All three alarms remain, so the offer was withdrawn without deleting anything.
    QCOMPARE(f.screen->data().size(), 3);
}

void TestVEMAlarmsView::clearEmptiesTheArchiveForGood()
{
    ListFixture f;
    // The clear button raises a confirmation sheet rather than clearing at once.
    QTest::mouseClick(f.screen->clearButton(), Qt::LeftButton);
    ActionSheet *sheet = ActionSheet::current();
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QStringLiteral("确定清空全部报警"));
    // Pressing the confirm title must succeed, and it empties both the screen's data and the
    // model.
    QVERIFY(sheet->press(QStringLiteral("清空全部报警")));
    QVERIFY(f.screen->data().isEmpty());
    QCOMPARE(f.screen->tableView()->model()->rowCount(), 0);
    // After a reset the archive is read anew and must still be empty.
    AlarmManager::globalAlarmManager().resetForTest();
    QVERIFY(AlarmManager::globalAlarmManager().allAlarms().isEmpty());
}

void TestVEMAlarmsView::cancelledClearChangesNothing()
{
    ListFixture f;
    // clear() raises the same sheet as the button, so the cancel path needs no click.
    f.screen->clear();
    ActionSheet *sheet = ActionSheet::current();
    QVERIFY(sheet);
    QVERIFY(sheet->press(QStringLiteral("取消")));
    QCOMPARE(f.screen->data().size(), 3);
    AlarmManager::globalAlarmManager().resetForTest();
    // Three alarms survive a reset, so cancelling wrote nothing to storage.
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().size(), 3);
}

// The .moc include below is needed because this Q_OBJECT class is declared in a .cpp file.
QUONDA_TEST(TestVEMAlarmsView)
#include "tst_VEMAlarmsView.moc"
