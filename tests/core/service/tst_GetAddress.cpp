/*
 * Checks the address lookups against two local fake geocoders: a primary one that answers with
 * street, point and door-plate entries, and a fallback one that answers with formatted text. init
 * points the deployment settings at both fakes and gives each the same place, and cleanup empties
 * them, so every test and data row starts from that one place. joinAddress and joinSimpleAddress
 * are checked on hand-built records, without a network. The lookups run through callWhileServing,
 * and each fake's recorded requests show what was sent. The last test follows the screens' order:
 * the primary record joined into text, then the fallback text when that text is empty.
 */
#include "core/service/GetAddress.h"
#include "core/util/Deployment.h"

#include "TestRegistry.h"
#include "peers/FakeGeocoder.h"
#include "peers/PeerWait.h"

#include <QJsonObject>
#include <QTest>

namespace {
// Builds one address entry in the shape the primary service returns. The distance key is left out
// when no valid distance is given, which is how rows test a point without a distance.
QVariantMap entry(const QVariant &status, const QString &admName, const QString &name,
                  const QVariant &distance = QVariant())
{
    QVariantMap out { { QStringLiteral("status"), status },
                      { QStringLiteral("admName"), admName },
                      { QStringLiteral("name"), name } };
    if (distance.isValid())
        out.insert(QStringLiteral("distance"), distance);
    return out;
}

// Builds a lookup record. An invalid QVariant leaves that slot out entirely, so rows can test a
// missing street, point or door plate separately from an invalid one.
QVariantMap lookup(const QVariant &street, const QVariant &poi, const QVariant &doorPlate)
{
    QVariantMap out;
    if (street.isValid())
        out.insert(QStringLiteral("street"), street);
    if (poi.isValid())
        out.insert(QStringLiteral("poi"), poi);
    if (doorPlate.isValid())
        out.insert(QStringLiteral("doorPlate"), doorPlate);
    return out;
}

const QString beijing = QStringLiteral("北京市东城区");
} // namespace

class TestGetAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void joinAddress_data();
    void joinAddress();
    void joinSimpleAddress();
    void primaryLookup();
    void primaryFailuresGiveEmptyRecord_data();
    void primaryFailuresGiveEmptyRecord();
    void fallbackText_data();
    void fallbackText();
    void fallbackFailuresGiveEmptyText_data();
    void fallbackFailuresGiveEmptyText();
    void slotHoldingAnErrorSkipsTheLookup();
    void callerRoadFallsBack();

private:
    // Both fakes live for the whole class and start listening once, in initTestCase. Only their
    // places, requests and scripts are reset between tests.
    FakeGeocoder m_primary { FakeGeocoder::Kind::Primary };
    FakeGeocoder m_fallback { FakeGeocoder::Kind::Fallback };
};

void TestGetAddress::initTestCase()
{
    QVERIFY(m_primary.listenLocal());
    QVERIFY(m_fallback.listenLocal());
}

void TestGetAddress::init()
{
    // The overrides make the lookups go to the fakes' local addresses. cleanup clears them again.
    Deployment::setValue(Deployment::GeocoderPrimary, m_primary.baseUrl());
    Deployment::setValue(Deployment::GeocoderFallback, m_fallback.baseUrl());
    // The primary place has a valid street, a valid point 120.7 away and a door plate with status
    // 0. The joined text is therefore built from the street and the point.
    m_primary.addPlace(FakePlace { 39.908692, 116.397477, FakeGeocoder::entry(1, beijing, QStringLiteral("东长安街")),
                                   FakeGeocoder::entry(1, beijing, QStringLiteral("天安门"), 120.7),
                                   FakeGeocoder::entry(0, beijing, QStringLiteral("1号")), QString() });
    // The fallback place holds only formatted text. That text starts with the country name, which
    // getGoogleMap is expected to strip.
    m_fallback.addPlace(FakePlace { 39.908692, 116.397477, {}, {}, {}, QStringLiteral("中国北京市东城区东长安街") });
}

void TestGetAddress::cleanup()
{
    // Without this, a script set by one row would answer the next row's request.
    for (FakeGeocoder *fake : { &m_primary, &m_fallback }) {
        fake->clearPlaces();
        fake->clearRequests();
        fake->clearScripts();
    }
    Deployment::clearOverrides();
}

