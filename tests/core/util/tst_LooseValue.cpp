/*
 * Pins down how LooseValue turns loosely typed QVariant values into integers, doubles, booleans,
 * strings, maps and lists. Those values may come from JSON, property lists or free text. Each
 * data-driven slot pairs one input variant with the result it must give. The number readers skip
 * leading blanks, accept a sign, take the longest number prefix and ignore what follows, and
 * unreadable inputs come out as zero, false or a null string. The last slot switches the number
 * locale to a decimal comma and checks that formatting and parsing still use a point.
 */
#include "core/util/LooseValue.h"

#include "NumberLocale.h"
#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

class TestLooseValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void intValue_data();
    void intValue();
    void doubleValue_data();
    void doubleValue();
    void boolValue_data();
    void boolValue();
    void stringValue_data();
    void stringValue();
    void isNullOrEmpty_data();
    void isNullOrEmpty();
    void mapAndListValues();
    void numbersIgnoreTheLocale();
};

void TestLooseValue::intValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("expected");
    // Digits are read up to the first non-digit, so the unit text after 35 is ignored.
    QTest::newRow("speed text with unit") << QVariant(QStringLiteral("35公里/小时")) << qint64(35);
    QTest::newRow("leading blank and sign") << QVariant(QStringLiteral(" -5")) << qint64(-5);
    QTest::newRow("plus sign") << QVariant(QStringLiteral("+12abc")) << qint64(12);
    // Integer reading stops at the point, so 12.9 becomes 12; it is not rounded to 13.
    QTest::newRow("decimal text") << QVariant(QStringLiteral("12.9")) << qint64(12);
    QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << qint64(0);
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << qint64(0);
    // A sign with no digits after it reads as 0.
    QTest::newRow("sign only") << QVariant(QStringLiteral("-")) << qint64(0);
    // Twenty nines is far above LLONG_MAX, which is about 9.22e18, so the result clamps to the
    // maximum instead of wrapping round or falling back to 0.
    QTest::newRow("overflow saturates") << QVariant(QStringLiteral("99999999999999999999")) << qint64(LLONG_MAX);
    QTest::newRow("number") << QVariant(605) << qint64(605);
    // A double variant is truncated toward zero: 60.9 gives 60.
    QTest::newRow("double number") << QVariant(60.9) << qint64(60);
    QTest::newRow("boolean") << QVariant(true) << qint64(1);
    QTest::newRow("absent") << QVariant() << qint64(0);
    // Containers have no number form and give 0.
    QTest::newRow("dictionary") << QVariant(QVariantMap { { QStringLiteral("a"), 1 } }) << qint64(0);
}

void TestLooseValue::intValue()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, expected);
    QCOMPARE(LooseValue::intValue(value), expected);
}

void TestLooseValue::doubleValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << QVariant(QStringLiteral("0.6")) << 0.6;
    // The six-decimal form that printf-style formatting produces must read as the same double as
    // "0.6".
    QTest::newRow("printf text") << QVariant(QStringLiteral("0.600000")) << 0.6;
    QTest::newRow("blank and unit") << QVariant(QStringLiteral("  -31.5km")) << -31.5;
    QTest::newRow("exponent") << QVariant(QStringLiteral("1.5e3x")) << 1500.0;
    // An "e" with no exponent digits is not taken, so "2e" reads as 2 instead of failing.
    QTest::newRow("dangling exponent") << QVariant(QStringLiteral("2e")) << 2.0;
    QTest::newRow("leading point") << QVariant(QStringLiteral(".5")) << 0.5;
    // A point with no digits after it still yields the integer part: "5." followed by unit text
    // reads as 5.
    QTest::newRow("trailing point") << QVariant(QStringLiteral("5.公里")) << 5.0;
    QTest::newRow("plus sign") << QVariant(QStringLiteral("+2.25")) << 2.25;
    // An upper-case E is accepted, and the exponent's own sign applies: -25 × 10^-1 = -2.5.
    QTest::newRow("negative exponent") << QVariant(QStringLiteral("-25E-1")) << -2.5;
    // The text is more than a hundred characters long, and 3.333… × 10^-1 must come out as the
    // double nearest one third.
    QTest::newRow("longer than a short buffer")
        << QVariant(QStringLiteral("3.") + QString(100, u'3') + QStringLiteral("e-1")) << 0.33333333333333333;
    // Overflow gives an infinity with the text's sign, not 0 and not the largest finite value.
    QTest::newRow("past the largest") << QVariant(QStringLiteral("-1e999")) << -std::numeric_limits<double>::infinity();
    // The fraction below one does not pull the value back into range: 0.5 × 10^999 is still
    // +infinity.
    QTest::newRow("big fraction, big exponent")
        << QVariant(QStringLiteral("0.5e999")) << std::numeric_limits<double>::infinity();
    // Underflow gives 0 rather than failing.
    QTest::newRow("below the smallest") << QVariant(QStringLiteral("1e-999")) << 0.0;
    // Four hundred zeros before the 1 make 10^-401, which is below the smallest subnormal double,
    // so the result is 0.
    QTest::newRow("many zeros before the digit")
        << QVariant(QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1")) << 0.0;
    // A comma ends the number, so "1,5" reads as 1.
    QTest::newRow("comma is not a point") << QVariant(QStringLiteral("1,5")) << 1.0;
    QTest::newRow("nothing") << QVariant(QStringLiteral("km")) << 0.0;
    // Integer variants convert directly.
    QTest::newRow("number") << QVariant(31859600) << 31859600.0;
    QTest::newRow("absent") << QVariant() << 0.0;
}

