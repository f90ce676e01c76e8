/*
 * Exercises PropertyList's conversion between QVariant values and property-list bytes, in both XML
 * and binary form. The round-trip rows write each kind of value in both formats and require
 * fromData to give back an equal variant; binary output must begin with the "bplist" magic. Other
 * slots read an XML file like one a phone writes and binary fixtures from another writer, and
 * check that values without a property-list form are dropped. The remaining slots feed in empty,
 * cut, malformed and randomly damaged bytes, which must read as absent or at least not crash.
 */
#include "core/util/PropertyList.h"

#include "TestRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

using Format = PropertyList::Format;
// Registering the enum lets Format serve as a QTest data column for addColumn and QFETCH.
Q_DECLARE_METATYPE(PropertyList::Format)

class TestPropertyList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void readsAPhoneWrittenXmlFile();
    void leavesOutValuesWithoutAPropertyListForm();
    void malformedInputIsNotAPropertyList_data();
    void malformedInputIsNotAPropertyList();
    void truncatedAndFlippedBinaryNeverCrashes();
    void readsBinaryFromAnotherWriter();
};

void TestPropertyList::roundTrip_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QVariant>("value");

    // A local time with whole seconds; it must compare equal after both encodings.
    const QDateTime date(QDate(2014, 3, 9), QTime(17, 5, 42));
    const QVariantMap nested {
        { QStringLiteral("bindInfos"), QVariantMap { { QStringLiteral("13800000000"), true } } },
        { QStringLiteral("list"), QVariantList { QStringLiteral("a"), qint64(1), 2.5 } },
        { QStringLiteral("empty"), QStringLiteral("") },
    };
    for (Format format : { Format::Xml, Format::Binary }) {
        const char *name = format == Format::Xml ? "xml" : "binary";
        // The angle brackets, ampersand and quotes must be escaped in XML and come back unchanged.
        QTest::addRow("%s text", name) << format << QVariant(QStringLiteral("部标 <&> \"C 组\""));
        QTest::addRow("%s empty text", name) << format << QVariant(QStringLiteral(""));
        QTest::addRow("%s negative integer", name) << format << QVariant(qint64(-5));
        // 2^40 does not fit in 32 bits, so the writer has to use a wider integer encoding.
        QTest::addRow("%s large integer", name) << format << QVariant(qint64(1) << 40);
        QTest::addRow("%s real", name) << format << QVariant(0.1);
        // The float is widened before storing, and the expected value is that widened double, not
        // the decimal 31.8596.
        QTest::addRow("%s float as real", name) << format << QVariant(double(31.8596f));
        QTest::addRow("%s true", name) << format << QVariant(true);
        QTest::addRow("%s false", name) << format << QVariant(false);
        QTest::addRow("%s date", name) << format << QVariant(date);
        // The explicit length of 4 keeps the NUL and 0xff bytes in the data.
        QTest::addRow("%s data", name) << format << QVariant(QByteArray("\x00\x7e\x7d\xff", 4));
        QTest::addRow("%s nested", name) << format << QVariant(nested);
        QTest::addRow("%s empty array", name) << format << QVariant(QVariantList());
    }
}

void TestPropertyList::roundTrip()
{
    QFETCH(Format, format);
    QFETCH(QVariant, value);
    const QByteArray bytes = PropertyList::toData(value, format);
    QVERIFY(!bytes.isEmpty());
    // Only the binary form starts with the magic, so this also proves which format was written.
    QCOMPARE(bytes.startsWith("bplist"), format == Format::Binary);
    const auto back = PropertyList::fromData(bytes);
    QVERIFY(back.has_value());
    QCOMPARE(*back, value);
}

void TestPropertyList::readsAPhoneWrittenXmlFile()
{
    // The date ends in Z, so it is an instant in UTC.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>isGroup</key>
	<true/>
	<key>kSettingCoursePlaySpeedKey</key>
	<string>0.600000</string>
	<key>kSettingUpdateServerAddressKeyText</key>
	<string>C 组</string>
	<key>date_key</key>
	<date>2014-03-09T09:05:42Z</date>
	<key>speed_key</key>
	<real>60.5</real>
	<key>state_key</key>
	<integer>1</integer>
</dict>
</plist>
)";
    const auto value = PropertyList::fromData(xml);
    QVERIFY(value.has_value());
    const QVariantMap map = value->toMap();
    QCOMPARE(map.value(QStringLiteral("isGroup")), QVariant(true));
    // Text that looks like a number stays a string; the reader does not convert it.
    QCOMPARE(map.value(QStringLiteral("kSettingCoursePlaySpeedKey")), QVariant(QStringLiteral("0.600000")));
    QCOMPARE(map.value(QStringLiteral("kSettingUpdateServerAddressKeyText")), QVariant(QStringLiteral("C 组")));
    // toUTC compares the instant, whatever time zone the reader gives the result.
    QCOMPARE(map.value(QStringLiteral("date_key")).toDateTime().toUTC(),
             QDateTime(QDate(2014, 3, 9), QTime(9, 5, 42), QTimeZone::utc()));
    QCOMPARE(map.value(QStringLiteral("speed_key")), QVariant(60.5));
    // Integers come back as qint64.
    QCOMPARE(map.value(QStringLiteral("state_key")), QVariant(qint64(1)));
}

