/*
 * Tests the alarm list screen in several parts. It checks how AlarmInfoListCell::getTime parses
 * times, and that the table model holds a column-head row plus one row per entity. It checks the
 * header labels, whose alarm type comes from MoreManager, and that selecting a row pushes a
 * VEMAlarmDetailView. It also checks how entityToAlarm turns a query row into an Alarm. Rows come
 * from the fixture's alarmRow, and the alarm type chosen on MoreManager before opening becomes the
 * content of each converted alarm.
 */
#include "stats/alarms/VEMAlarmInfoListView.h"

#include "AlarmScreensFixture.h"
#include "TestRegistry.h"

#include "stats/alarms/AlarmInfoListCell.h"
#include "stats/alarms/AlarmInfoListModel.h"
#include "stats/alarms/VEMAlarmDetailView.h"

#include <QLabel>
#include <QTableView>
#include <QTest>

namespace {
VEMAlarmInfoListView *openWith(AlarmScreensFixture &f, const QList<AlarmInfoEntity> &rows)
{
    auto *screen = new VEMAlarmInfoListView;
    screen->setAlarmInfoList(rows);
    f.push(screen);
    return screen;
}

// Collects the display text of every column in one model row, for whole-row comparisons.
QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data().toString();
    return texts;
}
} // namespace

class TestVEMAlarmInfoListView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void getTime_data();
    void getTime();
    void rowsUnderTheHeads();
    void headRowDoesNothing();
    void rowOpensTheAlarmDetail();
    void entityToAlarm_data();
    void entityToAlarm();
};

// Only a full date and time with dashes and seconds yields the time part. Missing seconds, slashes
// or an empty text give an empty string.
void TestVEMAlarmInfoListView::getTime_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a time") << QStringLiteral("2026-01-01 09:15:30") << QStringLiteral("09:15:30");
    QTest::newRow("without seconds") << QStringLiteral("2026-01-01 09:15") << QString();
    QTest::newRow("slashes") << QStringLiteral("2026/01/01 09:15:30") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestVEMAlarmInfoListView::getTime()
{
    QFETCH(QString, time);
    QFETCH(QString, expected);
    QCOMPARE(AlarmInfoListCell::getTime(time), expected);
}

void TestVEMAlarmInfoListView::rowsUnderTheHeads()
{
    AlarmScreensFixture f;
    MoreManager::sharedInstance().setChooseAlarmType(QStringLiteral("超速报警"));
    VEMAlarmInfoListView *screen = openWith(f,
                                            { alarmRow(1, QStringLiteral("2026-01-01 09:15:30"), QStringLiteral("45")),
                                              alarmRow(1, QStringLiteral("broken"), QStringLiteral("61公里")) });
    const QAbstractItemModel *model = screen->tableView()->model();
    // Two entities give three model rows, because row 0 is the column head, which cannot be
    // selected.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(rowTexts(model, 0), (QStringList { "时间", "速度(公里/小时)", "地址" }));
    // The address column shows a fixed ellipsis rather than a looked-up address.
    QCOMPARE(rowTexts(model, 1), (QStringList { "09:15:30", "45", "..." }));
    // A time that does not read shows empty; the speed text as it stands.
    QCOMPARE(rowTexts(model, 2), (QStringList { "", "61公里", "..." }));
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsSelectable));
    QVERIFY(model->flags(model->index(1, 0)) & Qt::ItemIsSelectable);
    // Down to the window's bottom, under the lines at the top.
    QCOMPARE(screen->tableView()->geometry(), QRect(0, 95, 320, screen->height() - 95));
    // The screen's height is the window's height minus the top of the navigation's content area.
    QCOMPARE(screen->height(), f.window->height() - f.navigation()->contentRect().top());
    QCOMPARE(screen->tableView()->rowHeight(1), 40);
    QCOMPARE(screen->currentVehicle()->text(), QStringLiteral("当前车辆:皖A12345"));
    QCOMPARE(screen->chooseDate()->text(), QStringLiteral("报警日期: 2026-01-01"));
    QCOMPARE(screen->chooseTimeLable()->text(), QStringLiteral("报警时间: 08:00:00 --  18:30:59"));
    QCOMPARE(screen->alarmType()->text(), QStringLiteral("报警类型:超速报警"));
}

