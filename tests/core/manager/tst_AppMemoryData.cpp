/*
 * Checks the shared AppMemoryData store: turning a remote-push payload into a pending alarm,
 * hashing a device token, and field defaults and copies. It also checks that this store and four
 * other managers each keep a single instance when first reached from several threads. init resets
 * the store before every slot, since all slots share the one instance. handlePush posts
 * goAlarmDetailView only after it has stored the alarm, and the observer checks this.
 */
#include "core/manager/AppMemoryData.h"
#include "core/manager/MoreManager.h"
#include "core/manager/PictureImageManage.h"
#include "core/manager/TerminalIDManager.h"
#include "core/manager/VersionManager.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <vector>

class TestAppMemoryData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void handlePush_data();
    void handlePush();
    void payloadWithoutVehicleKeepsThePendingAlarm();
    void deviceTokenHash_data();
    void deviceTokenHash();
    void fieldsStartEmptyAndReadAsCopies();
    void singleInstancesFromSeveralThreads();
};

void TestAppMemoryData::init()
{
    AppMemoryData::sharedInstance().resetForTest();
}

void TestAppMemoryData::handlePush_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("content");
    QTest::addColumn<float>("latitude");
    QTest::addColumn<float>("longitude");
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("vehicle");

    // Lat and Lon arrive in millionths of a degree and Speed in tenths: 31859600 gives 31.8596,
    // 117271000 gives 117.271, and 605 gives 60.5.
    QTest::newRow("numbers") << QByteArray(
        R"({"aps": {"alert": "超速报警"}, "LonLat": {"Lat": 31859600, "Lon": 117271000},
                                              "Speed": 605, "Vehicle": "皖A12345"})")
                             << true << QStringLiteral("超速报警") << 31.8596f << 117.271f << 60.5f
                             << QStringLiteral("皖A12345");
    // The same values sent as texts read the same, and the plate is upper-cased.
    QTest::newRow("texts, lower-case plate")
        << QByteArray(R"({"aps": {"alert": "x"}, "LonLat": {"Lat": "31859600", "Lon": "117271000"},
                          "Speed": "605", "Vehicle": "wan-a12345"})")
        << true << QStringLiteral("x") << 31.8596f << 117.271f << 60.5f << QStringLiteral("WAN-A12345");
    // Only Vehicle is required; a missing alert, position and speed leave content null and the
    // numbers at 0.
    QTest::newRow("no position, no speed, no alert")
        << QByteArray(R"({"Vehicle": "A1"})") << true << QString() << 0.0f << 0.0f << 0.0f << QStringLiteral("A1");
    // Here and in the rows below, payloads without a usable vehicle are dropped and post no
    // notification: missing, empty, the texts null and (null), JSON null, and an empty payload.
    QTest::newRow("no Vehicle") << QByteArray(R"({"aps": {"alert": "x"}, "Speed": 605})") << false << QString() << 0.0f
                                << 0.0f << 0.0f << QString();
    QTest::newRow("empty Vehicle") << QByteArray(R"({"Vehicle": ""})") << false << QString() << 0.0f << 0.0f << 0.0f
                                   << QString();
    QTest::newRow("null text") << QByteArray(R"({"Vehicle": "null"})") << false << QString() << 0.0f << 0.0f << 0.0f
                               << QString();
    QTest::newRow("(null) text") << QByteArray(R"json({"Vehicle": "(null)"})json") << false << QString() << 0.0f << 0.0f
                                 << 0.0f << QString();
    QTest::newRow("JSON null") << QByteArray(R"({"Vehicle": null})") << false << QString() << 0.0f << 0.0f << 0.0f
                               << QString();
    QTest::newRow("empty payload") << QByteArray("{}") << false << QString() << 0.0f << 0.0f << 0.0f << QString();
}