void TestGetAddress::joinAddress_data()
{
    QTest::addColumn<QVariantMap>("record");
    QTest::addColumn<QString>("expected");

    const QVariantMap street = entry(1, beijing, QStringLiteral("东长安街"));
    const QVariantMap poi = entry(1, beijing, QStringLiteral("天安门"), 120.7);
    // The joined text is the street's admName, the street name, the marker 距, the point name, the
    // distance and 米. The distance 120.7 becomes 120, cut rather than rounded. The invalid door
    // plate adds nothing.
    QTest::newRow("street and point") << lookup(street, poi, entry(0, "x", "y")) << "北京市东城区东长安街距天安门120米";
    // A status given as the text "1" counts as valid, the same as the number 1.
    QTest::newRow("status as text") << lookup(entry("1", beijing, "东长安街"), poi, QVariant())
                                    << "北京市东城区东长安街距天安门120米";
    // When the street is invalid, the door plate supplies both the admName and the name.
    QTest::newRow("door plate when the street is not valid")
        << lookup(entry(0, "a", "b"), poi, entry(1, beijing, QStringLiteral("正义路2号")))
        << "北京市东城区正义路2号距天安门120米";
    // When a street supplies the text, the point's own status is not checked: status 0 still adds
    // its name and the distance 30.
    QTest::newRow("invalid point still gives its distance")
        << lookup(street, entry(0, "z", QStringLiteral("故宫"), 30), QVariant()) << "北京市东城区东长安街距故宫30米";
    // A negative distance drops the whole point part, its name included.
    QTest::newRow("negative distance left out")
        << lookup(street, entry(1, "z", QStringLiteral("故宫"), -1), QVariant()) << "北京市东城区东长安街";
    QTest::newRow("no point") << lookup(street, QVariant(), QVariant()) << "北京市东城区东长安街";
    // A distance sent as text with a unit still gives whole metres: "45.9米" becomes 45.
    QTest::newRow("distance as text") << lookup(street, entry(1, "z", QStringLiteral("故宫"), "45.9米"), QVariant())
                                      << "北京市东城区东长安街距故宫45米";
    // With no valid street or door plate, a valid point alone gives its admName, its name and its
    // distance.
    QTest::newRow("only the point valid")
        << lookup(entry(0, "a", "b"), poi, entry(0, "c", "d")) << "北京市东城区距天安门120米";
    // An invalid point gives nothing on its own. Status 2 counts as invalid, the same as 0.
    QTest::newRow("nothing valid") << lookup(entry(0, "a", "b"), entry(0, "c", "d", 5), entry(2, "e", "f")) << "";
    // The status text must be exactly "1"; "01" does not count.
    QTest::newRow("status 01 is not 1") << lookup(entry("01", "a", "b"), QVariant(), QVariant()) << "";
    // Commas are removed from every piece. The point's empty admName adds nothing.
    QTest::newRow("commas removed") << lookup(entry(1, QStringLiteral("北京市,东城区"), QStringLiteral("东,长安街")),
                                              entry(1, "", QStringLiteral("天,安门"), 1), QVariant())
                                    << "北京市东城区东长安街距天安门1米";
    // 1e12 is written out in full digits, not in exponent form.
    QTest::newRow("huge distance") << lookup(street, entry(1, "", "p", 1e12), QVariant())
                                   << "北京市东城区东长安街距p1000000000000米";
    QTest::newRow("empty record") << QVariantMap() << "";
    // Slots that hold a string or a number instead of a map count as missing.
    QTest::newRow("entries not records") << lookup(QStringLiteral("x"), 5, QVariant()) << "";
}

void TestGetAddress::joinAddress()
{
    QFETCH(QVariantMap, record);
    QTEST(GetAddress::joinAddress(record), "expected");
}

void TestGetAddress::joinSimpleAddress()
{
    // joinSimpleAddress returns an admName, not a name. Here the valid door plate's "door" is
    // chosen over the valid point.
    QCOMPARE(GetAddress::joinSimpleAddress(lookup(entry(0, "a", "b"), entry(1, "p,oi", "c"), entry(1, "door", "d"))),
             QStringLiteral("door"));
    // Without a door plate, the valid point's admName is used, with its comma removed.
    QCOMPARE(GetAddress::joinSimpleAddress(lookup(entry(0, "a", "b"), entry(1, "p,oi", "c"), QVariant())),
             QStringLiteral("poi"));
    // An invalid street on its own gives an empty string.
    QCOMPARE(GetAddress::joinSimpleAddress(lookup(entry(0, "a", "b"), QVariant(), QVariant())), QString());
}

