/*
 * Drives the VEMGroupUserMain vehicle list through Qt Test cases that check row texts and colours,
 * row order, search, taps, multi-selection, scrolling and repaint regions. Most cases build a
 * fleet whose relay is never reached and push state answers and position reports straight into the
 * screen's read callback through feed, so every change comes from the test. One case serves the
 * fleet from a local FleetRelay over its port instead. Time moves only when a case advances the
 * fixture's clock, so the timed speed order, long-press holds and notice timeouts happen at exact
 * points. Pointer input goes through the window handle, so the window decides which widget a press
 * reaches, as it would for a user.
 */
#include "FleetRelay.h"
#include "FleetTestSupport.h"

#include "common/ColorExtension.h"
#include "core/terminal/ByteUtility.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TimedAnimation.h"
#include "platform/ui/Toast.h"

#include "ScrollBarProbe.h"
#include "TestRegistry.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <functional>

using namespace FleetTestSupport;

namespace {
// The colour the cases expect for an online vehicle that is not disabled. Violet is for disabled
// vehicles that have a state answer. Grey is for offline rows, and for a vehicle still unanswered
// once another vehicle has answered.
const QColor blue = ColorExtension::colorWithRGBHex(0x00AEFF);
const QColor violet = ColorExtension::colorWithRGBHex(0xCD69C9);
const QColor grey(0x80, 0x80, 0x80);

QString id(int n)
{
    // Pads n to two digits after a fixed prefix, so id(3) ends in "03" and id(12) in "12". In a
    // fleet built by offlineFleet, vehicle n (counted from 1 in the order of the plates given) has
    // id(n).
    return QStringLiteral("135000000%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A fleet whose relay is never reached (no host): every frame comes from the test.
GroupMsgEntity offlineFleet(const QStringList &plates, const QStringList &disabled = {})
{
    // Each plate becomes a car with id(i + 1), an empty host and port 0. A plate listed in
    // disabled gets the flag string "False", every other plate "true". The plates are compared
    // exactly, so the disabled list must use the same case as the plate list.
    QVariantList cars;
    for (int i = 0; i < plates.size(); ++i)
        cars << car(plates.at(i), id(i + 1), QString(), 0,
                    disabled.contains(plates.at(i)) ? QStringLiteral("False") : QStringLiteral("true"));
    return fleet(cars);
}

// As if the fleet link had read these bytes.
void feed(VEMGroupUserMain &screen, const QByteArray &bytes)
{
    // Passes the bytes to the screen's read callback with the screen's own socket and tag 0. This
    // is the path the link's data takes, so parsing, state bookkeeping and repaint scheduling all
    // run as they would with a live link.
    screen.didReadData(screen.socket(), bytes, 0);
}

void setState(VEMGroupUserMain &screen, int vehicle, bool online)
{
    feed(screen, FleetRelay::stateAnswer(id(vehicle), online));
}

void setSpeed(VEMGroupUserMain &screen, int vehicle, int kmh)
{
    // The report carries ten times the speed as a 16-bit value, so 60 km/h goes out as 600 and the
    // row later reads "60公里/小时".
    feed(screen, FleetRelay::positionReport(id(vehicle), quint16(kmh * 10)));
}

QStringList rowPlates(const VEMGroupUserMain &screen)
{
    // Reads column 0 of each row from top to bottom. The rows show plates upper-cased, so a fleet
    // given "皖a00001" yields "皖A00001" here.
    QStringList plates;
    for (int row = 0; row < screen.table()->rowCount(); ++row)
        plates << screen.table()->item(row, 0)->text();
    return plates;
}

QStringList selectedPlates(const VEMGroupUserMain &screen)
{
    // Only rows whose plate item is selected count. The result follows row order, not the order in
    // which the rows were chosen.
    QStringList plates;
    for (int row = 0; row < screen.table()->rowCount(); ++row) {
        if (screen.table()->item(row, 0)->isSelected())
            plates << screen.table()->item(row, 0)->text();
    }
    return plates;
}

int rowOfPlate(const VEMGroupUserMain &screen, const QString &plate)
{
    // Returns -1 when no row shows the plate. Callers pass upper-case plates because the rows show
    // plates that way.
    return int(rowPlates(screen).indexOf(plate));
}

// Touches reach the list as the window routes them, so a list that takes no
// touches does not get them.
QPoint rowCenter(FleetScreen &f, int row)
{
    // Maps the centre of the row's plate cell from viewport coordinates to window coordinates, so
    // the current scroll offset is taken into account and the point can be fed to the window.
    auto *table = f.screen->table();
    const QRect rect = table->visualItemRect(table->item(row, 0));
    return table->viewport()->mapTo(f.window.get(), rect.center());
}

void tapRow(FleetScreen &f, int row)
{
    const QPoint at = rowCenter(f, row);
    // The press and the release come with no clock advance between them, so the screen sees a tap,
    // not a hold.
    QTest::mousePress(f.window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.window->windowHandle(), Qt::LeftButton, {}, at);
}

void longPressRow(FleetScreen &f, int row)
{
    const QPoint at = rowCenter(f, row);
    QTest::mousePress(f.window->windowHandle(), Qt::LeftButton, {}, at);
    // A 500 ms hold on the test clock. In these cases that is long enough to begin or end a
    // multi-selection, while a 200 ms hold still counts as a tap.
    f.clock.advance(500);
    QTest::mouseRelease(f.window->windowHandle(), Qt::LeftButton, {}, at);
}

// The regions of the paint events a widget gets.
class PaintRecorder : public QObject
{
public:
    // Filters the widget's events for as long as the recorder lives. Create it only after the
    // paints you want to ignore have been flushed.
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRegion> paints;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false lets the widget still paint, so recording never changes what is drawn.
        if (event->type() == QEvent::Paint)
            paints << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

QString noticeText(QWidget *screen)
{
    // Returns an empty string both when no overlay is attached to the screen and when one exists
    // but is hidden, so a cleared notice and a missing one compare equal.
    ProgressOverlay *notice = ProgressOverlay::find(screen);
    return notice && notice->isShowing() ? notice->labelText() : QString();
}

// Presses a widget of the window where the user would, and lets it go.
void clickOn(FleetScreen &f, QWidget *widget)
{
    // The click lands on the widget's centre mapped into the window, so it goes to whatever widget
    // the window finds at that point.
    QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(f.window.get(), widget->rect().center()));
}

// The short phone screen for the windows made while it stands.
struct ShortScreen
{
    // The constructor sets the short size for windows created afterwards, and the destructor puts
    // the tall size back. Declare it before the fixture so the fixture's window is short and later
    // cases start tall again.
    ShortScreen() { ScreenMetrics::setScreenSize(ScreenMetrics::shortScreen); }
    ~ShortScreen() { ScreenMetrics::setScreenSize(ScreenMetrics::tallScreen); }
};

QString lastAlert()
{
    // Joins the last alert's title and message with a slash, giving the form the
    // tapsThatOpenNothing data uses. Returns an empty string when no alert has been shown.
    const auto history = AlertPresenter::shared().history();
    return history.isEmpty() ? QString() : history.last().title + QStringLiteral("/") + history.last().message;
}
} // namespace

// Each private slot is a case, and each _data slot supplies the rows for the case with the same
// name.
class TestVEMGroupUserMainList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void rowTextsAndColours_data();
    void rowTextsAndColours();
    void ordersOnlineFirstThenBySpeed();
    void refreshKeepsTheSpeedsShown();
    void searchIgnoresBlanksAndCase();
    void searchWithoutMatch();
    void searchHeaderCountsTheOnlineMatches();
    void tapOpensTheVehicleOnShowAfterAResort();
    void tapsThatOpenNothing_data();
    void tapsThatOpenNothing();
    void listWithoutTouchesIgnoresTaps();
    void multiSelectionLimits();
    void countBadgeIsDrawnRed();
    void chosenVehiclesSurviveAResort();
    void touchDuringAResortActsOnThePressedVehicle_data();
    void touchDuringAResortActsOnThePressedVehicle();
    void choosingHoldsTheOrderUntilItEnds_data();
    void choosingHoldsTheOrderUntilItEnds();
    void scrollBarThumbShowsWhereTheListIs();
    void reportRepaintsOnlyItsRowInView_data();
    void reportRepaintsOnlyItsRowInView();
    void renderedList();
};

void TestVEMGroupUserMainList::init()
{
    // Every case assumes animations are off, so geometry and list changes take effect at once and
    // comparisons need no waiting.
    QVERIFY(!TimedAnimation::enabled());
}

void TestVEMGroupUserMainList::rowTextsAndColours_data()
{
    QTest::addColumn<QString>("state"); // "", "online", "offline"
    QTest::addColumn<int>("speed"); // -1: no report
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("answersSeen"); // another vehicle's state answer arrived
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("detailColor");

    // Each row checks vehicle 1 (plate 皖a12345). Vehicle 2 only serves to supply the other answer
    // in answersSeen.
    const QColor black(Qt::black);
    const QColor defaultDetail(0x8E, 0x8E, 0x93);
    QTest::newRow("asking") << QString() << -1 << false << false << "查询中..." << black << defaultDetail;
    QTest::newRow("asking, disabled") << QString() << -1 << true << false << "查询中..." << black << defaultDetail;
    // This row differs from "asking" only in answersSeen. While no vehicle has answered, an
    // unanswered row shows the asking text in the default colours. Once vehicle 2 has answered,
    // vehicle 1 without an answer turns grey with a different text.
    QTest::newRow("never answered") << QString() << -1 << false << true << "手机号不正确" << grey << grey;
    QTest::newRow("online") << "online" << 60 << false << true << "60公里/小时" << blue << blue;
    // An online vehicle that has sent no report shows a speed of zero.
    QTest::newRow("online without speed") << "online" << -1 << false << true << "0公里/小时" << blue << blue;
    QTest::newRow("online, disabled") << "online" << 35 << true << true << "35公里/小时" << violet << violet;
    // An offline row shows no detail text, whatever speed was reported before.
    QTest::newRow("offline") << "offline" << 20 << false << true << "" << grey << grey;
    QTest::newRow("offline, disabled") << "offline" << -1 << true << true << "" << violet << violet;
}

void TestVEMGroupUserMainList::rowTextsAndColours()
{
    QFETCH(QString, state);
    QFETCH(int, speed);
    QFETCH(bool, disabled);
    QFETCH(bool, answersSeen);
    QFETCH(QString, detail);
    QFETCH(QColor, color);
    QFETCH(QColor, detailColor);

    FleetScreen f(offlineFleet({ QStringLiteral("皖a12345"), QStringLiteral("皖b00002") },
                               disabled ? QStringList { QStringLiteral("皖a12345") } : QStringList {}));
    // Frames go in this order: vehicle 1's state, then its speed, then vehicle 2's state. The
    // reload makes the rows reflect all of them.
    if (!state.isEmpty())
        setState(*f.screen, 1, state == QStringLiteral("online"));
    if (speed >= 0)
        setSpeed(*f.screen, 1, speed);
    if (answersSeen)
        setState(*f.screen, 2, false);
    f.screen->tableviewReload();

    // Looks the row up by the upper-cased plate, because the rows show plates that way.
    const int row = rowOfPlate(*f.screen, QStringLiteral("皖A12345"));
    QVERIFY(row >= 0);
    QCOMPARE(f.screen->table()->item(row, 1)->text(), detail);
    QCOMPARE(f.screen->table()->item(row, 0)->foreground().color(), color);
    QCOMPARE(f.screen->table()->item(row, 1)->foreground().color(), detailColor);
}

void TestVEMGroupUserMainList::ordersOnlineFirstThenBySpeed()
{
    // Vehicle 1 online at 60, 2 online at 0, 3 online without speed, 4 and 5 offline.
    FleetScreen f(offlineFleet({ "皖a00004", "皖a00003", "皖a00005", "皖a00002", "皖a00001" }));
    // These are index numbers, not plate numbers. offlineFleet numbers the plates in the order
    // given, so 5 is 皖a00001, 4 is 皖a00002 and 2 is 皖a00003. The expected rows are therefore
    // 皖A00001 at 60 km/h, 皖A00002 at 0, 皖A00003 with no report, then the two offline vehicles.
    const QList<int> online { 5, 4, 2 };
    for (int n = 1; n <= 5; ++n)
        setState(*f.screen, n, online.contains(n));
    setSpeed(*f.screen, 5, 60);
    setSpeed(*f.screen, 4, 0);
    QCOMPARE(f.screen->states().allNum(), 5);

    // Lets a full refresh interval pass, so the timed order has run before the reload.
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    f.screen->tableviewReload();
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00001", "皖A00002", "皖A00003", "皖A00004", "皖A00005" }));
    // Row 2 holds 皖A00003, which is online but has no report, so it shows zero.
    QCOMPARE(f.screen->table()->item(2, 1)->text(), QStringLiteral("0公里/小时"));
    // The total counts the whole fleet, and the online count covers the three online vehicles.
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:5    在线数量:3"));
}

void TestVEMGroupUserMainList::refreshKeepsTheSpeedsShown()
{
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002" }));
    setState(*f.screen, 1, true);
    setState(*f.screen, 2, true);
    setSpeed(*f.screen, 2, 60);
    f.screen->tableviewReload();
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00001", "皖A00002" }));
    // Finds the row by plate on every call, because rows move between the steps below.
    const auto detailOf
        = [&f](const QString &plate) { return f.screen->table()->item(rowOfPlate(*f.screen, plate), 1)->text(); };
    QCOMPARE(detailOf(QStringLiteral("皖A00002")), QStringLiteral("60公里/小时"));

    ImageButton *refresh = f.screen->refreshBtn();
    QVERIFY(refresh->isEnabled());
    QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {},
                      refresh->mapTo(f.window.get(), refresh->rect().center()));
    // After the refresh click the screen has dropped every state, so the answer count is zero. A
    // row goes back to the asking text even though its speed was known.
    QCOMPARE(f.screen->states().allNum(), 0);
    QCOMPARE(detailOf(QStringLiteral("皖A00002")), QStringLiteral("查询中..."));

