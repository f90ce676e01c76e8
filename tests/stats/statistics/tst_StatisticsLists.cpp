/*
 * Drives the statistics result screens (mileage, stop periods, media, both alarm lists and the oil
 * chart) by pushing each onto a fresh session's navigation stack and feeding it rows. The tests
 * then check the rows, totals, captions, layout and picture handling that come out. One local
 * FakeWebService is started once in initTestCase and holds a single vehicle with a stored picture
 * under ID 42. init builds a new StatisticsSession at the fixed clock and clears the service's
 * calls, requests, results and scripts, so every test starts from the same state. cleanup takes
 * down any picture still shown before dropping the session. Data-driven tests pair a _data method
 * that adds rows with a body that QFETCHes them.
 */
#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "stats/alarms/VEMAlarmInfoListView.h"
#include "stats/alarms/VEMAlarmsView.h"
#include "stats/chart/VEMOilStatisticsView.h"
#include "stats/statistics/MediaCell.h"
#include "stats/statistics/RangeCell.h"
#include "stats/statistics/StatisticsCell.h"
#include "stats/statistics/StatisticsList.h"
#include "stats/statistics/StopRunCell.h"
#include "stats/statistics/VEMMediaStatisticsView.h"
#include "stats/statistics/VEMRangeView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include "RenderShot.h"
#include "StatisticsFixture.h"
#include "TestRegistry.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QJsonDocument>
#include <QLabel>
#include <QTableView>
#include <QTest>

namespace {
// The clock handed to every StatisticsSession in init; the dates used in the data rows sit just
// before it.
const QDateTime now(QDate(2026, 3, 15), QTime(10, 42, 30));

// Encodes a solid-colour image of the given size as PNG bytes in memory. The tests later compare a
// shown picture's contentSize with this size, so the size matters and the colour does not.
QByteArray pngOf(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    // The QBuffer writes straight into png, so the encoded bytes are in the returned array once
    // save has run.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Builds one multimedia list entry with the four keys the media screen reads. All values are text;
// coordinates are digit strings such as 31859600, which mediaTexts expects to be shown as
// 31.859600.
QJsonObject mediaRecord(const QString &id, const QString &time, const QString &lat, const QString &lon)
{
    return QJsonObject { { QStringLiteral("ID"), id },
                         { QStringLiteral("GPSTime"), time },
                         { QStringLiteral("Latitude"), lat },
                         { QStringLiteral("Longitude"), lon } };
}
} // namespace

// QtTest runs initTestCase once, then runs init, the test function and cleanup around every
// function and around every data row of a data-driven one.
class TestStatisticsLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mileageRowsAndTotal();
    void totalsAddTheValuesShown_data();
    void totalsAddTheValuesShown();
    void stopRowsAndTotal_data();
    void stopRowsAndTotal();
    void listsReachTheWindowsBottom_data();
    void listsReachTheWindowsBottom();
    void mediaTexts_data();
    void mediaTexts();
    void mediaHeaderSlicing_data();
    void mediaHeaderSlicing();
    void mediaPictureInline();
    void mediaPictureFetched_data();
    void mediaPictureFetched();
    void longListsOpenAtOnce();
    void backReturnsToTheMenu();
    void rendersOffscreen();

private:
    template<typename T> T *push(T *screen);

    // Lives for the whole run: it is started and given the vehicle once in initTestCase, and its
    // recorded state is cleared in init.
    FakeWebService m_service;
    // Rebuilt in init and reset in cleanup, so no window or screen survives from one test into the
    // next.
    std::unique_ptr<StatisticsSession> m_session;
};

void TestStatisticsLists::initTestCase()
{
    // Everything after this talks to the service, so the whole test case stops here if it cannot
    // listen.
    QVERIFY(m_service.listenLocal());
    FakeVehicle vehicle;
    vehicle.plate = QStringLiteral("皖A12345");
    vehicle.terminalId = testTerminal;
    // The picture under ID "42" is the one mediaPictureFetched asks for, and 64x48 is the size it
    // expects to see.
    vehicle.pictures.insert(QStringLiteral("42"), pngOf(QSize(64, 48), Qt::red));
    m_service.addVehicle(vehicle);
}

