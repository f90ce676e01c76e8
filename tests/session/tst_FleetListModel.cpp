/*
 * Drives a fleet screen with relay bytes and checks what its table, counters and label show, then
 * checks the list model and the row cell on their own. Each vehicle gets an eleven-character
 * terminal ID and a zero-padded plate. State answers and position reports go to the screen's read
 * handler, and advancing f.clock fires the timed re-sort by speed. The model test hands in a list
 * getter, a state table and a refresh flag, so it can change each input and read the cells back.
 */
#include "FleetRelay.h"
#include "FleetTestSupport.h"

#include "session/fleet/FleetListModel.h"
#include "session/fleet/GroupViewCell.h"

#include "TestRegistry.h"

#include <QLabel>
#include <QTest>

using namespace FleetTestSupport;

namespace {
// Pads n to seven digits after a fixed prefix, so id(1) is 13600000001 and every ID has eleven
// characters.
QString id(int n)
{
    return QStringLiteral("1360%1").arg(n, 7, 10, QLatin1Char('0'));
}

GroupMsgEntity bigFleet(int size)
{
    QVariantList cars;
    for (int i = 1; i <= size; ++i)
        cars << car(QStringLiteral("皖F%1").arg(i, 5, 10, QLatin1Char('0')), id(i));
    return fleet(cars);
}

// Passes the bytes to the screen's read handler as if they came from its own socket.
void feed(VEMGroupUserMain &screen, const QByteArray &bytes)
{
    screen.didReadData(screen.socket(), bytes, 0);
}

// Joins the plate and the speed-or-state column of each of the first count rows, and stops early
// if the table has fewer rows.
QStringList shownRows(const VEMGroupUserMain &screen, int count)
{
    QStringList rows;
    for (int row = 0; row < count && row < screen.table()->rowCount(); ++row)
        rows << screen.table()->item(row, 0)->text() + QLatin1Char(' ') + screen.table()->item(row, 1)->text();
    return rows;
}
} // namespace

class TestFleetListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void speedsFollowReportsAfterTheTimedOrder();
    void countersFollowEachAnswer();
    void reportsDoNotReorderTheList();
    void rowsAreMadeWhenAsked();
    void groupViewCell();
};

void TestFleetListModel::speedsFollowReportsAfterTheTimedOrder()
{
    // Three vehicles answer online with no report yet, so each shows a speed of 0.
    FleetScreen f(bigFleet(3));
    for (int n = 1; n <= 3; ++n)
        feed(*f.screen, FleetRelay::stateAnswer(id(n), true));
    QCOMPARE(shownRows(*f.screen, 3),
             (QStringList { "皖F00001 0公里/小时", "皖F00002 0公里/小时", "皖F00003 0公里/小时" }));
    // A report value of 600 shows as 60 and 355 as 35, so the value is divided by ten and the
    // fraction dropped.
    feed(*f.screen, FleetRelay::positionReport(id(3), 600));
    feed(*f.screen, FleetRelay::positionReport(id(2), 355));
    // No reload: one timed order and the rows in view show the new order and speeds.
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    QCOMPARE(shownRows(*f.screen, 3),
             (QStringList { "皖F00003 60公里/小时", "皖F00002 35公里/小时", "皖F00001 0公里/小时" }));
    feed(*f.screen, FleetRelay::positionReport(id(1), 900));
    // After the next tick, vehicle 1 at 90 leads the list.
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    QCOMPARE(shownRows(*f.screen, 1), QStringList { "皖F00001 90公里/小时" });
}

void TestFleetListModel::countersFollowEachAnswer()
{
    constexpr int size = 2000;
    FleetScreen f(bigFleet(size));
    for (int n = 1; n <= size; ++n) {
        // Every third vehicle answers offline. By the tenth answer vehicles 1, 2, 4, 5, 7, 8 and
        // 10 are online, giving 7, while the label's total already shows the fleet size of 2000
        // and not the 10 answers counted.
        feed(*f.screen, FleetRelay::stateAnswer(id(n), n % 3 != 0));
        if (n == 10) {
            QCOMPARE(f.screen->states().allNum(), 10);
            QCOMPARE(f.screen->states().onlineNum(), 7);
            QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:2000    在线数量:7"));
        }
    }
    QCOMPARE(f.screen->states().allNum(), size);
    // 2000 minus the 666 multiples of three gives 1334 online.
    QCOMPARE(f.screen->states().onlineNum(), size - size / 3);
    // A repeated answer changes nothing; a change of state moves one count.
    feed(*f.screen, FleetRelay::stateAnswer(id(1), true));
    QCOMPARE(f.screen->states().onlineNum(), size - size / 3);
    feed(*f.screen, FleetRelay::stateAnswer(id(1), false));
    QCOMPARE(f.screen->states().onlineNum(), size - size / 3 - 1);
    QCOMPARE(f.screen->lable()->text(), QStringLiteral("车辆总数:2000    在线数量:%1").arg(size - size / 3 - 1));
    QCOMPARE(f.screen->table()->rowCount(), size);
    // Online first once every vehicle has answered.
    QCOMPARE(f.screen->table()->item(0, 0)->text(), QStringLiteral("皖F00002"));
}

