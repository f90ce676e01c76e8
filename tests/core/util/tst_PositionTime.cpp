/*
 * Checks how PositionTime reads "yyyy-MM-dd HH:mm:ss" texts. parse yields a local-time QDateTime
 * only for a complete date and time that really exists, and timeOfDay gives the time part or an
 * empty string. isShowable and isPastCutOff are checked against a time fixed with a VirtualClock,
 * and a text that does not parse passes neither.
 */
#include "core/util/PositionTime.h"

#include "TestRegistry.h"

#include "platform/VirtualClock.h"

#include <QTest>

// The one reading of the service's and the link's "yyyy-MM-dd HH:mm:ss" texts
// that the alarm records and the statistics lists share.
class TestPositionTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheServiceText_data();
    void readsTheServiceText();
    void cutOffFollowsTheClock();
};

void TestPositionTime::readsTheServiceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("timeOfDay");
    QTest::newRow("a whole time") << QStringLiteral("2014-05-06 08:15:00")
                                  << QDateTime(QDate(2014, 5, 6), QTime(8, 15), Qt::LocalTime)
                                  << QStringLiteral("08:15:00");
    QTest::newRow("last second of a year")
        << QStringLiteral("2014-12-31 23:59:59") << QDateTime(QDate(2014, 12, 31), QTime(23, 59, 59), Qt::LocalTime)
        << QStringLiteral("23:59:59");
    // Each failing row expects both no parse result and an empty time of day.
    QTest::newRow("empty") << QString() << QDateTime() << QString();
    // Seconds are required; a text without them does not parse.
    QTest::newRow("without seconds") << QStringLiteral("2014-05-06 08:15") << QDateTime() << QString();
    // An impossible day is rejected instead of being rolled over into the next month.
    QTest::newRow("a day that does not exist") << QStringLiteral("2014-02-30 08:15:00") << QDateTime() << QString();
    QTest::newRow("not a time") << QStringLiteral("...") << QDateTime() << QString();
}

void TestPositionTime::readsTheServiceText()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, time);
    QFETCH(QString, timeOfDay);
    const std::optional<QDateTime> read = PositionTime::parse(text);
    // A result must be present exactly when the expected time in the row is valid.
    QCOMPARE(read.has_value(), time.isValid());
    if (read) {
        QCOMPARE(*read, time);
        // The parsed value must be local time, not UTC, so it compares correctly against local
        // clock readings.
        QCOMPARE(read->timeSpec(), Qt::LocalTime);
    }
    QCOMPARE(PositionTime::timeOfDay(text), timeOfDay);
}

void TestPositionTime::cutOffFollowsTheClock()
{
    // The clock stays at this fixed morning time for as long as the object lives, which makes the
    // checks below independent of the real time.
    VirtualClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    // A terminal a few hours ahead still shows its time; a day ahead does not.
    QVERIFY(PositionTime::isShowable(QStringLiteral("2026-01-01 20:00:00")));
    // Twenty-four hours ahead is neither showable nor allowed, so the cut-off lies somewhere
    // between 12 and 24 hours ahead.
    QVERIFY(!PositionTime::isShowable(QStringLiteral("2026-01-02 08:00:00")));
    QVERIFY(PositionTime::isPastCutOff(QStringLiteral("2026-01-02 08:00:00")));
    // A text that does not read is neither.
    QVERIFY(!PositionTime::isShowable(QStringLiteral("2026-01-01")));
    QVERIFY(!PositionTime::isPastCutOff(QStringLiteral("2026-01-01")));
}

QUONDA_TEST(TestPositionTime)
#include "tst_PositionTime.moc"