void TestAppMemoryData::handlePush()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, kept);
    // The alarm date is the clock time at which handlePush runs.
    VirtualClock clock(QDateTime(QDate(2014, 3, 9), QTime(17, 5, 42)));
    int posted = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::goAlarmDetailView), [&](const Notification &n) {
            ++posted;
            // The notification carries no object, so observers read the alarm from pushAlarm.
            QVERIFY(!n.object.isValid());
            // The alarm is in place before the observers run.
            QVERIFY(AppMemoryData::sharedInstance().pushAlarm());
        });

    AppMemoryData::sharedInstance().handlePush(QJsonDocument::fromJson(payload).object().toVariantMap());
    const AlarmPtr alarm = AppMemoryData::sharedInstance().pushAlarm();
    QCOMPARE(posted, kept ? 1 : 0);
    QCOMPARE(bool(alarm), kept);
    // Dropped payloads leave pushAlarm empty, so the field checks run only for kept rows.
    if (!kept)
        return;
    QFETCH(QString, content);
    QFETCH(float, latitude);
    QFETCH(float, longitude);
    QFETCH(float, speed);
    QFETCH(QString, vehicle);
    QCOMPARE(alarm->content, content);
    QCOMPARE(alarm->latitude, latitude);
    QCOMPARE(alarm->longitude, longitude);
    QCOMPARE(alarm->speed, speed);
    QCOMPARE(alarm->vehicle, vehicle);
    QCOMPARE(alarm->state, 0);
    QCOMPARE(alarm->date, clock.now());
    QVERIFY(alarm->alarmID.isNull());
    QVERIFY(alarm->title.isNull());
}

void TestAppMemoryData::payloadWithoutVehicleKeepsThePendingAlarm()
{
    AppMemoryData &data = AppMemoryData::sharedInstance();
    // A rejected payload does not clear the pending alarm: first stays after an empty vehicle and
    // after an empty payload.
    data.handlePush({ { QStringLiteral("Vehicle"), QStringLiteral("A1") } });
    const AlarmPtr first = data.pushAlarm();
    QVERIFY(first);
    data.handlePush({ { QStringLiteral("Vehicle"), QStringLiteral("") } });
    QCOMPARE(data.pushAlarm(), first);
    data.handlePush({});
    QCOMPARE(data.pushAlarm(), first);
}

// Expected digests from md5sum over the printed description, e.g.
// printf '%s' '<00010203 04050607 ...>' | md5sum
void TestAppMemoryData::deviceTokenHash_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("hash");
    // The bytes are printed as lower-case hex in groups of four, separated by spaces and wrapped
    // in angle brackets, so 32 bytes make eight groups.
    QTest::newRow("32 bytes") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
                              << QStringLiteral(
                                     "<00010203 04050607 08090a0b 0c0d0e0f 10111213 14151617 18191a1b 1c1d1e1f>")
                              << QStringLiteral("f87aeda740d84867df892285838d2329");
    QTest::newRow("high bytes") << QByteArray::fromHex("7e7d0001ffeeddccbbaa99887766554433221100"
                                                       "0f1e2d3c4b5a69788796a5b4")
                                << QStringLiteral(
                                       "<7e7d0001 ffeeddcc bbaa9988 77665544 33221100 0f1e2d3c 4b5a6978 8796a5b4>")
                                << QStringLiteral("05e69fdb2733ffb6395d343e3d794d5f");
    // Five bytes give one full group and a last group of a single byte.
    QTest::newRow("short last group") << QByteArray::fromHex("deadbeef01") << QStringLiteral("<deadbeef 01>")
                                      << QStringLiteral("49d8ea602c80ccd40a2e8b6690cb3bc6");
    // An empty token still gives the brackets, and the hash is taken over that text.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("<>")
                           << QStringLiteral("38559c871fba28d992ead51549367f83");
}

