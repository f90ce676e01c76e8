/*
 * Tests that DeviceTokenManager writes its token to a file under a temporary document root and
 * reads it back, that an unusable token file reads as no token, and that MoreViewUtility
 * preferences are kept per current vehicle. Before each test, init points AppPaths at a fresh
 * QTemporaryDir and then resets the shared AppMemoryData and DeviceTokenManager, so those reloads
 * see an empty directory. The tests rely on resetForTest re-reading the token file from disk.
 * cleanup clears the root before it deletes the directory.
 */
#include "core/manager/AppMemoryData.h"
#include "core/manager/DeviceTokenManager.h"
#include "core/manager/MoreViewUtility.h"
#include "core/util/FileUtility.h"
#include "platform/AppPaths.h"

#include "TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDeviceTokenManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tokenFileRoundTrip();
    void unusableTokenFileReadsAsNoToken_data();
    void unusableTokenFileReadsAsNoToken();
    void perVehiclePreferences();

private:
    // Holds a fresh directory for each test; resetting it deletes the directory and its files.
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestDeviceTokenManager::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The root must be set before the resets below, so that they read from the new empty directory
    // and not from the previous test's directory.
    AppPaths::setRoot(m_root->path());
    AppMemoryData::sharedInstance().resetForTest();
    DeviceTokenManager::sharedInstance().resetForTest();
}

void TestDeviceTokenManager::cleanup()
{
    // Clears the root while the directory still exists, so no later code resolves paths into a
    // deleted directory.
    AppPaths::setRoot(QString());
    m_root.reset();
}

void TestDeviceTokenManager::tokenFileRoundTrip()
{
    DeviceTokenManager &manager = DeviceTokenManager::sharedInstance();
    QVERIFY(manager.deviceToken().isEmpty());
    // With an empty token, save returns false and creates no file at all.
    QVERIFY(!manager.save());
    QVERIFY(!FileUtility::isFileExistInDocumentPath(QLatin1String(DeviceTokenManager::kDeviceTokenFile)));

    // Arbitrary binary bytes, so the file must keep the token as data and not as text.
    const QByteArray token = QByteArray::fromHex("000102037e7dff00");
    manager.setDeviceToken(token);
    QVERIFY(manager.save());
    // The saved file holds exactly one entry, under the "deviceToken" key.
    QCOMPARE(FileUtility::dictionaryFromDocumentPath(QLatin1String(DeviceTokenManager::kDeviceTokenFile)),
             (QVariantMap { { QStringLiteral("deviceToken"), token } }));
    // The token is cleared in memory before the reload, so the value compared afterwards can only
    // have come from the file.
    manager.setDeviceToken(QByteArray());
    manager.resetForTest();
    QCOMPARE(manager.deviceToken(), token);
}

void TestDeviceTokenManager::unusableTokenFileReadsAsNoToken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("garbage");
    // A well-formed file whose token is a string, not data, must also read as no token.
    QTest::newRow("text, not data") << QByteArray(
        "<plist version=\"1.0\"><dict><key>deviceToken</key><string>abc</string></dict></plist>");
}

void TestDeviceTokenManager::unusableTokenFileReadsAsNoToken()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(FileUtility::writeFileAtomically(
        FileUtility::fullPathInDocument(QLatin1String(DeviceTokenManager::kDeviceTokenFile)), bytes));
    // Reloads the manager so it parses the bytes just written.
    DeviceTokenManager::sharedInstance().resetForTest();
    QVERIFY(DeviceTokenManager::sharedInstance().deviceToken().isEmpty());
}

void TestDeviceTokenManager::perVehiclePreferences()
{
    // Without a current plate nothing is stored.
    MoreViewUtility::setBandAlarm(QStringLiteral("YES"));
    MoreViewUtility::setPaySpeed(0.6);
    QVERIFY(!MoreViewUtility::getIsBandAlarm());
    // With no plate, the pay speed reads as 0.0.
    QCOMPARE(MoreViewUtility::getPaySpeed(), 0.0);
    QVERIFY(!FileUtility::isFileExistInDocumentPath(QLatin1String(MoreViewUtility::alarmBindFile)));

    AppMemoryData::sharedInstance().setCurrentVehicle(QStringLiteral("皖A12345"));
    MoreViewUtility::setBandAlarm(QStringLiteral("YES"));
    MoreViewUtility::setPaySpeed(0.6);
    QVERIFY(MoreViewUtility::getIsBandAlarm());
    QCOMPARE(MoreViewUtility::getPaySpeed(), 0.6);

    // Switching plates gives the second vehicle its own preferences, so the alarm set for the
    // first plate does not show here.
    AppMemoryData::sharedInstance().setCurrentVehicle(QStringLiteral("皖B00001"));
    QVERIFY(!MoreViewUtility::getIsBandAlarm());
    MoreViewUtility::setBandAlarm(QStringLiteral("NO"));
    QVERIFY(!MoreViewUtility::getIsBandAlarm());
    // The alarm file holds two entries, matching the two plates whose alarm was written; the
    // optional returned by the read is dereferenced directly.
    QCOMPARE(FileUtility::dictionaryFromDocumentPath(QLatin1String(MoreViewUtility::alarmBindFile))->size(), 2);
}

QUONDA_TEST(TestDeviceTokenManager)
#include "tst_DeviceTokenManager.moc"
