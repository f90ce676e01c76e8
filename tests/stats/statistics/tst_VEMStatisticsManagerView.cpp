/*
 * Drives the statistics menu tab: its two sections of query rows, the date and time dialog that
 * each row opens, the picker behind the dialog's fields, the checks the dialog makes on a period,
 * and the query it sends when confirmed. Each test opens a fresh StatisticsSession at the fixed
 * clock under a chosen group, then taps rows, fields and buttons through QTest mouse and key
 * events. Results are read from the tab's accessors, MoreManager's stored texts, the alerts shown,
 * the calls the FakeWebService records and the name of the screen on top of the navigation stack.
 * pressOK waits for an alert or a pushed screen and for the background pool to go idle, so checks
 * after it see a finished query.
 */
#include "stats/statistics/VEMStatisticsManagerView.h"

#include "core/entities/AlarmTypes.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ProgressOverlay.h"
#include "session/more/MoreCell.h"
#include "stats/statistics/VEMMediaStatisticsView.h"
#include "stats/statistics/VEMRangeView.h"
#include "stats/statistics/VEMStopRuningView.h"

#include "NumberLocale.h"
#include "RenderShot.h"
#include "StatisticsFixture.h"
#include "TestRegistry.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {
// Sunday 15 March 2026, 10:42:30.
const QDateTime now(QDate(2026, 3, 15), QTime(10, 42, 30));
using Dialect = FakeWebService::Dialect;

QString json(const QJsonArray &rows)
{
    // The compact JSON text of an array, used as the fake service's answer body.
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// count rows of one code, a minute apart from 08:00, in reverse time order.
QJsonArray alarmRows(int count, int code, const QString &key = QStringLiteral("WarnType"))
{
    // Rows are built from the last index down, so the answer comes newest first; alarmOutcomes
    // checks that the tab puts them back in time order.
    QJsonArray rows;
    for (int i = count - 1; i >= 0; --i) {
        // The offset wraps at 86400 seconds, so every row stays on 15 March. For example, row 1499
        // gives 89940 % 86400 = 3540 seconds, which is 08:59.
        const QDateTime t(QDate(2026, 3, 15), QTime(8, 0).addSecs(i * 60 % 86400));
        rows.append(QJsonObject { { QStringLiteral("GPSTime"), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) },
                                  { key, code },
                                  { QStringLiteral("Latitude"), 31859600 },
                                  { QStringLiteral("Longitude"), 117271000 },
                                  { QStringLiteral("Speed"), 30 } });
    }
    return rows;
}
} // namespace

// m_host and m_tab are valid only between open and cleanup; every test calls open before touching
// them.
class TestVEMStatisticsManagerView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menuFollowsTheGroup_data();
    void menuFollowsTheGroup();
    void vehicleLineFollowsTheOnlineState();
    void dialogDefaults_data();
    void dialogDefaults();
    void pickerEditsTheFields();
    void cancelClosesAndReleasesTheMenu();
    void networkDownOpensNothing();
    void periodChecks_data();
    void periodChecks();
    void alarmFilter_data();
    void alarmFilter();
    void alarmOutcomes_data();
    void alarmOutcomes();
    void failedAlarmQueryAfterASuccess();
    void mileageLoop_data();
    void mileageLoop();
    void stopQuerySendsTheDialogTexts_data();
    void stopQuerySendsTheDialogTexts();
    void stopOutcomes_data();
    void stopOutcomes();
    void oilAndMultimediaOutcomes_data();
    void oilAndMultimediaOutcomes();
    void thresholdsTakeDigitsOnly_data();
    void thresholdsTakeDigitsOnly();
    void rendersOffscreen();
    void pickerLeavesTheFieldAndButtonsInSight_data();
    void pickerLeavesTheFieldAndButtonsInSight();
    void pickerGoesWithTheTab();
    void pickerShowsTheFieldAfterARefusal_data();
    void pickerShowsTheFieldAfterARefusal();
    void dialogAnswersTheKeys_data();
    void dialogAnswersTheKeys();
    void escapeClosesThePickerBeforeTheDialog_data();
    void escapeClosesThePickerBeforeTheDialog();

private:
    void open(const QString &group = standardGroup);
    void tapRow(int section, int row);
    void tap(QWidget *widget);
    // The dialog's field of a tag: 100 begin date, 101 begin time, 102 end
    // date, 103 end time.
    QLabel *fieldOf(int tag) const;
    // Presses "确定" and waits for the query to end (or for the checks to stop it).
    void pressOK();
    QString topClass() const;

    FakeWebService m_service;
    std::unique_ptr<StatisticsSession> m_session;
    // The host screen the session opened; set by open.
    FakeStatisticsHost *m_host = nullptr;
    // The statistics menu tab inside the host; set by open and cleared in cleanup.
    VEMStatisticsManagerView *m_tab = nullptr;
};

void TestVEMStatisticsManagerView::initTestCase()
{
    // Everything after this talks to the service, so the whole test case stops if it cannot
    // listen.
    QVERIFY(m_service.listenLocal());
    FakeVehicle vehicle;
    vehicle.plate = QStringLiteral("皖A12345");
    vehicle.terminalId = testTerminal;
    // This vehicle has no stored pictures; only its plate and terminal are needed here.
    m_service.addVehicle(vehicle);
}

void TestVEMStatisticsManagerView::init()
{
    // A new session at the fixed clock for each test. Calls, results and scripts are cleared;
    // unlike the list tests, recorded requests are not.
    m_session = std::make_unique<StatisticsSession>(now);
    m_service.clearCalls();
    m_service.clearResults();
    m_service.clearScripts();
    // getRange and getWarn get an empty set of failing requests, so a failure scripted by an
    // earlier test does not carry over.
    m_service.failRequests(Dialect::Http, QStringLiteral("getRange"), {});
    m_service.failRequests(Dialect::Http, QStringLiteral("getWarn"), {});
}

void TestVEMStatisticsManagerView::cleanup()
{
    // Dropping the session destroys the window that m_host and m_tab point into, so both pointers
    // are cleared with it.
    m_session.reset();
    m_host = nullptr;
    m_tab = nullptr;
}

void TestVEMStatisticsManagerView::open(const QString &group)
{
    // The group is chosen before the car is opened.
    m_session->useGroup(m_service, group);
    m_host = m_session->open(testCar());
    m_tab = m_host->tab;
    // The tab must be loaded with its table taking taps before any test taps a row.
    QVERIFY(m_tab->isViewLoaded());
    QVERIFY(m_tab->isTableInteractionEnabled());
}

void TestVEMStatisticsManagerView::tap(QWidget *widget)
{
    // QVERIFY in a helper returns only from the helper. The failure is still recorded, but the
    // caller goes on.
    QVERIFY(widget);
    // Clicks the widget's centre with the left button.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QLabel *TestVEMStatisticsManagerView::fieldOf(int tag) const
{
    // Tags 100 to 102 pick their own field; any other tag, 103 included, gives the end time.
    return tag == 100 ? m_tab->beginDate()
        : tag == 101  ? m_tab->beginTime()
        : tag == 102  ? m_tab->endDate()
                      : m_tab->endTime();
}

void TestVEMStatisticsManagerView::tapRow(int section, int row)
{
    // section and row are the menu's table coordinates; section 0 holds three rows and section 1
    // two.
    tap(m_tab->cellForRow(section, row));
}

void TestVEMStatisticsManagerView::pressOK()
{
    // The alert count and the stack depth are taken before the tap, so the wait below can tell a
    // new alert or a newly pushed screen.
    const int before = int(AlertPresenter::shared().history().size());
    const int screens = int(m_session->window->navigationController()->viewControllers().size());
    tap(m_tab->okButton());
    // Either outcome ends the wait: a refused or empty query shows an alert, and a successful one
    // pushes a screen.
    QTRY_VERIFY(AlertPresenter::shared().history().size() > before
                || m_session->window->navigationController()->viewControllers().size() > screens);
    // Then waits until the background pool reports no active thread.
    QTRY_COMPARE(Background::pool().activeThreadCount(), 0);
    // Lets anything posted back to the main thread be handled before the caller checks.
    QCoreApplication::processEvents();
}

QString TestVEMStatisticsManagerView::topClass() const
{
    // The top screen's object name, or an empty string when no screen is on the stack.
    Screen *top = m_session->window->navigationController()->topViewController();
    return top ? top->objectName() : QString();
}

void TestVEMStatisticsManagerView::menuFollowsTheGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("lowerRowsEnabled");
    // Under standardGroup every row is enabled.
    QTest::newRow("standard") << standardGroup << true;
    // Under otherGroup the rows of section 1 are disabled.
    QTest::newRow("other") << otherGroup << false;
}

