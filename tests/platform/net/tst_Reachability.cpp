/*
 * Checks how Reachability turns the platform's QNetworkInformation levels into reachable or not,
 * and that a test override replaces the platform's answer. cleanup clears the override after every
 * test, so the last test sees the real backend, which is loaded through start().
 */
#include "platform/Reachability.h"

#include "TestRegistry.h"

#include <QTest>

// Needed before the enum can be used as a QTest data column.
Q_DECLARE_METATYPE(QNetworkInformation::Reachability)

class TestReachability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Reachability::setOverride(std::nullopt); }
    void onlyDisconnectedIsDown_data();
    void onlyDisconnectedIsDown();
    void overrideForcesTheAnswer();
    void hostNeedsTheNetworkAndAName();
    void platformAnswerFollowsTheBackend();
};

void TestReachability::onlyDisconnectedIsDown_data()
{
    QTest::addColumn<QNetworkInformation::Reachability>("reported");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("unknown") << QNetworkInformation::Reachability::Unknown << true;
    QTest::newRow("disconnected") << QNetworkInformation::Reachability::Disconnected << false;
    QTest::newRow("local") << QNetworkInformation::Reachability::Local << true;
    QTest::newRow("site") << QNetworkInformation::Reachability::Site << true;
    QTest::newRow("online") << QNetworkInformation::Reachability::Online << true;
}

void TestReachability::onlyDisconnectedIsDown()
{
    QFETCH(QNetworkInformation::Reachability, reported);
    // QTEST compares the result with the "reachable" column of the current row.
    QTEST(Reachability::countsAsReachable(reported), "reachable");
}

void TestReachability::overrideForcesTheAnswer()
{
    Reachability::setOverride(false);
    QVERIFY(!Reachability::isReachable());
    Reachability::setOverride(true);
    QVERIFY(Reachability::isReachable());
}

void TestReachability::hostNeedsTheNetworkAndAName()
{
    Reachability::setOverride(true);
    QVERIFY(Reachability::isHostReachable(QStringLiteral("127.0.0.1")));
    // An empty host name is unreachable even when the network is forced up.
    QVERIFY(!Reachability::isHostReachable(QString()));
    Reachability::setOverride(false);
    QVERIFY(!Reachability::isHostReachable(QStringLiteral("127.0.0.1")));
}

// Whatever backend this machine has (or none), the answer is Disconnected's
// opposite; loading it does not hang.
void TestReachability::platformAnswerFollowsTheBackend()
{
    Reachability::start();
    const bool reachable = Reachability::isReachable();
    QNetworkInformation *info = QNetworkInformation::instance();
    // With no backend at all, the network is treated as reachable.
    if (!info)
        QVERIFY(reachable);
    else
        QCOMPARE(reachable, Reachability::countsAsReachable(info->reachability()));
}

QUONDA_TEST(TestReachability)
#include "tst_Reachability.moc"
