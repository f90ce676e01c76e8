/*
 * Checks how an alarm record turns into a string-keyed dictionary and back, and how the reader
 * copes with loose or wrong-typed values. It also checks when a record counts as an alarm and how
 * an alarm word's bits become text. Each slot builds an Alarm by hand or through
 * initWithDictionary and compares fields, and the data-driven slots feed their rows through
 * QFETCH. A VirtualClock is created before converting, so the date stamped on an unset record can
 * be predicted.
 */
#include "core/entities/Alarm.h"

#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QTest>

class TestAlarm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dictionaryFormRoundTrip();
    void absentFieldsOnTheWayOut();
    void readingLooseOrWrongValues();
    void isAlarmNeedsAVehicle_data();
    void isAlarmNeedsAVehicle();
    void alarmWordText_data();
    void alarmWordText();
};

void TestAlarm::dictionaryFormRoundTrip()
{
    Alarm alarm;
    alarm.alarmID = QStringLiteral("77");
    alarm.content = QStringLiteral("紧急报警");
    alarm.latitude = 31.8596f;
    alarm.longitude = 117.271f;
    alarm.speed = 60.5f;
    alarm.state = 1;
    alarm.vehicle = QStringLiteral("皖A12345");
    alarm.title = QStringLiteral("报警");
    alarm.date = QDateTime(QDate(2014, 3, 9), QTime(17, 5, 42));
    const QVariantMap dictionary = alarm.convertToDictionary();
    // All nine fields are written, so a count other than 9 means a field was added to or dropped
    // from the dictionary form.
    QCOMPARE(dictionary.size(), 9);
    const Alarm back = Alarm::initWithDictionary(dictionary);
    QCOMPARE(back.alarmID, alarm.alarmID);
    QCOMPARE(back.content, alarm.content);
    QCOMPARE(back.latitude, alarm.latitude);
    QCOMPARE(back.longitude, alarm.longitude);
    QCOMPARE(back.speed, alarm.speed);
    QCOMPARE(back.state, alarm.state);
    QCOMPARE(back.vehicle, alarm.vehicle);
    QCOMPARE(back.title, alarm.title);
    QCOMPARE(back.date, alarm.date);
}

void TestAlarm::absentFieldsOnTheWayOut()
{
    // The clock must exist before convertToDictionary runs, since an unset date is stamped with
    // the current time, here 2014-03-09 08:00.
    VirtualClock clock(QDateTime(QDate(2014, 3, 9), QTime(8, 0)));
    Alarm alarm;
    alarm.vehicle = QStringLiteral("皖A12345");
    const QVariantMap dictionary = alarm.convertToDictionary();
    // Unset text fields go out as empty strings rather than being left out, and state goes out as
    // 0.
    QCOMPARE(dictionary.value(QLatin1String(Alarm::alarmIdKey)), QVariant(QStringLiteral("")));
    QCOMPARE(dictionary.value(QLatin1String(Alarm::titleKey)), QVariant(QStringLiteral("")));
    QCOMPARE(dictionary.value(QLatin1String(Alarm::contentKey)), QVariant(QStringLiteral("")));
    QCOMPARE(dictionary.value(QLatin1String(Alarm::dateKey)).toDateTime(), clock.now());
    QCOMPARE(dictionary.value(QLatin1String(Alarm::stateKey)), QVariant(0));

    const Alarm back = Alarm::initWithDictionary(dictionary);
    // Read back, those empty strings come in as empty but non-null texts, unlike keys that were
    // never written.
    QVERIFY(!back.title.isNull());
    QVERIFY(back.title.isEmpty());
    QVERIFY(!back.alarmID.isNull());
}

void TestAlarm::readingLooseOrWrongValues()
{
    // A numeric text is accepted for a float field and a double for an integer one, but a number
    // is not taken as the vehicle text, and an unparseable date is left invalid.
    const Alarm alarm = Alarm::initWithDictionary({ { QLatin1String(Alarm::latitudeKey), QStringLiteral("31.5") },
                                                    { QLatin1String(Alarm::stateKey), 1.0 },
                                                    { QLatin1String(Alarm::vehicleKey), 12345 },
                                                    { QLatin1String(Alarm::dateKey), QStringLiteral("today") } });
    QCOMPARE(alarm.latitude, 31.5f);
    QCOMPARE(alarm.state, 1);
    // Keys missing from the dictionary leave their field at its default: 0 for numbers, null for
    // texts.
    QCOMPARE(alarm.longitude, 0.0f);
    QVERIFY(alarm.vehicle.isNull());
    QVERIFY(!alarm.date.isValid());
    QVERIFY(alarm.content.isNull());
}

void TestAlarm::isAlarmNeedsAVehicle_data()
{
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<bool>("expected");
    QTest::newRow("plate") << QStringLiteral("皖A12345") << true;
    // Absent, empty and the literal texts null and (null) do not count as a vehicle; the match is
    // case-sensitive, so NULL is taken as a plate.
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
    QTest::newRow("null") << QStringLiteral("null") << false;
    QTest::newRow("(null)") << QStringLiteral("(null)") << false;
    QTest::newRow("NULL") << QStringLiteral("NULL") << true;
}

void TestAlarm::isAlarmNeedsAVehicle()
{
    QFETCH(QString, vehicle);
    QFETCH(bool, expected);
    Alarm alarm;
    alarm.vehicle = vehicle;
    QCOMPARE(Alarm::isAlarm(&alarm), expected);
    // A null pointer is never an alarm, whatever the row.
    QVERIFY(!Alarm::isAlarm(nullptr));
}

void TestAlarm::alarmWordText_data()
{
    QTest::addColumn<quint32>("alarmWord");
    QTest::addColumn<QString>("tabbed");
    QTest::newRow("none") << 0u << QString();
    // Bits outside the seven that have a text add nothing, so this word gives an empty string,
    // just like 0.
    QTest::newRow("bits the link does not evaluate") << ((1u << 2) | (1u << 9) | (1u << 30)) << QString();
    // Each set bit adds its text followed by the separator, so the result ends with one; bits 1
    // and 31 give the second and seventh texts, in that order.
    QTest::newRow("overspeed and door") << ((1u << 1) | (1u << 31)) << QStringLiteral("超速报警\t非法开门\t");
    QTest::newRow("all seven, in the link's order")
        << quint32(0xFFFFFFFF)
        << QStringLiteral("紧急报警\t超速报警\t终端主电源掉电\t震动报警\t刹车报警\t车辆非法点火\t非法开门\t");
}

void TestAlarm::alarmWordText()
{
    QFETCH(quint32, alarmWord);
    QFETCH(QString, tabbed);
    QCOMPARE(Alarm::alarmWordText(alarmWord, QLatin1Char('\t')), tabbed);
    // The newline form must equal the tab form with each tab swapped, so the separator is the only
    // thing that differs between the two calls.
    QString lines = tabbed;
    QCOMPARE(Alarm::alarmWordText(alarmWord, QLatin1Char('\n')), lines.replace(QLatin1Char('\t'), QLatin1Char('\n')));
}

QUONDA_TEST(TestAlarm)
#include "tst_Alarm.moc"