void TestVEMStatisticsManagerView::menuFollowsTheGroup()
{
    QFETCH(QString, group);
    QFETCH(bool, lowerRowsEnabled);
    open(group);
    // The five captions across both sections, read in order.
    const QStringList captions { QStringLiteral("报警信息查询"), QStringLiteral("行车里程查询"),
                                 QStringLiteral("停运时段查询"), QStringLiteral("油量车速统计"),
                                 QStringLiteral("多媒体下载") };
    QStringList shown;
    for (int section = 0; section < 2; ++section) {
        for (int row = 0; row < m_tab->numberOfRowsInSection(section); ++row) {
            MoreCell *cell = m_tab->cellForRow(section, row);
            shown << cell->buttonNameLable()->text();
            // Section 0's rows are enabled under both groups; section 1's only under the standard
            // group.
            QCOMPARE(cell->isEnabled(), section == 0 || lowerRowsEnabled);
        }
    }
    QCOMPARE(shown, captions);

    // A lower row opens its dialog only under the standard group.
    tapRow(1, 1);
    QCOMPARE(m_tab->chooseTimeView() != nullptr, lowerRowsEnabled);
    // An open dialog locks the menu's table; with no dialog the table stays enabled.
    QCOMPARE(m_tab->isTableInteractionEnabled(), !lowerRowsEnabled);
    if (lowerRowsEnabled) {
        // 1004 is the tag the multimedia row leaves in MoreManager, and the dialog's title takes
        // the row's caption.
        QCOMPARE(MoreManager::sharedInstance().onClickButtonTag(), 1004);
        QCOMPARE(m_tab->titleLabel()->text(), QStringLiteral("多媒体下载"));
    }
}

void TestVEMStatisticsManagerView::vehicleLineFollowsTheOnlineState()
{
    // Set before open, so the first caption already shows the online state.
    AppMemoryData::sharedInstance().setIsOnLine(true);
    open();
    QCOMPARE(m_tab->curCarInfoLabel()->text(), QStringLiteral("当前车辆:皖A12345 (在线)"));
    QVERIFY(m_host->backBtn()->isVisibleTo(m_host));
    // The caption follows a posted online_state_change straight away; an isOnLine of 0 counts as
    // offline.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::online_state_change), {},
                                             { { QStringLiteral("isOnLine"), 0 } });
    QCOMPARE(m_tab->curCarInfoLabel()->text(), QStringLiteral("当前车辆:皖A12345 (不在线)"));
}

void TestVEMStatisticsManagerView::dialogDefaults_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("fields"); // begin date, end date, begin time, end time; "-": none
    // Alarms: today from 00:00 to the clock's current minute, 10:42, with no end date.
    QTest::newRow("alarms") << 0 << 0 << QStringList { " 2026-03-15", "-", " 00:00", " 10:42" };
    // Mileage: today as both begin and end date, with no time fields.
    QTest::newRow("mileage") << 0 << 1 << QStringList { " 2026-03-15", " 2026-03-15", "-", "-" };
    // Stops default to the day before, over the whole day from 00:00 to 23:59.
    QTest::newRow("stops, yesterday") << 0 << 2 << QStringList { " 2026-03-14", "-", " 00:00", " 23:59" };
    QTest::newRow("oil") << 1 << 0 << QStringList { " 2026-03-15", "-", " 00:00", " 10:42" };
    QTest::newRow("multimedia") << 1 << 1 << QStringList { " 2026-03-15", "-", " 00:00", " 10:42" };
}

void TestVEMStatisticsManagerView::dialogDefaults()
{
    QFETCH(int, section);
    QFETCH(int, row);
    QFETCH(QStringList, fields);
    open();
    tapRow(section, row);
    QVERIFY(m_tab->chooseTimeView());
    // A field the form lacks reads as "-", matching the data rows.
    const auto text = [](QLabel *field) { return field ? field->text() : QStringLiteral("-"); };
    QCOMPARE((QStringList { text(m_tab->beginDate()), text(m_tab->endDate()), text(m_tab->beginTime()),
                            text(m_tab->endTime()) }),
             fields);
    // MoreManager holds the texts as shown, blank included.
    const MoreManager &more = MoreManager::sharedInstance();
    // The stored begin date matches the shown text, leading blank included.
    QCOMPARE(more.beginDateStr(), fields.at(0));
    if (fields.at(1) != QLatin1String("-"))
        QCOMPARE(more.endDateStr(), fields.at(1));
    if (fields.at(2) != QLatin1String("-")) {
        QCOMPARE(more.beginTimeStr(), fields.at(2));
        QCOMPARE(more.endTimeStr(), fields.at(3));
    }
    // Only the oil form, row (1, 0), has the resistance and speed fields, and both start at "0".
    const bool oil = section == 1 && row == 0;
    QCOMPARE(m_tab->textResistance() != nullptr, oil);
    if (oil) {
        QCOMPARE(m_tab->textResistance()->text(), QStringLiteral("0"));
        QCOMPARE(m_tab->textSpeed()->text(), QStringLiteral("0"));
    }
    // Body heights are 80 for mileage, 150 for oil and 120 otherwise, each plus 90: mileage gives
    // 170, oil 240 and the rest 210.
    QCOMPARE(m_tab->chooseTimeView()->height(), (section == 0 && row == 1 ? 80 : oil ? 150 : 120) + 90);
}

