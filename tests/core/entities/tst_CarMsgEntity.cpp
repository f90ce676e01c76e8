/*
 * Checks the vehicle, fleet and static-information entities read from service answers, all of
 * which keep their fields as text. Reading keeps an absent key, an empty string and a JSON null
 * apart. A fleet keeps its vehicle list only when CarMsg is a JSON array. The parameter
 * constructor must build the same vehicle as the dictionary reader.
 */
#include "core/entities/CarMsgEntity.h"
#include "core/entities/GroupMsgEntity.h"
#include "core/entities/VehicleStaticInfoEntity.h"

#include "JsonAnswer.h"
#include "TestRegistry.h"

#include <QTest>

class TestCarMsgEntity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vehicleFromLoginAnswer();
    void absentEmptyAndNullAreKeptApart();
    void fleetKeepsItsVehicleList_data();
    void fleetKeepsItsVehicleList();
    void staticInformation();
};

void TestCarMsgEntity::vehicleFromLoginAnswer()
{
    // Numbers where the service sends them read as their digits; "DepartmentName" missing.
    const CarMsgEntity car = CarMsgEntity::initWithDictionary(jsonAnswer(R"({
        "VehicleNO": "皖A12345", "TerminalID": 13800000000, "EndServerDate": "2015-12-31",
        "Available": "True", "PhoneId": "", "AdPhoneId": "0b1c", "DBHost": "10.0.0.1",
        "DBPort": 1433, "PHHost": "127.0.0.1", "PHPort": "9100"})"));
    QCOMPARE(car.VehicleNO, QStringLiteral("皖A12345"));
    // A large number such as 13800000000 must come out as plain digits, with no exponent or
    // decimal point.
    QCOMPARE(car.TerminalID, QStringLiteral("13800000000"));
    QCOMPARE(car.EndServerDate, QStringLiteral("2015-12-31"));
    QCOMPARE(car.Available, QStringLiteral("True"));
    QCOMPARE(car.AdPhoneId, QStringLiteral("0b1c"));
    QCOMPARE(car.DBHost, QStringLiteral("10.0.0.1"));
    QCOMPARE(car.DBPort, QStringLiteral("1433"));
    QCOMPARE(car.PHHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(car.PHPort, QStringLiteral("9100"));
    QVERIFY(car.DepartmentName.isNull());

    // The eleven texts follow the order of the JSON keys above, ending with a null department name
    // to match the missing key.
    const CarMsgEntity same = CarMsgEntity::initWithParameters(
        QStringLiteral("皖A12345"), QStringLiteral("13800000000"), QStringLiteral("2015-12-31"), QStringLiteral("True"),
        QStringLiteral(""), QStringLiteral("0b1c"), QStringLiteral("10.0.0.1"), QStringLiteral("1433"),
        QStringLiteral("127.0.0.1"), QStringLiteral("9100"), QString());
    QCOMPARE(car, same);
}

void TestCarMsgEntity::absentEmptyAndNullAreKeptApart()
{
    const CarMsgEntity car
        = CarMsgEntity::initWithDictionary(jsonAnswer(R"({"PhoneId": "", "AdPhoneId": null, "DBHost": {"x": 1}})"));
    // An empty PhoneId stays an empty, non-null string.
    QVERIFY(!car.PhoneId.isNull());
    QVERIFY(car.PhoneId.isEmpty());
    // JSON null and values that are not texts or numbers read as absent.
    QVERIFY(car.AdPhoneId.isNull());
    QVERIFY(car.DBHost.isNull());
    // VehicleNO is not in the answer at all and so stays null.
    QVERIFY(car.VehicleNO.isNull());
}

void TestCarMsgEntity::fleetKeepsItsVehicleList_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<int>("count");
    // UserID 501 sent as a number here and as text in the other rows reads as the text 501 either
    // way.
    QTest::newRow("two vehicles") << QByteArray(
        R"({"UserID": 501, "CarMsg": [{"VehicleNO": "A"}, {"VehicleNO": "B"}]})")
                                  << true << 2;
    QTest::newRow("empty list") << QByteArray(R"({"UserID": "501", "CarMsg": []})") << true << 0;
    // In this row and the next one, has_value is false, yet carMsgEntities still gives an empty
    // list, just as for an empty array.
    QTest::newRow("no CarMsg") << QByteArray(R"({"UserID": "501"})") << false << 0;
    QTest::newRow("CarMsg not a list") << QByteArray(R"({"UserID": "501", "CarMsg": "none"})") << false << 0;
}

void TestCarMsgEntity::fleetKeepsItsVehicleList()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, hasList);
    QFETCH(int, count);
    const GroupMsgEntity group = GroupMsgEntity::initWithDictionary(jsonAnswer(answer.constData()));
    QCOMPARE(group.UserID, QStringLiteral("501"));
    // has_value separates a missing or non-list CarMsg from an empty list, which the element count
    // alone cannot do.
    QCOMPARE(group.CarMsgs.has_value(), hasList);
    QCOMPARE(group.carMsgEntities().size(), count);
    if (count == 2) {
        QCOMPARE(group.carMsgEntities().at(1).VehicleNO, QStringLiteral("B"));
        // Each element is read with the same rules as a single vehicle, so B's missing TerminalID
        // is null.
        QVERIFY(group.carMsgEntities().at(1).TerminalID.isNull());
    }
}

void TestCarMsgEntity::staticInformation()
{
    const VehicleStaticInfoEntity info = VehicleStaticInfoEntity::initWithDictionary(jsonAnswer(R"({
        "VehicleColorName": "黄色", "VehicleTypeName": "货车", "DepartmentName": "一队", "TransTypeName": "",
        "RegisterDate": "2013-01-01", "EndServerDate": "2015-12-31", "TerminalID": 13800000000,
        "SimNo": "13800000000", "ProductId": 7, "TerminalTypeName": "BD-1"})"));
    QCOMPARE(info.VehicleColorName, QStringLiteral("黄色"));
    QCOMPARE(info.TerminalID, QStringLiteral("13800000000"));
    // ProductId 7, sent as a JSON number, reads as the text 7, not 7.0.
    QCOMPARE(info.ProductId, QStringLiteral("7"));
    // The empty TransTypeName is kept as an empty string, while the missing Description stays
    // null.
    QVERIFY(!info.TransTypeName.isNull());
    QVERIFY(info.Description.isNull());
}

QUONDA_TEST(TestCarMsgEntity)
#include "tst_CarMsgEntity.moc"
