/*
 * Drives DesktopNotifier against a fake notification service on the session bus and checks what
 * the service receives: the body with or without escaping, the application name as both name and
 * summary, the sound hint, the click action and the timeout. It also checks that only the first
 * opening of one of the notifier's own notifications hands back the context map given to notify().
 * A bus name that no program serves must end in notShown, not shown.
 */
#include "platform/DesktopNotifier.h"

#include "FakeNotificationService.h"
#include "SessionBus.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

class TestDesktopNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void showsPlainTextWithTheMessageSound_data();
    void showsPlainTextWithTheMessageSound();
    void openingHandsBackItsContext();
    void withoutAServiceNothingIsShown();
};

void TestDesktopNotifier::init()
{
    // Runs before every test function, so a machine without a session bus skips each case here
    // instead of failing it.
    QUONDA_SKIP_WITHOUT_SESSION_BUS();
}

void TestDesktopNotifier::showsPlainTextWithTheMessageSound_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("withSound");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sent");
    // Puts the three characters that matter in markup (<, > and &) next to non-ASCII text, so each
    // row can tell raw text from escaped text.
    const QString text = QStringLiteral("皖A<1> & 紧急报警");
    QTest::newRow("service without markup")
        << QStringList { QStringLiteral("actions"), QStringLiteral("body") } << true << text << text;
    // A service that lists body-markup would read the body as markup, so the notifier is expected
    // to escape it. < becomes &lt;, > becomes &gt; and & becomes &amp;, while the rest passes
    // unchanged.
    QTest::newRow("service reading markup")
        << QStringList { QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup") } << true
        << text << QStringLiteral("皖A&lt;1&gt; &amp; 紧急报警");
    QTest::newRow("without sound") << QStringList { QStringLiteral("body") } << false << QStringLiteral("超速报警")
                                   << QStringLiteral("超速报警");
}

void TestDesktopNotifier::showsPlainTextWithTheMessageSound()
{
    QFETCH(QStringList, capabilities);
    QFETCH(bool, withSound);
    QFETCH(QString, body);
    QFETCH(QString, sent);
    FakeNotificationService service(capabilities);
    QVERIFY(service.isServing());
    DesktopNotifier notifier;
    notifier.setService(service.serviceName());
    notifier.setApplicationName(QStringLiteral("Quonda北斗"));
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);

    notifier.notify(body, withSound, {});
    // notify() finishes over the bus later, so the test waits for shown and then checks that it
    // carries the id the service assigned.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(service.shown().size(), 1);
    const FakeNotificationService::Shown notification = service.shown().first();
    QCOMPARE(shown.at(0).at(0).toUInt(), notification.id);
    QCOMPARE(notification.appName, QStringLiteral("Quonda北斗"));
    QCOMPARE(notification.summary, QStringLiteral("Quonda北斗"));
    QCOMPARE(notification.body, sent);
    // Clicking the notification is what opens it.
    QVERIFY(notification.actions.size() >= 2);
    // In the desktop notifications spec the actions list alternates keys and labels, so two or
    // more entries starting with default means a default action with its label.
    QCOMPARE(notification.actions.first(), QStringLiteral("default"));
    QCOMPARE(notification.hints.value(QStringLiteral("sound-name")).toString(),
             withSound ? QStringLiteral("message-new-instant") : QString());
    // In the notifications spec an expire timeout of -1 leaves it to the server how long the
    // notification stays.
    QCOMPARE(notification.timeout, -1);
}

void TestDesktopNotifier::openingHandsBackItsContext()
{
    FakeNotificationService service;
    QVERIFY(service.isServing());
    DesktopNotifier notifier;
    notifier.setService(service.serviceName());
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy opened(&notifier, &DesktopNotifier::opened);
    const QVariantMap first { { QStringLiteral("Vehicle"), QStringLiteral("皖A1") } };
    const QVariantMap second { { QStringLiteral("Vehicle"), QStringLiteral("皖A2") } };
    const QVariantMap third { { QStringLiteral("Vehicle"), QStringLiteral("皖A3") } };
    notifier.notify(QStringLiteral("一"), true, first);
    notifier.notify(QStringLiteral("二"), true, second);
    notifier.notify(QStringLiteral("三"), true, third);
    QTRY_COMPARE(shown.size(), 3);
    const uint firstId = service.shown().at(0).id;
    const uint secondId = service.shown().at(1).id;
    const uint thirdId = service.shown().at(2).id;

    // What is not the opening of one of ours changes nothing: another action,
    // another application's notification, one the user dismissed.
    service.invokeAction(secondId, QStringLiteral("other"));
    // An id 100 past the last one issued here stands for a notification this notifier never sent.
    service.invokeAction(thirdId + 100, QStringLiteral("default"));
    service.dismiss(firstId);
    service.invokeAction(firstId, QStringLiteral("default"));
    // The signals come in order: once the opening of the second is heard, the
    // ones before it have been.
    service.open(secondId);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toMap(), second);
    // Opened once, it is done.
    service.open(secondId);
    service.open(thirdId);
    QTRY_COMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1).at(0).toMap(), third);
}

void TestDesktopNotifier::withoutAServiceNothingIsShown()
{
    DesktopNotifier notifier;
    // A name that no program serves or can be started for.
    notifier.setService(QStringLiteral("org.quonda.test.NoNotifications"));
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy notShown(&notifier, &DesktopNotifier::notShown);
    notifier.notify(QStringLiteral("紧急报警"), true, { { QStringLiteral("Vehicle"), QStringLiteral("皖A1") } });
    QTRY_COMPARE(notShown.size(), 1);
    QCOMPARE(shown.size(), 0);
}

QUONDA_TEST(TestDesktopNotifier)
#include "tst_DesktopNotifier.moc"
