/*
 * Checks the alarm archive. Alarms arrive as alarm_receive_notification posts, are kept newest
 * first in memory, and are written as a property list under the root set through AppPaths. init
 * gives each slot a fresh temporary root, resets the shared AppMemoryData and the archive
 * singleton, and counts alarm_change_notification posts; cleanup drops the observer before the
 * directory is deleted. Writes to disk run off the posting thread, so vehiclesInFile waits for the
 * pending save before it reads. resetForTest reloads from disk, which lets slots check what
 * survives a restart.
 */
#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/util/FileUtility.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/AppPaths.h"
#include "platform/VirtualClock.h"

#include "NumberLocale.h"
#include "TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Only vehicle and content are set; every other field keeps its default, so a missing date gets
// stamped when the alarm is stored.
AlarmPtr makeAlarm(const QString &vehicle, const QString &content = QString())
{
    auto alarm = std::make_shared<Alarm>();
    alarm->vehicle = vehicle;
    alarm->content = content;
    return alarm;
}

// Sends the alarm the way a receiver would, wrapped under alarm_user_info_key in the
// notification's user info, so the archive's own handler inserts it.
void post(const AlarmPtr &alarm)
{
    NotificationCenter::defaultCenter().post(
        QLatin1String(NotificationNames::alarm_receive_notification), QVariant(),
        { { QLatin1String(NotificationKeys::alarm_user_info_key), QVariant::fromValue(alarm) } });
}

// Waits for any pending background write, then lists the vehicle of each stored dictionary in file
// order.
QStringList vehiclesInFile()
{
    AlarmManager::globalAlarmManager().waitForSaved();
    QStringList vehicles;
    const auto stored = FileUtility::readPropertyList(AlarmManager::filePath());
    // value_or turns a failed read into an empty list, so a missing file and an empty archive look
    // the same here.
    for (const QVariant &element : stored.value_or(QVariant()).toList())
        vehicles << element.toMap().value(QLatin1String(Alarm::vehicleKey)).toString();
    return vehicles;
}

QStringList vehiclesOf(const QList<AlarmPtr> &alarms)
{
    QStringList vehicles;
    for (const AlarmPtr &alarm : alarms)
        vehicles << alarm->vehicle;
    return vehicles;
}
} // namespace

class TestAlarmManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newestFirstInMemoryAndOnDisk();
    void everyChangeIsSavedAndAnnounced();
    void recordsAreFoundByIdentity();
    void roundTripKeepsEmptyFieldsAndStampsMissingDates();
    void notificationWithoutAlarmChangesNothing();
    void launchPushStandsFirstUntilTheNextChange();
    void malformedArchiveIsKeptAsideOnTheNextChange_data();
    void malformedArchiveIsKeptAsideOnTheNextChange();
    void secondDamagedArchiveKeepsTheFirstCopy();
    void aBurstIsWrittenOffTheCallerThreadOnce();
    void onlyDictionariesAreAlarms();
    void readsBackUnderAnotherLocale_data();
    void readsBackUnderAnotherLocale();

private:
    // The archive is a process-wide manager shared by every slot, which is why init resets it.
    AlarmManager &archive() { return AlarmManager::globalAlarmManager(); }
    std::unique_ptr<QTemporaryDir> m_root;
    // Counts alarm_change_notification posts since init.
    int m_changes = 0;
    // Holding the token keeps the observer registered; resetting it in cleanup removes it before
    // the next slot adds another.
    NotificationObserver m_changeObserver;
};

void TestAlarmManager::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The root is set before the resets, so the archive loads its file from the new, empty
    // directory.
    AppPaths::setRoot(m_root->path());
    AppMemoryData::sharedInstance().resetForTest();
    archive().resetForTest();
    m_changes = 0;
    m_changeObserver = NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(NotificationNames::alarm_change_notification),
        [this](const Notification &) { ++m_changes; });
}

void TestAlarmManager::cleanup()
{
    // The observer goes first, and the root is cleared before the directory is deleted, so
    // AppPaths no longer points into it.
    m_changeObserver.reset();
    AppPaths::setRoot(QString());
    m_root.reset();
}

