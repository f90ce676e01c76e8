/*
 * Checks how CourseTrack turns the web-service answer into steps. It covers parsing the time text,
 * sorting steps by time, reading numbers given as text or numbers, dropping entries that are not
 * objects, and mapping steps to points of the drawn line. Records come from TrackSamples or are
 * built in place.
 */
#include "TestRegistry.h"
#include "TrackSamples.h"

#include "core/geo/MapAdjustClass.h"
#include "map/playback/CourseTrack.h"

#include <QTest>

class TestCourseTrack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeKey_data();
    void timeKey();
    void sortsByTime_data();
    void sortsByTime();
    void readsLooseRecords();
    void skipsRecordsThatAreNotObjects();
    void lineHoldsTheDrawableSteps();
};

void TestCourseTrack::timeKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("a time") << QStringLiteral("2014-05-06 14:37:12") << true;
    QTest::newRow("midnight") << QStringLiteral("2015-01-01 00:00:00") << true;
    QTest::newRow("29 February of a leap year") << QStringLiteral("2016-02-29 12:00:00") << true;
    // A real calendar date is required, not just the right digits, so 29 February passes only in a
    // leap year.
    QTest::newRow("29 February of another year") << QStringLiteral("2015-02-29 12:00:00") << false;
    QTest::newRow("hour 24") << QStringLiteral("2014-05-06 24:00:00") << false;
    QTest::newRow("slashes") << QStringLiteral("2014/05/06 14:37:12") << false;
    QTest::newRow("no seconds") << QStringLiteral("2014-05-06 14:37") << false;
    QTest::newRow("letters") << QStringLiteral("2014-05-06 1a:37:12") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestCourseTrack::timeKey()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Only whether a key is produced is checked here. The sort test shows that keys order times
    // across a change of year.
    QCOMPARE(CourseTrack::timeKey(text).has_value(), valid);
}

void TestCourseTrack::sortsByTime_data()
{
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("in order") << QStringList { QStringLiteral("2014-05-06 08:00:00"),
                                               QStringLiteral("2014-05-06 08:01:00") }
                              << QList<int> { 0, 1 };
    QTest::newRow("across a change of year")
        << QStringList { QStringLiteral("2015-01-01 00:01:00"), QStringLiteral("2014-12-31 23:59:00") }
        << QList<int> { 1, 0 };
    // Sorting is stable: the two 08:01 records keep their received order around the earlier 08:00
    // record.
    QTest::newRow("equal times keep their order")
        << QStringList { QStringLiteral("2014-05-06 08:01:00"), QStringLiteral("2014-05-06 08:00:00"),
                         QStringLiteral("2014-05-06 08:01:00") }
        << QList<int> { 1, 0, 2 };
    // "later" and the empty string have no key and go last in received order: [later, 08:01,
    // empty, 08:00] sorts to 3, 1, 0, 2.
    QTest::newRow("unreadable times last, in the order received")
        << QStringList { QStringLiteral("later"), QStringLiteral("2014-05-06 08:01:00"), QString(),
                         QStringLiteral("2014-05-06 08:00:00") }
        << QList<int> { 3, 1, 0, 2 };
}

void TestCourseTrack::sortsByTime()
{
    QFETCH(QStringList, received);
    QFETCH(QList<int>, order);
    QJsonArray rows;
    for (int i = 0; i < received.size(); ++i)
        rows.append(TrackSamples::record(received.at(i), 31859600, 117271000 + i, i));
    const CourseTrack track = CourseTrack::fromAnswer(rows);
    QCOMPARE(track.size(), order.size());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(track.at(i).speedText, QString::number(order.at(i)));
}

void TestCourseTrack::readsLooseRecords()
{
    const QJsonObject record { { QStringLiteral("GPSTime"), QStringLiteral("2014-05-06 08:00:00") },
                               { QStringLiteral("Latitude"), QStringLiteral("31859600") },
                               { QStringLiteral("Longitude"), QStringLiteral("117271000") },
                               { QStringLiteral("Speed"), QStringLiteral("35.9") },
                               { QStringLiteral("Direction"), 270.7 } };
    // Text fields are read as numbers, while speedText and directionText keep the text as
    // received.
    const CourseStep step = CourseTrack::stepFromRecord(record);
    QCOMPARE(step.latitude, 31859600.0);
    QCOMPARE(step.speedText, QStringLiteral("35.9"));
    QCOMPARE(step.directionText, QStringLiteral("270.7"));
    // Speed is floored, 35.9 to 35, and direction is cut to a whole number, 270.7 to 270.
    QCOMPARE(step.speed, 35.0f);
    QCOMPARE(step.direction, 270);
    // The converted coordinate comes from the raw millionths read as degrees, 31.8596 and 117.271.
    // The last argument is 1 for latitude and 0 for longitude.
    QCOMPARE(step.coordinate.latitude, MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(31.8596, 117.271, 1));
    QCOMPARE(step.coordinate.longitude, MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(31.8596, 117.271, 0));
    QVERIFY(step.isDrawable());

    // A record with no fields parses to a step with no position and speed 0 rather than failing.
    const CourseStep empty = CourseTrack::stepFromRecord({});
    QVERIFY(!empty.isDrawable());
    QCOMPARE(empty.speed, 0.0f);
}

void TestCourseTrack::skipsRecordsThatAreNotObjects()
{
    QJsonArray rows = TrackSamples::straight(2);
    rows.insert(1, QStringLiteral("garbage"));
    rows.append(QJsonValue());
    // The inserted string and the trailing null are skipped, leaving the two real records.
    QCOMPARE(CourseTrack::fromAnswer(rows).size(), 2);
}

void TestCourseTrack::lineHoldsTheDrawableSteps()
{
    QJsonArray rows = TrackSamples::straight(4);
    // Step 2 sits at 0, 0, so it has no position and no point on the line.
    rows.replace(2, TrackSamples::record(QStringLiteral("2014-05-06 08:02:00"), 0, 0));
    const CourseTrack track = CourseTrack::fromAnswer(rows);
    QCOMPARE(track.line().size(), 3);
    // Steps without a position map to -1. Later steps shift down: step 3 is line point 2, and the
    // mapping also works backwards.
    QCOMPARE(track.linePointOfStep(2), -1);
    QCOMPARE(track.linePointOfStep(3), 2);
    QCOMPARE(track.stepOfLinePoint(2), 3);
}

QUONDA_TEST(TestCourseTrack)
#include "tst_CourseTrack.moc"
