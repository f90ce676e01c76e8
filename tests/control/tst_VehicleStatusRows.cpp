/*
 * Exercises the helpers in VehicleStatusRows that turn a terminal position record, a held status
 * word and the last stored values into the texts of a vehicle status table. A helper packs
 * RecordFields into a 30-byte body and parses it with PositionRecord::fromRecord, so each case
 * goes through the real parser. The cases cover the row titles, whole dynamic tables, each
 * status-bit row, the time cut-off, the speed and coordinate fallbacks, the coordinate lookup
 * decision and the static rows. A fresh VirtualClock is set up for each test, and the time
 * expectations depend on its fixed reading.
 */
#include "control/status/VehicleStatusRows.h"

#include "TestRegistry.h"

#include "core/terminal/ByteUtility.h"
#include "core/util/LooseValue.h"
#include "platform/VirtualClock.h"

#include <QTest>
#include <QtEndian>

namespace {
// A position record as the terminal sends it (0x0201 body).
struct RecordFields
{
    // Status 0x3 sets bits 0 and 1, which statusBits shows as ACC on and positioned.
    quint32 status = 0x3;
    // These defaults fall inside the corrected area, so lookupPoint returns a corrected point for
    // them.
    double latitude = 31.8596;
    double longitude = 117.271;
    // Zero speed makes speedText fall back on the last speed unless a test overrides it.
    quint16 speedTenths = 0;
    QString time = QStringLiteral("251231100000"); // YYMMDDhhmmss
};

// Fields are written big-endian at fixed offsets in a zeroed 30-byte body, and the other bytes
// stay 0.
std::optional<PositionRecord> record(const RecordFields &fields)
{
    QByteArray body(30, '\0');
    qToBigEndian<quint32>(fields.status, body.data() + 6);
    // Degrees are scaled by 1e6 and rounded, e.g. 31.8596 becomes 31859600.
    qToBigEndian<quint32>(quint32(qRound64(fields.latitude * 1e6)), body.data() + 10);
    qToBigEndian<quint32>(quint32(qRound64(fields.longitude * 1e6)), body.data() + 14);
    qToBigEndian<quint16>(fields.speedTenths, body.data() + 20);
    // The 12 time digits become 6 bytes of two digits each, which fill the six bytes from offset
    // 24.
    const QByteArray time = QByteArray::fromHex(fields.time.toLatin1());
    body.replace(24, 6, time);
    return PositionRecord::fromRecord(body);
}

// Last values that differ from the record defaults, so a fallback shows up in the expected text;
// coordinates print with six decimals.
LastPositionValues someLastValues()
{
    LastPositionValues last;
    last.lastTime = QStringLiteral("2025-12-30 09:15:00");
    last.lastAdress = QStringLiteral("合肥市蜀山区长江西路");
    last.lastSpeed = QStringLiteral("35公里/小时");
    last.lastLatitude = 31.86;
    last.lastLongitude = 117.28;
    return last;
}

// The rows a table shows, joined with "|"; the coordinate rows shortened to
// their prefix when they hold a corrected value (checked on their own).
QString rowsOf(const VehicleStatusRows::Held &held, const LastPositionValues &last)
{
    // Row order is the order of keyArray, and the address row takes the "ADDR" argument only when
    // a record is present.
    QStringList rows;
    for (int row = 0; row < VehicleStatusRows::dynamicRowCount; ++row)
        rows << VehicleStatusRows::dynamicValue(row, held, last, QStringLiteral("ADDR"));
    return rows.join(QLatin1Char('|'));
}

// With no status word, all nine status rows read 正常, not the texts statusBitText gives for 0 (未定位,
// 未刹车 …).
const QString normalBits = QStringLiteral("正常|正常|正常|正常|正常|正常|正常|正常|正常");
} // namespace

class TestVehicleStatusRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The clock is rebuilt before every test function, so no test sees time moved by another.
    void init() { m_clock = std::make_unique<VirtualClock>(QDateTime(QDate(2026, 1, 1), QTime(8, 0))); }
    void cleanup() { m_clock.reset(); }

    void titles();
    void dynamicRows_data();
    void dynamicRows();
    void statusBits_data();
    void statusBits();
    void timeCutOff_data();
    void timeCutOff();
    void speedFallsBackOnTheLastSpeed_data();
    void speedFallsBackOnTheLastSpeed();
    void coordinatesFallBack();
    void lookupDecisions_data();
    void lookupDecisions();
    void staticRows();

private:
    std::unique_ptr<VirtualClock> m_clock;
};

void TestVehicleStatusRows::titles()
{
    // Each title list must have exactly one entry per row, as both tables index rows by position.
    QCOMPARE(VehicleStatusRows::keyArray().size(), VehicleStatusRows::dynamicRowCount);
    QCOMPARE(VehicleStatusRows::skeyArray().size(), VehicleStatusRows::staticRowCount);
    QCOMPARE(VehicleStatusRows::keyArray().join(QLatin1Char(',')),
             QStringLiteral("卫星时间,车辆位置,行驶速度,定位状态,车辆油路,车辆电路,刹车状态,车辆门锁,车辆前门,震动报警,"
                            "设防状态,ACC,经度,纬度"));
    QCOMPARE(VehicleStatusRows::skeyArray().join(QLatin1Char(',')),
             QStringLiteral(
                 "车牌颜色,车牌类型,所属车队,运输行业,注册日期,到期日期,终端手机,SIM卡号,产品编号,终端类型,终端描述"));
}

void TestVehicleStatusRows::dynamicRows_data()
{
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<bool>("withLastValues");
    QTest::addColumn<QString>("expected");

    // Time, address and speed come from the last values, the status rows stay normal and the
    // coordinates use the last position.
    const QString lastRows = QStringLiteral("2025-12-30 09:15:00|合肥市蜀山区长江西路|35公里/小时|") + normalBits
        + QStringLiteral("|东经:117.280000|北纬:31.860000");
    // 125 tenths prints as 12, so the speed is cut, not rounded. 0x403 sets bits 0, 1 and 10,
    // giving 定位, 断开 for the oil row and 开 for ACC.
    QTest::newRow("record with a status") << true << true << quint32(0x00000403) << true
                                          << QStringLiteral("2025-12-31 10:00:00|ADDR|12公里/小时|定位|断开|正常|"
                                                            "未刹车|解锁|关|关|解防|开|东经:|北纬:");
    // After going offline: the record is gone, the status word stays.
    QTest::newRow("status kept, no record")
        << false << false << quint32(0x00000403) << true
        << QStringLiteral("卫星时间|车辆位置|0公里/小时|定位|断开|正常|未刹车|解锁|关|关|解防|开|东经:0|北纬:0");
    QTest::newRow("nothing known yet") << false << false << quint32(0) << false
                                       << QStringLiteral("卫星时间|车辆位置|0公里/小时|") + normalBits
            + QStringLiteral("|东经:0|北纬:0");
    // Without data the rows keep the last values instead of the titles used in the case above.
    QTest::newRow("nothing from the terminal, last values") << false << false << quint32(0) << true << lastRows;
    // A record whose status word is 0 reads as no status at all.
    QTest::newRow("record with status word 0") << true << true << quint32(0) << true << lastRows;
}