void TestStatisticsLists::init()
{
    m_session = std::make_unique<StatisticsSession>(now);
    m_service.clearCalls();
    m_service.clearRequests();
    m_service.clearResults();
    m_service.clearScripts();
    // The group is set before the car is opened; every test in this file runs under standardGroup.
    m_session->useGroup(m_service, standardGroup);
    m_session->open(testCar());
}

void TestStatisticsLists::cleanup()
{
    // A picture still reported by VEMImageView::shownPicture is taken off the window before the
    // session and its window are destroyed.
    if (VEMImageView *shown = VEMImageView::shownPicture())
        shown->removeFromWindow();
    m_session.reset();
}

// Pushes without animation and lets pending events run, so the screen is in the stack and laid out
// before the caller feeds it data. It returns the same pointer, typed, so a call can be chained.
template<typename T> T *TestStatisticsLists::push(T *screen)
{
    m_session->window->navigationController()->pushViewController(screen, false);
    QCoreApplication::processEvents();
    return screen;
}

void TestStatisticsLists::mileageRowsAndTotal()
{
    // The dates carry a leading blank as the dialog stores them. The query-date caption checked
    // below shows them without it.
    MoreManager::sharedInstance().setBeginDateStr(QStringLiteral(" 2026-03-13"));
    MoreManager::sharedInstance().setEndDateStr(QStringLiteral(" 2026-03-14"));
    // Two days of 12.9 and 3.2 km give a header, one row per day and a total row: four rows in
    // all, so row 4 does not exist.
    auto *range = push(new VEMRangeView);
    range->setRangerData({ { QStringLiteral("2026-03-13"), QStringLiteral("12.9") },
                           { QStringLiteral("2026-03-14"), QStringLiteral("3.2") } });
    // The plate in the caption is the one given to the vehicle in initTestCase.
    QCOMPARE(range->currentVehicle()->text(), QStringLiteral("当前车辆:皖A12345"));
    QCOMPARE(range->queryDate()->text(), QStringLiteral("查询日期:2026-03-13 -- 2026-03-14"));
    QCOMPARE(range->numberOfRows(), 4);
    QCOMPARE(range->tableView()->model()->rowCount(), 4);
    QCOMPARE(range->cellForRow(0)->texts(), (QStringList { "日期", "里程(公里)" }));
    QCOMPARE(range->cellForRow(1)->texts(), (QStringList { "2026-03-13", "12.9" }));
    // A day cell keeps its RangeEntity; row 2 holds the second day.
    QCOMPARE(range->cellForRow(2)->rangeEntity().drivingMileageStr, QStringLiteral("3.2"));
    // 16.1 km in all, shown as its integer part.
    QCOMPARE(range->cellForRow(3)->texts(), (QStringList { "合计", "16" }));
    // 12.9 + 3.2 = 16.1, and sumCount keeps only its integer part, 16.
    QCOMPARE(range->sumCount(), 16);
    // Asking for a row past the total gives a null cell rather than a crash.
    QVERIFY(!range->cellForRow(4));
}

void TestStatisticsLists::totalsAddTheValuesShown_data()
{
    // The list column picks the screen: "mileage" rows become RangeEntity days and "stops" rows
    // become stop periods. total is the integer part that the total row and sumCount or
    // sumTotalTime must show.
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<qint64>("total");
    // Seven days of 416.9 to 473.0 km make 3110.4 km, not the 3105 of their whole parts.
    const QStringList week { "416.9", "473.0", "440.9", "441.9", "444.9", "445.9", "446.9" };
    // 416.9 + 473.0 + 440.9 + 441.9 + 444.9 + 445.9 + 446.9 = 3110.4, shown as 3110.
    QTest::newRow("a week of mileage") << "mileage" << week << qint64(3110);
    // Tenths that make a whole number exactly, where a sum of doubles falls short of it.
    QTest::newRow("tenths making a whole") << "mileage" << QStringList { "0.1", "0.2", "0.7" } << qint64(1);
    // The same with thirty tenths, which must total exactly 3.
    QTest::newRow("many tenths") << "mileage" << QStringList(30, QStringLiteral("0.1")) << qint64(3);
    // A leading blank and a unit after the number are ignored: 12.5 + 0.5 = 13.
    QTest::newRow("a unit after the number") << "mileage" << QStringList { " 12.5公里", "0.5" } << qint64(13);
    // Empty and non-numeric texts add nothing, so only 7.9 counts and the total is 7.
    QTest::newRow("no number") << "mileage" << QStringList { "", "abc", "7.9" } << qint64(7);
    // Negative values subtract: -1.5 + 3 = 1.5, shown as 1.
    QTest::newRow("a negative day") << "mileage" << QStringList { "-1.5", "3" } << qint64(1);
    // -2.5 + 1 = -1.5. Its integer part taken towards zero is -1, not the floor of -2.
    QTest::newRow("below zero") << "mileage" << QStringList { "-2.5", "1" } << qint64(-1);
    // Exponent notation is read: 15 + 0.5 = 15.5, shown as 15.
    QTest::newRow("an exponent") << "mileage" << QStringList { "1.5e1", "0.5" } << qint64(15);
    // Two values near 1e23 add up far past what a qint64 holds. For this row the expected number
    // is only a lower bound, checked with >= in the body.
    QTest::newRow("huge texts") << "mileage" << QStringList { "99999999999999999999999", "99999999999999999999999.9" }
                                << qint64(1000000000000000000);
    // Stop minutes may carry a fraction: 12.5 + 30.5 = 43.
    QTest::newRow("fractions of a minute") << "stops" << QStringList { "12.5", "30.5" } << qint64(43);
    // 45 + 30 = 75 whole minutes.
    QTest::newRow("whole minutes") << "stops" << QStringList { "45", "30" } << qint64(75);
}