void TestVEMStatisticsManagerView::pickerEditsTheFields()
{
    open();
    tapRow(0, 0);
    // Tapping the begin date opens the picker in date mode, records tag 100 in MoreManager and
    // highlights the field in yellow.
    tap(m_tab->beginDate());
    QVERIFY(m_tab->isDatePickerShown());
    QCOMPARE(m_tab->datePicker()->mode(), DatePicker::Mode::Date);
    QCOMPARE(MoreManager::sharedInstance().chooseTimeTag(), 100);
    QCOMPARE(m_tab->beginDate()->palette().color(QPalette::Window), QColor(Qt::yellow));

    // A day before today ends at 23:59; today ends now. The begin time stays.
    m_tab->datePicker()->pick(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    // The picked date shows with the same leading blank the defaults carry.
    QCOMPARE(m_tab->beginDate()->text(), QStringLiteral(" 2026-03-10"));
    QCOMPARE(m_tab->endTime()->text(), QStringLiteral(" 23:59"));
    QCOMPARE(MoreManager::sharedInstance().endTimeStr(), QStringLiteral(" 23:59"));
    m_tab->datePicker()->pick(QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    // Picking today moves the end time to the clock's minute, 10:42.
    QCOMPARE(m_tab->endTime()->text(), QStringLiteral(" 10:42"));
    QCOMPARE(m_tab->beginTime()->text(), QStringLiteral(" 00:00"));

    // Another field replaces the picker, in time mode, preset from the field.
    QPointer<DatePicker> first = m_tab->datePicker();
    tap(m_tab->beginTime());
    // The first picker goes away after the tap returns, so the test waits for it.
    QTRY_VERIFY(!first);
    QCOMPARE(m_tab->datePicker()->mode(), DatePicker::Mode::Time);
    // The new picker starts at the field's " 00:00".
    QCOMPARE(m_tab->datePicker()->date().time(), QTime(0, 0));
    // The field that lost the picker drops its highlight back to white.
    QCOMPARE(m_tab->beginDate()->palette().color(QPalette::Window), QColor(Qt::white));
    m_tab->datePicker()->pick(QDateTime(QDate(2026, 3, 15), QTime(7, 5)));
    QCOMPARE(m_tab->beginTime()->text(), QStringLiteral(" 07:05"));
    QCOMPARE(MoreManager::sharedInstance().beginTimeStr(), QStringLiteral(" 07:05"));

    // A tap on the dialog hides the picker and the highlight.
    QTest::mouseClick(m_tab->chooseTimeView(), Qt::LeftButton, {}, QPoint(250, 60));
    QVERIFY(!m_tab->isDatePickerShown());
    QCOMPARE(m_tab->beginTime()->palette().color(QPalette::Window), QColor(Qt::white));
}

void TestVEMStatisticsManagerView::cancelClosesAndReleasesTheMenu()
{
    // Row (0, 2) is the stop query.
    open();
    tapRow(0, 2);
    tap(m_tab->beginDate());
    // While a dialog or its picker is open, the menu's table takes no taps.
    QVERIFY(!m_tab->isTableInteractionEnabled());
    // Cancel closes the dialog and its picker together and unlocks the table.
    tap(m_tab->cancelButton());
    QVERIFY(!m_tab->chooseTimeView());
    QVERIFY(!m_tab->isDatePickerShown());
    QVERIFY(m_tab->isTableInteractionEnabled());
    // Each request opens one dialog.
    tapRow(0, 0);
    // Runs pending deleteLater deletions, so the cancelled dialog is gone before children are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one widget named chooseTimeView remains, the one just opened.
    QCOMPARE(m_tab->findChildren<QWidget *>(QStringLiteral("chooseTimeView")).size(), 1);
}

void TestVEMStatisticsManagerView::networkDownOpensNothing()
{
    open();
    // The network is reported as down.
    Reachability::setOverride(false);
    // Earlier alerts are cleared, so shownAlerts lists only this test's.
    AlertPresenter::shared().clearHistory();
    tapRow(0, 0);
    // With the network down, the row opens no dialog and the table stays enabled.
    QVERIFY(!m_tab->chooseTimeView());
    QVERIFY(m_tab->isTableInteractionEnabled());
    // The gate's alert is posted to the event loop.
    QTRY_COMPARE(shownAlerts(), QStringList { QStringLiteral("网络状态/网络不存在,请检查网络") });

    // An appearance without the network leaves the menu as it was.
    Reachability::setOverride(true);
    // With the network up, the dialog opens and locks the table.
    tapRow(0, 0);
    QVERIFY(!m_tab->isTableInteractionEnabled());
    // Hiding and showing the tab counts as a new appearance; with the network down again, it adds
    // a second alert while the open dialog keeps the table locked.
    Reachability::setOverride(false);
    m_tab->hide();
    m_tab->show();
    QVERIFY(!m_tab->isTableInteractionEnabled());
    QTRY_COMPARE(shownAlerts().size(), 2);
}

void TestVEMStatisticsManagerView::periodChecks_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("texts"); // begin date, begin time, end date, end time
    QTest::addColumn<QString>("message"); // empty: the query runs
    QTest::addColumn<int>("requests");
    QTest::addColumn<QStringList>("after"); // MoreManager's texts after the check
    // Equal begin and end times pass, and one query is sent.
    QTest::newRow("equal times run") << 1000 << QStringList { " 2026-03-15", " 09:00", "", " 09:00" } << "" << 1
                                     << QStringList { " 2026-03-15", " 09:00", "", " 09:00" };
    // A refusal resets the times to the whole-day defaults for a past day, 00:00 to 23:59.
    QTest::newRow("begin after end") << 1000 << QStringList { " 2026-03-14", " 09:01", "", " 09:00" }
                                     << "开始时间不能大于结束时间" << 0
                                     << QStringList { " 2026-03-14", " 00:00", "", " 23:59" };
    // For today the reset end time is the clock's minute, 10:42.
    QTest::newRow("begin after end today")
        << 1002 << QStringList { " 2026-03-15", " 09:01", "", " 09:00" } << "开始时间不能大于结束时间" << 0
        << QStringList { " 2026-03-15", " 00:00", "", " 10:42" };
    // 10:42 is the clock's own minute (10:42:30), so it is still allowed.
    QTest::newRow("the current minute") << 1000 << QStringList { " 2026-03-15", " 00:00", "", " 10:42" } << "" << 1
                                        << QStringList { " 2026-03-15", " 00:00", "", " 10:42" };
    // 10:43 lies after now. The begin date comes back as "2026-03-15", without its leading blank.
    QTest::newRow("the next minute") << 1000 << QStringList { " 2026-03-15", " 00:00", "", " 10:43" }
                                     << "选择日期时间不能大于当前日期时间" << 0
                                     << QStringList { "2026-03-15", " 00:00", "", " 10:42" };
    // 1 February to 2 March 2026 is 28 + 2 = 30 days counted inclusively, and each day is one
    // request.
    QTest::newRow("mileage 30 days") << 1001 << QStringList { " 2026-02-01", "", " 2026-03-02", "" } << "" << 30
                                     << QStringList { " 2026-02-01", "", " 2026-03-02", "" };
    // To 3 March is 31 days, which is refused before any request is sent.
    QTest::newRow("mileage 31 days") << 1001 << QStringList { " 2026-02-01", "", " 2026-03-03", "" }
                                     << "查询天数不能大于30天" << 0
                                     << QStringList { " 2026-02-01", "", " 2026-03-03", "" };
    // A begin date after the end date is refused with the texts left as typed.
    QTest::newRow("mileage begin after end")
        << 1001 << QStringList { " 2026-03-02", "", " 2026-03-01", "" } << "开始日期不能大于结束日期" << 0
        << QStringList { " 2026-03-02", "", " 2026-03-01", "" };
    // An end date after today is refused, and both dates are reset to today without the leading
    // blank.
    QTest::newRow("mileage to tomorrow") << 1001 << QStringList { " 2026-03-10", "", " 2026-03-16", "" }
                                         << "选择日期时间不能大于当前日期时间" << 0
                                         << QStringList { "2026-03-15", "", "2026-03-15", "" };
}

void TestVEMStatisticsManagerView::periodChecks()
{
    QFETCH(int, code);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(int, requests);
    QFETCH(QStringList, after);
    open();
    // chooseTimeButton opens the dialog straight from a query code, without tapping a row.
    m_tab->chooseTimeButton(code);
    QVERIFY(m_tab->chooseTimeView());
    // The fields as the picker would leave them.
    MoreManager &more = MoreManager::sharedInstance();
    m_tab->beginDate()->setText(texts.at(0));
    more.setBeginDateStr(texts.at(0));
    // Only the mileage form has an end date; the other forms have both time fields instead.
    if (m_tab->endDate()) {
        m_tab->endDate()->setText(texts.at(2));
        more.setEndDateStr(texts.at(2));
    }
    if (m_tab->beginTime()) {
        m_tab->beginTime()->setText(texts.at(1));
        m_tab->endTime()->setText(texts.at(3));
        more.setBeginTimeStr(texts.at(1));
        more.setEndTimeStr(texts.at(3));
    }
    // An empty alarm answer lets a run that passes the checks end quickly with its own alert.
    m_service.setResult(Dialect::Http, QStringLiteral("getWarn"), QStringLiteral("[]"));
    pressOK();
    if (message.isEmpty()) {
        // When the period passes, another alert such as the empty result's may show; only the
        // refusal must be absent.
        QVERIFY(!shownAlerts().contains(QStringLiteral("温馨提示/开始时间不能大于结束时间")));
    } else {
        QCOMPARE(shownAlerts(), QStringList { QStringLiteral("温馨提示/") + message });
        // A refused period leaves the dialog open with the reset texts in its fields.
        QVERIFY(m_tab->chooseTimeView());
        QCOMPARE(m_tab->beginDate()->text(), after.at(0));
    }
    // Mileage sends one request per day and the other queries one each, so 30 for the 30-day row.
    QCOMPARE(int(m_service.calls().size()), requests);
    QCOMPARE(more.beginDateStr(), after.at(0));
    if (m_tab->beginTime()) {
        QCOMPARE(more.beginTimeStr(), after.at(1));
        QCOMPARE(more.endTimeStr(), after.at(3));
    }
    // The end date exists only on the mileage form.
    if (code == 1001)
        QCOMPARE(more.endDateStr(), after.at(2));
}

void TestVEMStatisticsManagerView::alarmFilter_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("shift");
    // A code c is kept when bit c - shift of mask is set. For example, under standard, bit 16 is
    // set, so code 16 is kept, and bit 3 is clear, so code 3 is dropped.
    QTest::newRow("standard") << true << quint32(0x9CB30187) << 0;
    // Under the other group the shift is 1, so code 21 reads bit 20, which is set, and code 6
    // reads bit 5, which is clear.
    QTest::newRow("other") << false << quint32(0x00F0001F) << 1;
}