void TestGetAddress::primaryLookup()
{
    // getCoordinatesAddress takes the longitude first and the latitude second.
    const QVariantMap record = callWhileServing(
        [] { return GetAddress::getCoordinatesAddress(QStringLiteral("116.397477"), QStringLiteral("39.908692")); });
    // Exactly one request is sent, and the record comes back with all three slots as the fake sent
    // them.
    QCOMPARE(m_primary.requests().size(), 1);
    // Latitude first, whatever the order of the arguments.
    QCOMPARE(m_primary.requests().first().target(), QStringLiteral("/regeocoding?l=39.908692,116.397477&type=111"));
    QCOMPARE(record.value(QStringLiteral("street")).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("东长安街"));
    QCOMPARE(record.value(QStringLiteral("poi")).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("天安门"));
    QCOMPARE(record.value(QStringLiteral("doorPlate")).toMap().value(QStringLiteral("name")).toString(),
             QStringLiteral("1号"));
    QCOMPARE(GetAddress::joinAddress(record), QStringLiteral("北京市东城区东长安街距天安门120米"));
}

void TestGetAddress::primaryFailuresGiveEmptyRecord_data()
{
    // Each script replaces the fake's answer for /regeocoding with one kind of failure.
    QTest::addColumn<FakeScript>("script");
    FakeScript two;
    // A well-formed list of only two entries is refused, so the record is empty rather than partly
    // filled.
    two.rawBody = R"({"addrList":[{"status":1,"admName":"a","name":"b"},{"status":1,"admName":"c","name":"d"}]})";
    FakeScript notJson;
    notJson.rawBody = "<html>";
    FakeScript listNotArray;
    listNotArray.rawBody = R"({"addrList":{"a":1}})";
    FakeScript notFound;
    notFound.status = 404;
    FakeScript okBodyWith500;
    okBodyWith500.status = 500;
    // The body would parse, but with status 500 it is not used.
    okBodyWith500.rawBody = R"({"addrList":[{},{},{}]})";
    FakeScript dropped;
    dropped.dropConnection = true;
    QTest::newRow("two entries") << two;
    QTest::newRow("not json") << notJson;
    QTest::newRow("list not an array") << listNotArray;
    QTest::newRow("404") << notFound;
    QTest::newRow("500 with a good body") << okBodyWith500;
    QTest::newRow("dropped") << dropped;
}

void TestGetAddress::primaryFailuresGiveEmptyRecord()
{
    QFETCH(FakeScript, script);
    // script() returns a reference, and the assignment makes the fake use this script for the next
    // request to that path.
    m_primary.script(QStringLiteral("/regeocoding")) = script;
    ServiceError error;
    const QVariantMap record = callWhileServing([&error] {
        return GetAddress::getCoordinatesAddress(QStringLiteral("116.397477"), QStringLiteral("39.908692"), &error);
    });
    QVERIFY(record.isEmpty());
    // All of these failures give an empty record without setting the error slot.
    QVERIFY(!error.isSet());
    QCOMPARE(GetAddress::joinAddress(record), QString());
}

void TestGetAddress::fallbackText_data()
{
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("expected");
    // Only a country name at the very start is dropped.
    QTest::newRow("country dropped") << "中国北京市东城区东长安街"
                                     << "北京市东城区东长安街";
    // A blank followed by the postcode label ends the address there.
    QTest::newRow("postcode dropped") << "中国北京市东城区 邮政编码: 100006"
                                      << "北京市东城区";
    // The country name inside the text is kept.
    QTest::newRow("country inside a name kept") << "北京市西城区中国银行"
                                                << "北京市西城区中国银行";
    // Without the blank before the label, the text is kept whole.
    QTest::newRow("postcode without a blank") << "北京市邮政编码100006"
                                              << "北京市邮政编码100006";
    // A result of a single character gives empty text.
    QTest::newRow("one character") << "京"
                                   << "";
    QTest::newRow("plain") << "Main Street 1"
                           << "Main Street 1";
}

