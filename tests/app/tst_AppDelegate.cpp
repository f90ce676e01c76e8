/*
 * Tests for AppDelegate's launch, its background and foreground notifications, push custom
 * messages, device-token keeping and desktop notifications. They run against an in-process fake
 * push channel and a fake notification service. All tests share one temporary home that
 * initTestCase seeds with an alarm archive; init resets AppMemoryData, and cleanup removes the
 * token file and resets the token manager and push service, so each test starts as a fresh
 * installation. PostRecorder collects the order of posted notification names, and LogCapture
 * collects log lines so tests can check what was and was not written.
 */
#include "app/AppDelegate.h"

#include "FakeNotificationService.h"
#include "SessionBus.h"
#include "TestRegistry.h"

#include "core/entities/Alarm.h"
#include "core/manager/AlarmManager.h"
#include "core/manager/AppMemoryData.h"
#include "core/manager/DeviceTokenManager.h"
#include "core/util/Deployment.h"
#include "core/util/FileUtility.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "peers/FakePushChannel.h"
#include "platform/AppPaths.h"
#include "platform/DesktopNotifier.h"
#include "platform/PushService.h"
#include "platform/VirtualClock.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/Screen.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {
// Records, in order, the posts of the names it observes.
struct PostRecorder
{
    // Names in the order they were posted. Only names passed to the constructor are recorded.
    QStringList names;
    // Holds the observer handles for as long as the recorder lives.
    std::vector<NotificationObserver> observers;

    explicit PostRecorder(const QStringList &observed)
    {
        for (const QString &name : observed)
            observers.push_back(NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const Notification &n) { names << n.name; }));
    }
};

// Both the background and the foreground names. Each lifecycle test therefore also shows that the
// other phase's names are not posted.
const QStringList lifecycleNames {
    QStringLiteral("DisConnectServer"), QStringLiteral("stopButtonAction"), QStringLiteral("uploadNoReadAlarmCount"),
    QStringLiteral("hideDateTime"),     QStringLiteral("stopPictures"),     QStringLiteral("picturesInDone"),
    QStringLiteral("viewWillAppear"),   QStringLiteral("allButtonAction"),  QStringLiteral("initDateTime")
};

// The factory given to AppDelegate. The object name lets the launch test tell that the login
// screen came from here.
Screen *loginScreen()
{
    auto *screen = new Screen;
    screen->setObjectName(QStringLiteral("VEMLogin"));
    return screen;
}

// Yields a null AlarmPtr when the key is missing, because value<T>() on an invalid QVariant gives
// a default-constructed T.
AlarmPtr postedAlarm(const Notification &notification)
{
    return notification.userInfo.value(QLatin1String(NotificationKeys::alarm_user_info_key)).value<AlarmPtr>();
}

// Every log line written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // Enables every quonda.* category, so debug lines reach the handler.
        QLoggingCategory::setFilterRules(QStringLiteral("quonda.*=true"));
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        // Restores the handler that was active before and drops the filter rules, so later tests
        // log as usual.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    // Static because the installed handler is a plain function with no object. Only one capture at
    // a time gives meaningful text.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};
} // namespace

class TestAppDelegate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    // Runs first: nothing before it may create the alarm archive.
    void launchTakesThePushInBeforeTheArchive();
    void launchWithoutAPush_data();
    void launchWithoutAPush();
    void backgroundPostsSixNotificationsInOrder();
    void foreground_data();
    void foreground();
    void customMessages_data();
    void customMessages();
    void pushChannelEndToEnd();
    void deviceTokenIsKeptAcrossLaunches();
    void alarmPushedBehindTheWindowShowsOnTheDesktopAndOpens();

private:
    QTemporaryDir m_home;
};

void TestAppDelegate::initTestCase()
{
    QVERIFY(m_home.isValid());
    AppPaths::setRoot(m_home.path());
    // Keeps secrets in memory, so the tests do not touch a real secret store.
    Deployment::setValue(Deployment::SecretBackend, QStringLiteral("memory"));
    // An archive from an earlier run.
    Alarm earlier;
    earlier.content = QStringLiteral("震动报警\t");
    earlier.vehicle = QStringLiteral("皖B00001");
    earlier.date = QDateTime(QDate(2025, 12, 31), QTime(23, 0));
    QVERIFY(QDir().mkpath(AppPaths::homeDir()));
    // The archive is written before any AlarmManager exists, so the first launch loads this
    // earlier alarm from the file.
    QVERIFY(FileUtility::writePropertyList(AlarmManager::filePath(), QVariantList { earlier.convertToDictionary() }));
}