    // The states come back before any report: the speed shown stays, and the
    // timed order still knows it.
    setState(*f.screen, 1, true);
    setState(*f.screen, 2, true);
    QCOMPARE(detailOf(QStringLiteral("皖A00002")), QStringLiteral("60公里/小时"));
    // Vehicle 1 never had a report, so it shows zero.
    QCOMPARE(detailOf(QStringLiteral("皖A00001")), QStringLiteral("0公里/小时"));
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    // The timed order uses the 60 km/h that was kept, so 皖A00002 now comes first.
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00002", "皖A00001" }));
    QCOMPARE(detailOf(QStringLiteral("皖A00002")), QStringLiteral("60公里/小时"));
    // Until a report brings another.
    setSpeed(*f.screen, 2, 45);
    QCOMPARE(detailOf(QStringLiteral("皖A00002")), QStringLiteral("45公里/小时"));
}

void TestVEMGroupUserMainList::searchIgnoresBlanksAndCase()
{
    // Vehicle 1 (皖A12345) is answered offline, vehicles 4 (皖CA1299) and 5 (皖a1x2) online, and
    // vehicles 2 and 3 get no answer.
    FleetScreen f(offlineFleet({ "皖A12345", "皖B12399", "皖A99123", "皖CA1299", "皖a1x2" }));
    setState(*f.screen, 1, false);
    setState(*f.screen, 4, true);
    setState(*f.screen, 5, true);
    f.screen->tableviewReload();
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:5    在线数量:2"));

    SearchBar *search = f.screen->search();
    // Clicking and then focusing the field, as a user starting a search would, shows the cancel
    // button.
    QTest::mouseClick(search->textField(), Qt::LeftButton);
    search->textField()->setFocus();
    QVERIFY(search->showsCancelButton());
    QCOMPARE(search->cancelButton()->title(), QStringLiteral("取消"));

    // Blanks are dropped and case is ignored, so "a 1 2" searches for "a12". It matches 皖A12345
    // and 皖CA1299, but not 皖A99123 or 皖a1x2, where "a" is never directly followed by "12".
    QTest::keyClicks(search->textField(), QStringLiteral("a 1 2"));
    QVERIFY(f.screen->isShowingSearch());
    // Matches in the order online first; the header keeps the fleet size.
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖CA1299", "皖A12345" }));
    // Of the two matches only 皖CA1299 is online, so the online count drops to 1.
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:5    在线数量:1"));
    QVERIFY(!Toast::find(f.screen));

    // Cancelling clears the text, hides the cancel button, and brings back all five rows and the
    // fleet's online count.
    search->cancelButton()->click();
    QVERIFY(!f.screen->isShowingSearch());
    QVERIFY(!search->showsCancelButton());
    QVERIFY(search->text().isEmpty());
    QCOMPARE(f.screen->table()->rowCount(), 5);
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:5    在线数量:2"));
}