void TestAlarmManager::newestFirstInMemoryAndOnDisk()
{
    // The archive file lives at home/alarms under the root.
    QCOMPARE(AlarmManager::filePath(), m_root->path() + QStringLiteral("/home/alarms"));
    post(makeAlarm(QStringLiteral("A")));
    post(makeAlarm(QStringLiteral("B")));
    post(makeAlarm(QStringLiteral("C")));
    // Each post inserts at the front, so A, B and C posted in that order read back as C, B, A.
    const QStringList expected { QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A") };
    QCOMPARE(vehiclesOf(archive().allAlarms()), expected);
    QCOMPARE(vehiclesInFile(), expected);
    QCOMPARE(archive().alarmsCount(), 3);

    // Reloading from disk gives the same order, so the file keeps newest first too.
    archive().resetForTest();
    QCOMPARE(vehiclesOf(archive().allAlarms()), expected);
}

void TestAlarmManager::everyChangeIsSavedAndAnnounced()
{
    const AlarmPtr a = makeAlarm(QStringLiteral("A"));
    post(a);
    post(makeAlarm(QStringLiteral("B")));
    // Each insert announces exactly one change.
    QCOMPARE(m_changes, 2);

    // allAlarms hands out a copy of the list; the last check shows the copy is unaffected by the
    // changes below.
    const QList<AlarmPtr> before = archive().allAlarms();
    archive().removeAlarm(a);
    QCOMPARE(m_changes, 3);
    QCOMPARE(vehiclesInFile(), QStringList { QStringLiteral("B") });

    const AlarmPtr replacement = makeAlarm(QStringLiteral("R"));
    // Index 0 holds B after A's removal, so this swaps B for R.
    archive().replaceAlarm(replacement, 0);
    QCOMPARE(m_changes, 4);
    QCOMPARE(vehiclesInFile(), QStringList { QStringLiteral("R") });

    archive().clearAlarm();
    QCOMPARE(m_changes, 5);
    QCOMPARE(archive().alarmsCount(), 0);
    QCOMPARE(vehiclesInFile(), QStringList());
    // A copy taken earlier keeps what it held.
    QCOMPARE(vehiclesOf(before), (QStringList { QStringLiteral("B"), QStringLiteral("A") }));
}

void TestAlarmManager::recordsAreFoundByIdentity()
{
    const AlarmPtr a = makeAlarm(QStringLiteral("A"), QStringLiteral("same"));
    const AlarmPtr twin = makeAlarm(QStringLiteral("A"), QStringLiteral("same"));
    post(twin);
    post(a);
    // twin was posted first and sits at index 1 although its content is equal; lookup compares the
    // pointers, not the fields.
    QCOMPARE(archive().getAlarmIndex(a), 0);
    QCOMPARE(archive().getAlarmIndex(twin), 1);

    // An alarm that was never archived (opened from the alarm query) has no index,
    // and writing it back leaves every archived alarm in place.
    const AlarmPtr outsider = makeAlarm(QStringLiteral("A"), QStringLiteral("same"));
    const qsizetype index = archive().getAlarmIndex(outsider);
    // An alarm that is not in the archive gets -1.
    QCOMPARE(index, qsizetype(-1));
    outsider->state = 1;
    // Both -1 and an index past the end (2 with two alarms) are ignored, so nothing is stored or
    // replaced.
    archive().replaceAlarm(outsider, index);
    archive().replaceAlarm(outsider, 2);
    QCOMPARE(archive().allAlarms(), (QList<AlarmPtr> { a, twin }));

    // Marking read: the detail screen changes the record and writes it back at its index.
    a->state = 1;
    archive().replaceAlarm(a, archive().getAlarmIndex(a));
    // The reload shows that the state change reached the file.
    archive().resetForTest();
    QCOMPARE(archive().allAlarms().at(0)->state, 1);
    QCOMPARE(archive().allAlarms().at(1)->state, 0);

    // Removal also goes by pointer, so a record taken from the reloaded list can be removed.
    archive().removeAlarm(archive().allAlarms().at(1));
    QCOMPARE(archive().alarmsCount(), 1);
}

void TestAlarmManager::roundTripKeepsEmptyFieldsAndStampsMissingDates()
{
    // The clock must be set before posting, since an alarm without a date is stamped with the
    // clock time when archived.
    VirtualClock clock(QDateTime(QDate(2014, 3, 9), QTime(17, 5, 42)));
    const AlarmPtr bare = makeAlarm(QStringLiteral("皖A12345"));
    bare->latitude = 31.8596f;
    bare->speed = 60.5f;
    post(bare);
    archive().waitForSaved();
    const QVariantMap stored = FileUtility::readPropertyList(AlarmManager::filePath())->toList().at(0).toMap();
    // Null title and id are written as empty strings, so they read back as empty, non-null texts.
    QCOMPARE(stored.value(QLatin1String(Alarm::titleKey)), QVariant(QStringLiteral("")));
    QCOMPARE(stored.value(QLatin1String(Alarm::alarmIdKey)), QVariant(QStringLiteral("")));
    QCOMPARE(stored.value(QLatin1String(Alarm::dateKey)).toDateTime(), clock.now());

    archive().resetForTest();
    const AlarmPtr back = archive().allAlarms().at(0);
    // The reload builds new records, so the pointer differs from the one posted.
    QVERIFY(back != bare);
    QVERIFY(!back->title.isNull() && back->title.isEmpty());
    QVERIFY(!back->alarmID.isNull() && back->alarmID.isEmpty());
    QCOMPARE(back->vehicle, QStringLiteral("皖A12345"));
    QCOMPARE(back->latitude, 31.8596f);
    QCOMPARE(back->speed, 60.5f);
    QCOMPARE(back->date, clock.now());
}

void TestAlarmManager::notificationWithoutAlarmChangesNothing()
{
    // Three posts without a usable alarm: no user info, user info without the alarm key, and a
    // null alarm pointer; none may store, announce or create the file.
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::alarm_receive_notification));
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::alarm_receive_notification), QVariant(),
                                             { { QStringLiteral("other"), 1 } });
    post(AlarmPtr());
    QCOMPARE(archive().alarmsCount(), 0);
    QCOMPARE(m_changes, 0);
    QVERIFY(!QFile::exists(AlarmManager::filePath()));
}