void TestLooseValue::doubleValue()
{
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    QCOMPARE(LooseValue::doubleValue(value), expected);
}

void TestLooseValue::boolValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false;
    // Any nonzero number in the text counts as true; "007" reads as 7.
    QTest::newRow("text 9") << QVariant(QStringLiteral("9")) << true;
    QTest::newRow("leading zeros") << QVariant(QStringLiteral("007")) << true;
    // The words YES, yes, true and True (after a blank) count as true; NO, false and empty text
    // count as false.
    QTest::newRow("YES") << QVariant(QStringLiteral("YES")) << true;
    QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << true;
    QTest::newRow("true") << QVariant(QStringLiteral("true")) << true;
    QTest::newRow("True after blank") << QVariant(QStringLiteral(" True")) << true;
    QTest::newRow("NO") << QVariant(QStringLiteral("NO")) << false;
    QTest::newRow("false") << QVariant(QStringLiteral("false")) << false;
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << false;
    QTest::newRow("boolean true") << QVariant(true) << true;
    QTest::newRow("boolean false") << QVariant(false) << false;
    // Numeric and boolean variants are true exactly when they are nonzero.
    QTest::newRow("number 2") << QVariant(2) << true;
    QTest::newRow("number 0.0") << QVariant(0.0) << false;
    QTest::newRow("absent") << QVariant() << false;
}

void TestLooseValue::boolValue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(LooseValue::boolValue(value), expected);
}

void TestLooseValue::stringValue_data()
{
    // The values go through QJsonDocument so that the rows use the variant types JSON parsing
    // really gives; JSON null there is a different variant from an absent QVariant().
    const QVariantMap json
        = QJsonDocument::fromJson(R"({"int": 31859600, "real": 31.8596, "tenth": 0.1, "empty": "", "null": null})")
              .object()
              .toVariantMap();
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    // isNull is checked on its own because QString equality treats a null string and an empty
    // string as equal.
    QTest::addColumn<bool>("isNull");
    QTest::newRow("text") << QVariant(QStringLiteral("皖A12345")) << QStringLiteral("皖A12345") << false;
    // Present but empty text must give an empty string that is not null, which keeps it apart from
    // an absent value.
    QTest::newRow("empty text is not absent") << QVariant(QStringLiteral("")) << QString() << false;
    QTest::newRow("JSON empty text") << json.value(QStringLiteral("empty")) << QString() << false;
    QTest::newRow("JSON integer") << json.value(QStringLiteral("int")) << QStringLiteral("31859600") << false;
    QTest::newRow("JSON real") << json.value(QStringLiteral("real")) << QStringLiteral("31.8596") << false;
    // The shortest text that reads back to the same double is used, so 0.1 prints as "0.1" with no
    // long tail of digits.
    QTest::newRow("shortest real") << json.value(QStringLiteral("tenth")) << QStringLiteral("0.1") << false;
    // A double with no fractional part prints without a point.
    QTest::newRow("integral double") << QVariant(8667.0) << QStringLiteral("8667") << false;
    // Booleans print as "1" (or, by the same rule, as "0").
    QTest::newRow("boolean") << QVariant(true) << QStringLiteral("1") << false;
    QTest::newRow("JSON null") << json.value(QStringLiteral("null")) << QString() << true;
    QTest::newRow("absent") << QVariant() << QString() << true;
    // A list has no string form and gives a null string, just as an absent value does.
    QTest::newRow("list") << QVariant(QVariantList { 1 }) << QString() << true;
}