void TestVEMGroupUserMainList::searchWithoutMatch()
{
    FleetScreen f(offlineFleet({ "皖A12345", "皖B12399" }));
    QTest::keyClicks(f.screen->search()->textField(), QStringLiteral("zz"));
    // A query with no match empties the table and raises a toast. The toast is shown away from the
    // bottom and without a loading indicator.
    QCOMPARE(f.screen->table()->rowCount(), 0);
    Toast *toast = Toast::find(f.screen);
    QVERIFY(toast);
    QCOMPARE(toast->text(), QStringLiteral("没有找到符合条件的车辆"));
    QVERIFY(!toast->isAtBottom());
    QVERIFY(!toast->isLoading());
    // Only blanks left: the whole fleet again.
    f.screen->search()->textField()->clear();
    // A query of blanks only reduces to nothing, so the screen leaves search mode.
    QTest::keyClicks(f.screen->search()->textField(), QStringLiteral("  "));
    QVERIFY(!f.screen->isShowingSearch());
    QCOMPARE(f.screen->table()->rowCount(), 2);
}

void TestVEMGroupUserMainList::searchHeaderCountsTheOnlineMatches()
{
    // The demo's fleet: 皖AF0001 ... 皖AF0020, two of them offline.
    QStringList plates;
    for (int n = 1; n <= 20; ++n)
        plates << QStringLiteral("皖AF%1").arg(n, 4, 10, QLatin1Char('0'));
    FleetScreen f(offlineFleet(plates));
    // Vehicles 7 and 14 stay offline, so 18 of the 20 are online.
    for (int n = 1; n <= 20; ++n)
        setState(*f.screen, n, n != 7 && n != 14);
    f.screen->tableviewReload();
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:20    在线数量:18"));

    QTest::keyClicks(f.screen->search()->textField(), QStringLiteral("001"));
    // 皖AF0001 and 皖AF0010 ... 皖AF0019 match; 皖AF0014 is offline. The
    // header keeps the fleet size and counts the matches that are online.
    QCOMPARE(f.screen->table()->rowCount(), 11);
    // 皖AF0014 is one of the 11 matches and is offline, so the count is 10.
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:20    在线数量:10"));
    // It follows the states while the search is shown.
    setState(*f.screen, 14, true);
    // Vehicle 14 is a match, so its going online raises the count to 11. 皖AF0007 does not contain
    // "001", so its state leaves the count as it is.
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:20    在线数量:11"));
    setState(*f.screen, 7, true);
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:20    在线数量:11"));
}

