/*
 * Checks the vehicle state table, which keeps online answers, speeds and frames by terminal ID for
 * the current fleet list. Helpers build six vehicles and fill a table from short plate:state:speed
 * entries, so each case gives its expected state, speed and search orders as plate letters. Other
 * cases cover which numbers count as phones, counters that ignore IDs outside the fleet, clearing,
 * the key helpers that normalise plate and ID, and mapping BCD frame-header numbers back to the
 * fleet's own ID text.
 */
#include "session/fleet/FleetStateTable.h"

#include "core/terminal/ByteUtility.h"

#include "TestRegistry.h"

#include <QTest>

namespace {
QVariantMap car(const QString &plate, const QString &terminalId)
{
    return { { QStringLiteral("VehicleNO"), plate }, { QStringLiteral("TerminalID"), terminalId } };
}

QStringList plates(const QVariantList &cars)
{
    QStringList list;
    for (const QVariant &c : cars)
        list << c.toMap().value(QStringLiteral("VehicleNO")).toString();
    return list;
}

// Vehicles "a" to "f" with IDs 1350000000a .. f in upper case where a letter
// stands, so one of them has a number that is not eleven digits.
QVariantList sixCars()
{
    return { car("a", "13500000001"), car("b", "13500000002"), car("c", "1350000000X"),
             car("d", "13500000004"), car("e", "13500000005"), car("f", "13500000006") };
}

// "plate:state[:speed]" with state 1 online, 0 offline, - none.
FleetStateTable tableFrom(const QVariantList &cars, const QStringList &states)
{
    // Finds each entry's terminal ID by plate. A state of - sets no online state, so that vehicle
    // stays unanswered, and a third part sets its speed.
    FleetStateTable table;
    table.setFleet(cars);
    for (const QString &entry : states) {
        const QStringList parts = entry.split(u':');
        QString id;
        for (const QVariant &c : cars) {
            if (c.toMap().value(QStringLiteral("VehicleNO")).toString() == parts.at(0))
                id = FleetStateTable::terminalIdOf(c);
        }
        if (parts.at(1) != QStringLiteral("-"))
            table.setOnlineState(id, parts.at(1) == QStringLiteral("1"));
        if (parts.size() > 2)
            table.setSpeed(id, parts.at(2).toInt());
    }
    return table;
}
} // namespace

class TestFleetStateTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void orders_data();
    void orders();
    void phoneFollowsTheNumberWhenOffline();
    void countersStayWithinTheFleet();
    void clearingKeepsTheFramesAndSpeeds();
    void vehicleKeys();
    void headerNumbersFindTheFleetsIds_data();
    void headerNumbersFindTheFleetsIds();
};

void TestFleetStateTable::orders_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("stateOrder");
    QTest::addColumn<QStringList>("speedOrder");
    QTest::addColumn<QStringList>("searchOrder");

    // State order puts online b, d, e first in list order, then offline a and f, then c, whose ID
    // is not a phone number. Speed order puts e at 60 ahead of b and d in the online group and f
    // at 99 ahead of a in the offline group. Search order keeps the online vehicles in list order,
    // then the rest in list order with c included.
    QTest::newRow("every vehicle answered")
        << QStringList { "a:0", "b:1:0", "c:0", "d:1", "e:1:60", "f:0:99" }
        << QStringList { "b", "d", "e", "a", "f", "c" } // c's number is no phone number
        << QStringList { "e", "b", "d", "f", "a", "c" } // offline f keeps its speed from before
        << QStringList { "b", "d", "e", "a", "c", "f" };
    // With c unanswered, the speed order is the same as the search order, and the state order
    // still puts c last.
    QTest::newRow("one vehicle not answered: no speed order")
        << QStringList { "a:0", "b:1:0", "c:-", "d:1", "e:1:60", "f:0" } << QStringList { "b", "d", "e", "a", "f", "c" }
        << QStringList { "b", "d", "e", "a", "c", "f" } << QStringList { "b", "d", "e", "a", "c", "f" };
    // With no answers, every order keeps the fleet list order.
    QTest::newRow("nothing known") << QStringList {} << QStringList { "a", "b", "c", "d", "e", "f" }
                                   << QStringList { "a", "b", "c", "d", "e", "f" }
                                   << QStringList { "a", "b", "c", "d", "e", "f" };
}

void TestFleetStateTable::orders()
{
    QFETCH(QStringList, states);
    QFETCH(QStringList, stateOrder);
    QFETCH(QStringList, speedOrder);
    QFETCH(QStringList, searchOrder);
    const QVariantList cars = sixCars();
    const FleetStateTable table = tableFrom(cars, states);
    QCOMPARE(plates(table.stateOrder(cars)), stateOrder);
    QCOMPARE(plates(table.speedOrder(cars)), speedOrder);
    QCOMPARE(plates(table.searchOrder(cars)), searchOrder);
}

void TestFleetStateTable::phoneFollowsTheNumberWhenOffline()
{
    const QVariantList cars = sixCars();
    // An online vehicle counts as a phone whatever its ID, an offline one does not when its ID
    // holds a letter as c's does, and d, which never answered, does not.
    const FleetStateTable table = tableFrom(cars, { "a:0", "b:1", "c:0", "d:-" });
    QVERIFY(table.phone(QStringLiteral("13500000001")));
    QVERIFY(table.phone(QStringLiteral("13500000002")));
    QVERIFY(!table.phone(QStringLiteral("1350000000X")));
    QVERIFY(!table.phone(QStringLiteral("13500000004")));
    FleetStateTable online = tableFrom(cars, { "c:1" });
    QVERIFY(online.phone(QStringLiteral("1350000000X")));
}