// A total row shows the integer part of the sum of the values its rows show.
void TestStatisticsLists::totalsAddTheValuesShown()
{
    QFETCH(QString, list);
    QFETCH(QStringList, values);
    QFETCH(qint64, total);
    // Mileage rows go to a VEMRangeView; every other value of list goes to a VEMStopRuningView.
    if (list == QLatin1String("mileage")) {
        QList<RangeEntity> days;
        // Each value gets its own day counted from 1 March, so only the mileage text differs
        // between rows.
        for (int i = 0; i < values.size(); ++i)
            days.append({ QDate(2026, 3, 1).addDays(i).toString(Qt::ISODate), values.at(i) });
        auto *range = push(new VEMRangeView);
        range->setRangerData(days);
        // The data tag, not the list column, singles out the overflowing row.
        if (QTest::currentDataTag() != QByteArrayLiteral("huge texts")) {
            QCOMPARE(range->sumCount(), total);
        } else {
            // Past any real mileage: a large total, not one wrapped round below zero.
            QVERIFY(range->sumCount() >= total);
        }
        // The total sits after the header and one row per value, at index values.size() + 1. Its
        // text must be exactly the number sumCount returned, whatever that was.
        QCOMPARE(range->cellForRow(values.size() + 1)->texts(),
                 (QStringList { QStringLiteral("合计"), QString::number(range->sumCount()) }));
    } else {
        QList<StopRunResultEntity> stops;
        // Every stop has the same begin and end; only the minutes text in the third field changes.
        for (const QString &minutes : values)
            stops.append({ QStringLiteral("2026-03-14 08:00:00"), QStringLiteral("2026-03-14 08:30:00"), minutes });
        auto *screen = push(new VEMStopRuningView);
        screen->setStopRunData(stops);
        QCOMPARE(screen->sumTotalTime(), total);
        // The stop list's total row leaves the middle column empty and puts the minutes in the
        // third.
        QCOMPARE(screen->cellForRow(values.size() + 1)->texts(),
                 (QStringList { QStringLiteral("合计"), QString(), QString::number(total) }));
    }
}

void TestStatisticsLists::stopRowsAndTotal_data()
{
    QTest::addColumn<QString>("bTime");
    QTest::addColumn<QString>("eTime");
    QTest::addColumn<QStringList>("shown");
    // A row shows only the time part of each timestamp, and the minutes text as given.
    QTest::newRow("quarter past eight") << "2026-03-14 08:15:00"
                                        << "2026-03-14 09:00:30" << QStringList { "08:15:00", "09:00:30", "45" };
    // A begin text missing its seconds leaves the begin column empty, while the end and minutes
    // columns show as usual.
    QTest::newRow("begin without seconds") << "2026-03-14 08:15"
                                           << "2026-03-14 09:00:30" << QStringList { "", "09:00:30", "45" };
}