void TestVEMGroupUserMainList::tapOpensTheVehicleOnShowAfterAResort()
{
    FleetScreen f(offlineFleet({ "皖A00001", "皖A00002", "皖A00003" }));
    for (int n = 1; n <= 3; ++n)
        setState(*f.screen, n, true);
    // With no reports yet, the reload keeps the order of the fleet data.
    f.screen->tableviewReload();
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00001", "皖A00002", "皖A00003" }));

    // The timed order moves the fastest up, and the rows in view show it.
    setSpeed(*f.screen, 3, 80);
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    // The first entry of carmsgs now holds the fastest vehicle, so the data behind the rows and
    // the rows themselves agree after the timed order.
    QCOMPARE(f.screen->carmsgs().first().toMap().value("VehicleNO").toString(), QStringLiteral("皖A00003"));
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00003", "皖A00001", "皖A00002" }));
    QCOMPARE(f.screen->table()->item(0, 1)->text(), QStringLiteral("80公里/小时"));

    // A tap opens the vehicle the row shows.
    tapRow(f, 0);
    // The tap records one route carrying the row's plate and id(3), makes it the current vehicle,
    // and pushes the vehicle screen.
    QCOMPARE(f.routes->vehicles.size(), 1);
    QCOMPARE(f.routes->vehicles.first().first.VehicleNO, QStringLiteral("皖A00003"));
    QCOMPARE(f.routes->vehicles.first().first.TerminalID, id(3));
    QCOMPARE(AppMemoryData::sharedInstance().currentVehicle(), QStringLiteral("皖A00003"));
    QCOMPARE(f.navigation()->topViewController()->objectName(), QStringLiteral("vehicle"));
}

void TestVEMGroupUserMainList::tapsThatOpenNothing_data()
{
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("state"); // -1 none, 0 offline, 1 online
    QTest::addColumn<QString>("alert");
    // Being disabled blocks opening whether or not the vehicle is online. Without a state the tap
    // raises a different alert.
    QTest::newRow("disabled, online") << true << 1 << "温馨提示/皖A00001已被禁用";
    QTest::newRow("disabled, no state") << true << -1 << "温馨提示/皖A00001已被禁用";
    QTest::newRow("no state") << false << -1 << "温馨提示/手机号不正确，无法查看!";
}

void TestVEMGroupUserMainList::tapsThatOpenNothing()
{
    QFETCH(bool, disabled);
    QFETCH(int, state);
    QFETCH(QString, alert);
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002" }, disabled ? QStringList { "皖a00001" } : QStringList {}));
    if (state >= 0)
        setState(*f.screen, 1, state == 1);
    // Vehicle 2's answer makes the list take touches, so the tap on vehicle 1 reaches the row
    // handling.
    setState(*f.screen, 2, true);
    QVERIFY(f.screen->listTakesTouches());
    f.screen->tableviewReload();

    tapRow(f, rowOfPlate(*f.screen, QStringLiteral("皖A00001")));
    QCOMPARE(lastAlert(), alert);
    QVERIFY(f.routes->vehicles.isEmpty());
    // Nothing is pushed, and the screen keeps its socket after the alert.
    QCOMPARE(f.navigation()->topViewController(), f.screen.data());
    QVERIFY(f.screen->socket());
}

void TestVEMGroupUserMainList::listWithoutTouchesIgnoresTaps()
{
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002" }));
    // Before any state answer the list takes no touches.
    QVERIFY(!f.screen->listTakesTouches());
    tapRow(f, 0);
    // A tap before any answer raises no alert at all, unlike a tap on an unanswered row once
    // others have answered, as in tapsThatOpenNothing.
    QVERIFY(AlertPresenter::shared().history().isEmpty());

    // Nor does a tap act while the network is down.
    setState(*f.screen, 1, true);
    f.screen->tableviewReload();
    // While reachability reads false, the tap opens nothing. Once it reads true, the same tap
    // opens the vehicle.
    Reachability::setOverride(false);
    tapRow(f, rowOfPlate(*f.screen, QStringLiteral("皖A00001")));
    QVERIFY(f.routes->vehicles.isEmpty());
    Reachability::setOverride(true);
    tapRow(f, rowOfPlate(*f.screen, QStringLiteral("皖A00001")));
    QCOMPARE(f.routes->vehicles.size(), 1);
}

void TestVEMGroupUserMainList::multiSelectionLimits()
{
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002", "皖a00003", "皖a00004", "皖a00005", "皖a00006", "皖a00007" }));
    for (int n = 1; n <= 7; ++n)
        setState(*f.screen, n, true);
    f.screen->tableviewReload();
    const int listHeight = f.screen->table()->height();

    longPressRow(f, 0);
    QVERIFY(f.screen->isMutiAction());
    QCOMPARE(f.screen->mutiNum(), QStringList { id(1) });
    QCOMPARE(f.screen->countBadge()->text(), QStringLiteral("1"));
    QCOMPARE(f.screen->doneButton()->title(), QStringLiteral("确定"));
    QCOMPARE(f.screen->cancelButton()->title(), QStringLiteral("取消"));
    // Multi-selection mode shrinks the list by 50 px to make room for the button bar.
    QCOMPARE(f.screen->table()->height(), listHeight - 50);
    // On a 320-wide screen the done button's x is qRound(8.0) = 8 and its width qRound(144.0) =
    // 144. Its height is 45, and its top is the screen height less 47.5, rounded.
    QCOMPARE(f.screen->doneButton()->geometry(),
             QRect(qRound(320 * 0.025), qRound(f.screen->height() - 47.5), qRound(320 * 0.45), 45));
    QCOMPARE(selectedPlates(*f.screen), QStringList { "皖A00001" });

    // Fewer than two: refused.
    f.screen->doneButton()->click();
    // With only one vehicle chosen, done is refused with a notice and no map route is recorded.
    QCOMPARE(noticeText(f.screen), QStringLiteral("至少选2台车辆"));
    QVERIFY(f.routes->maps.isEmpty());
    // The notice clears once 2000 ms have passed on the test clock.
    f.clock.advance(2000);
    QCOMPARE(noticeText(f.screen), QString());

    // Rows 1 to 4 add id(2) to id(5), bringing the count to five.
    for (int row = 1; row < 5; ++row)
        tapRow(f, row);
    QCOMPARE(f.screen->countBadge()->text(), QStringLiteral("5"));
    // A sixth: refused, not selected.
    tapRow(f, 5);
    QCOMPARE(noticeText(f.screen), QStringLiteral("所选车辆超过5台"));
    QCOMPARE(f.screen->mutiNum().size(), 5);
    QVERIFY(!f.screen->table()->item(5, 0)->isSelected());
    f.clock.advance(2000);
    // Tapping a chosen row lets it go.
    tapRow(f, 2);
    QCOMPARE(f.screen->mutiNum(), (QStringList { id(1), id(2), id(4), id(5) }));
    QCOMPARE(f.screen->countBadge()->text(), QStringLiteral("4"));

    // A long press inside the mode ends it.
    longPressRow(f, 3);
    QVERIFY(!f.screen->isMutiAction());
    QVERIFY(f.screen->mutiNum().isEmpty());
    QVERIFY(selectedPlates(*f.screen).isEmpty());
    QCOMPARE(f.screen->table()->height(), listHeight);
    flushDeletes();
    QVERIFY(!f.screen->doneButton());
    QVERIFY(!f.screen->cancelButton());
}