void TestFleetListModel::reportsDoNotReorderTheList()
{
    FleetScreen f(bigFleet(4));
    for (int n = 1; n <= 4; ++n)
        feed(*f.screen, FleetRelay::stateAnswer(id(n), n != 2));
    feed(*f.screen, FleetRelay::positionReport(id(4), 800));
    f.clock.advance(VEMGroupUserMain::speedRefreshIntervalMs);
    const QVariantList bySpeed = f.screen->carmsgs();
    QCOMPARE(FleetStateTable::terminalIdOf(bySpeed.first()), id(4));
    // Reports keep the timed order; a state answer puts the list in state order.
    feed(*f.screen, FleetRelay::positionReport(id(1), 100));
    QCOMPARE(f.screen->carmsgs(), bySpeed);
    // Vehicle 2's answer repeats its state, yet the list is still put in state order.
    feed(*f.screen, FleetRelay::stateAnswer(id(2), false));
    QCOMPARE(f.screen->carmsgs(), f.screen->states().stateOrder(bySpeed));
}

void TestFleetListModel::rowsAreMadeWhenAsked()
{
    FleetStateTable states;
    QVariantList cars { car(QStringLiteral("皖a1"), id(1)),
                        car(QStringLiteral("皖a2"), id(2), QString(), 0, QStringLiteral("FALSE")) };
    states.setFleet(cars);
    bool refershOk = false;
    // The refresh flag is read on each data call, but the row count is taken when the model is
    // built and again at rowsChanged.
    FleetListModel model([&]() -> const QVariantList & { return cars; }, &states, [&] { return refershOk; });
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    // Plates are shown in upper case, and the terminal ID is held under Qt::UserRole.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("皖A1"));
    // While the refresh flag is false, a vehicle without a state shows the querying text; once it
    // is true, the same vehicle shows the other text.
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("查询中..."));
    QCOMPARE(model.index(1, 0).data(Qt::UserRole).toString(), id(2));
    refershOk = true;
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("手机号不正确"));
    states.setOnlineState(id(2), true);
    states.setSpeed(id(2), 48);
    // A table speed of 48 shows as 48, so the model does not do the division by ten seen on the
    // screen's reports; an online row also gets its own foreground colour.
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("48公里/小时"));
    QCOMPARE(model.index(1, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xCD, 0x69, 0xC9));
    // A longer list is taken in by a reload, or by rowsChanged when the count differs.
    cars << car(QStringLiteral("皖a3"), id(3));
    QCOMPARE(model.rowCount(), 2);
    model.rowsChanged();
    QCOMPARE(model.rowCount(), 3);
}

void TestFleetListModel::groupViewCell()
{
    GroupViewCell cell;
    QVERIFY(cell.vehicleNumber() && cell.speed() && cell.isOnline());
    // All three labels use plain text, so markup set on them is shown as written.
    QCOMPARE(cell.vehicleNumber()->textFormat(), Qt::PlainText);
    QCOMPARE(cell.speed()->textFormat(), Qt::PlainText);
    QCOMPARE(cell.isOnline()->textFormat(), Qt::PlainText);
    QVERIFY(!cell.userMain());
    // The cell does not own the screen; the test deletes it itself.
    auto *screen = new VEMGroupUserMain;
    cell.setUserMain(screen);
    QCOMPARE(cell.userMain(), screen);
    cell.vehicleNumber()->setText(QStringLiteral("<b>皖A1</b>"));
    QCOMPARE(cell.vehicleNumber()->text(), QStringLiteral("<b>皖A1</b>"));
    // The back-reference never keeps the screen: it goes with it.
    delete screen;
    QVERIFY(!cell.userMain());
}

QUONDA_TEST(TestFleetListModel)
#include "tst_FleetListModel.moc"