void TestVEMStatisticsManagerView::alarmFilter()
{
    QFETCH(bool, standard);
    QFETCH(quint32, mask);
    QFETCH(int, shift);
    // The range from -2 to 40 covers codes below bit 0 and above bit 31 as well as every bit in
    // between.
    for (int code = -2; code <= 40; ++code) {
        const int bit = code - shift;
        // Out-of-range bits are handled before shifting, since a shift by 32 or more is undefined.
        const bool expected = bit >= 0 && bit < 32 && (mask & (1u << bit));
        QCOMPARE(VEMStatisticsContentView::checkAlarm({ { QStringLiteral("WarnType"), code } }, standard), expected);
        // Rows naming their type only under "WanType" are read by it, also as text.
        QCOMPARE(
            VEMStatisticsContentView::checkAlarm({ { QStringLiteral("WanType"), QString::number(code) } }, standard),
            expected);
    }
    // "WarnType" wins over "WanType"; a row without either reads as code 0.
    QCOMPARE(VEMStatisticsContentView::checkAlarm(
                 { { QStringLiteral("WarnType"), 3 }, { QStringLiteral("WanType"), 1 } }, standard),
             !standard);
    // Code 0 reads bit 0 under standard, which is set, and bit -1 under the other group, which
    // counts as not kept.
    QCOMPARE(VEMStatisticsContentView::checkAlarm({}, standard), standard);
}

void TestVEMStatisticsManagerView::alarmOutcomes_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<QString>("screen");
    // 1499 kept rows stay under the limit, so the alarm list opens and the 501 dropped rows do not
    // count.
    QTest::newRow("1499 of 2000 kept") << standardGroup << 1499 << 501 << "" << false << "VEMAlarmInfoView";
    // Exactly 1500 kept rows are refused with an alert, and the dialog stays open.
    QTest::newRow("1500 kept") << standardGroup << 1500 << 500 << "数据超过1500，请缩小查找范围" << true << "";
    // When every row is dropped, the result is reported as having no alarms.
    QTest::newRow("none kept") << standardGroup << 0 << 20 << "没有报警信息" << true << "";
    QTest::newRow("empty answer") << standardGroup << 0 << 0 << "没有报警信息" << true << "";
    // The other group's answer comes over Soap, and its kept rows name their type under WanType.
    QTest::newRow("other group, by WanType") << otherGroup << 3 << 4 << "" << false << "VEMAlarmInfoView";
}

void TestVEMStatisticsManagerView::alarmOutcomes()
{
    QFETCH(QString, group);
    QFETCH(int, kept);
    QFETCH(int, dropped);
    QFETCH(QString, message);
    QFETCH(bool, dialogOpen);
    QFETCH(QString, screen);
    const bool standard = group == standardGroup;
    // Kept codes: 16 (standard) or 21 (other); dropped: 3 (standard) or 6 (other).
    QJsonArray rows = alarmRows(kept, standard ? 16 : 21, standard ? "WarnType" : "WanType");
    // Dropped rows use codes 3 or 6 under the default WarnType key.
    for (const QJsonValue &row : alarmRows(dropped, standard ? 3 : 6))
        rows.append(row);
    // Under the standard group the answer comes over Http; under the other group, over Soap.
    m_service.setResult(standard ? Dialect::Http : Dialect::Soap, QStringLiteral("getWarn"), json(rows));
    open(group);
    tapRow(0, 0);
    pressOK();
    QCOMPARE(shownAlerts(), message.isEmpty() ? QStringList() : QStringList { QStringLiteral("温馨提示/") + message });
    QCOMPARE(m_tab->chooseTimeView() != nullptr, dialogOpen);
    QCOMPARE(m_tab->isTableInteractionEnabled(), !dialogOpen);
    QCOMPARE(topClass(), screen.isEmpty() ? QStringLiteral("FakeStatisticsHost") : screen);
    // alarmInfoArray holds every kept row, even when 1500 of them are refused.
    QVERIFY(m_tab->alarmInfoArray());
    QCOMPARE(int(m_tab->alarmInfoArray()->size()), kept);
    // alarmInfos is filled only when the list opens, that is for 1 to 1499 kept rows.
    QCOMPARE(int(m_tab->alarmInfos().size()), kept > 0 && kept < 1500 ? kept : 0);
    // Sorted by time, earliest first.
    const QList<AlarmInfoEntity> infos = m_tab->alarmInfos();
    for (int i = 1; i < infos.size(); ++i)
        QVERIFY(infos.at(i - 1).GPSTime <= infos.at(i).GPSTime);
    // Each entry's address shows as "...".
    if (!infos.isEmpty())
        QCOMPARE(infos.first().alarmAdress, QStringLiteral("..."));
    // The type -1 asks for all types.
    QCOMPARE(m_service.calls().last().argument(QStringLiteral("WarnType")), QStringLiteral("-1"));
}

void TestVEMStatisticsManagerView::failedAlarmQueryAfterASuccess()
{
    // Code 1 reads bit 1 under the standard mask, which is set, so all three rows are kept and the
    // list opens.
    m_service.setResult(Dialect::Http, QStringLiteral("getWarn"), json(alarmRows(3, 1)));
    open();
    tapRow(0, 0);
    pressOK();
    QCOMPARE(topClass(), QStringLiteral("VEMAlarmInfoView"));
    // Pops back to the menu before the second query.
    m_session->window->navigationController()->popViewControllerAnimated(false);
    QTRY_COMPARE(topClass(), QStringLiteral("FakeStatisticsHost"));

    // Clears the first run's alerts, so only the failure's alert remains.
    AlertPresenter::shared().clearHistory();
    // Request number 1 of getWarn is now scripted to fail.
    m_service.failRequests(Dialect::Http, QStringLiteral("getWarn"), { 1 });
    tapRow(0, 0);
    pressOK();
    // A failed request is reported as a timeout.
    QCOMPARE(shownAlerts(), QStringList { QStringLiteral("温馨提示/查询超时") });
    // The earlier run's alarm array is gone, the dialog is closed and the table is released.
    QVERIFY(!m_tab->alarmInfoArray());
    QVERIFY(!m_tab->chooseTimeView());
    QVERIFY(m_tab->isTableInteractionEnabled());
}