void TestVEMGroupUserMainList::countBadgeIsDrawnRed()
{
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002", "皖a00003" }));
    for (int n = 1; n <= 3; ++n)
        setState(*f.screen, n, true);
    f.screen->tableviewReload();
    longPressRow(f, 0);
    tapRow(f, 1);
    QLabel *badge = f.screen->countBadge();
    QVERIFY(badge);
    QCOMPARE(badge->text(), QStringLiteral("2"));
    // The badge is 20 by 20 px. Its centre is 21 px down and at three quarters of the done
    // button's width less one, e.g. 107 for a 144 px button.
    QCOMPARE(badge->size(), QSize(20, 20));
    QCOMPARE(badge->geometry().center(), QPoint(qRound(f.screen->doneButton()->width() * 0.75) - 1, 21));

    // What the window shows where the badge stands: its digit in red.
    const QRect onWindow(badge->mapTo(f.window.get(), QPoint(0, 0)), badge->size());
    // Grabs the window region over the badge, so what is checked is the final picture, including
    // anything drawn on top of the badge.
    const QImage shown = f.window->grab(onWindow).toImage();
    int red = 0;
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // A pixel counts as red when its red channel is above 180 and green and blue are below
            // 70, and as dark when all three are below 60. At least 8 red pixels and no dark ones
            // mean the digit is drawn in red.
            red += c.red() > 180 && c.green() < 70 && c.blue() < 70 ? 1 : 0;
            dark += c.red() < 60 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    }
    QVERIFY2(red >= 8, qPrintable(QStringLiteral("%1 red pixels").arg(red)));
    QCOMPARE(dark, 0);
}

void TestVEMGroupUserMainList::chosenVehiclesSurviveAResort()
{
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002", "皖a00003", "皖a00004" }));
    for (int n = 1; n <= 4; ++n)
        setState(*f.screen, n, true);
    // Vehicle n drives at 10n km/h, so after the interval vehicle 4 comes first and vehicle 1
    // last.
    for (int n = 1; n <= 4; ++n)
        setSpeed(*f.screen, n, 10 * n);
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    f.screen->tableviewReload();
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00004", "皖A00003", "皖A00002", "皖A00001" }));

    longPressRow(f, rowOfPlate(*f.screen, QStringLiteral("皖A00003")));
    tapRow(f, rowOfPlate(*f.screen, QStringLiteral("皖A00001")));
    // selectedPlates follows row order, so 皖A00003 is listed before 皖A00001.
    QCOMPARE(selectedPlates(*f.screen), (QStringList { "皖A00003", "皖A00001" }));

    // The speeds turn round; the timed order waits for the choosing to end,
    // and a redraw keeps the same vehicles chosen.
    for (int n = 1; n <= 4; ++n)
        setSpeed(*f.screen, n, 100 - 10 * n);
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    f.screen->tableviewReload();
    // The speeds now favour vehicle 1, yet the rows keep the order 4, 3, 2, 1 while the choosing
    // lasts.
    const QStringList heldOrder { "皖A00004", "皖A00003", "皖A00002", "皖A00001" };
    QCOMPARE(rowPlates(*f.screen), heldOrder);
    QCOMPARE(selectedPlates(*f.screen), (QStringList { "皖A00003", "皖A00001" }));

    // A search puts the rows in its own order: the same vehicles stay
    // chosen, in their new rows, and again once the search is cancelled.
    SearchBar *search = f.screen->search();
    QTest::mouseClick(search->textField(), Qt::LeftButton);
    search->textField()->setFocus();
    QTest::keyClicks(search->textField(), QStringLiteral("a0000"));
    // The search orders its matches by the current speeds (90, 80, 70 and 60 km/h for vehicles 1
    // to 4), so the chosen vehicles move to rows 0 and 2.
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00001", "皖A00002", "皖A00003", "皖A00004" }));
    QCOMPARE(selectedPlates(*f.screen), (QStringList { "皖A00001", "皖A00003" }));
    search->cancelButton()->click();
    QCOMPARE(rowPlates(*f.screen), heldOrder);
    QCOMPARE(selectedPlates(*f.screen), (QStringList { "皖A00003", "皖A00001" }));

    AppMemoryData::sharedInstance().setIsForMutiCar(false);
    setSpeed(*f.screen, 1, 90);
    f.screen->doneButton()->click();
    QCOMPARE(f.routes->maps.size(), 1);
    QStringList mapped;
    // The routed cars keep the lower-case plates of the fleet data and the order in which they
    // were chosen.
    for (const CarMsgEntity &car : f.routes->maps.first())
        mapped << car.VehicleNO;
    // In the order chosen, with the frames received so far.
    QCOMPARE(mapped, (QStringList { "皖a00003", "皖a00001" }));
    QCOMPARE(f.routes->mapData.first().size(), 4);
    QCOMPARE(f.navigation()->topViewController()->objectName(), QStringLiteral("map"));
    QVERIFY(!f.screen->isMutiAction());
    // The order that waited is there.
    QCOMPARE(rowPlates(*f.screen), (QStringList { "皖A00001", "皖A00002", "皖A00003", "皖A00004" }));
}