void TestVehicleStatusRows::dynamicRows()
{
    QFETCH(bool, hasData);
    QFETCH(bool, withRecord);
    QFETCH(quint32, status);
    QFETCH(bool, withLastValues);
    QFETCH(QString, expected);

    RecordFields fields;
    fields.status = status;
    // 12.5 km/h, which must print as 12, not 13.
    fields.speedTenths = 125;
    VehicleStatusRows::Held held;
    held.hasData = hasData;
    if (withRecord)
        held.record = record(fields);
    held.status = status;
    const LastPositionValues last = withLastValues ? someLastValues() : LastPositionValues();

    QString rows = rowsOf(held, last);
    // Corrected coordinates are checked in coordinatesFallBack.
    if (withRecord && status != 0) {
        // Parts 12 and 13 are the longitude and latitude rows; their three-character prefix is cut
        // off before the number is read.
        QStringList parts = rows.split(QLatin1Char('|'));
        const double longitude = parts[12].mid(3).toDouble();
        const double latitude = parts[13].mid(3).toDouble();
        // A corrected value lies within 0.01 of the raw one but never equals it.
        QVERIFY2(qAbs(longitude - 117.271) < 0.01 && longitude != 117.271, qPrintable(parts[12]));
        QVERIFY2(qAbs(latitude - 31.8596) < 0.01 && latitude != 31.8596, qPrintable(parts[13]));
        // Only the prefix is kept, so the expected string can stay exact.
        parts[12] = parts[12].left(3);
        parts[13] = parts[13].left(3);
        rows = parts.join(QLatin1Char('|'));
    }
    QCOMPARE(rows, expected);
}

void TestVehicleStatusRows::statusBits_data()
{
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ACC only") << quint32(0x1) << QStringLiteral("未定位|正常|正常|未刹车|解锁|关|关|解防|开");
    QTest::newRow("positioned only") << quint32(0x2) << QStringLiteral("定位|正常|正常|未刹车|解锁|关|关|解防|关");
    QTest::newRow("every shown bit") << quint32((1u << 0) | (1u << 1) | (1u << 10) | (1u << 11) | (1u << 12)
                                                | (1u << 13) | (1u << 17) | (1u << 22) | (1u << 29))
                                     << QStringLiteral("定位|断开|断开|刹车|加锁|开|开|设防|开");
    QTest::newRow("circuits cut, braking")
        << quint32((1u << 10) | (1u << 11) | (1u << 17)) << QStringLiteral("未定位|断开|断开|刹车|解锁|关|关|解防|关");
    QTest::newRow("door, vibration, armed") << quint32((1u << 12) | (1u << 13) | (1u << 22) | (1u << 29))
                                            << QStringLiteral("未定位|正常|正常|未刹车|加锁|开|开|设防|关");
    QTest::newRow("only bits not shown") << quint32(0x80000004)
                                         << QStringLiteral("未定位|正常|正常|未刹车|解锁|关|关|解防|关");
}

void TestVehicleStatusRows::statusBits()
{
    QFETCH(quint32, status);
    QFETCH(QString, expected);
    QStringList texts;
    // Loops from LocatedRow to AccRow, so the nine status rows must be numbered consecutively.
    for (int row = VehicleStatusRows::LocatedRow; row <= VehicleStatusRows::AccRow; ++row)
        texts << VehicleStatusRows::statusBitText(row, status);
    QCOMPARE(texts.join(QLatin1Char('|')), expected);
}

void TestVehicleStatusRows::timeCutOff_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");
    // The clock reads 2026-01-01 08:00; the last time kept is 2025-12-30 09:15.
    QTest::newRow("an hour ago") << "260101070000"
                                 << "2026-01-01 07:00:00";
    // Times ahead of the clock are kept while they are less than a day ahead.
    QTest::newRow("an hour ahead") << "260101090000"
                                   << "2026-01-01 09:00:00";
    QTest::newRow("just under a day ahead") << "260102075959"
                                            << "2026-01-02 07:59:59";
    // Exactly 24 hours ahead is already cut off, and the last stored time is shown instead.
    QTest::newRow("a day ahead") << "260102080000"
                                 << "2025-12-30 09:15:00";
    QTest::newRow("two days ahead") << "260103080000"
                                    << "2025-12-30 09:15:00";
    // Times in the past are kept, however old.
    QTest::newRow("before 2020") << "191231235959"
                                 << "2019-12-31 23:59:59";
    // An all-zero time gives an empty text, not the last stored time.
    QTest::newRow("all zeros") << "000000000000"
                               << "";
}

