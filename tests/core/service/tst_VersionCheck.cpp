/*
 * Runs VersionCheck against a FakeStoreLookup server listening locally, with the Deployment lookup
 * URL and store app ID pointed at it before each test. After each test, cleanup clears the
 * recorded versions, requests and scripts and the deployment overrides. The tests cover the dotted
 * version comparison, the exact request sent, which listed result is taken, which store links
 * survive, which failures yield nothing, how the app ID is put into the query, and how apply
 * records a result in the shared VersionManager. Every lookup goes through callWhileServing, the
 * same wrapper used around CheckNewVersion.
 */
#include "core/manager/VersionManager.h"
#include "core/service/VersionCheck.h"
#include "core/util/Deployment.h"

#include "TestRegistry.h"
#include "peers/FakeStoreLookup.h"
#include "peers/PeerWait.h"

#include <QJsonObject>
#include <QTest>

class TestVersionCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void comparesPartByPart_data();
    void comparesPartByPart();
    void lookupRequest();
    void lastListedVersionWins();
    void onlyWebAddressesKept_data();
    void onlyWebAddressesKept();
    void failuresFindNothing_data();
    void failuresFindNothing();
    void otherApplicationFindsNothing();
    void applyRecordsWhatWasFound();

private:
    VersionCheck::Result lookup(const QString &own);
    // One fake store serves every test; cleanup empties its per-test state so rows never see each
    // other's versions, requests or scripts.
    FakeStoreLookup m_store;
};

void TestVersionCheck::initTestCase()
{
    // If the fake cannot listen, the whole run fails here, since every lookup test depends on it.
    QVERIFY(m_store.listenLocal());
}

void TestVersionCheck::init()
{
    // The fake's app ID and the deployment's StoreAppId are given the same value so that lookups
    // match; otherApplicationFindsNothing changes only the deployment side to force a mismatch.
    m_store.setAppId(QStringLiteral("987654321"));
    Deployment::setValue(Deployment::StoreLookupUrl, m_store.lookupUrl());
    Deployment::setValue(Deployment::StoreAppId, QStringLiteral("987654321"));
}

void TestVersionCheck::cleanup()
{
    m_store.clearVersions();
    m_store.clearRequests();
    m_store.clearScripts();
    // Drops the URL and app ID set in init and any value a test set itself, such as the altered
    // StoreAppId.
    Deployment::clearOverrides();
}

VersionCheck::Result TestVersionCheck::lookup(const QString &own)
{
    return callWhileServing([own] { return VersionCheck::lookupStore(own); });
}

// Parts compare as numbers, so "1.10" beats "1.9" where a string comparison would not. A missing
// part counts as zero, so "2.0" equals "2.0.0". An empty store version is never newer, while any
// store version beats an empty own version. "1.2b" reads as 1.2, which is newer than 1.1.
void TestVersionCheck::comparesPartByPart_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.10 after 1.9") << "1.10"
                                    << "1.9" << true;
    QTest::newRow("1.9 before 1.10") << "1.9"
                                     << "1.10" << false;
    QTest::newRow("2.0.1 after 2.0") << "2.0.1"
                                     << "2.0" << true;
    QTest::newRow("2.0 equals 2.0.0") << "2.0"
                                      << "2.0.0" << false;
    QTest::newRow("equal") << "1.2.3"
                           << "1.2.3" << false;
    QTest::newRow("major wins") << "2"
                                << "1.99.99" << true;
    QTest::newRow("older") << "1.0"
                           << "1.0.1" << false;
    QTest::newRow("no store version") << ""
                                      << "1.0" << false;
    QTest::newRow("no own version") << "0.1"
                                    << "" << true;
    QTest::newRow("letters read as their leading number") << "1.2b"
                                                          << "1.1" << true;
}

void TestVersionCheck::comparesPartByPart()
{
    QFETCH(QString, store);
    QFETCH(QString, own);
    QTEST(VersionCheck::isNewerVersion(store, own), "newer");
}

// The app ID travels only in the query string: one POST with a JSON content type and an empty
// body.
void TestVersionCheck::lookupRequest()
{
    m_store.addVersion(QStringLiteral("1.10"), QStringLiteral("https://store.example/app/id987654321"));
    const VersionCheck::Result result = lookup(QStringLiteral("1.9"));
    QCOMPARE(m_store.requests().size(), 1);
    const RecordedRequest request = m_store.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target(), QStringLiteral("/lookup?id=987654321"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(request.body.isEmpty());
    QVERIFY(result.found);
    QCOMPARE(result.found->versionNum, QStringLiteral("1.10"));
    QCOMPARE(result.found->versionUrl, QStringLiteral("https://store.example/app/id987654321"));
    QVERIFY(result.isNewer);
}

void TestVersionCheck::lastListedVersionWins()
{
    // Non-object entries (5 and "x") are skipped, and the last object listed wins even though 9.0
    // is higher. Its 1.0 is older than the own 1.5, so isNewer is false.
    m_store.setResults(QJsonArray { QJsonObject { { "version", "9.0" }, { "trackViewUrl", "http://a.example/9" } }, 5,
                                    QJsonObject { { "version", "1.0" }, { "trackViewUrl", "http://a.example/1" } },
                                    "x" });
    const VersionCheck::Result result = lookup(QStringLiteral("1.5"));
    QVERIFY(result.found);
    QCOMPARE(result.found->versionNum, QStringLiteral("1.0"));
    QCOMPARE(result.found->versionUrl, QStringLiteral("http://a.example/1"));
    QVERIFY(!result.isNewer);
}

// A link is kept only with an http or https scheme, in any case, and a non-empty host. Any other
// link becomes empty, but the version is still reported as found and newer.
void TestVersionCheck::onlyWebAddressesKept_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("kept");
    QTest::newRow("https") << "https://store.example/app" << true;
    QTest::newRow("http upper case") << "HTTP://store.example/app" << true;
    QTest::newRow("store scheme") << "itms-apps://store.example/app" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "http:///app" << false;
    QTest::newRow("empty") << "" << false;
}