void TestStatisticsLists::stopRowsAndTotal()
{
    QFETCH(QString, bTime);
    QFETCH(QString, eTime);
    QFETCH(QStringList, shown);
    MoreManager &more = MoreManager::sharedInstance();
    // The texts carry a leading blank as the dialog stores them. The captions are built from them:
    // " 00:00" and " 23:59" become "00:00:00" and " 23:59:59", which is why two blanks follow the
    // "--".
    more.setBeginDateStr(QStringLiteral(" 2026-03-14"));
    more.setBeginTimeStr(QStringLiteral(" 00:00"));
    more.setEndTimeStr(QStringLiteral(" 23:59"));
    auto *stops = push(new VEMStopRuningView);
    // The second stop has 30.9 minutes, so the total is 45 + 30.9 = 75.9, shown as 75.
    stops->setStopRunData(
        { { bTime, eTime, QStringLiteral("45") },
          { QStringLiteral("2026-03-14 12:00:00"), QStringLiteral("2026-03-14 12:30:00"), QStringLiteral("30.9") } });
    QCOMPARE(stops->chooseDate()->text(), QStringLiteral("查询日期: 2026-03-14"));
    QCOMPARE(stops->chooseTime()->text(), QStringLiteral("查询时间: 00:00:00 --  23:59:59"));
    // One header, two stops and one total make four rows.
    QCOMPARE(stops->numberOfRows(), 4);
    QCOMPARE(stops->cellForRow(0)->texts(), (QStringList { "开始时间", "结束时间", "持续时间(分)" }));
    QCOMPARE(stops->cellForRow(1)->texts(), shown);
    QCOMPARE(stops->cellForRow(3)->texts(), (QStringList { "合计", "", "75" }));
}

void TestStatisticsLists::listsReachTheWindowsBottom_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("list");
    // Both screen sizes are crossed with all six result lists, giving twelve rows.
    const std::pair<const char *, QSize> screens[]
        = { { "short", ScreenMetrics::shortScreen }, { "tall", ScreenMetrics::tallScreen } };
    for (const auto &[name, size] : screens) {
        for (const char *list : { "mileage", "stops", "media", "alarms of a type", "pushed alarms", "chart" })
            QTest::addRow("%s, %s", name, list) << size << QString::fromLatin1(list);
    }
}