void TestVehicleStatusRows::timeCutOff()
{
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    RecordFields fields;
    fields.time = digits;
    // A missing record gives an empty text even when last values exist.
    QCOMPARE(VehicleStatusRows::timeText(record(fields), someLastValues()), expected);
    QCOMPARE(VehicleStatusRows::timeText(std::nullopt, someLastValues()), QString());
}

void TestVehicleStatusRows::speedFallsBackOnTheLastSpeed_data()
{
    QTest::addColumn<int>("speedTenths");
    QTest::addColumn<QString>("lastSpeed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("12.5 km/h") << 125 << "35公里/小时"
                               << "12公里/小时";
    // Tenths are cut to whole km/h before the zero check, so 9 counts as standing still.
    QTest::newRow("0.9 km/h is 0: the last speed") << 9 << "35公里/小时"
                                                   << "35公里/小时";
    // A last speed without a unit gets the unit appended.
    QTest::newRow("0: the last speed") << 0 << "35"
                                       << "35公里/小时";
    // With no last speed the zero itself is shown.
    QTest::newRow("0 and no last speed") << 0 << QString() << "0公里/小时";
}

void TestVehicleStatusRows::speedFallsBackOnTheLastSpeed()
{
    QFETCH(int, speedTenths);
    QFETCH(QString, lastSpeed);
    QFETCH(QString, expected);
    RecordFields fields;
    fields.speedTenths = quint16(speedTenths);
    LastPositionValues last;
    last.lastSpeed = lastSpeed;
    QCOMPARE(VehicleStatusRows::speedText(record(fields), last), expected);
    QCOMPARE(VehicleStatusRows::speedText(std::nullopt, last), QString());
}

void TestVehicleStatusRows::coordinatesFallBack()
{
    using Rows = VehicleStatusRows;
    // Latitude and longitude 0 mean no fix.
    RecordFields noFix;
    noFix.latitude = 0;
    noFix.longitude = 0;
    // No fix: the last known position, else 0.
    QCOMPARE(Rows::coordinateText(record(noFix), Rows::LatitudeKind, someLastValues()),
             QStringLiteral("北纬:31.860000"));
    QCOMPARE(Rows::coordinateText(record(noFix), Rows::LongitudeKind, someLastValues()),
             QStringLiteral("东经:117.280000"));
    // Without last values the text is 0, not 0.000000.
    QCOMPARE(Rows::coordinateText(record(noFix), Rows::LatitudeKind, {}), QStringLiteral("北纬:0"));
    QCOMPARE(Rows::coordinateText(record(noFix), Rows::LongitudeKind, {}), QStringLiteral("东经:0"));
    // Outside China nothing is corrected.
    RecordFields abroad;
    // Coordinates outside the corrected area print the raw value with six decimals.
    abroad.latitude = 48.8566;
    abroad.longitude = 2.3522;
    QCOMPARE(Rows::coordinateText(record(abroad), Rows::LatitudeKind, {}), QStringLiteral("北纬:48.856600"));
    QCOMPARE(Rows::coordinateText(record(abroad), Rows::LongitudeKind, {}), QStringLiteral("东经:2.352200"));
    // No record, or another kind.
    QCOMPARE(Rows::coordinateText(std::nullopt, Rows::LatitudeKind, someLastValues()), QString());
    // Any kind other than the two coordinate kinds gives no value at all, which differs from the
    // empty string returned for a missing record.
    QCOMPARE(Rows::coordinateText(record(abroad), 1003, {}), std::nullopt);
}

void TestVehicleStatusRows::lookupDecisions_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    // "skip", "last", "as is" (outside the corrected area) or "corrected".
    QTest::addColumn<QString>("decision");
    // Each pair of cases brackets one bound: 10.9/11.2 for latitude, 60.0/59.5, 70.5/71.5 and
    // 150.0/149.5. Points outside use the last position.
    QTest::newRow("latitude 10.9") << 10.9 << 117.0 << "last";
    QTest::newRow("latitude 60.0") << 60.0 << 117.0 << "last";
    QTest::newRow("longitude 70.5") << 31.8 << 70.5 << "last";
    QTest::newRow("longitude 150.0") << 31.8 << 150.0 << "last";
    QTest::newRow("latitude 59.5, longitude 149.5: inside") << 59.5 << 149.5 << "as is";
    QTest::newRow("latitude 11.2, longitude 71.5: inside") << 11.2 << 71.5 << "as is";
    // A zero longitude alone is enough to give no point.
    QTest::newRow("longitude 0") << 31.8 << 0.0 << "skip";
    QTest::newRow("no fix") << 0.0 << 0.0 << "skip";
    // Only exact zeros count as no fix; small non-zero values pass through.
    QTest::newRow("whole parts 0") << 0.5 << 0.3 << "as is";
    // Raw values inside the area are corrected.
    QTest::newRow("Hefei") << 31.8596 << 117.271 << "corrected";
}

