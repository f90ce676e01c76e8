/*
 * Checks the checks that SystemOpener and Haptics apply to every caller, using their Recorder
 * objects to see what would reach the system. The data rows expect SystemOpener::open to accept
 * http and https addresses with a host, whatever the scheme's case and despite surrounding blanks,
 * and to refuse everything else with a warning. Haptics::vibrate is counted on the main thread;
 * when it is called from another thread, the count changes only after posted events are delivered.
 */
#include "platform/Haptics.h"
#include "platform/SystemOpener.h"

#include "TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

#include <thread>

// The desktop forms of vibration and the system opener are installed by the
// application only; these tests check what any caller goes through.
class TestDesktopServices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensOnlyWebAddresses_data();
    void opensOnlyWebAddresses();
    void recorderCountsVibrations();
};

void TestDesktopServices::opensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:8080/app/quonda") << true;
    QTest::newRow("https upper-case scheme") << QStringLiteral("HTTPS://apps.example.test/app/id1") << true;
    QTest::newRow("blanks around") << QStringLiteral("  https://apps.example.test/x  ") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("program") << QStringLiteral("ssh://host") << false;
    QTest::newRow("itms") << QStringLiteral("itms-apps://itunes.example.test/app") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("no host") << QStringLiteral("http:///path") << false;
    QTest::newRow("relative") << QStringLiteral("/app/quonda") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestDesktopServices::opensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    SystemOpener::Recorder recorder;
    // Refused addresses must log a warning; ignoreMessage makes the test fail if the warning is
    // missing.
    if (!opened)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused to open")));
    QCOMPARE(SystemOpener::open(address), opened);
    // The recorder sees exactly one open for an accepted address and none for a refused one.
    QCOMPARE(recorder.opened().size(), opened ? 1 : 0);
}

void TestDesktopServices::recorderCountsVibrations()
{
    {
        Haptics::Recorder recorder;
        Haptics::vibrate();
        Haptics::vibrate();
        QCOMPARE(recorder.count(), 2);
        // From a worker, the vibration happens on the main thread.
        std::thread worker([] { Haptics::vibrate(); });
        worker.join();
        QCOMPARE(recorder.count(), 2);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recorder.count(), 3);
    }
    // Without a backend, vibrating only logs.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("vibrate")));
    Haptics::vibrate();
}

QUONDA_TEST(TestDesktopServices)
#include "tst_DesktopServices.moc"