void TestVEMStatisticsManagerView::mileageLoop_data()
{
    // failingDay counts the day's request from 1; 0 lets every day answer.
    QTest::addColumn<int>("failingDay"); // 0: none
    QTest::addColumn<int>("requests");
    QTest::newRow("every day answers") << 0 << 5;
    // The loop stops at the first failure, so a failure on day 1 leaves one request and on day 3
    // three.
    QTest::newRow("first day fails") << 1 << 1;
    QTest::newRow("third day fails") << 3 << 3;
    // The last day fails only after all five requests have been sent.
    QTest::newRow("last day fails") << 5 << 5;
}

void TestVEMStatisticsManagerView::mileageLoop()
{
    QFETCH(int, failingDay);
    QFETCH(int, requests);
    // Every day's answer gives 12.9 km.
    m_service.vehicle(testTerminal)->mileage = QStringLiteral("12.9");
    if (failingDay > 0)
        m_service.failRequests(Dialect::Http, QStringLiteral("getRange"), { failingDay });
    open();
    tapRow(0, 1);
    // 10 to 14 March is five days, stored with the leading blank as the picker leaves it.
    MoreManager::sharedInstance().setBeginDateStr(QStringLiteral(" 2026-03-10"));
    m_tab->beginDate()->setText(QStringLiteral(" 2026-03-10"));
    m_tab->endDate()->setText(QStringLiteral(" 2026-03-14"));
    MoreManager::sharedInstance().setEndDateStr(QStringLiteral(" 2026-03-14"));
    pressOK();

    const QList<FakeWebService::Call> calls = m_service.calls();
    QCOMPARE(int(calls.size()), requests);
    for (int i = 0; i < calls.size(); ++i) {
        const QString day = QDate(2026, 3, 10).addDays(i).toString(Qt::ISODate);
        QCOMPARE(calls.at(i).operation, QStringLiteral("getRange"));
        // Each day is queried over its whole span, from 00:00:00 to 23:59:59.
        QCOMPARE(calls.at(i).argument(QStringLiteral("BeginDate")), day + QStringLiteral(" 00:00:00"));
        QCOMPARE(calls.at(i).argument(QStringLiteral("EndDate")), day + QStringLiteral(" 23:59:59"));
        QCOMPARE(calls.at(i).argument(QStringLiteral("TerminalID")), testTerminal);
        QCOMPARE(calls.at(i).argument(QStringLiteral("ServerHost")), testHost);
    }
    // The dialog is closed whether the loop succeeded or failed.
    QVERIFY(!m_tab->chooseTimeView());
    if (failingDay > 0) {
        QCOMPARE(shownAlerts(), QStringList { QStringLiteral("温馨提示/查询超时") });
        // A failed loop leaves no partial list: rangArray is empty.
        QVERIFY(m_tab->rangArray().isEmpty());
        return;
    }
    QCOMPARE(topClass(), QStringLiteral("VEMRangeView"));
    auto *range = static_cast<VEMRangeView *>(m_session->window->navigationController()->topViewController());
    QCOMPARE(range->rangerData().size(), 5);
    // The first row is the first day, with the mileage text unchanged.
    QCOMPARE(range->rangerData().first(), (RangeEntity { QStringLiteral("2026-03-10"), QStringLiteral("12.9") }));
    // Five days of 12.9 km: 64.5 km, shown as 64.
    QCOMPARE(range->sumCount(), 64);
    // The caption shows the dates without their leading blanks.
    QCOMPARE(range->queryDate()->text(), QStringLiteral("查询日期:2026-03-10 -- 2026-03-14"));
}

void TestVEMStatisticsManagerView::stopQuerySendsTheDialogTexts_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    // The standard group's query carries the dates without the stored blanks.
    QTest::newRow("standard") << standardGroup << "2026-03-14 00:00:00"
                              << "2026-03-14 23:59:59";
    // The other group's envelope carries the texts as they stand, blanks included.
    QTest::newRow("other") << otherGroup << " 2026-03-14  00:00:00"
                           << " 2026-03-14  23:59:59";
}

void TestVEMStatisticsManagerView::stopQuerySendsTheDialogTexts()
{
    QFETCH(QString, group);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    open(group);
    // Row (0, 2) with its defaults: 14 March, 00:00 to 23:59.
    tapRow(0, 2);
    pressOK();
    const FakeWebService::Call call = m_service.calls().last();
    QCOMPARE(call.operation, QStringLiteral("getStop"));
    const bool http = group == standardGroup;
    // Both groups must agree on the begin once blanks at the ends are trimmed.
    QCOMPARE(call.argument(http ? QStringLiteral("BeginDate") : QStringLiteral("strDate")).trimmed(), begin.trimmed());
    if (!http) {
        QCOMPARE(call.argument(QStringLiteral("strDate")), begin);
        QCOMPARE(call.argument(QStringLiteral("endDate")), end);
    } else {
        // Blanks are collapsed before comparing the Http end date.
        QCOMPARE(call.argument(QStringLiteral("EndDate")).simplified(), end);
    }
}

void TestVEMStatisticsManagerView::stopOutcomes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("screen");
    // TimeNum comes once as text and once as a number. The later stop comes first in the answer,
    // yet the screen starts with 08:15, and the total is 30 + 45 = 75.
    QTest::newRow("two stops") << R"([{"BTime":"2026-03-14 12:00:00","ETime":"2026-03-14 12:30:00","TimeNum":"30"},)"
                                  R"({"BTime":"2026-03-14 08:15:00","ETime":"2026-03-14 09:00:30","TimeNum":45}])"
                               << false << ""
                               << "VEMStopRuningView";
    // An empty answer shows the no-stops alert and pushes nothing.
    QTest::newRow("empty") << "[]" << false << "该时间段没有停运信息"
                           << "";
    // A 500 status shows the timeout alert.
    QTest::newRow("failed") << "[]" << true << "查询超时"
                            << "";
}

void TestVEMStatisticsManagerView::stopOutcomes()
{
    QFETCH(QString, answer);
    QFETCH(bool, fails);
    QFETCH(QString, message);
    QFETCH(QString, screen);
    m_service.setResult(Dialect::Http, QStringLiteral("getStop"), answer);
    if (fails)
        m_service.script(Dialect::Http, QStringLiteral("getStop")).status = 500;
    open();
    tapRow(0, 2);
    pressOK();
    QCOMPARE(shownAlerts(), message.isEmpty() ? QStringList() : QStringList { QStringLiteral("温馨提示/") + message });
    // The dialog is closed in every outcome.
    QVERIFY(!m_tab->chooseTimeView());
    QVERIFY(m_tab->isTableInteractionEnabled());
    QCOMPARE(topClass(), screen.isEmpty() ? QStringLiteral("FakeStatisticsHost") : screen);
    if (screen.isEmpty())
        return;
    auto *stops = static_cast<VEMStopRuningView *>(m_session->window->navigationController()->topViewController());
    QCOMPARE(stops->stopRunData().size(), 2);
    QCOMPARE(stops->stopRunData().first().bTime, QStringLiteral("2026-03-14 08:15:00"));
    QCOMPARE(stops->sumTotalTime(), 75);
    QCOMPARE(stops->chooseDate()->text(), QStringLiteral("查询日期: 2026-03-14"));
    QCOMPARE(stops->chooseTime()->text(), QStringLiteral("查询时间: 00:00:00 --  23:59:59"));
}

void TestVEMStatisticsManagerView::oilAndMultimediaOutcomes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("screen");
    // One media record, for the multimedia rows that succeed.
    const QString media
        = R"([{"ID":"7","GPSTime":"2026-03-15 09:10:11","Latitude":"31859600","Longitude":"117271000"}])";
    // A single oil row is enough to open the chart screen.
    QTest::newRow("oil") << 0 << R"([{"GPSTime":"2026-03-15 09:00:00","Speed":40}])"
                         << ""
                         << "VEMOilStatisticsView";
    QTest::newRow("oil, empty") << 0 << "[]"
                                << "该时间段没有油量信息"
                                << "";
    QTest::newRow("multimedia") << 1 << media << ""
                                << "VEMMediaStatisticsView";
    QTest::newRow("multimedia, empty") << 1 << "[]"
                                       << "该时间段没有多媒体信息"
                                       << "";
    // An answer that does not parse as JSON is reported as a timeout.
    QTest::newRow("multimedia, failed") << 1 << "not json"
                                        << "查询超时"
                                        << "";
}