void TestVersionCheck::onlyWebAddressesKept()
{
    QFETCH(QString, url);
    QFETCH(bool, kept);
    m_store.addVersion(QStringLiteral("3.0"), url);
    const VersionCheck::Result result = lookup(QStringLiteral("1.0"));
    QVERIFY(result.found);
    QCOMPARE(result.found->versionUrl, kept ? url : QString());
    QVERIFY(result.isNewer);
}

// Each failure must yield neither a found version nor isNewer. That covers a body that is not
// JSON, a body with no results, results that are an object rather than a list, an error status and
// a dropped connection.
void TestVersionCheck::failuresFindNothing_data()
{
    QTest::addColumn<FakeScript>("script");
    FakeScript notJson;
    notJson.rawBody = "<html>";
    FakeScript noResults;
    noResults.rawBody = R"({"resultCount":0})";
    FakeScript resultsNotList;
    resultsNotList.rawBody = R"({"results":{"version":"9"}})";
    FakeScript serverError;
    // The 500 reply carries an otherwise valid result list, so the status alone must reject it.
    serverError.status = 500;
    serverError.rawBody = R"({"results":[{"version":"9"}]})";
    FakeScript dropped;
    dropped.dropConnection = true;
    QTest::newRow("not json") << notJson;
    QTest::newRow("no results") << noResults;
    QTest::newRow("results not a list") << resultsNotList;
    QTest::newRow("500") << serverError;
    QTest::newRow("dropped") << dropped;
}

void TestVersionCheck::failuresFindNothing()
{
    QFETCH(FakeScript, script);
    m_store.script(QStringLiteral("/lookup")) = script;
    const VersionCheck::Result result = lookup(QStringLiteral("1.0"));
    QVERIFY(!result.found);
    QVERIFY(!result.isNewer);
}

void TestVersionCheck::otherApplicationFindsNothing()
{
    m_store.addVersion(QStringLiteral("9.0"), QStringLiteral("https://store.example/app"));
    Deployment::setValue(Deployment::StoreAppId, QStringLiteral("1&id=987654321"));
    const VersionCheck::Result result = lookup(QStringLiteral("1.0"));
    QVERIFY(!result.found);
    QCOMPARE(m_store.requests().first().target(), QStringLiteral("/lookup?id=1%26id%3D987654321"));
}

// apply stores the found version and link in VersionManager whether or not the version is newer,
// and returns isNewer. 2.1 over 2.0 returns true, and the javascript link is stored as empty. An
// equal 2.0 returns false but is still recorded.
void TestVersionCheck::applyRecordsWhatWasFound()
{
    VersionManager &versions = VersionManager::sharedInstance();
    versions.resetForTest();
    m_store.addVersion(QStringLiteral("2.1"), QStringLiteral("javascript:alert(1)"));
    // This is the own version the store's 2.1 and 2.0 are measured against.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    const VersionCheck::Result found = callWhileServing([] { return VersionCheck::CheckNewVersion(); });
    QVERIFY(VersionCheck::apply(found));
    QCOMPARE(versions.versionNum(), QStringLiteral("2.1"));
    QCOMPARE(versions.versionUrl(), QString());

    m_store.clearVersions();
    m_store.addVersion(QStringLiteral("2.0"), QStringLiteral("https://store.example/app"));
    QVERIFY(!VersionCheck::apply(callWhileServing([] { return VersionCheck::CheckNewVersion(); })));
    QCOMPARE(versions.versionNum(), QStringLiteral("2.0"));
    QCOMPARE(versions.versionUrl(), QStringLiteral("https://store.example/app"));

    // A failed lookup leaves what an earlier one found.
    m_store.script(QStringLiteral("/lookup")).status = 503;
    // The 503 status leaves the 2.0 listing in place but unread, so the earlier record must
    // survive.
    QVERIFY(!VersionCheck::apply(callWhileServing([] { return VersionCheck::CheckNewVersion(); })));
    QCOMPARE(versions.versionNum(), QStringLiteral("2.0"));
    QCOMPARE(versions.versionUrl(), QStringLiteral("https://store.example/app"));
    // The application version and the VersionManager singleton are process-wide, so both are reset
    // for later tests.
    QCoreApplication::setApplicationVersion(QString());
    versions.resetForTest();
}

QUONDA_TEST(TestVersionCheck)
#include "tst_VersionCheck.moc"
