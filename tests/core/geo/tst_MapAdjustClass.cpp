/*
 * Checks the coordinate correction in MapAdjustClass and the loader that reads its two lookup
 * tables from a text file. The lat and lon helpers pick the output through the third argument: 0
 * gives longitude and any other value gives latitude. Results are compared as six-decimal text,
 * and positions outside a bounding box come back unchanged. The loader slots cover the shared
 * fileIsOver flag in AppMemoryData, stopping at an unreadable byte, the TableCapacity limit and
 * failure on a missing file.
 */
#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"

#include "TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

class TestMapAdjustClass : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void corrects_data();
    void corrects();
    void outsideComesBackUnchanged_data();
    void outsideComesBackUnchanged();
    void loadsTables();
    void loaderStopsAtTheEndMark();
    void loaderIsBounded();
    void loaderWithoutFile();
};

namespace {
// Fixed six decimals let expected values be written as text without depending on the last bits of
// a double.
QString sixPlaces(double value)
{
    return QString::number(value, 'f', 6);
}

double lat(double lat, double lon)
{
    return MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 1);
}

double lon(double lat, double lon)
{
    return MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(lat, lon, 0);
}
} // namespace

void TestMapAdjustClass::corrects_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("newLatitude");
    QTest::addColumn<QString>("newLongitude");
    // Wuhan at 30.0, 114.3 moves to 29.997499, 114.305387, about 0.0025 degrees south and 0.0054
    // east.
    QTest::newRow("Wuhan") << 30.0 << 114.3 << QStringLiteral("29.997499") << QStringLiteral("114.305387");
    QTest::newRow("Beijing") << 39.908692 << 116.397477 << QStringLiteral("39.910095") << QStringLiteral("116.403721");
}

void TestMapAdjustClass::corrects()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, newLatitude);
    QFETCH(QString, newLongitude);
    QCOMPARE(sixPlaces(lat(latitude, longitude)), newLatitude);
    QCOMPARE(sixPlaces(lon(latitude, longitude)), newLongitude);
    // Any flag but 0 selects the latitude.
    for (const int flag : { -1, 2, 1001 })
        QCOMPARE(MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, flag),
                 lat(latitude, longitude));
}

void TestMapAdjustClass::outsideComesBackUnchanged_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("corrected");
    // The rows straddle each edge of the box: 72.004 is corrected but 72.0039 is not, so the edges
    // themselves count as inside. The points 0,0 and Paris lie outside.
    QTest::newRow("no position") << 0.0 << 0.0 << false;
    QTest::newRow("Paris") << 48.85 << 2.35 << false;
    QTest::newRow("west bound") << 30.0 << 72.004 << true;
    QTest::newRow("east bound") << 30.0 << 137.8347 << true;
    QTest::newRow("south bound") << 0.8293 << 110.0 << true;
    QTest::newRow("north bound") << 55.8271 << 110.0 << true;
    QTest::newRow("west of it") << 30.0 << 72.0039 << false;
    QTest::newRow("east of it") << 30.0 << 137.8348 << false;
    QTest::newRow("south of it") << 0.8292 << 110.0 << false;
    QTest::newRow("north of it") << 55.8272 << 110.0 << false;
}

void TestMapAdjustClass::outsideComesBackUnchanged()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, corrected);
    // Both outputs must change together: a point is either corrected in both coordinates or
    // returned exactly as given.
    QCOMPARE(lat(latitude, longitude) != latitude, corrected);
    QCOMPARE(lon(latitude, longitude) != longitude, corrected);
}

void TestMapAdjustClass::loadsTables()
{
    // The flag is cleared first, so the check after loading shows that this call set it.
    AppMemoryData::sharedInstance().setFileIsOver(false);
    QVERIFY(MapAdjustClass::initiLatLngArray(QStringLiteral(QUONDA_TEST_DATA_DIR "/tables_fixture.txt")));
    QVERIFY(AppMemoryData::sharedInstance().fileIsOver());
    const auto tables = MapAdjustClass::latLngTables();
    // The number of 17 characters is skipped; the last, without a separator, dropped.
    QCOMPARE(tables.first, (QList<double> { 1.0, 3.0, 5.0 }));
    QCOMPARE(tables.second, (QList<double> { 2.0, 4.0, 6.0 }));
}

void TestMapAdjustClass::loaderStopsAtTheEndMark()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 150000 and -250000 become 1.5 and -2.5, and values alternate between the first and second
    // table; 1e5 reads as 1.0, then the 0xFF byte ends reading, so 7 and 8 are never stored.
    file.write("150000 -250000\n1e5 \xFF 7 8 ");
    file.close();
    QVERIFY(MapAdjustClass::initiLatLngArray(path));
    const auto tables = MapAdjustClass::latLngTables();
    QCOMPARE(tables.first, (QList<double> { 1.5, 1.0 }));
    QCOMPARE(tables.second, (QList<double> { -2.5 }));
}

void TestMapAdjustClass::loaderIsBounded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray pair("100000 200000\n");
    QByteArray text;
    // Ten pairs more than TableCapacity are written, so each table would overflow by ten without a
    // limit.
    text.reserve(pair.size() * (MapAdjustClass::TableCapacity + 10));
    for (qsizetype i = 0; i < MapAdjustClass::TableCapacity + 10; ++i)
        text += pair;
    file.write(text);
    file.close();
    QVERIFY(MapAdjustClass::initiLatLngArray(path));
    const auto tables = MapAdjustClass::latLngTables();
    // Each table stops at exactly TableCapacity entries, and the extra pairs are dropped without
    // failing the load.
    QCOMPARE(tables.first.size(), MapAdjustClass::TableCapacity);
    QCOMPARE(tables.second.size(), MapAdjustClass::TableCapacity);
}

void TestMapAdjustClass::loaderWithoutFile()
{
    AppMemoryData::sharedInstance().setFileIsOver(false);
    // ignoreMessage declares a warning that must be printed; the slot fails if it is not.
    QTest::ignoreMessage(QtWarningMsg, "open file failed");
    QVERIFY(!MapAdjustClass::initiLatLngArray(QStringLiteral(QUONDA_TEST_DATA_DIR "/no-such-tables.txt")));
    // A failed load leaves fileIsOver false.
    QVERIFY(!AppMemoryData::sharedInstance().fileIsOver());
    // The resource of the application has no tables either.
    QTest::ignoreMessage(QtWarningMsg, "open file failed");
    QVERIFY(!MapAdjustClass::initiLatLngArray());
}

QUONDA_TEST(TestMapAdjustClass)
#include "tst_MapAdjustClass.moc"
