/*
 * Checks the entities built from web-service answers about alarms, stop periods and track
 * playback, reading JSON text into dictionaries through jsonAnswer. Alarm rows keep every value as
 * text, whatever JSON type it came in. One slot covers which key supplies the alarm type, and the
 * last slot turns such a row into an Alarm for display.
 */
#include "core/entities/Alarm.h"
#include "core/entities/AlarmInfoEntity.h"
#include "core/entities/CoursePlayEntity.h"
#include "core/entities/StopRunResultEntity.h"

#include "JsonAnswer.h"
#include "TestRegistry.h"

#include <QTest>

class TestAlarmInfoEntity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void alarmRow();
    void alarmTypeKey_data();
    void alarmTypeKey();
    void stopPeriodAndTrackStep();
    void rowBecomesAnAlarmToShow();
};

void TestAlarmInfoEntity::alarmRow()
{
    // Numbers in the answer come out as their text, so 31859600 stays the raw integer string
    // rather than degrees.
    const AlarmInfoEntity row = AlarmInfoEntity::initWithDictionary(jsonAnswer(R"({
        "Direction": 270, "GPSTime": "2014-03-09 17:05:42", "Index": 1, "Latitude": 31859600,
        "Longitude": "117271000", "PostionID": 9001, "PostionType": 0, "ProcessTime": "",
        "SecondNum": 30, "Speed": 60.5, "Src": "GPS", "State": 3, "WarnType": "2",
        "newLatitude": 31.857565, "newLongitude": 117.276718})"));
    QCOMPARE(row.direction, QStringLiteral("270"));
    QCOMPARE(row.GPSTime, QStringLiteral("2014-03-09 17:05:42"));
    QCOMPARE(row.latitude, QStringLiteral("31859600"));
    QCOMPARE(row.longitude, QStringLiteral("117271000"));
    QCOMPARE(row.postionID, QStringLiteral("9001"));
    QCOMPARE(row.speed, QStringLiteral("60.5"));
    QCOMPARE(row.nLatitude, QStringLiteral("31.857565"));
    QCOMPARE(row.wanType, QStringLiteral("2"));
    // An empty ProcessTime is kept as an empty, non-null string.
    QVERIFY(!row.processTime.isNull());
    // The address starts as a placeholder of three dots, both when read from a dictionary and when
    // default-built.
    QCOMPARE(row.alarmAdress, QStringLiteral("..."));

    const AlarmInfoEntity fresh;
    QCOMPARE(fresh.alarmAdress, QStringLiteral("..."));
    QVERIFY(fresh.speed.isNull());
}

void TestAlarmInfoEntity::alarmTypeKey_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("expected");
    // WarnType wins when both keys are present; WanType is read only when WarnType is missing.
    QTest::newRow("both: WarnType") << QByteArray(R"({"WarnType": 2, "WanType": 5})") << QStringLiteral("2");
    QTest::newRow("only WanType") << QByteArray(R"({"WanType": 5})") << QStringLiteral("5");
    QTest::newRow("neither") << QByteArray(R"({})") << QString();
}

void TestAlarmInfoEntity::alarmTypeKey()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, expected);
    const QString type = AlarmInfoEntity::initWithDictionary(jsonAnswer(row.constData())).wanType;
    QCOMPARE(type, expected);
    // Comparing nullness as well keeps the neither row from passing with an empty but non-null
    // string.
    QCOMPARE(type.isNull(), expected.isNull());
}

void TestAlarmInfoEntity::stopPeriodAndTrackStep()
{
    const StopRunResultEntity stop
        = StopRunResultEntity::initWithDictionary(jsonAnswer(R"({"BTime": "2014-03-09 08:00:00", "TimeNum": 600})"));
    QCOMPARE(stop.bTime, QStringLiteral("2014-03-09 08:00:00"));
    // ETime is missing from the answer and so stays null, while TimeNum 600 becomes the text 600.
    QVERIFY(stop.eTime.isNull());
    QCOMPARE(stop.timeNum, QStringLiteral("600"));

    const CoursePlayEntity step = CoursePlayEntity::coursePlayWithPlayTime(QStringLiteral("08:00:05"),
                                                                           QStringLiteral("35"), QStringLiteral("90"));
    // The two named constructors must build equal entities from the same three texts.
    QCOMPARE(
        step,
        CoursePlayEntity::initWithPlayTime(QStringLiteral("08:00:05"), QStringLiteral("35"), QStringLiteral("90")));
    QCOMPARE(step.playSpeed, QStringLiteral("35"));
}

void TestAlarmInfoEntity::rowBecomesAnAlarmToShow()
{
    AlarmInfoEntity row;
    row.speed = QStringLiteral("60.9");
    row.latitude = QStringLiteral("31859600");
    row.longitude = QStringLiteral("117271000");
    row.GPSTime = QStringLiteral("2014-03-09 17:05:42");
    const AlarmPtr alarm = Alarm::fromAlarmInfo(row, QStringLiteral("皖A12345"), QStringLiteral("超速报警"));
    // Speed 60.9 comes out as 60, so the fraction is dropped rather than rounded.
    QCOMPARE(alarm->speed, 60.0f);
    // Positions arrive as millionths of a degree: 31859600 / 1e6 = 31.8596 and 117271000 / 1e6 =
    // 117.271.
    QCOMPARE(alarm->latitude, 31.8596f);
    QCOMPARE(alarm->longitude, 117.271f);
    QCOMPARE(alarm->vehicle, QStringLiteral("皖A12345"));
    QCOMPARE(alarm->content, QStringLiteral("超速报警"));
    // The GPSTime text 2014-03-09 17:05:42 becomes that date, while state starts at 0 and id and
    // title are left null.
    QCOMPARE(alarm->date, QDateTime(QDate(2014, 3, 9), QTime(17, 5, 42)));
    QCOMPARE(alarm->state, 0);
    QVERIFY(alarm->alarmID.isNull());
    QVERIFY(alarm->title.isNull());
}

QUONDA_TEST(TestAlarmInfoEntity)
#include "tst_AlarmInfoEntity.moc"