void TestGetAddress::fallbackText()
{
    QFETCH(QString, formatted);
    // Replaces the place set up in init, so the fake answers with this row's formatted text.
    m_fallback.clearPlaces();
    m_fallback.addPlace(FakePlace { 39.908692, 116.397477, {}, {}, {}, formatted });
    const QString text = callWhileServing(
        [] { return GetAddress::getGoogleMap(QStringLiteral("39.908692"), QStringLiteral("116.397477")); });
    QTEST(text, "expected");
    // The query puts the latitude first, the same order as getGoogleMap's own arguments.
    QCOMPARE(m_fallback.requests().first().target(),
             QStringLiteral("/maps/api/geocode/json?sensor=true&language=zh-CN&latlng=39.908692,116.397477"));
}

void TestGetAddress::fallbackFailuresGiveEmptyText_data()
{
    QTest::addColumn<FakeScript>("script");
    QTest::addColumn<QString>("latitude");
    // "none" has no script, so the fake answers from its places. Latitude 10 is far from the
    // seeded place, so nothing is found.
    FakeScript none;
    FakeScript notFound;
    notFound.status = 404;
    FakeScript noResults;
    noResults.rawBody = R"({"results":[],"status":"ZERO_RESULTS"})";
    FakeScript numberAddress;
    // A number in formatted_address is not taken as text.
    numberAddress.rawBody = R"({"results":[{"formatted_address":12345}]})";
    FakeScript resultsNotList;
    resultsNotList.rawBody = R"({"results":"x"})";
    QTest::newRow("nowhere near a place") << none << "10.000000";
    QTest::newRow("404") << notFound << "39.908692";
    QTest::newRow("no results") << noResults << "39.908692";
    QTest::newRow("address not text") << numberAddress << "39.908692";
    QTest::newRow("results not a list") << resultsNotList << "39.908692";
}

void TestGetAddress::fallbackFailuresGiveEmptyText()
{
    QFETCH(FakeScript, script);
    QFETCH(QString, latitude);
    m_fallback.script(QStringLiteral("/maps/api/geocode/json")) = script;
    const QString text
        = callWhileServing([latitude] { return GetAddress::getGoogleMap(latitude, QStringLiteral("116.397477")); });
    // Every one of these failures gives an empty QString.
    QCOMPARE(text, QString());
}

void TestGetAddress::slotHoldingAnErrorSkipsTheLookup()
{
    // When the error slot already holds an error, both lookups return at once.
    ServiceError earlier = ServiceError::networkStatus(ServiceError::RequestFailed);
    QVERIFY(callWhileServing([&earlier] {
                return GetAddress::getCoordinatesAddress(QStringLiteral("116.397477"), QStringLiteral("39.908692"),
                                                         &earlier);
            }).isEmpty());
    QCOMPARE(callWhileServing([&earlier] {
                 return GetAddress::getGoogleMap(QStringLiteral("39.908692"), QStringLiteral("116.397477"), &earlier);
             }),
             QString());
    // The slot still holds code 2 afterwards, and neither fake received a request.
    QCOMPARE(earlier.code, 2);
    QVERIFY(m_primary.requests().isEmpty());
    QVERIFY(m_fallback.requests().isEmpty());
}

// The order every screen uses: the primary service, then the fallback when
// the primary gave no text.
void TestGetAddress::callerRoadFallsBack()
{
    // With status 503 the primary record is empty, so joinAddress returns empty text and the
    // caller moves on to the fallback.
    m_primary.script(QStringLiteral("/regeocoding")).status = 503;
    const QString text = callWhileServing([] {
        const QString lat = QStringLiteral("39.908692");
        const QString lon = QStringLiteral("116.397477");
        QString address = GetAddress::joinAddress(GetAddress::getCoordinatesAddress(lon, lat));
        if (address.isEmpty())
            address = GetAddress::getGoogleMap(lat, lon);
        return address;
    });
    // This is the fallback text from init, minus its leading country name.
    QCOMPARE(text, QStringLiteral("北京市东城区东长安街"));
    QCOMPARE(m_primary.requests().size(), 1);
    QCOMPARE(m_fallback.requests().size(), 1);
}

QUONDA_TEST(TestGetAddress)
#include "tst_GetAddress.moc"