void TestAlarmManager::launchPushStandsFirstUntilTheNextChange()
{
    post(makeAlarm(QStringLiteral("OLD")));
    // handlePush builds an alarm from a remote-push payload that here gives only the vehicle.
    AppMemoryData::sharedInstance().handlePush({ { QStringLiteral("Vehicle"), QStringLiteral("push") } });
    const AlarmPtr pushed = AppMemoryData::sharedInstance().pushAlarm();
    // After a reload the pending push alarm stands first in memory, but the file still holds only
    // OLD.
    archive().resetForTest();
    QCOMPARE(archive().allAlarms().first(), pushed);
    QCOMPARE(archive().getAlarmIndex(pushed), 0);
    QCOMPARE(vehiclesInFile(), QStringList { QStringLiteral("OLD") });

    post(makeAlarm(QStringLiteral("NEW")));
    // The next change writes the push alarm to disk as well, with its vehicle upper-cased to PUSH.
    QCOMPARE(vehiclesInFile(), (QStringList { QStringLiteral("NEW"), QStringLiteral("PUSH"), QStringLiteral("OLD") }));
}

void TestAlarmManager::malformedArchiveIsKeptAsideOnTheNextChange_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The rows cover bytes that are no property list, a cut-off XML list, a dictionary root
    // instead of an array, and an empty file.
    QTest::newRow("garbage") << QByteArray("\x00\x01\x02 garbage", 12);
    QTest::newRow("cut XML") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>alarm_id");
    QTest::newRow("dictionary root") << QByteArray("<plist version=\"1.0\"><dict/></plist>");
    QTest::newRow("empty") << QByteArray();
}