void TestVEMStatisticsManagerView::oilAndMultimediaOutcomes()
{
    QFETCH(int, row);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QString, screen);
    const QString operation
        = row == 0 ? QStringLiteral("getFuelamountAndMileage") : QStringLiteral("getMultiMediaList");
    m_service.setResult(Dialect::Http, operation, answer);
    open();
    tapRow(1, row);
    if (row == 0) {
        // The thresholds typed here are what the request must carry as FuelAmount and Speed.
        m_tab->textResistance()->setText(QStringLiteral("12"));
        m_tab->textSpeed()->setText(QStringLiteral("30"));
    }
    pressOK();
    QCOMPARE(shownAlerts(), message.isEmpty() ? QStringList() : QStringList { QStringLiteral("温馨提示/") + message });
    QVERIFY(!m_tab->chooseTimeView());
    QCOMPARE(topClass(), screen.isEmpty() ? QStringLiteral("FakeStatisticsHost") : screen);
    const FakeWebService::Call call = m_service.calls().last();
    QCOMPARE(call.operation, operation);
    if (row == 0) {
        QCOMPARE(call.argument(QStringLiteral("FuelAmount")), QStringLiteral("12"));
        QCOMPARE(call.argument(QStringLiteral("Speed")), QStringLiteral("30"));
    } else {
        // The multimedia list is asked for with MMType 1.
        QCOMPARE(call.argument(QStringLiteral("MMType")), QStringLiteral("1"));
    }
    if (screen == QLatin1String("VEMMediaStatisticsView")) {
        auto *view
            = static_cast<VEMMediaStatisticsView *>(m_session->window->navigationController()->topViewController());
        // The screen gets the query texts with their blanks: " 2026-03-15" and " 00:00:00" joined
        // by one blank, and an end built from 10:42 with ":59" added.
        QCOMPARE(view->startTime(), QStringLiteral(" 2026-03-15  00:00:00"));
        QCOMPARE(view->endTime(), QStringLiteral(" 2026-03-15  10:42:59"));
        QCOMPARE(view->data().size(), 1);
    }
}

void TestVEMStatisticsManagerView::thresholdsTakeDigitsOnly_data()
{
    QTest::addColumn<int>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    // Both locales crossed with five inputs give ten rows.
    for (const int locale : { int(NumberLocale::DecimalComma), int(NumberLocale::DecimalPoint) }) {
        const QByteArray name = locale == NumberLocale::DecimalComma ? "comma locale, " : "point locale, ";
        // A point is not kept, so "1.000" becomes 1000 under either locale.
        QTest::newRow(name + "a thousand with a point") << locale << QStringLiteral("1.000") << QStringLiteral("1000");
        QTest::newRow(name + "a thousand with a comma") << locale << QStringLiteral("1,000") << QStringLiteral("1000");
        QTest::newRow(name + "a blank between") << locale << QStringLiteral("1 000") << QStringLiteral("1000");
        // The sign and the wide digits are dropped, leaving only the ASCII 3.
        QTest::newRow(name + "wide digits and a sign") << locale << QStringLiteral("-１２3") << QStringLiteral("3");
        // Only six digits are taken, so "1234567" becomes 123456.
        QTest::newRow(name + "seven digits") << locale << QStringLiteral("1234567") << QStringLiteral("123456");
    }
}

// The oil query's thresholds take what a phone's number pad gives, digits
// only, whatever the desktop's locale would make of a separator.
void TestVEMStatisticsManagerView::thresholdsTakeDigitsOnly()
{
    QFETCH(int, locale);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    // Held for the scope of the test body, with the kind taken from the data row.
    const NumberLocale numbers { NumberLocale::Kind(locale) };
    m_service.setResult(Dialect::Http, QStringLiteral("getFuelamountAndMileage"),
                        QStringLiteral(R"([{"GPSTime":"2026-03-15 09:00:00","Speed":40}])"));
    open();
    tapRow(1, 0);
    for (QLineEdit *field : { m_tab->textResistance(), m_tab->textSpeed() }) {
        // Clears the "0" the field starts with before typing.
        field->clear();
        // Key by key as a keyboard types them, wide digits too.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Each field keeps only what it accepts from the characters it received.
        QCOMPARE(field->text(), sent);
    }
    pressOK();
    const FakeWebService::Call call = m_service.calls().last();
    QCOMPARE(call.argument(QStringLiteral("FuelAmount")), sent);
    QCOMPARE(call.argument(QStringLiteral("Speed")), sent);
}

void TestVEMStatisticsManagerView::rendersOffscreen()
{
    open();
    // One shot of the menu, then one of the alarm dialog with its date picker open.
    QVERIFY(RenderShot::save(m_session->window->grab().toImage(), QStringLiteral("statistics_menu.png")));
    tapRow(0, 0);
    tap(m_tab->beginDate());
    QVERIFY(RenderShot::save(m_session->window->grab().toImage(), QStringLiteral("statistics_dialog.png")));
}

void TestVEMStatisticsManagerView::pickerLeavesTheFieldAndButtonsInSight_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("field");
    // Both screen sizes crossed with every field of every form: 3 + 2 + 3 + 3 + 3 = 14 fields, so
    // 28 rows.
    const std::pair<const char *, QSize> screens[]
        = { { "short", ScreenMetrics::shortScreen }, { "tall", ScreenMetrics::tallScreen } };
    const struct
    {
        const char *name;
        int section;
        int row;
        QList<int> fields;
    } forms[] = {
        { "alarms", 0, 0, { 100, 101, 103 } }, { "mileage", 0, 1, { 100, 102 } },
        { "stops", 0, 2, { 100, 101, 103 } },  { "oil", 1, 0, { 100, 101, 103 } },
        { "media", 1, 1, { 100, 101, 103 } },
    };
    for (const auto &[screenName, size] : screens) {
        for (const auto &form : forms) {
            for (int field : form.fields)
                QTest::addRow("%s, %s, field %d", screenName, form.name, field)
                    << size << form.section << form.row << field;
        }
    }
}