void TestLooseValue::stringValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QFETCH(bool, isNull);
    const QString text = LooseValue::stringValue(value);
    QCOMPARE(text.isNull(), isNull);
    QCOMPARE(text, expected);
}

void TestLooseValue::isNullOrEmpty_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("JSON null") << QJsonDocument::fromJson(R"({"a":null})").object().toVariantMap().value("a") << true;
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << true;
    // The exact texts "null" and "(null)" count as empty, but "NULL" does not, so the match
    // depends on case.
    QTest::newRow("null text") << QVariant(QStringLiteral("null")) << true;
    QTest::newRow("(null) text") << QVariant(QStringLiteral("(null)")) << true;
    QTest::newRow("NULL upper case") << QVariant(QStringLiteral("NULL")) << false;
    // A blank is not trimmed away, so " " is not empty.
    QTest::newRow("one blank") << QVariant(QStringLiteral(" ")) << false;
    QTest::newRow("plate") << QVariant(QStringLiteral("皖A12345")) << false;
    // The number 0 is a value, not emptiness.
    QTest::newRow("number 0") << QVariant(0) << false;
    // An empty byte array counts as empty.
    QTest::newRow("empty data") << QVariant(QByteArray()) << true;
}

void TestLooseValue::isNullOrEmpty()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(LooseValue::isNullOrEmpty(value), expected);
}

void TestLooseValue::mapAndListValues()
{
    const QJsonObject object = QJsonDocument::fromJson(R"({"LonLat": {"Lat": 1}, "CarMsg": [{"a": 1}]})").object();
    // A QJsonValue wrapped in a QVariant is recognised as a map, and a wrapped QJsonObject
    // converts to a map whose integer comes back as qint64.
    QVERIFY(LooseValue::isMap(QVariant(object.value(QStringLiteral("LonLat")))));
    QCOMPARE(LooseValue::mapValue(QVariant(object.value(QStringLiteral("LonLat")).toObject())),
             (QVariantMap { { QStringLiteral("Lat"), qint64(1) } }));
    // A wrapped QJsonArray converts to a list with its single element.
    QCOMPARE(LooseValue::listValue(QVariant(object.value(QStringLiteral("CarMsg")).toArray())).size(), 1);
    // QStringList counts as a list, not only QVariantList.
    QVERIFY(LooseValue::isList(QVariant(QStringList { QStringLiteral("a") })));
    QVERIFY(!LooseValue::isMap(QVariant(QStringLiteral("text"))));
    // Wrong kinds give an empty map or list instead of failing.
    QVERIFY(LooseValue::mapValue(QVariant(QStringLiteral("text"))).isEmpty());
    QVERIFY(LooseValue::listValue(QVariant(QVariantMap())).isEmpty());
}

// A desktop that writes decimals with a comma reads and writes the peers'
// and the files' numbers as any other.
void TestLooseValue::numbersIgnoreTheLocale()
{
    // Held for the whole slot, so every call below runs with the decimal-comma setting in force.
    const NumberLocale comma(NumberLocale::DecimalComma);
    // The slot fails with a message, instead of passing without testing anything, when the machine
    // has no decimal-comma locale.
    QVERIFY2(NumberLocale::decimalPoint() == ',', "no decimal-comma locale here (scripts/install-deps makes one)");
    // Six decimals with a point, in the style of printf "%f", whatever the locale says.
    QCOMPARE(LooseValue::formatF(31.8596), QStringLiteral("31.859600"));
    QCOMPARE(LooseValue::formatF(-0.5), QStringLiteral("-0.500000"));
    QCOMPARE(LooseValue::formatF(117.271), QStringLiteral("117.271000"));
    QCOMPARE(LooseValue::doubleValue(QStringLiteral("416.9")), 416.9);
    QCOMPARE(LooseValue::doubleValue(QStringLiteral("  -31.5km")), -31.5);
    // The comma still ends the number here, even though the locale would use it as the decimal
    // mark.
    QCOMPARE(LooseValue::doubleValue(QStringLiteral("1,5")), 1.0);
    QCOMPARE(LooseValue::stringValue(QVariant(0.1)), QStringLiteral("0.1"));
}

QUONDA_TEST(TestLooseValue)
#include "tst_LooseValue.moc"