void TestAppDelegate::init()
{
    AppMemoryData::sharedInstance().resetForTest();
}

void TestAppDelegate::cleanup()
{
    // Each test starts as a fresh installation.
    FileUtility::removeInDocumentPath(QLatin1String(DeviceTokenManager::kDeviceTokenFile));
    DeviceTokenManager::sharedInstance().resetForTest();
    PushService &push = PushService::sharedInstance();
    push.close();
    push.setEndpoint(QUrl());
    push.registerDeviceToken(QByteArray());
    push.desktopNotifier().setService(QLatin1String(DesktopNotifier::defaultService));
    // Lets events queued by closing the push service run before the next test starts.
    QTest::qWait(1);
}

void TestAppDelegate::cleanupTestCase()
{
    AppPaths::setRoot(QString());
    Deployment::clearOverrides();
}

// The payload's plate has a lower-case letter and comes back upper-cased. An archive size of two,
// with the push first and the file's alarm last, shows the push was taken in before the archive
// was read.
void TestAppDelegate::launchTakesThePushInBeforeTheArchive()
{
    PostRecorder detail({ QLatin1String(NotificationNames::goAlarmDetailView) });
    AppDelegate delegate(&loginScreen);
    const QVariantMap payload { { QStringLiteral("aps"), QVariantMap { { QStringLiteral("alert"), "紧急报警" } } },
                                { QStringLiteral("Vehicle"), QStringLiteral("皖a12345") },
                                { QStringLiteral("Speed"), 605 } };
    QVERIFY(delegate.didFinishLaunchingWithOptions({ { QLatin1String(AppDelegate::remoteNotificationKey), payload } }));
    QCOMPARE(&AppDelegate::sharedInstance(), &delegate);

    const AlarmPtr pushed = AppMemoryData::sharedInstance().pushAlarm();
    QVERIFY(pushed);
    QCOMPARE(pushed->vehicle, QStringLiteral("皖A12345"));
    QCOMPARE(detail.names.size(), 1);
    // The archive, made after it, holds the launch push first and the earlier alarms after it.
    const QList<AlarmPtr> archived = AlarmManager::globalAlarmManager().allAlarms();
    QCOMPARE(archived.size(), 2);
    QCOMPARE(archived.first(), pushed);
    QCOMPARE(archived.last()->vehicle, QStringLiteral("皖B00001"));

    // The window around the login screen.
    QVERIFY(delegate.window());
    QVERIFY(delegate.window()->isVisible());
    QCOMPARE(KeyWindow::get(), delegate.window());
    QCOMPARE(delegate.window()->navigationController()->viewControllers(),
             QList<Screen *> { delegate.viewControllerLogin() });
    QCOMPARE(delegate.viewControllerLogin()->objectName(), QStringLiteral("VEMLogin"));
}

void TestAppDelegate::launchWithoutAPush_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::newRow("no options") << QVariantMap();
    QTest::newRow("options without a push") << QVariantMap { { QStringLiteral("url"), QStringLiteral("quonda:") } };
    QTest::newRow("a push without a vehicle") << QVariantMap { { QLatin1String(AppDelegate::remoteNotificationKey),
                                                                 QVariantMap { { QStringLiteral("Speed"), 100 } } } };
}

void TestAppDelegate::launchWithoutAPush()
{
    QFETCH(QVariantMap, options);
    PostRecorder detail({ QLatin1String(NotificationNames::goAlarmDetailView) });
    AppDelegate delegate(&loginScreen);
    QVERIFY(delegate.didFinishLaunchingWithOptions(options));
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());
    QVERIFY(detail.names.isEmpty());
    QVERIFY(delegate.window()->isVisible());
}

void TestAppDelegate::backgroundPostsSixNotificationsInOrder()
{
    AppDelegate delegate(&loginScreen);
    delegate.didFinishLaunchingWithOptions({});
    PostRecorder posts(lifecycleNames);
    // All six posts happen synchronously during hide, in this order. The later wait and recount
    // show no extra post is deferred.
    delegate.window()->hide();
    QCOMPARE(posts.names,
             (QStringList { QStringLiteral("DisConnectServer"), QStringLiteral("stopButtonAction"),
                            QStringLiteral("uploadNoReadAlarmCount"), QStringLiteral("hideDateTime"),
                            QStringLiteral("stopPictures"), QStringLiteral("picturesInDone") }));
    QTest::qWait(1);
    QCOMPARE(posts.names.size(), 6);
}

void TestAppDelegate::foreground_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("no track downloaded") << false;
    QTest::newRow("track downloaded") << true;
}