void TestAppMemoryData::deviceTokenHash()
{
    QFETCH(QByteArray, token);
    QFETCH(QString, description);
    QFETCH(QString, hash);
    // The token string is null until processDeviceToken runs, and init's reset makes this hold for
    // every row.
    QVERIFY(AppMemoryData::sharedInstance().deviceTokenString().isNull());
    QCOMPARE(AppMemoryData::describeBytes(token), description);
    AppMemoryData::sharedInstance().processDeviceToken(token);
    QCOMPARE(AppMemoryData::sharedInstance().deviceTokenString(), hash);
}

void TestAppMemoryData::fieldsStartEmptyAndReadAsCopies()
{
    AppMemoryData &data = AppMemoryData::sharedInstance();
    // After a reset every field is at its zero value: tag 0, empty buffer, null name, offline, no
    // vehicle and latitude 0.
    QCOMPARE(data.socketTag(), 0);
    QVERIFY(data.subfferData().isEmpty());
    QVERIFY(data.userName().isNull());
    QVERIFY(!data.isOnLine());
    QVERIFY(!data.carMsg().has_value());
    QCOMPARE(data.lastLatitude(), 0.0);

    data.setLastDic({ { QStringLiteral("Speed"), 35 } });
    // lastDic returns a copy, so changing it leaves the stored Speed at 35.
    QVariantMap copy = data.lastDic();
    copy.insert(QStringLiteral("Speed"), 0);
    QCOMPARE(data.lastDic().value(QStringLiteral("Speed")), QVariant(35));

    CarMsgEntity car;
    car.VehicleNO = QStringLiteral("皖A12345");
    data.setCarMsg(car);
    QCOMPARE(data.carMsg()->VehicleNO, QStringLiteral("皖A12345"));
    // Passing nullopt clears the stored vehicle.
    data.setCarMsg(std::nullopt);
    QVERIFY(!data.carMsg());

    auto marker = std::make_shared<int>(7);
    // The annotation is held as an untyped shared pointer, so the caller casts it back to the type
    // it stored.
    data.setLastAnnotation(marker);
    QCOMPARE(*std::static_pointer_cast<int>(data.lastAnnotation()), 7);

    // resetForTest must empty the buffer and drop the annotation.
    data.subfferData().append("\x7e\x02", 2);
    data.resetForTest();
    QVERIFY(data.subfferData().isEmpty());
    QVERIFY(!data.lastAnnotation());
}

void TestAppMemoryData::singleInstancesFromSeveralThreads()
{
    std::vector<std::unique_ptr<QThread>> threads;
    // One list per singleton, filled under the mutex by every thread.
    QList<const void *> seen[5];
    QMutex mutex;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back(QThread::create([&] {
            // Each thread reaches all five singletons as soon as it starts, so their first use may
            // overlap between threads.
            const void *found[5] = { &AppMemoryData::sharedInstance(), &TerminalIDManager::sharedInstance(),
                                     &MoreManager::sharedInstance(), &PictureImageManage::sharedInstance(),
                                     &VersionManager::sharedInstance() };
            // Every thread writes the same field with the same text, so the final value is known
            // whatever the order.
            AppMemoryData::sharedInstance().setLastSpeed(QStringLiteral("35"));
            QMutexLocker lock(&mutex);
            for (int k = 0; k < 5; ++k)
                seen[k] << found[k];
        }));
    }
    // All threads are created before any starts, so their first accesses can overlap.
    for (auto &thread : threads)
        thread->start();
    for (auto &thread : threads)
        QVERIFY(thread->wait(5000));
    QCOMPARE(seen[0].size(), 8);
    // The address seen by the threads must also be the one the main thread gets now.
    QCOMPARE(seen[0].first(), static_cast<const void *>(&AppMemoryData::sharedInstance()));
    // Each list must hold one address eight times, meaning every getter returned the same instance
    // on all threads.
    for (const auto &list : seen)
        QVERIFY(std::all_of(list.cbegin(), list.cend(), [&](const void *p) { return p == list.first(); }));
    QCOMPARE(AppMemoryData::sharedInstance().lastSpeed(), QStringLiteral("35"));
}

QUONDA_TEST(TestAppMemoryData)
#include "tst_AppMemoryData.moc"