// Every query's dialog, with its picker open for each field, lies below the
// navigation bar and above the window's bottom on either screen (the picker
// may lie over the tab strip): the dialog's title whole, the picker with the
// room its mode needs, never over the field being edited or the buttons.
void TestVEMStatisticsManagerView::pickerLeavesTheFieldAndButtonsInSight()
{
    QFETCH(QSize, screen);
    QFETCH(int, section);
    QFETCH(int, row);
    QFETCH(int, field);
    ScreenMetrics::setScreenSize(screen);
    open();
    QCOMPARE(m_session->window->size(), screen);
    tapRow(section, row);
    QWidget *dialog = m_tab->chooseTimeView();
    QVERIFY(dialog);
    const QRect home = dialog->geometry();
    QLabel *edited = fieldOf(field);
    tap(edited);
    QVERIFY(m_tab->isDatePickerShown());
    DatePicker *picker = m_tab->datePicker();

    QWidget *window = m_session->window.get();
    NavigationController *navigation = m_session->window->navigationController();
    // The top of the navigation controller's content rect, in window coordinates, is the first row
    // below the bar.
    const int barBottom = navigation->mapTo(window, navigation->contentRect().topLeft()).y();
    QVERIFY(barBottom > 0);
    // The band runs from just below the bar to the window's bottom.
    const QRect band(0, barBottom, window->width(), window->height() - barBottom);
    const auto inWindow = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    const auto where = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(band.contains(inWindow(dialog)), qPrintable(QStringLiteral("dialog ") + where(inWindow(dialog))));
    QVERIFY2(band.contains(inWindow(picker)), qPrintable(QStringLiteral("picker ") + where(inWindow(picker))));
    // The picker is at least as tall as its minimum size hint.
    QVERIFY(picker->height() >= picker->minimumSizeHint().height());
    // The title strip shows whole, not under the bar nor cut by the view.
    QCOMPARE(m_tab->titleLabel()->visibleRegion().boundingRect().height(), m_tab->titleLabel()->height());
    // The dialog's whole rect is visible, with no part covered or clipped.
    QCOMPARE(dialog->visibleRegion().boundingRect(), dialog->rect());
    for (QWidget *control : { static_cast<QWidget *>(edited), static_cast<QWidget *>(m_tab->okButton()),
                              static_cast<QWidget *>(m_tab->cancelButton()) }) {
        QVERIFY(band.contains(inWindow(control)));
        // The picker must not overlap the edited field or either button.
        QVERIFY(!inWindow(picker).intersects(inWindow(control)));
        // What the user sees at the control's middle is the control.
        QCOMPARE(window->childAt(inWindow(control).center()), control);
    }
    // The picker shows whole: at its corners and middle the user meets the picker.
    const QRect shownPicker = inWindow(picker).adjusted(1, 1, -1, -1);
    for (const QPoint &at : { shownPicker.topLeft(), shownPicker.topRight(), shownPicker.bottomLeft(),
                              shownPicker.bottomRight(), shownPicker.center() }) {
        QWidget *met = window->childAt(at);
        // Whatever widget is met is the picker itself or one of its children.
        QVERIFY2(met == picker || picker->isAncestorOf(met), qPrintable(where(QRect(at, QSize(1, 1)))));
    }

    // Put away, the picker leaves the dialog where it stood.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(dialog->width() - 10, 50));
    // The click near the dialog's right edge puts the picker away.
    QVERIFY(!m_tab->isDatePickerShown());
    // The dialog returns to the geometry it had before the picker opened.
    QCOMPARE(dialog->geometry(), home);
}

// On the short screen the picker lies over the tab strip, on the vehicle
// screen: leaving the tab puts it away.
void TestVEMStatisticsManagerView::pickerGoesWithTheTab()
{
    ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen);
    open();
    // The oil form, whose picker on the short screen reaches down to the tab strip.
    tapRow(1, 0);
    tap(m_tab->beginDate());
    QVERIFY(m_tab->isDatePickerShown());
    QPointer<DatePicker> picker = m_tab->datePicker();
    // The picker's bottom reaches into the strip of TabBar::barHeight at the host's foot.
    QVERIFY(picker->geometry().bottom() >= m_host->height() - TabBar::barHeight);
    // Hiding the tab puts the picker away.
    m_tab->hide();
    QVERIFY(!m_tab->isDatePickerShown());
    // Back on the tab, the dialog waits for a field to be tapped again.
    m_tab->show();
    // The dialog itself stays open.
    QVERIFY(m_tab->chooseTimeView());
    QVERIFY(!m_tab->isDatePickerShown());
}

void TestVEMStatisticsManagerView::pickerShowsTheFieldAfterARefusal_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QDateTime>("picked");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QDateTime>("shown");
    // 20 March is after today, so the picker must come back to today's date.
    QTest::newRow("a day after today") << 100 << QDateTime(QDate(2026, 3, 20), QTime(0, 0))
                                       << QStringLiteral("选择日期时间不能大于当前日期时间")
                                       << QDateTime(QDate(2026, 3, 15), QTime(0, 0));
    // A begin time of 11:30 after the end's 10:42 is refused, and the begin resets to 00:00.
    QTest::newRow("begin after end") << 101 << QDateTime(QDate(2026, 3, 15), QTime(11, 30))
                                     << QStringLiteral("开始时间不能大于结束时间")
                                     << QDateTime(QDate(2026, 3, 15), QTime(0, 0));
    // An end time of 11:30 after now resets to the clock's minute, 10:42.
    QTest::newRow("end after now") << 103 << QDateTime(QDate(2026, 3, 15), QTime(11, 30))
                                   << QStringLiteral("选择日期时间不能大于当前日期时间")
                                   << QDateTime(QDate(2026, 3, 15), QTime(10, 42));
}

// The fields are reset after a refused period; the open picker follows them.
void TestVEMStatisticsManagerView::pickerShowsTheFieldAfterARefusal()
{
    QFETCH(int, field);
    QFETCH(QDateTime, picked);
    QFETCH(QString, message);
    QFETCH(QDateTime, shown);
    open();
    tapRow(0, 0);
    tap(fieldOf(field));
    DatePicker *picker = m_tab->datePicker();
    // The picked value goes into the field first and is refused only when the query is confirmed.
    picker->pick(picked);
    AlertPresenter::shared().clearHistory();
    pressOK();
    QCOMPARE(shownAlerts(), QStringList { QStringLiteral("温馨提示/") + message });
    QVERIFY(m_tab->isDatePickerShown());
    // The same picker object stays open; it is not replaced.
    QCOMPARE(m_tab->datePicker(), picker);
    if (picker->mode() == DatePicker::Mode::Date) {
        // A date picker shows the reset date in its calendar; a time picker shows it on its hour
        // and minute wheels.
        QCOMPARE(picker->calendar()->selectedDate(), shown.date());
    } else {
        QCOMPARE(picker->hourWheel()->value(), shown.time().hour());
        QCOMPARE(picker->minuteWheel()->value(), shown.time().minute());
    }
}

void TestVEMStatisticsManagerView::dialogAnswersTheKeys_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("focus"); // where the user's last click left the keys
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("requests");
    // Escape with no focus set closes the dialog, and nothing is queried.
    QTest::newRow("Escape") << 0 << 0 << QString() << int(Qt::Key_Escape) << true << 0;
    QTest::newRow("Escape from the calendar") << 0 << 0 << "calendar" << int(Qt::Key_Escape) << true << 0;
    QTest::newRow("Escape from the wheels") << 0 << 0 << "wheels" << int(Qt::Key_Escape) << true << 0;
    // A day clicked in the calendar, then the time field: the calendar's
    // picker gives way to the wheels, and the keys stay with the dialog.
    QTest::newRow("Escape after the picker changed")
        << 0 << 0 << "calendar, then the time" << int(Qt::Key_Escape) << true << 0;
    // Return runs the query, whose empty answer brings up one alert.
    QTest::newRow("Return runs the query") << 0 << 0 << QString() << int(Qt::Key_Return) << false << 1;
    QTest::newRow("Return from the calendar") << 0 << 0 << "calendar" << int(Qt::Key_Return) << false << 1;
    QTest::newRow("Return after a day clicked") << 0 << 0 << "a day clicked" << int(Qt::Key_Return) << false << 1;
    // The dialog closed once with its picker up: the next one's picker
    // answers the next dialog.
    QTest::newRow("Escape from the calendar of a later dialog")
        << 0 << 0 << "calendar of a later dialog" << int(Qt::Key_Escape) << true << 0;
    QTest::newRow("Return from the calendar of a later dialog")
        << 0 << 0 << "calendar of a later dialog" << int(Qt::Key_Return) << false << 1;
    // Enter, not Return, in the speed field runs the oil query.
    QTest::newRow("Return from a threshold") << 1 << 0 << "threshold" << int(Qt::Key_Enter) << false << 1;
}