// Each result list reaches down to the window's bottom on either screen, and
// its last row (the total, where it has one) scrolls fully into view.
void TestStatisticsLists::listsReachTheWindowsBottom()
{
    QFETCH(QSize, screen);
    QFETCH(QString, list);
    // The car is opened again after the size changes, and the next check confirms that the window
    // now has the chosen size.
    ScreenMetrics::setScreenSize(screen);
    m_session->open(testCar());
    QWidget *window = m_session->window.get();
    QCOMPARE(window->size(), screen);
    // Thirty entries for every list; the checks below look at the last row after scrolling to the
    // bottom.
    constexpr int count = 30;
    QAbstractItemView *view = nullptr;
    QString lastText;
    if (list == QLatin1String("mileage")) {
        QList<RangeEntity> days;
        for (int i = 0; i < count; ++i)
            days.append({ QDate(2026, 2, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("10.5") });
        auto *range = push(new VEMRangeView);
        range->setRangerData(days);
        view = range->tableView();
        // Only the mileage and stop lists end with a total row. The other lists leave lastText
        // empty and skip the final check.
        lastText = QStringLiteral("合计");
    } else if (list == QLatin1String("stops")) {
        QList<StopRunResultEntity> stops;
        for (int i = 0; i < count; ++i)
            stops.append(
                { QStringLiteral("2026-03-14 08:00:00"), QStringLiteral("2026-03-14 08:10:00"), QStringLiteral("10") });
        auto *screenOfStops = push(new VEMStopRuningView);
        screenOfStops->setStopRunData(stops);
        view = screenOfStops->tableView();
        lastText = QStringLiteral("合计");
    } else if (list == QLatin1String("media")) {
        QJsonArray records;
        for (int i = 0; i < count; ++i)
            records.append(mediaRecord(QString::number(i), QStringLiteral("2026-03-15 09:10:11"),
                                       QStringLiteral("31859600"), QStringLiteral("117271000")));
        // The query texts are given in the form the queries send them, with blanks before date and
        // time.
        view = push(new VEMMediaStatisticsView(records, QStringLiteral(" 2026-03-15  00:00:00"),
                                               QStringLiteral(" 2026-03-15  10:42:59")))
                   ->tableView();
    } else if (list == QLatin1String("alarms of a type")) {
        QList<AlarmInfoEntity> alarms;
        for (int i = 0; i < count; ++i) {
            AlarmInfoEntity alarm;
            alarm.GPSTime = QStringLiteral("2026-03-15 09:10:11");
            alarm.speed = QStringLiteral("40");
            alarm.alarmAdress = QStringLiteral("...");
            alarms.append(alarm);
        }
        // The data is set before this screen is pushed, unlike the others.
        auto *screenOfAlarms = new VEMAlarmInfoListView;
        screenOfAlarms->setAlarmInfoList(alarms);
        view = push(screenOfAlarms)->tableView();
    } else if (list == QLatin1String("pushed alarms")) {
        // Pushed alarms reach the global AlarmManager through notifications. The manager is reset
        // first, and thirty alarms are then posted through the default NotificationCenter.
        AlarmManager::globalAlarmManager().resetForTest();
        for (int i = 0; i < count; ++i) {
            auto alarm = std::make_shared<Alarm>();
            alarm->vehicle = QStringLiteral("皖A12345");
            alarm->content = QStringLiteral("紧急报警");
            // i * 60 seconds puts each alarm one minute after the last, from noon on 1 March.
            alarm->date = QDateTime(QDate(2026, 3, 1), QTime(12, 0)).addSecs(i * 60);
            NotificationCenter::defaultCenter().post(
                QLatin1String(NotificationNames::alarm_receive_notification), {},
                { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(alarm) } });
        }
        view = push(new VEMAlarmsView)->tableView();
    } else {
        // The remaining value, "chart", builds oil records with a rising Mileage.
        QJsonArray records;
        for (int i = 0; i < count; ++i)
            records.append(QJsonObject { { QStringLiteral("GPSTime"), QStringLiteral("2026-03-15 09:10:11") },
                                         { QStringLiteral("Mileage"), 1000 + i },
                                         { QStringLiteral("Speed"), 40 },
                                         { QStringLiteral("FuelAmount"), 30 },
                                         { QStringLiteral("TrunState"), 1 } });
        view = push(new VEMOilStatisticsView(records, QStringLiteral(" 2026-03-15  00:00:00"),
                                             QStringLiteral(" 2026-03-15  10:42:59")))
                   ->tableView();
    }
    // Every branch must have produced a view; an unknown list name would fall through to the
    // chart.
    QVERIFY(view);
    QCoreApplication::processEvents();
    // Maps a widget's top-left corner into window coordinates and keeps its size, so nested
    // widgets can be compared with window->rect().
    const auto inWindow = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    // Both the view and its viewport must end on the window's last pixel row.
    QCOMPARE(inWindow(view).bottom(), window->rect().bottom());
    QCOMPARE(inWindow(view->viewport()).bottom(), window->rect().bottom());

    // Events are processed after scrolling so the layout has settled before visualRect is read.
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const int rows = view->model()->rowCount();
    // At least count rows, since header and total rows come on top of the data rows.
    QVERIFY(rows >= count);
    // visualRect is in viewport coordinates, so the row is fully in view when its top is at least
    // 0 and its bottom is within the viewport's rect.
    const QRect last = view->visualRect(view->model()->index(rows - 1, 0));
    QVERIFY2(last.top() >= 0 && last.bottom() <= view->viewport()->rect().bottom(),
             qPrintable(QStringLiteral("last row at %1, %2 high, in a viewport %3 high")
                            .arg(last.y())
                            .arg(last.height())
                            .arg(view->viewport()->height())));
    if (!lastText.isEmpty()) {
        // Only a StatisticsList offers cellForRow; a view of any other kind fails here.
        auto *statistics = qobject_cast<StatisticsList *>(view);
        QVERIFY(statistics);
        auto *cell = static_cast<StatisticsCell *>(statistics->cellForRow(rows - 1));
        QCOMPARE(cell->texts().first(), lastText);
    }
}

void TestStatisticsLists::mediaTexts_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QStringList>("shown");
    // The time shows from just after the date, keeping the blank before it. The coordinates get a
    // point six digits from the end: 31859600 becomes 31.859600.
    QTest::newRow("whole millionths") << "2026-03-15 09:10:11"
                                      << "31859600"
                                      << "117271000" << QStringList { " 09:10:11", "31.859600", "117.271000" };
    // Texts too short to cut are shown exactly as given.
    QTest::newRow("short texts uncut") << "2026-03"
                                       << "3"
                                       << "11" << QStringList { "2026-03", "3", "11" };
    // Texts just long enough to be cut: the date-only time shows empty, and "31" and "117" gain a
    // trailing point.
    QTest::newRow("just long enough") << "2026-03-15"
                                      << "31"
                                      << "117" << QStringList { "", "31.", "117." };
}