void TestVEMGroupUserMainList::touchDuringAResortActsOnThePressedVehicle_data()
{
    QTest::addColumn<bool>("choosing"); // a multi-selection holds 皖A00003 already
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("settled"); // the rows after the release

    const QStringList fastestFirst { "皖A00003", "皖A00002", "皖A00001" };
    const QStringList loginOrder { "皖A00001", "皖A00002", "皖A00003" };
    // A 200 ms tap: the timed order falls due 100 ms into the hold but waits for the release. The
    // tap opens the pressed vehicle, 皖a00001 as written in the fleet data, and only then does the
    // fastest-first order apply.
    QTest::newRow("tap") << false << 200 << "皖a00001" << QStringList() << fastestFirst;
    // A choosing has begun: the order waits for its end.
    QTest::newRow("long press") << false << 600 << "" << QStringList { id(1) } << loginOrder;
    // The tap adds id(1) after id(3), and the choosing keeps the login order.
    QTest::newRow("tap while choosing") << true << 200 << "" << QStringList { id(3), id(1) } << loginOrder;
}

void TestVEMGroupUserMainList::touchDuringAResortActsOnThePressedVehicle()
{
    QFETCH(bool, choosing);
    QFETCH(int, holdMs);
    QFETCH(QString, opened);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, settled);
    FleetScreen f(offlineFleet({ "皖a00001", "皖a00002", "皖a00003" }));
    for (int n = 1; n <= 3; ++n) {
        setState(*f.screen, n, true);
        setSpeed(*f.screen, n, 10 * n);
    }
    f.screen->tableviewReload();
    const QStringList loginOrder { "皖A00001", "皖A00002", "皖A00003" };
    QCOMPARE(rowPlates(*f.screen), loginOrder);
    int elapsed = 0;
    if (choosing) {
        longPressRow(f, 2);
        elapsed += 500;
        QCOMPARE(f.screen->mutiNum(), QStringList { id(3) });
    }

    // The first row is pressed just before the timed order puts the fastest first.
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs - elapsed - holdMs / 2);
    const QPoint at = rowCenter(f, 0);
    QTest::mousePress(f.window->windowHandle(), Qt::LeftButton, {}, at);
    f.clock.advance(holdMs);
    // Nothing moves under the pointer while the button is down.
    QCOMPARE(rowPlates(*f.screen), loginOrder);
    QTest::mouseRelease(f.window->windowHandle(), Qt::LeftButton, {}, at);

    QStringList openedPlates;
    for (const auto &vehicle : std::as_const(f.routes->vehicles))
        openedPlates << vehicle.first.VehicleNO;
    QCOMPARE(openedPlates, opened.isEmpty() ? QStringList() : QStringList { opened });
    QCOMPARE(f.screen->mutiNum(), chosen);
    // Let go, the order that waited is there unless a choosing holds it, and
    // the chosen rows are marked wherever they stand.
    QCOMPARE(rowPlates(*f.screen), settled);
    QStringList chosenPlates;
    for (const QString &plate : settled) {
        // The plate's last digit gives n, so "皖A00003" is checked against id(3). This works for
        // these three single-digit plates.
        if (chosen.contains(id(plate.right(1).toInt())))
            chosenPlates << plate;
    }
    QCOMPARE(selectedPlates(*f.screen), chosenPlates);
}

void TestVEMGroupUserMainList::choosingHoldsTheOrderUntilItEnds_data()
{
    QTest::addColumn<QString>("end"); // how the choosing ends
    QTest::addColumn<bool>("lastGoesOffline"); // the fastest vehicle goes offline while choosing
    QTest::addColumn<int>("waitMs"); // between the first choice and the next ones
    QTest::addColumn<QStringList>("settled"); // the rows once the choosing has ended

    const QStringList bySpeed { "皖AF0001", "皖AF0002", "皖AF0003", "皖AF0004",
                                "皖AF0005", "皖AF0006", "皖AF0007", "皖AF0008" };
    const QStringList offlineLast { "皖AF0007", "皖AF0006", "皖AF0005", "皖AF0004",
                                    "皖AF0003", "皖AF0002", "皖AF0001", "皖AF0008" };
    // In bySpeed the turned speeds put vehicle 1 (90 km/h) first and vehicle 8 (20 km/h) last.
    QTest::newRow("确定") << "done" << false << 30000 << bySpeed;
    QTest::newRow("取消") << "cancel" << false << 30000 << bySpeed;
    QTest::newRow("every chosen one let go, then 取消") << "let go" << false << 30000 << bySpeed;
    QTest::newRow("a long press") << "long press" << false << 30000 << bySpeed;
    QTest::newRow("a long press, 10 s") << "long press" << false << 10000 << bySpeed;
    // No timed order comes between; the state order waits as well.
    QTest::newRow("offline, 取消") << "cancel" << true << 5000 << offlineLast;
    QTest::newRow("offline, 30 s, 取消") << "cancel" << true << 30000 << bySpeed;
}