void TestVehicleStatusRows::lookupDecisions()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, decision);
    RecordFields fields;
    fields.latitude = latitude;
    fields.longitude = longitude;
    const LastPositionValues last = someLastValues();
    const std::optional<VehicleStatusRows::LookupPoint> point = VehicleStatusRows::lookupPoint(record(fields), last);

    if (decision == QLatin1String("skip")) {
        QVERIFY(!point);
        return;
    }
    QVERIFY(point);
    if (decision == QLatin1String("last")) {
        QCOMPARE(point->latitude, QStringLiteral("31.860000"));
        QCOMPARE(point->longitude, QStringLiteral("117.280000"));
    } else if (decision == QLatin1String("as is")) {
        // Uncorrected values go through float, so the text carries float rounding, not the exact
        // double.
        QCOMPARE(point->latitude, LooseValue::formatF(double(float(latitude))));
        QCOMPARE(point->longitude, LooseValue::formatF(double(float(longitude))));
    } else {
        // The correction moves the point by less than 0.01 degrees.
        QVERIFY(qAbs(point->latitude.toDouble() - latitude) < 0.01);
        QVERIFY(qAbs(point->longitude.toDouble() - longitude) < 0.01);
        // Only latitude is checked as changed; longitude is only checked to be close.
        QVERIFY(point->latitude != LooseValue::formatF(latitude));
    }
    // A missing record gives no point even when last values exist.
    QVERIFY(!VehicleStatusRows::lookupPoint(std::nullopt, last));
}

void TestVehicleStatusRows::staticRows()
{
    CarMsgEntity car;
    car.TerminalID = QStringLiteral("13800000001");
    VehicleStaticInfoEntity info;
    info.VehicleColorName = QStringLiteral("蓝色");
    info.TerminalID = QStringLiteral("99999999999");
    info.SimNo = QStringLiteral("1064800000001");
    // Markup in the description is passed through unchanged.
    info.Description = QStringLiteral("<b>前装</b>");
    QStringList rows;
    for (int row = 0; row < VehicleStatusRows::staticRowCount; ++row)
        rows << VehicleStatusRows::staticValue(row, info, car);
    // The terminal phone is the vehicle record's, not the static record's.
    QCOMPARE(rows.join(QLatin1Char('|')), QStringLiteral("蓝色||||||13800000001|1064800000001|||<b>前装</b>"));
    // Without static info every row is empty except the terminal phone.
    QCOMPARE(VehicleStatusRows::staticValue(0, std::nullopt, car), QString());
    // Row 6 comes from the vehicle record, so it survives a missing static record.
    QCOMPARE(VehicleStatusRows::staticValue(6, std::nullopt, car), car.TerminalID);
}

QUONDA_TEST(TestVehicleStatusRows)
#include "tst_VehicleStatusRows.moc"