void TestAppDelegate::foreground()
{
    QFETCH(bool, downloaded);
    AppDelegate delegate(&loginScreen);
    delegate.didFinishLaunchingWithOptions({});
    delegate.window()->hide();
    // Whether a track was downloaded decides whether the deferred initDateTime follows.
    AppMemoryData::sharedInstance().setIsDownload(downloaded);
    PushService::sharedInstance().setBadge(3);

    PostRecorder posts(lifecycleNames);
    delegate.window()->show();
    // "initDateTime" comes from a later turn of the event loop.
    QCOMPARE(posts.names, (QStringList { QStringLiteral("viewWillAppear"), QStringLiteral("allButtonAction") }));
    // Coming to the front clears the badge that was set to 3.
    QCOMPARE(PushService::sharedInstance().badge(), 0);
    QTest::qWait(1);
    QStringList expected { QStringLiteral("viewWillAppear"), QStringLiteral("allButtonAction") };
    if (!downloaded)
        expected << QStringLiteral("initDateTime");
    QCOMPARE(posts.names, expected);
}

void TestAppDelegate::customMessages_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<float>("latitude");
    QTest::addColumn<float>("longitude");
    QTest::addColumn<float>("speed");
    QTest::addColumn<QString>("vehicle");

    // Lat is given as a number and Lon as a string; both are read and divided by 1,000,000.
    const QVariantMap lonLat { { QStringLiteral("Lat"), 31859612 },
                               { QStringLiteral("Lon"), QStringLiteral("117271034") } };
    QTest::newRow("with LonLat and extras")
        << QVariantMap { { QStringLiteral("content"), QStringLiteral("超速报警") },
                         { QStringLiteral("extras"),
                           QVariantMap { { QStringLiteral("LonLat"), lonLat },
                                         { QStringLiteral("Speed"), 605 },
                                         { QStringLiteral("Vehicle"), QStringLiteral("皖a12345") } } } }
        << true << float(31859612) / 1000000.0f << float(117271034) / 1000000.0f << 60.5f << QStringLiteral("皖A12345");
    QTest::newRow("extras without LonLat")
        << QVariantMap { { QStringLiteral("content"), QStringLiteral("震动报警") },
                         { QStringLiteral("extras"),
                           QVariantMap { { QStringLiteral("Speed"), QStringLiteral("300") },
                                         { QStringLiteral("Vehicle"), QStringLiteral("皖b2") } } } }
        << true << 0.0f << 0.0f << 30.0f << QStringLiteral("皖B2");
    // Only messages whose extras carry a Vehicle are announced. The last three rows are silent.
    QTest::newRow("without extras") << QVariantMap { { QStringLiteral("content"), QStringLiteral("紧急报警") } }
                                    << false << 0.0f << 0.0f << 0.0f << QString();
    QTest::newRow("extras without a vehicle")
        << QVariantMap { { QStringLiteral("extras"), QVariantMap { { QStringLiteral("Speed"), 10 } } } } << false
        << 0.0f << 0.0f << 0.0f << QString();
    QTest::newRow("no user information") << QVariantMap() << false << 0.0f << 0.0f << 0.0f << QString();
}

void TestAppDelegate::customMessages()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(bool, announced);
    QFETCH(float, latitude);
    QFETCH(float, longitude);
    QFETCH(float, speed);
    QFETCH(QString, vehicle);

    // A virtual clock, so the alarm's date can be compared exactly with now.
    VirtualClock clock;
    AppDelegate delegate(&loginScreen);
    delegate.didFinishLaunchingWithOptions({});
    PushService::sharedInstance().setBadge(7);
    QList<Notification> posts;
    const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        &posts, QLatin1String(NotificationNames::alarm_receive_notification),
        [&](const Notification &n) { posts << n; });

    delegate.receiveNotification(userInfo);
    // The badge is cleared even for messages that are not announced, because this check comes
    // before the branch.
    QCOMPARE(PushService::sharedInstance().badge(), 0);
    QCOMPARE(AppMemoryData::sharedInstance().isPushAlarm(), announced);
    if (!announced) {
        QVERIFY(posts.isEmpty());
        return;
    }
    QCOMPARE(posts.size(), 1);
    QVERIFY(!posts[0].object.isValid());
    const AlarmPtr alarm = postedAlarm(posts[0]);
    QVERIFY(alarm);
    QCOMPARE(alarm->content, userInfo.value(QStringLiteral("content")).toString());
    QCOMPARE(alarm->latitude, latitude);
    QCOMPARE(alarm->longitude, longitude);
    QCOMPARE(alarm->speed, speed);
    QCOMPARE(alarm->vehicle, vehicle);
    QCOMPARE(alarm->state, 0);
    QCOMPARE(alarm->date, clock.now());
    // The new alarm is first in the archive: newest alarms go to the front.
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first(), alarm);
}