void TestStatisticsLists::mediaTexts()
{
    QFETCH(QString, time);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QStringList, shown);
    auto *media = push(new VEMMediaStatisticsView({ mediaRecord(QStringLiteral("1"), time, latitude, longitude) },
                                                  QStringLiteral(" 2026-03-15  00:00:00"),
                                                  QStringLiteral(" 2026-03-15  10:42:59")));
    // One header row and one record row.
    QCOMPARE(media->numberOfRows(), 2);
    QCOMPARE(media->cellForRow(0)->texts(), (QStringList { "拍照时间", "纬度", "经度" }));
    QCOMPARE(media->cellForRow(1)->texts(), shown);
    // The count label reports the number of records, here one.
    QCOMPARE(media->countLabel()->text(), QStringLiteral("合计: 1"));
}

void TestStatisticsLists::mediaHeaderSlicing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("times");
    // The date caption takes the start's date part. The time caption joins the two time parts with
    // " - ", and the end keeps its leading blank.
    QTest::newRow("as the queries send them") << " 2026-03-15  00:00:00"
                                              << " 2026-03-15  10:42:59"
                                              << "查询日期: 2026-03-15"
                                              << "查询时间: 00:00:00 -  10:42:59";
    // Texts too short to slice appear whole in both captions.
    QTest::newRow("short texts uncut") << "2026-03-15"
                                       << "x"
                                       << "查询日期:2026-03-15"
                                       << "查询时间:2026-03-15 - x";
}

void TestStatisticsLists::mediaHeaderSlicing()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, date);
    QFETCH(QString, times);
    // With no records, only the header row is left and the count label shows 0.
    auto *media = push(new VEMMediaStatisticsView({}, start, end));
    QCOMPARE(media->queryDate()->text(), date);
    QCOMPARE(media->queryTime()->text(), times);
    QCOMPARE(media->numberOfRows(), 1);
    QCOMPARE(media->countLabel()->text(), QStringLiteral("合计: 0"));
}

void TestStatisticsLists::mediaPictureInline()
{
    QJsonObject record = mediaRecord(QStringLiteral("9"), QStringLiteral("2026-03-15 09:10:11"),
                                     QStringLiteral("31859600"), QStringLiteral("117271000"));
    // A base64 PNG under "image" lets the screen show the picture without a web call, which the
    // last check confirms.
    record.insert(QStringLiteral("image"), QString::fromLatin1(pngOf(QSize(40, 30), Qt::blue).toBase64()));
    auto *media = push(new VEMMediaStatisticsView({ record }, {}, {}));
    // Row 0 is the header, so selecting it opens no picture.
    media->didSelectRow(0);
    QVERIFY(!media->imageView());
    media->didSelectRow(1);
    QVERIFY(media->imageView());
    QVERIFY(media->imageView()->isShown());
    // The content size comes from the decoded 40x30 PNG.
    QCOMPARE(media->imageView()->contentSize(), QSize(40, 30));
    QVERIFY(m_service.calls().isEmpty());
}

void TestStatisticsLists::mediaPictureFetched_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QSize>("size");
    // Both rows ask for ID 42, the picture stored in initTestCase.
    QTest::newRow("fetched") << "42" << false << QSize(64, 48);
    // On failure a picture view still appears, but with no size worth checking, so QSize() skips
    // that comparison.
    QTest::newRow("no answer") << "42" << true << QSize();
}