void TestVEMGroupUserMainList::choosingHoldsTheOrderUntilItEnds()
{
    QFETCH(QString, end);
    QFETCH(bool, lastGoesOffline);
    QFETCH(int, waitMs);
    QFETCH(QStringList, settled);

    // Declared before the fixture so the fixture's window is made short.
    const ShortScreen shortScreen;
    constexpr int fleetSize = 8;
    FleetRelay relay;
    QVariantList cars;
    for (int n = 1; n <= fleetSize; ++n) {
        relay.vehicles.insert(id(n), { true, 0 });
        cars << car(QStringLiteral("皖AF%1").arg(n, 4, 10, QLatin1Char('0')), id(n), QStringLiteral("127.0.0.1"),
                    relay.port());
    }
    FleetScreen f(fleet(cars));
    QCOMPARE(f.window->size(), ScreenMetrics::shortScreen);
    QTRY_COMPARE(f.screen->states().allNum(), fleetSize);
    QTRY_VERIFY(f.screen->listTakesTouches());

    // Vehicle n drives at 10n km/h; the timed order puts the fastest first.
    const auto sendSpeeds = [&relay, &f](const std::function<int(int)> &kmhOf) {
        QByteArray reports;
        for (int n = 1; n <= fleetSize; ++n)
            reports += FleetRelay::positionReport(id(n), quint16(kmhOf(n) * 10));
        relay.send(reports);
        // All reports go out in one send, so the lambda waits until both the first and the last
        // vehicle show their new speed.
        QTRY_COMPARE(f.screen->states().speed(id(1)), std::optional<int>(kmhOf(1)));
        QTRY_COMPARE(f.screen->states().speed(id(fleetSize)), std::optional<int>(kmhOf(fleetSize)));
    };
    sendSpeeds([](int n) { return 10 * n; });
    // A failed QTRY inside the lambda returns only from the lambda, so the case checks for failure
    // and stops itself.
    if (QTest::currentTestFailed())
        return;
    f.pass(VEMGroupUserMain::speedRefreshIntervalMs);
    const QStringList fastestFirst { "皖AF0008", "皖AF0007", "皖AF0006", "皖AF0005",
                                     "皖AF0004", "皖AF0003", "皖AF0002", "皖AF0001" };
    QCOMPARE(rowPlates(*f.screen), fastestFirst);
    // On the short screen at least rows 0 to 6 are in view, so rows 3 to 5 can be tapped without
    // scrolling.
    const auto [firstInView, lastInView] = f.screen->table()->rowsInView();
    QCOMPARE(firstInView, 0);
    QVERIFY(lastInView >= 6);

    // The user reads rows 3 to 5 and chooses them, the first by a long press.
    const QStringList looked = rowPlates(*f.screen).mid(3, 3);
    longPressRow(f, 3);
    QCOMPARE(f.screen->mutiNum(), QStringList { id(5) });

    // Meanwhile the speeds turn round, the fastest may go offline, and time
    // passes.
    sendSpeeds([](int n) { return 100 - 10 * n; });
    if (QTest::currentTestFailed())
        return;
    if (lastGoesOffline) {
        relay.send(FleetRelay::stateAnswer(id(fleetSize), false));
        QTRY_COMPARE(f.screen->states().onlineState(id(fleetSize)), std::optional<bool>(false));
    }
    f.pass(waitMs);

    // The clicks land on the vehicles the rows showed, and nothing has moved.
    tapRow(f, 4);
    tapRow(f, 5);
    QCOMPARE(f.screen->mutiNum(), (QStringList { id(5), id(4), id(3) }));
    QCOMPARE(selectedPlates(*f.screen), looked);
    QCOMPARE(f.screen->countBadge()->text(), QStringLiteral("3"));
    QCOMPARE(noticeText(f.screen), QString());
    QCOMPARE(rowPlates(*f.screen), fastestFirst);
    // The rows show the current speeds and states.
    for (int row = 0; row <= lastInView; ++row) {
        // Row r shows vehicle 8 - r, whose speed is now 100 - 10n. For example, row 0 (vehicle 8)
        // shows 20 km/h, or nothing when that vehicle has gone offline.
        const int n = fleetSize - row;
        const bool online = !(lastGoesOffline && n == fleetSize);
        QCOMPARE(f.screen->table()->item(row, 1)->text(),
                 online ? QStringLiteral("%1公里/小时").arg(100 - 10 * n) : QString());
    }

    // However the choosing ends, the list settles into order at once.
    if (end == QStringLiteral("done")) {
        clickOn(f, f.screen->doneButton());
        QCOMPARE(f.routes->maps.size(), 1);
        QStringList mapped;
        for (const CarMsgEntity &car : f.routes->maps.first())
            mapped << car.VehicleNO;
        QCOMPARE(mapped, looked);
    } else if (end == QStringLiteral("cancel")) {
        clickOn(f, f.screen->cancelButton());
    } else if (end == QStringLiteral("let go")) {
        // Tapping rows 3 and 5 lets go of id(5) and id(3), which leaves id(4).
        tapRow(f, 3);
        tapRow(f, 5);
        QCOMPARE(f.screen->mutiNum(), QStringList { id(4) });
        tapRow(f, 4);
        QVERIFY(f.screen->mutiNum().isEmpty());
        // Nothing chosen, but the bar is still up and a click still chooses:
        // the orders keep waiting, through another timed order as well.
        QVERIFY(f.screen->isMutiAction());
        QCOMPARE(rowPlates(*f.screen), fastestFirst);
        f.pass(VEMGroupUserMain::speedRefreshIntervalMs);
        QCOMPARE(rowPlates(*f.screen), fastestFirst);
        tapRow(f, 1);
        QCOMPARE(f.screen->mutiNum(), QStringList { id(7) });
        QCOMPARE(selectedPlates(*f.screen), QStringList { fastestFirst.at(1) });
        QCOMPARE(rowPlates(*f.screen), fastestFirst);
        clickOn(f, f.screen->cancelButton());
    } else {
        // Holding row 0 for 500 ms ends the mode while the button is still down, yet the rows must
        // not move until the release.
        const QPoint at = rowCenter(f, 0);
        QTest::mousePress(f.window->windowHandle(), Qt::LeftButton, {}, at);
        f.clock.advance(500);
        QVERIFY(!f.screen->isMutiAction());
        // Not under the held button.
        QCOMPARE(rowPlates(*f.screen), fastestFirst);
        QTest::mouseRelease(f.window->windowHandle(), Qt::LeftButton, {}, at);
    }
    QVERIFY(!f.screen->isMutiAction());
    QCOMPARE(rowPlates(*f.screen), settled);
    QVERIFY(selectedPlates(*f.screen).isEmpty());
}