void TestAppDelegate::pushChannelEndToEnd()
{
    FakePushChannel channel;
    QVERIFY(channel.listen());
    LogCapture logs;
    PushService::sharedInstance().setEndpoint(channel.url());
    AppDelegate delegate(&loginScreen);
    delegate.didFinishLaunchingWithOptions({});

    // The channel hands out a token; the application takes it in and keeps it.
    QTRY_COMPARE(channel.tokens().size(), 1);
    // The channel hands out the token as hex. The application keeps the raw bytes, and its token
    // string is the MD5 of their description.
    const QByteArray token = QByteArray::fromHex(channel.tokens().first().toLatin1());
    QTRY_COMPARE(DeviceTokenManager::sharedInstance().deviceToken(), token);
    QCOMPARE(PushService::sharedInstance().deviceToken(), token);
    QCOMPARE(AppMemoryData::sharedInstance().deviceTokenString(),
             AppMemoryData::MD5OfString(AppMemoryData::describeBytes(token)));
    QVERIFY(QFileInfo::exists(
        QDir(AppPaths::documentsDir()).filePath(QLatin1String(DeviceTokenManager::kDeviceTokenFile))));
    QVERIFY(logs.text().contains(QStringLiteral("已注册")));

    // A custom message becomes an archived alarm.
    QList<Notification> posts;
    const NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        &posts, QLatin1String(NotificationNames::alarm_receive_notification),
        [&](const Notification &n) { posts << n; });
    channel.deliverMessage({ { QStringLiteral("content"), QStringLiteral("非法开门") },
                             { QStringLiteral("extras"), QVariantMap { { QStringLiteral("Vehicle"), "皖c3" } } } });
    QTRY_COMPARE(posts.size(), 1);
    QCOMPARE(postedAlarm(posts[0])->vehicle, QStringLiteral("皖C3"));
    QCOMPARE(AlarmManager::globalAlarmManager().allAlarms().first(), postedAlarm(posts[0]));
    QVERIFY(logs.text().contains(QStringLiteral("收到推送消息。。。")));

    // A remote notification while running is handed to the push service only,
    // as the form with a completion does.
    QSignalSpy notifications(&PushService::sharedInstance(), &PushService::didReceiveRemoteNotification);
    channel.deliverNotification({ { QStringLiteral("Vehicle"), QStringLiteral("皖A12345") } });
    QTRY_COMPARE(notifications.size(), 1);
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());

    // The token never reaches the log, in either form.
    QVERIFY(!logs.text().contains(channel.tokens().first(), Qt::CaseInsensitive));
    QVERIFY(!logs.text().contains(AppMemoryData::sharedInstance().deviceTokenString()));
}

void TestAppDelegate::deviceTokenIsKeptAcrossLaunches()
{
    FakePushChannel channel;
    QVERIFY(channel.listen());
    PushService &push = PushService::sharedInstance();
    push.setEndpoint(channel.url());
    QString issued;
    {
        // A first launch: nothing saved, so the channel issues a token.
        AppDelegate delegate(&loginScreen);
        delegate.didFinishLaunchingWithOptions({});
        QTRY_COMPARE(channel.tokens().size(), 1);
        issued = channel.tokens().first();
        QTRY_COMPARE(DeviceTokenManager::sharedInstance().deviceToken(), QByteArray::fromHex(issued.toLatin1()));
    }
    // The process ends: only the files stay.
    push.close();
    push.registerDeviceToken(QByteArray());
    QTRY_COMPARE(channel.phoneCount(), 0);
    AppMemoryData::sharedInstance().resetForTest();
    DeviceTokenManager::sharedInstance().resetForTest();

    // The next launch knows its token at once and presents it to the channel,
    // which keeps it instead of issuing a new one.
    AppDelegate delegate(&loginScreen);
    delegate.didFinishLaunchingWithOptions({});
    const QString hash
        = AppMemoryData::MD5OfString(AppMemoryData::describeBytes(QByteArray::fromHex(issued.toLatin1())));
    // The hash is known immediately, before the channel answers, because it is read from the saved
    // token file.
    QCOMPARE(AppMemoryData::sharedInstance().deviceTokenString(), hash);
    QTRY_COMPARE(channel.phoneCount(), 1);
    QTRY_VERIFY(channel.received().size() >= 2);
    const QJsonObject second = channel.received().last();
    QCOMPARE(second.value(QLatin1String("type")).toString(), QStringLiteral("register"));
    QCOMPARE(second.value(QLatin1String("token")).toString(), issued);
    // The channel still holds only the first token, so the second launch registered with the saved
    // one instead of getting a new one.
    QCOMPARE(channel.tokens(), QStringList { issued });
    QCOMPARE(AppMemoryData::sharedInstance().deviceTokenString(), hash);
    QCOMPARE(DeviceTokenManager::sharedInstance().deviceToken(), QByteArray::fromHex(issued.toLatin1()));
}