void TestVEMStatisticsManagerView::dialogAnswersTheKeys()
{
    QFETCH(int, section);
    QFETCH(int, row);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closed);
    QFETCH(int, requests);
    open();
    tapRow(section, row);
    QVERIFY(m_tab->chooseTimeView());
    if (focus == QLatin1String("calendar")) {
        tap(m_tab->beginDate());
        // The calendar's day table, found by the object name QCalendarWidget gives it, takes the
        // keyboard focus.
        auto *days = m_tab->datePicker()->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        days->setFocus();
    } else if (focus == QLatin1String("calendar of a later dialog")) {
        tap(m_tab->beginDate());
        QVERIFY(m_tab->isDatePickerShown());
        // The picker goes first, then the dialog.
        QTest::keyClick(m_session->window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!m_tab->isDatePickerShown());
        QVERIFY(m_tab->chooseTimeView());
        QTest::keyClick(m_session->window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!m_tab->chooseTimeView());
        // A second dialog opens for the same row.
        tapRow(section, row);
        QVERIFY(m_tab->chooseTimeView());
        tap(m_tab->beginDate());
        auto *days = m_tab->datePicker()->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        days->setFocus();
    } else if (focus == QLatin1String("a day clicked")) {
        tap(m_tab->beginDate());
        auto *days = qobject_cast<QAbstractItemView *>(
            m_tab->datePicker()->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview")));
        QVERIFY(days);
        // The day under the middle of the table.
        const QModelIndex day = days->indexAt(days->viewport()->rect().center());
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(day).center());
        // The click moves the focus into the day table.
        QCOMPARE(m_session->window->focusWidget(), days);
    } else if (focus == QLatin1String("calendar, then the time")) {
        tap(m_tab->beginDate());
        auto *days = m_tab->datePicker()->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QTest::mouseClick(days, Qt::LeftButton, {}, days->rect().center());
        QCOMPARE(m_session->window->focusWidget(), days);
        // The time field swaps the calendar picker for the wheels.
        tap(m_tab->beginTime());
        QCOMPARE(m_tab->datePicker()->mode(), DatePicker::Mode::Time);
    } else if (focus == QLatin1String("wheels")) {
        tap(m_tab->beginTime());
        // The hour wheel takes the focus.
        m_tab->datePicker()->hourWheel()->setFocus();
    } else if (focus == QLatin1String("threshold")) {
        // A click in the speed field gives it the focus.
        QTest::mouseClick(m_tab->textSpeed(), Qt::LeftButton);
        QCOMPARE(m_session->window->focusWidget(), m_tab->textSpeed());
    }
    // Empty answers for both queries, so running one ends with its empty-result alert.
    m_service.setResult(Dialect::Http, QStringLiteral("getWarn"), QStringLiteral("[]"));
    m_service.setResult(Dialect::Http, QStringLiteral("getFuelamountAndMileage"), QStringLiteral("[]"));
    // Only alerts raised by the key are counted.
    AlertPresenter::shared().clearHistory();
    if (key == Qt::Key_Escape && m_tab->isDatePickerShown()) {
        // An open picker is the innermost thing: it takes the first Escape,
        // and the keys stay with the dialog for the next.
        QTest::keyClick(m_session->window->windowHandle(), Qt::Key_Escape);
        QVERIFY(!m_tab->isDatePickerShown());
        QVERIFY(m_tab->chooseTimeView());
    }
    QTest::keyClick(m_session->window->windowHandle(), Qt::Key(key));
    // Waits for the background work to finish before counting calls.
    QTRY_COMPARE(Background::pool().activeThreadCount(), 0);
    // Closing sends no request; a run sends exactly one.
    QTRY_COMPARE(int(m_service.calls().size()), requests);
    if (closed) {
        // A closed dialog leaves no picker behind and releases the table.
        QVERIFY(!m_tab->chooseTimeView());
        QVERIFY(!m_tab->isDatePickerShown());
        QVERIFY(m_tab->isTableInteractionEnabled());
    } else {
        // The query's own answer to an empty period.
        QTRY_COMPARE(shownAlerts().size(), 1);
    }
}

void TestVEMStatisticsManagerView::escapeClosesThePickerBeforeTheDialog_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("keysInPicker"); // the user's last click was in the picker
    const std::pair<const char *, QSize> screens[]
        = { { "short", ScreenMetrics::shortScreen }, { "tall", ScreenMetrics::tallScreen } };
    for (const auto &[screenName, size] : screens) {
        // The begin date with the calendar holding the focus.
        QTest::addRow("%s, alarms, the day from the calendar", screenName) << size << 0 << 0 << 100 << true;
        // The end time with the wheels holding the focus.
        QTest::addRow("%s, alarms, the end time from the wheels", screenName) << size << 0 << 0 << 103 << true;
        // The tallest form: on the short screen its picker lifts the dialog.
        QTest::addRow("%s, oil, the begin time", screenName) << size << 1 << 0 << 101 << false;
        // The mileage form's end date, with the focus left where the tap put it.
        QTest::addRow("%s, mileage, the end date", screenName) << size << 0 << 1 << 102 << false;
    }
}

// Escape puts an open picker away as a tap on the dialog does: the value
// picked stays in its field and the dialog stands where it stood; the next
// Escape is the dialog's 取消.
void TestVEMStatisticsManagerView::escapeClosesThePickerBeforeTheDialog()
{
    QFETCH(QSize, screen);
    QFETCH(int, section);
    QFETCH(int, row);
    QFETCH(int, field);
    QFETCH(bool, keysInPicker);
    ScreenMetrics::setScreenSize(screen);
    open();
    tapRow(section, row);
    QPointer<QWidget> dialog = m_tab->chooseTimeView();
    QVERIFY(dialog);
    const QRect home = dialog->geometry();
    QLabel *edited = fieldOf(field);
    tap(edited);
    QVERIFY(m_tab->isDatePickerShown());
    DatePicker *picker = m_tab->datePicker();
    const bool day = picker->mode() == DatePicker::Mode::Date;
    // Picks 10 March for a date field or 09:05 for a time field.
    picker->pick(day ? QDateTime(QDate(2026, 3, 10), QTime(0, 0)) : QDateTime(QDate(2026, 3, 15), QTime(9, 5)));
    const QString picked = edited->text();
    // The field shows the pick with the usual leading blank.
    QCOMPARE(picked, day ? QStringLiteral(" 2026-03-10") : QStringLiteral(" 09:05"));
    if (keysInPicker) {
        QWidget *part = day ? picker->calendar()->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"))
                            : static_cast<QWidget *>(picker->hourWheel());
        QVERIFY(part);
        // A click in the picker moves the focus into it or into one of its children.
        QTest::mouseClick(part, Qt::LeftButton, {}, part->rect().center());
        QWidget *focus = m_session->window->focusWidget();
        QVERIFY(focus == part || part->isAncestorOf(focus));
        // The click picked its own value.
        picker->pick(day ? QDateTime(QDate(2026, 3, 10), QTime(0, 0)) : QDateTime(QDate(2026, 3, 15), QTime(9, 5)));
    }

    QTest::keyClick(m_session->window->windowHandle(), Qt::Key_Escape);
    // The first Escape closes only the picker.
    QVERIFY(!m_tab->isDatePickerShown());
    QVERIFY(m_tab->chooseTimeView());
    QCOMPARE(m_tab->chooseTimeView(), dialog.data());
    // The dialog keeps its geometry and the field keeps the picked text.
    QCOMPARE(dialog->geometry(), home);
    QCOMPARE(edited->text(), picked);
    // The field's highlight is back to white.
    QCOMPARE(edited->palette().color(QPalette::Window), QColor(Qt::white));
    // The table stays locked while the dialog is open.
    QVERIFY(!m_tab->isTableInteractionEnabled());
    QCOMPARE(topClass(), QStringLiteral("FakeStatisticsHost"));

    QTest::keyClick(m_session->window->windowHandle(), Qt::Key_Escape);
    // The second Escape closes the dialog and releases the table.
    QVERIFY(!m_tab->chooseTimeView());
    QVERIFY(m_tab->isTableInteractionEnabled());
    QCOMPARE(topClass(), QStringLiteral("FakeStatisticsHost"));
    // Neither Escape sent a query.
    QVERIFY(m_service.calls().isEmpty());
}

#include "tst_VEMStatisticsManagerView.moc"
QUONDA_TEST(TestVEMStatisticsManagerView)
