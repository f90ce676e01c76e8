/*
 * Tests the version check against a fake store lookup served locally. Each test points the
 * deployment settings at that store, sets the running version to 1.9, clears the shared version
 * record, adds one store version and calls CommUtility::CheckNewVersion with a context object. The
 * first test waits for the callback and checks what VersionManager recorded. The second deletes
 * the context right after the call and checks that neither the callback nor the record saw
 * anything.
 */
#include "common/CommUtility.h"
#include "core/manager/VersionManager.h"
#include "core/util/Deployment.h"
#include "peers/FakeStoreLookup.h"
#include "platform/Background.h"

#include "TestRegistry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

// The version check as the screens call it: the lookup off the main thread,
// the result recorded on it.
class TestVersionOffer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newerVersionIsRecordedOnTheMainThread();
    void goneContextHearsNothing();

private:
    FakeStoreLookup m_store;
};

void TestVersionOffer::init()
{
    // The store is told to listen only when it has no port yet, so a store already listening from
    // an earlier init is not started again.
    QVERIFY(m_store.port() || m_store.listenLocal());
    Deployment::setValue(Deployment::StoreLookupUrl, m_store.lookupUrl());
    Deployment::setValue(Deployment::StoreAppId, m_store.appId());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
    VersionManager::sharedInstance().resetForTest();
}

void TestVersionOffer::cleanup()
{
    m_store.clearVersions();
    Deployment::clearOverrides();
    QCoreApplication::setApplicationVersion(QString());
}

void TestVersionOffer::newerVersionIsRecordedOnTheMainThread()
{
    // The answer is expected to be true, so 1.10 must count as newer than the 1.9 set in init: the
    // parts are compared as numbers, since as text "1.10" sorts before "1.9".
    m_store.addVersion(QStringLiteral("1.10"), QStringLiteral("http://127.0.0.1/app"));
    QObject context;
    std::optional<bool> answer;
    CommUtility::CheckNewVersion(&context, [&](bool newer) { answer = newer; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(*answer);
    QCOMPARE(VersionManager::sharedInstance().versionNum(), u"1.10");
    QCOMPARE(VersionManager::sharedInstance().versionUrl(), u"http://127.0.0.1/app");
}

void TestVersionOffer::goneContextHearsNothing()
{
    m_store.addVersion(QStringLiteral("2.0"), QStringLiteral("https://127.0.0.1/app"));
    auto *context = new QObject;
    bool called = false;
    CommUtility::CheckNewVersion(context, [&](bool) { called = true; });
    delete context;
    // The store must have been asked and the background pool must be idle before the lookup counts
    // as finished; processEvents then delivers anything it posted to the main thread before the
    // checks.
    QTRY_COMPARE(m_store.requests().size(), 1);
    QTRY_COMPARE(Background::pool().activeThreadCount(), 0);
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QVERIFY(VersionManager::sharedInstance().versionNum().isEmpty());
}

QUONDA_TEST(TestVersionOffer)
#include "tst_VersionOffer.moc"