void TestFleetStateTable::countersStayWithinTheFleet()
{
    // Only a and b answer, so allNum counts 2 answers and not the six vehicles.
    FleetStateTable table = tableFrom(sixCars(), { "a:1", "b:0" });
    // An ID outside the fleet is ignored by the state, speed and frame setters alike.
    table.setOnlineState(QStringLiteral("13999999999"), true);
    table.setSpeed(QStringLiteral("13999999999"), 50);
    table.setFrame(QStringLiteral("13999999999"), QByteArray("frame"));
    QCOMPARE(table.onlineNum(), 1);
    QCOMPARE(table.allNum(), 2);
    QVERIFY(!table.onlineState(QStringLiteral("13999999999")));
    QVERIFY(!table.speed(QStringLiteral("13999999999")));
    QVERIFY(table.frames().isEmpty());

    // A new fleet counts its own vehicles only.
    table.setFleet({ car("a", "13500000001") });
    QCOMPARE(table.onlineNum(), 1);
    QCOMPARE(table.allNum(), 1);
    QVERIFY(table.everyVehicleAnswered());
    // Two vehicles with one terminal ID are two vehicles.
    table.setFleet({ car("a", "13500000001"), car("a2", "13500000001") });
    QCOMPARE(table.onlineNum(), 2);
    QCOMPARE(table.allNum(), 2);
}

void TestFleetStateTable::clearingKeepsTheFramesAndSpeeds()
{
    FleetStateTable table = tableFrom(sixCars(), { "a:1:30", "b:0" });
    table.setFrame(QStringLiteral("13500000001"), QByteArray("frame"));
    // clearStates drops the answers and both counters but keeps speeds and frames.
    table.clearStates();
    QCOMPARE(table.allNum(), 0);
    QCOMPARE(table.onlineNum(), 0);
    QVERIFY(!table.onlineState(QStringLiteral("13500000001")));
    // The last speed stands until a report brings another.
    QCOMPARE(table.speed(QStringLiteral("13500000001")), std::optional<int>(30));
    // With its answer gone, b no longer counts as a phone.
    QVERIFY(!table.phone(QStringLiteral("13500000002")));
    QCOMPARE(table.frames().value(QStringLiteral("13500000001")).toByteArray(), QByteArray("frame"));
}

void TestFleetStateTable::vehicleKeys()
{
    const QVariantMap vehicle { { QStringLiteral("VehicleNO"), QStringLiteral("皖a1b2") },
                                { QStringLiteral("TerminalID"), QStringLiteral("1350000000x") },
                                { QStringLiteral("Available"), QStringLiteral("FaLsE") } };
    // Plate and ID are upper-cased. Available disables a vehicle only as the text false in any
    // case; it does not when missing, when true or when the integer 0.
    QCOMPARE(FleetStateTable::plateOf(vehicle), QStringLiteral("皖A1B2"));
    QCOMPARE(FleetStateTable::terminalIdOf(vehicle), QStringLiteral("1350000000X"));
    QVERIFY(FleetStateTable::isDisabled(vehicle));
    QVERIFY(!FleetStateTable::isDisabled(QVariantMap { { QStringLiteral("Available"), QStringLiteral("true") } }));
    QVERIFY(!FleetStateTable::isDisabled(QVariantMap {}));
    QVERIFY(!FleetStateTable::isDisabled(QVariantMap { { QStringLiteral("Available"), 0 } }));
}

void TestFleetStateTable::headerNumbersFindTheFleetsIds_data()
{
    QTest::addColumn<QByteArray>("header"); // the six BCD bytes of a frame header
    QTest::addColumn<QString>("fleetId");
    // Leading zero digits of the six-byte number are dropped as far as needed to match a fleet ID
    // of ten or eleven digits, while a twelve-digit ID matches all twelve.
    QTest::newRow("eleven digits") << QByteArray::fromHex("013500000001") << "13500000001";
    QTest::newRow("ten digits") << QByteArray::fromHex("001350000002") << "1350000002";
    QTest::newRow("twelve digits") << QByteArray::fromHex("135000000031") << "135000000031";
    QTest::newRow("a letter in the fleet's ID") << QByteArray::fromHex("013500000000") << "1350000000X";
    // A number that matches no fleet vehicle comes back in its eleven-digit text form.
    QTest::newRow("outside the fleet") << QByteArray::fromHex("013999999999") << "13999999999";
    QTest::newRow("not BCD") << QByteArray::fromHex("01350000000a") << "135000000010";
}

void TestFleetStateTable::headerNumbersFindTheFleetsIds()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, fleetId);
    // The fleet holds IDs of ten, eleven and twelve characters, plus one with a lower-case letter
    // that the table upper-cases as vehicleKeys shows.
    FleetStateTable table;
    table.setFleet(
        { car("a", "13500000001"), car("b", "1350000002"), car("c", "135000000031"), car("d", "1350000000x") });
    QCOMPARE(table.fleetIdOfHeaderNumber(header), fleetId);
    // The same as the number's text form finds.
    QCOMPARE(table.fleetIdOfHeaderNumber(header), table.fleetIdOfNumber(ByteUtility::BCDToTerminalIDString(header)));
}

QUONDA_TEST(TestFleetStateTable)
#include "tst_FleetStateTable.moc"