void TestAlarmManager::malformedArchiveIsKeptAsideOnTheNextChange()
{
    QFETCH(QByteArray, bytes);
    {
        QFile file(AlarmManager::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Loading a bad file gives an empty archive and leaves the file as it was.
    archive().resetForTest();
    QCOMPARE(archive().alarmsCount(), 0);
    // Reading leaves the file alone.
    QFile untouched(AlarmManager::filePath());
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), bytes);
    untouched.close();

    // The first change after that moves the unreadable bytes to filePath plus .unreadable before
    // the new archive is written.
    post(makeAlarm(QStringLiteral("A")));
    QCOMPARE(vehiclesInFile(), QStringList { QStringLiteral("A") });
    QFile kept(AlarmManager::filePath() + QStringLiteral(".unreadable"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    kept.close();

    // Later changes just rewrite the archive.
    post(makeAlarm(QStringLiteral("B")));
    QCOMPARE(vehiclesInFile(), (QStringList { QStringLiteral("B"), QStringLiteral("A") }));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
}

void TestAlarmManager::secondDamagedArchiveKeepsTheFirstCopy()
{
    const auto damage = [](const QByteArray &bytes) {
        QFile file(AlarmManager::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    // Two rounds of damage: the first save moves the bad file to .unreadable, and the second finds
    // that name taken and uses .unreadable.1.
    damage("first damage");
    archive().resetForTest();
    post(makeAlarm(QStringLiteral("A")));
    QCOMPARE(vehiclesInFile(), QStringList { QStringLiteral("A") });
    damage("second damage");
    archive().resetForTest();
    post(makeAlarm(QStringLiteral("B")));
    QCOMPARE(vehiclesInFile(), QStringList { QStringLiteral("B") });
    QCOMPARE(contents(AlarmManager::filePath() + QStringLiteral(".unreadable")), QByteArray("first damage"));
    QCOMPARE(contents(AlarmManager::filePath() + QStringLiteral(".unreadable.1")), QByteArray("second damage"));
}

void TestAlarmManager::aBurstIsWrittenOffTheCallerThreadOnce()
{
    // Saves are counted as a difference, so writes made before the burst do not matter.
    const int before = archive().savesWritten();
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const QString vehicle = QStringLiteral("V%1").arg(i);
        post(makeAlarm(vehicle));
        // prepend mirrors the archive's newest-first order.
        expected.prepend(vehicle);
    }
    // Every change is announced at once; the file follows.
    QCOMPARE(m_changes, 200);
    QCOMPARE(archive().alarmsCount(), 200);
    QCOMPARE(vehiclesInFile(), expected);
    // A write takes the newest list whenever it starts: far fewer writes than alarms.
    QVERIFY2(archive().savesWritten() - before <= 20, qPrintable(QString::number(archive().savesWritten() - before)));
    // The last write must have run on a thread other than the one that posted.
    QVERIFY(archive().lastSaveOffCallerThread());
}

void TestAlarmManager::onlyDictionariesAreAlarms()
{
    // A text, one alarm dictionary and a number; loading keeps only the dictionary.
    const QVariantList content { QStringLiteral("not an alarm"),
                                 QVariantMap { { QLatin1String(Alarm::vehicleKey), QStringLiteral("A") } }, qint64(5) };
    QVERIFY(FileUtility::writePropertyList(AlarmManager::filePath(), content));
    archive().resetForTest();
    QCOMPARE(vehiclesOf(archive().allAlarms()), QStringList { QStringLiteral("A") });
}

void TestAlarmManager::readsBackUnderAnotherLocale_data()
{
    // NumberLocale supplies rows that pair a locale for writing with one for reading, as the int
    // columns written and read.
    NumberLocale::addWrittenAndReadRows();
}

// The archive kept on one desktop reads back the same on a desktop whose
// locale writes decimals otherwise.
void TestAlarmManager::readsBackUnderAnotherLocale()
{
    QFETCH(int, written);
    QFETCH(int, read);
    const AlarmPtr alarm = makeAlarm(QStringLiteral("皖A12345"), QStringLiteral("超速报警"));
    alarm->latitude = 31.8596f;
    alarm->longitude = 117.271f;
    alarm->speed = 62.5f;
    {
        // The writing locale lasts only while the alarm is posted and saved, and its scope ends
        // before reading.
        const NumberLocale writing { NumberLocale::Kind(written) };
        post(alarm);
        // Waiting inside the scope makes the background write happen while the writing locale is
        // still set.
        archive().waitForSaved();
    }
    const NumberLocale reading { NumberLocale::Kind(read) };
    archive().resetForTest();
    const QList<AlarmPtr> back = archive().allAlarms();
    QCOMPARE(back.size(), 1);
    // Exact float comparisons under the other locale show that the decimal separator of neither
    // locale changes the stored values.
    QCOMPARE(back.first()->latitude, 31.8596f);
    QCOMPARE(back.first()->longitude, 117.271f);
    QCOMPARE(back.first()->speed, 62.5f);
    QCOMPARE(back.first()->content, QStringLiteral("超速报警"));
}

QUONDA_TEST(TestAlarmManager)
#include "tst_AlarmManager.moc"