void TestVEMGroupUserMainList::scrollBarThumbShowsWhereTheListIs()
{
    QStringList plates;
    for (int n = 1; n <= 20; ++n)
        plates << QStringLiteral("皖a000%1").arg(n, 2, 10, QLatin1Char('0'));
    // Twenty rows overflow the list, so the scroll bar shows and can move.
    FleetScreen f(offlineFleet(plates));
    for (int n = 1; n <= 20; ++n)
        setState(*f.screen, n, true);
    f.screen->tableviewReload();
    QScrollBar *bar = f.screen->table()->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const auto [trackTop, trackBottom] = ScrollBarProbe::track(bar);

    // The list at its top: the thumb is drawn at the top of its track.
    const auto atTop = ScrollBarProbe::drawnThumb(bar);
    QVERIFY(atTop);
    // The thumb starts within 3 px of the track's top, and more than 20 px of track remains below
    // it.
    QVERIFY2(atTop->first - trackTop <= 3, qPrintable(QStringLiteral("thumb from %1").arg(atTop->first)));
    QVERIFY(trackBottom - atTop->second > 20);

    // Dragging the thumb down scrolls the list down, and the thumb follows.
    ScrollBarProbe::dragThumb(bar, *atTop, 80);
    const int down = bar->value();
    QVERIFY(down > 0);
    QVERIFY(f.screen->table()->rowAt(0) > 0);
    const auto lower = ScrollBarProbe::drawnThumb(bar);
    QVERIFY(lower);
    QVERIFY(lower->first > atTop->first + 40);

    // Dragging it up scrolls back up.
    ScrollBarProbe::dragThumb(bar, *lower, -40);
    QVERIFY(bar->value() < down);
    QVERIFY(bar->value() > 0);

    // The wheel turned towards the user goes to the end; the thumb is drawn at the bottom.
    ScrollBarProbe::turnWheel(f.screen->table()->viewport(), -20);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(f.screen->table()->rowAt(f.screen->table()->viewport()->height() - 1), 19);
    const auto atEnd = ScrollBarProbe::drawnThumb(bar);
    QVERIFY(atEnd);
    QVERIFY2(trackBottom - atEnd->second <= 3, qPrintable(QStringLiteral("thumb to %1").arg(atEnd->second)));
    ScrollBarProbe::turnWheel(f.screen->table()->viewport(), 20);
    QCOMPARE(bar->value(), 0);
}

void TestVEMGroupUserMainList::reportRepaintsOnlyItsRowInView_data()
{
    QTest::addColumn<bool>("scrolledToTheEnd");
    QTest::addColumn<QList<int>>("vehicles"); // reported at 90 km/h, in this order
    QTest::addColumn<QList<int>>("repaintedRows");
    QTest::newRow("a row in view") << false << QList<int> { 2 } << QList<int> { 1 };
    QTest::newRow("three rows, one frame") << false << QList<int> { 2, 6, 3 } << QList<int> { 1, 2, 4 };
    QTest::newRow("twice in one frame") << false << QList<int> { 2, 2 } << QList<int> { 1 };
    QTest::newRow("the same speed") << false << QList<int> { 1 } << QList<int>();
    QTest::newRow("out of view") << false << QList<int> { 18 } << QList<int>();
    QTest::newRow("offline, no speed shown") << false << QList<int> { 4 } << QList<int>();
    QTest::newRow("scrolled, a row come into view") << true << QList<int> { 18 } << QList<int> { 16 };
    QTest::newRow("scrolled, a row gone out of view") << true << QList<int> { 2 } << QList<int>();
}

void TestVEMGroupUserMainList::reportRepaintsOnlyItsRowInView()
{
    QFETCH(bool, scrolledToTheEnd);
    QFETCH(QList<int>, vehicles);
    QFETCH(QList<int>, repaintedRows);
    QStringList plates;
    for (int n = 1; n <= 20; ++n)
        plates << QStringLiteral("皖a000%1").arg(n, 2, 10, QLatin1Char('0'));
    FleetScreen f(offlineFleet(plates));
    for (int n = 1; n <= 20; ++n)
        setState(*f.screen, n, n != 4);
    setSpeed(*f.screen, 1, 90);
    f.screen->tableviewReload();
    FleetTableView *table = f.screen->table();
    // Vehicles 1 to 3 stand in rows 0 to 2, vehicle n above 4 in row n - 2,
    // the offline vehicle 4 last.
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("皖A00002"));
    QCOMPARE(table->item(4, 0)->text(), QStringLiteral("皖A00006"));
    // Rows 0 to 10 are in view before scrolling and 9 to 19 after. Vehicle 18 (row 16) is in view
    // only when scrolled, and vehicle 2 (row 1) only when not.
    QCOMPARE(table->rowsInView(), std::pair(0, 10));
    if (scrolledToTheEnd) {
        ScrollBarProbe::turnWheel(table->viewport(), -20);
        QCOMPARE(table->rowsInView(), std::pair(9, 19));
    }
    const int offset = table->verticalScrollBar()->value();
    // Advancing a frame and processing events twice lets paints left from setup finish before the
    // recorders are installed.
    f.clock.advance(FleetTableView::frameMs);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    PaintRecorder recorder(table->viewport());
    PaintRecorder refreshButton(f.screen->refreshBtn());
    PaintRecorder header(f.screen->lable());

    // Vehicle 1 is already at 90 km/h, so its report changes nothing on screen.
    for (int vehicle : vehicles)
        setSpeed(*f.screen, vehicle, 90);
    // Nothing before the frame.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.paints.size(), 0);
    // Changes are held until the next frame and then painted as one region. For example, vehicles
    // 2, 6 and 3 give rows 1, 4 and 2, which arrive as a single paint event covering three row
    // bands.
    f.clock.advance(FleetTableView::frameMs);
    QCoreApplication::processEvents();

    QRegion expected;
    for (int row : repaintedRows)
        expected += QRect(0, row * FleetTableView::rowHeight - offset, table->viewport()->width(),
                          FleetTableView::rowHeight);
    QCOMPARE(recorder.paints.size(), repaintedRows.isEmpty() ? 0 : 1);
    if (!repaintedRows.isEmpty())
        QCOMPARE(recorder.paints.first(), expected);
    for (int row : repaintedRows)
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("90公里/小时"));
    // Nothing else that a report leaves as it was is painted again.
    QCOMPARE(refreshButton.paints.size(), 0);
    QCOMPARE(header.paints.size(), 0);
}

void TestVEMGroupUserMainList::renderedList()
{
    FleetScreen f(offlineFleet({ "皖a61234", "皖a00002", "皖a2x003", "皖b00004", "皖c00005", "皖a00006" },
                               { "皖b00004", "皖a00006" }));
    setState(*f.screen, 1, true);
    setState(*f.screen, 2, true);
    setState(*f.screen, 4, true);
    setState(*f.screen, 5, false);
    setState(*f.screen, 6, false);
    setSpeed(*f.screen, 1, 62);
    setSpeed(*f.screen, 4, 35);
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    f.screen->tableviewReload();
    longPressRow(f, 1);
    tapRow(f, 2);

    // Grabs the whole window with rows 1 and 2 chosen and saves the picture next to the test
    // binary for a person to look at. The case checks only that an image was made and saved.
    const QImage image = f.window->grab().toImage();
    QVERIFY(!image.isNull());
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fleet_list.png"));
    QVERIFY(image.save(path));
    qInfo("rendered to %s", qPrintable(path));
}

QUONDA_TEST(TestVEMGroupUserMainList)
#include "tst_VEMGroupUserMainList.moc"