// Clicking a cell of the head row must leave this screen on top, with nothing pushed.
void TestVEMAlarmInfoListView::headRowDoesNothing()
{
    AlarmScreensFixture f;
    VEMAlarmInfoListView *screen = openWith(f, { alarmRow(1) });
    QTableView *table = screen->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 1)).center());
    QCoreApplication::processEvents();
    QCOMPARE(f.top(), screen);
}

// Clicking model row 2 opens the second entity (the one at 10:00). Later, didSelectRow(1) opens
// the first entity's 09:15:30, so didSelectRow counts model rows with the head row included.
void TestVEMAlarmInfoListView::rowOpensTheAlarmDetail()
{
    AlarmScreensFixture f;
    MoreManager::sharedInstance().setChooseAlarmType(QStringLiteral("紧急报警"));
    const qsizetype archived = AlarmManager::globalAlarmManager().allAlarms().size();
    VEMAlarmInfoListView *screen = openWith(f, { alarmRow(0), alarmRow(0, QStringLiteral("2026-01-01 10:00:00")) });
    QTableView *table = screen->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 0)).center());
    QCoreApplication::processEvents();
    auto *detail = qobject_cast<VEMAlarmDetailView *>(f.top());
    QVERIFY(detail);
    QCOMPARE(detail->data()->content, QStringLiteral("紧急报警"));
    QCOMPARE(detail->data()->date, QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    QVERIFY(!f.navigation()->isNavigationBarHidden());
    // A row of the query is shown, never archived.
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().size(), archived);

    // Back on the list, the next row gets a detail screen of its own.
    QVERIFY(f.navigation()->popViewControllerAnimated(false));
    AlarmScreensFixture::letGo();
    screen->didSelectRow(1);
    QCoreApplication::processEvents();
    auto *next = qobject_cast<VEMAlarmDetailView *>(f.top());
    QVERIFY(next);
    QCOMPARE(next->data()->date, QDateTime(QDate(2026, 1, 1), QTime(9, 15, 30)));
}

// Latitude and longitude strings are millionths of a degree, so 31859600 becomes 31.8596. The
// speed is truncated, so 59.9 becomes 59. Empty or unreadable fields give 0, or an invalid date
// for the time.
void TestVEMAlarmInfoListView::entityToAlarm_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("time");
    QTest::addColumn<float>("expectedSpeed");
    QTest::addColumn<float>("expectedLatitude");
    QTest::addColumn<float>("expectedLongitude");
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("a row") << "59.9"
                           << "31859600"
                           << "117271000"
                           << "2026-01-01 09:15:30" << 59.0f << 31.8596f << 117.271f
                           << QDateTime(QDate(2026, 1, 1), QTime(9, 15, 30));
    QTest::newRow("no position, bad time") << ""
                                           << "0"
                                           << ""
                                           << "yesterday" << 0.0f << 0.0f << 0.0f << QDateTime();
}

void TestVEMAlarmInfoListView::entityToAlarm()
{
    QFETCH(QString, speed);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, time);
    QFETCH(float, expectedSpeed);
    QFETCH(float, expectedLatitude);
    QFETCH(float, expectedLongitude);
    QFETCH(QDateTime, date);
    AlarmScreensFixture f;
    MoreManager::sharedInstance().setChooseAlarmType(QStringLiteral("超速报警"));
    AlarmInfoEntity row = alarmRow(1, time, speed);
    row.latitude = latitude;
    row.longitude = longitude;
    // nLatitude gets a different value, so a match on latitude shows the alarm takes only the
    // latitude field.
    row.nLatitude = QStringLiteral("31861500");
    const AlarmPtr alarm = VEMAlarmInfoListView::entityToAlarm(row);
    QCOMPARE(alarm->speed, expectedSpeed);
    // The raw position, not the corrected one.
    QCOMPARE(alarm->latitude, expectedLatitude);
    QCOMPARE(alarm->longitude, expectedLongitude);
    QCOMPARE(alarm->vehicle, QStringLiteral("皖A12345"));
    QCOMPARE(alarm->content, QStringLiteral("超速报警"));
    QCOMPARE(alarm->date, date);
    // A converted alarm starts unread and without an alarm ID.
    QCOMPARE(alarm->state, 0);
    QVERIFY(alarm->alarmID.isEmpty());
}

QUONDA_TEST(TestVEMAlarmInfoListView)
#include "tst_VEMAlarmInfoListView.moc"