void TestStatisticsLists::mediaPictureFetched()
{
    QFETCH(QString, id);
    QFETCH(bool, fails);
    QFETCH(QSize, size);
    // The scripted 500 status makes the getMultiMedia request fail.
    if (fails)
        m_service.script(FakeWebService::Dialect::Http, QStringLiteral("getMultiMedia")).status = 500;
    auto *media
        = push(new VEMMediaStatisticsView({ mediaRecord(id, QStringLiteral("2026-03-15 09:10:11"),
                                                        QStringLiteral("31859600"), QStringLiteral("117271000")) },
                                          {}, {}));
    // A real mouse click on the viewport rather than didSelectRow. The HUD must exist straight
    // after it, while the fetch runs.
    QTest::mouseClick(media->tableView()->viewport(), Qt::LeftButton, {}, QPoint(100, 60));
    QVERIFY(media->HUD());
    // The picture view appears only once the request has been answered, so the test waits for it.
    QTRY_VERIFY(media->imageView());
    QVERIFY(media->imageView()->isShown());
    if (size.isValid())
        QCOMPARE(media->imageView()->contentSize(), size);
    // Exactly one request, whether it succeeded or failed.
    QCOMPARE(m_service.requests().size(), 1);
    if (!fails) {
        const FakeWebService::Call call = m_service.calls().last();
        QCOMPARE(call.operation, QStringLiteral("getMultiMedia"));
        QCOMPARE(call.argument(QStringLiteral("MMID")), id);
        QCOMPARE(call.argument(QStringLiteral("TerminalID")), testTerminal);
        QCOMPARE(call.argument(QStringLiteral("ServerHost")), testHost);
        // Blanks are collapsed before comparing, since only the date and time are checked here,
        // not their spacing.
        QCOMPARE(call.argument(QStringLiteral("GpsDate")).simplified(), QStringLiteral("2026-03-15 09:10:11"));
    }
    // Not kept: the next tap fetches again.
    media->imageView()->removeFromWindow();
    // Selecting the record again must cause a second request.
    media->didSelectRow(1);
    QTRY_COMPARE(m_service.requests().size(), 2);
}

void TestStatisticsLists::longListsOpenAtOnce()
{
    QList<StopRunResultEntity> rows;
    // 1499 one-minute stops: with header and total that makes 1501 rows, and 1499 minutes in all.
    for (int i = 0; i < 1499; ++i)
        rows.append(
            { QStringLiteral("2026-03-14 08:00:00"), QStringLiteral("2026-03-14 08:01:00"), QStringLiteral("1") });
    auto *stops = push(new VEMStopRuningView);
    stops->setStopRunData(rows);
    QCoreApplication::processEvents();
    // repaint paints the viewport at once, so the cells in view have been filled before
    // filledCount is read.
    stops->tableView()->viewport()->repaint();
    QCOMPARE(stops->numberOfRows(), 1501);
    QCOMPARE(stops->sumTotalTime(), 1499);
    // Only the rows in view were made.
    QVERIFY(stops->tableView()->filledCount() > 0);
    // 100 is far below the 1501 rows, so the check holds only if cells are filled for the visible
    // rows alone.
    QVERIFY(stops->tableView()->filledCount() < 100);
}

void TestStatisticsLists::backReturnsToTheMenu()
{
    auto *range = push(new VEMRangeView);
    // A QPointer clears itself when its object is destroyed, so the check below waits until the
    // screen is gone.
    QPointer<VEMRangeView> guard(range);
    range->onBack();
    QTRY_VERIFY(!guard);
    // The host screen the session opened is on top again.
    QCOMPARE(m_session->window->navigationController()->topViewController()->objectName(),
             QStringLiteral("FakeStatisticsHost"));
}

void TestStatisticsLists::rendersOffscreen()
{
    MoreManager &more = MoreManager::sharedInstance();
    more.setBeginDateStr(QStringLiteral(" 2026-03-14"));
    more.setBeginTimeStr(QStringLiteral(" 00:00"));
    more.setEndTimeStr(QStringLiteral(" 23:59"));
    auto *stops = push(new VEMStopRuningView);
    // Three stops of 432, 42 and 328 minutes, 802 in all, drawn into the image that RenderShot
    // saves.
    stops->setStopRunData(
        { { QStringLiteral("2026-03-14 00:00:00"), QStringLiteral("2026-03-14 07:12:40"), QStringLiteral("432") },
          { QStringLiteral("2026-03-14 12:05:10"), QStringLiteral("2026-03-14 12:48:00"), QStringLiteral("42") },
          { QStringLiteral("2026-03-14 18:31:00"), QStringLiteral("2026-03-14 23:59:59"), QStringLiteral("328") } });
    // grab renders the window into a pixmap without it being on a real screen.
    QVERIFY(RenderShot::save(m_session->window->grab().toImage(), QStringLiteral("statistics_stops.png")));
}

#include "tst_StatisticsLists.moc"
QUONDA_TEST(TestStatisticsLists)