void TestPropertyList::leavesOutValuesWithoutAPropertyListForm()
{
    // The absent value, the point and the invalid date have no property-list form and must be
    // dropped, while "kept" survives.
    const QVariantMap map { { QStringLiteral("kept"), QStringLiteral("x") },
                            { QStringLiteral("absent"), QVariant() },
                            { QStringLiteral("point"), QPoint(1, 2) },
                            { QStringLiteral("invalid date"), QDateTime() } };
    const auto back = PropertyList::fromData(PropertyList::toData(map));
    QVERIFY(back.has_value());
    QCOMPARE(back->toMap(), (QVariantMap { { QStringLiteral("kept"), QStringLiteral("x") } }));
    // A top-level value with no form produces no bytes at all.
    QVERIFY(PropertyList::toData(QVariant()).isEmpty());
    QVERIFY(PropertyList::toData(QPoint(1, 2)).isEmpty());
}

void TestPropertyList::malformedInputIsNotAPropertyList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a property list");
    // The magic alone is not enough to read as a property list.
    QTest::newRow("binary magic only") << QByteArray("bplist00");
    // The explicit length of 15 covers the 8-byte magic, 3 small bytes and four 0xff bytes.
    QTest::newRow("binary header and junk") << QByteArray("bplist00\x01\x02\x03\xff\xff\xff\xff", 15);
    // The array's string element is never closed, so the tags do not match.
    QTest::newRow("unclosed XML") << QByteArray("<?xml version=\"1.0\"?><plist><array><string>x</array></plist>");
    // The first 60 bytes of the writer's own output for a two-element list.
    QTest::newRow("cut XML")
        << PropertyList::toData(QVariantList { QStringLiteral("a"), QStringLiteral("b") }).left(60);
}

void TestPropertyList::malformedInputIsNotAPropertyList()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!PropertyList::fromData(bytes).has_value());
}

void TestPropertyList::truncatedAndFlippedBinaryNeverCrashes()
{
    QVariantList alarms;
    for (int i = 0; i < 5; ++i) {
        alarms.append(QVariantMap { { QStringLiteral("content_key"), QStringLiteral("超速报警 %1").arg(i) },
                                    { QStringLiteral("speed_key"), 60.5 + i },
                                    { QStringLiteral("date_key"), QDateTime(QDate(2014, 3, 9), QTime(8, i)) } });
    }
    const QByteArray binary = PropertyList::toData(alarms, Format::Binary);
    // Every prefix shorter than the whole is read; the results are ignored because only the
    // absence of a crash is being checked.
    for (qsizetype cut = 0; cut < binary.size(); ++cut)
        (void)PropertyList::fromData(binary.left(cut));
    // A fixed seed gives the same 500 damaged copies on every run, so a failure can be repeated.
    QRandomGenerator random(808);
    for (int round = 0; round < 500; ++round) {
        QByteArray damaged = binary;
        // Each round replaces one byte at a random position with a random value from 0 to 255.
        damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        (void)PropertyList::fromData(damaged);
    }
}

// Both fixtures were written by Python's plistlib (binary format).
void TestPropertyList::readsBinaryFromAnotherWriter()
{
    // Adjacent string literals join the fixture directory macro and the file name.
    QFile file(QStringLiteral(QUONDA_TEST_DATA_DIR "/alarms.bplist"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto value = PropertyList::fromData(file.readAll());
    QVERIFY(value.has_value());
    // value(0) on an empty list gives an empty variant, so a bad read fails the comparisons below
    // instead of crashing.
    const QVariantMap alarm = value->toList().value(0).toMap();
    QCOMPARE(alarm.value(QStringLiteral("content_key")), QVariant(QStringLiteral("超速报警")));
    QCOMPARE(alarm.value(QStringLiteral("vehicle_key")), QVariant(QStringLiteral("皖A12345")));
    // An empty string stays a string and is not dropped as absent.
    QCOMPARE(alarm.value(QStringLiteral("alarm_id")), QVariant(QStringLiteral("")));
    QCOMPARE(alarm.value(QStringLiteral("speed_key")), QVariant(60.5));
    QCOMPARE(alarm.value(QStringLiteral("state_key")), QVariant(qint64(1)));
    QCOMPARE(alarm.value(QStringLiteral("date_key")).toDateTime().toUTC(),
             QDateTime(QDate(2014, 3, 9), QTime(9, 5, 42), QTimeZone::utc()));

    // Texts holding a NUL byte (a damaged file) made libplist's own accessors abort;
    // the reader refuses such a file.
    QFile damaged(QStringLiteral(QUONDA_TEST_DATA_DIR "/nul_in_text.bplist"));
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    // Such a file is refused as a whole; no partial value comes back.
    QVERIFY(!PropertyList::fromData(damaged.readAll()).has_value());
}

QUONDA_TEST(TestPropertyList)
#include "tst_PropertyList.moc"