void TestAppDelegate::alarmPushedBehindTheWindowShowsOnTheDesktopAndOpens()
{
    // Needs a session bus for the fake desktop notification service, and skips without one.
    QUONDA_SKIP_WITHOUT_SESSION_BUS();
    FakePushChannel channel;
    QVERIFY(channel.listen());
    FakeNotificationService desktop({ QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound") });
    QVERIFY(desktop.isServing());
    PushService &push = PushService::sharedInstance();
    push.setEndpoint(channel.url());
    push.desktopNotifier().setService(desktop.serviceName());
    AppDelegate delegate(&loginScreen);
    delegate.didFinishLaunchingWithOptions({});
    QTRY_COMPARE(channel.tokens().size(), 1);
    const auto payload = [](const QString &plate, const QString &alert) {
        return QVariantMap { { QStringLiteral("aps"), QVariantMap { { QStringLiteral("alert"), alert } } },
                             { QStringLiteral("LonLat"),
                               QVariantMap { { QStringLiteral("Lat"), 31859612 },
                                             { QStringLiteral("Lon"), 117271034 } } },
                             { QStringLiteral("Speed"), 605 },
                             { QStringLiteral("Vehicle"), plate } };
    };

    // In front, as on the phone, nothing is shown.
    delegate.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
    // While the window is in front, a push is only delivered to the push service and nothing
    // appears on the desktop.
    QVERIFY(delegate.isInFront());
    QSignalSpy received(&push, &PushService::didReceiveRemoteNotification);
    channel.deliverNotification(payload(QStringLiteral("皖a00001"), QStringLiteral("皖A00001 紧急报警")));
    QTRY_COMPARE(received.size(), 1);
    // Minimised, the next one is shown with the desktop's message sound.
    delegate.window()->showMinimized();
    QTRY_VERIFY(!delegate.isInFront());
    channel.deliverNotification(payload(QStringLiteral("皖a12345"), QStringLiteral("皖A12345 超速报警")));
    QTRY_COMPARE(desktop.shown().size(), 1);
    const FakeNotificationService::Shown shown = desktop.shown().first();
    QCOMPARE(shown.body, QStringLiteral("皖A12345 超速报警"));
    QCOMPARE(shown.summary, QStringLiteral("Quonda北斗"));
    // Minimised, the alert text becomes the body, with a fixed summary and the desktop's
    // new-message sound hint.
    QCOMPARE(shown.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // Shown is not opened: no alarm waits yet.
    QVERIFY(!AppMemoryData::sharedInstance().pushAlarm());

    // Opening it brings the window back (the links come back first) and
    // opens its alarm as a push that started the application does.
    PostRecorder posts(
        { QLatin1String(NotificationNames::viewWillAppear), QLatin1String(NotificationNames::goAlarmDetailView) });
    desktop.open(shown.id);
    QTRY_COMPARE(posts.names.size(), 2);
    // Opening the shown notification posts viewWillAppear before goAlarmDetailView and restores
    // the window.
    QCOMPARE(posts.names, (QStringList { QStringLiteral("viewWillAppear"), QStringLiteral("goAlarmDetailView") }));
    QVERIFY(!delegate.window()->isMinimized());
    QVERIFY(delegate.window()->isVisible());
    const AlarmPtr alarm = AppMemoryData::sharedInstance().pushAlarm();
    QVERIFY(alarm);
    QCOMPARE(alarm->vehicle, QStringLiteral("皖A12345"));
    QCOMPARE(alarm->content, QStringLiteral("皖A12345 超速报警"));
    // The stored alarm is built from the payload the same way as before: speed in tenths and
    // coordinates divided by 1,000,000.
    QCOMPARE(alarm->speed, 60.5f);
    QCOMPARE(alarm->latitude, float(31859612) / 1000000.0f);
    QTRY_VERIFY(delegate.isInFront());
}

QUONDA_TEST(TestAppDelegate)
#include "tst_AppDelegate.moc"
