/*
 * Tests SettingManager's settings file and its secret store in a temporary document root. init
 * sets the root, puts a test server address into Deployment, resets the secret store to its Memory
 * backend, and then reloads the manager, so every test starts from a first run. Each reload goes
 * through resetForTest, which re-reads the file. The tests check which defaults are written, when
 * in-memory changes reach the file, how null or wrong-typed values read as absent, and that
 * unreadable files are set aside. They also check that passwords never appear in any file under
 * the root and that a password found in an older file moves to the secret store.
 */
#include "core/manager/SettingManager.h"
#include "core/util/Deployment.h"
#include "core/util/FileUtility.h"
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"

#include "TestRegistry.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Set as Deployment::StandardGroupAddress in init; a first run writes it as the update server
// address.
const QString testServer = QStringLiteral("http://127.0.0.1:40000");

QVariantMap fileContent()
{
    // A missing or unreadable file yields an empty map, so contains() checks stay valid either
    // way.
    return FileUtility::dictionaryFromDocumentPath(QLatin1String(SettingManager::kSettingFile)).value_or(QVariantMap());
}

void writeFile(const QVariantMap &content)
{
    QVERIFY(FileUtility::writeDictionary(content, QLatin1String(SettingManager::kSettingFile)));
}

QString key(const char *name)
{
    return QLatin1String(name);
}
} // namespace

class TestSettingManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void firstRunWritesExactlyTheFourDefaults();
    void secondRunChangesPersist();
    void absentArgumentsChangeNothingOrRemove();
    void getUserNameNeedsNameAndPassword();
    void wrongTypesReadAsAbsent_data();
    void wrongTypesReadAsAbsent();
    void unreadableFileCountsAsMissingAndIsKept_data();
    void unreadableFileCountsAsMissingAndIsKept();
    void passwordsNeverReachAFile();
    void passwordOfAnOlderFileMovesToTheSecretStore();
    void lineStyleDefaultStaysInMemory();

private:
    // Re-reads the settings file; the tests call it to simulate a new run of the app.
    void reload() { SettingManager::sharedInstance().resetForTest(); }
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestSettingManager::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setRoot(m_root->path());
    // Must be set before the reload below, because the first-run default for the update server
    // address is taken from it.
    Deployment::setValue(Deployment::StandardGroupAddress, testServer);
    // Reset before the reload, so the manager starts with an empty in-memory store and writes no
    // password to disk.
    SettingManager::secretStore().resetForTest(SecretStore::Backend::Memory);
    // The directory is empty, so this reload behaves as a first run and writes the defaults.
    reload();
}

void TestSettingManager::cleanup()
{
    // Drops the Deployment override so the next test class does not see the test server.
    Deployment::clearOverrides();
    AppPaths::setRoot(QString());
    m_root.reset();
}

void TestSettingManager::firstRunWritesExactlyTheFourDefaults()
{
    // Exactly these four keys; any extra key written on first run makes the comparisons below
    // fail.
    const QVariantMap expected {
        { key(SettingManager::kSettingUpdateServerAddressKey), testServer },
        { key(SettingManager::kSettingUpdateServerAddressKeyText), QStringLiteral("部标") },
        { key(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey), QStringLiteral("1") },
        { key(SettingManager::kSettingCoursePlaybackStyleLineOnKey), QStringLiteral("0") },
    };
    QCOMPARE(fileContent(), expected);
    SettingManager &settings = SettingManager::sharedInstance();
    QCOMPARE(settings.settingDictionary(), expected);
    QVERIFY(!settings.isGroupUserLogin());
    QVERIFY(!settings.shouldAutoLogin());
    QCOMPARE(settings.getUpdateServerAddress(), testServer);
    QCOMPARE(settings.getUpdateServerAddressText(), QStringLiteral("部标"));
    QCOMPARE(settings.getCoursePlaybackZeroVelocityDownload(), QVariant(QStringLiteral("1")));
    QCOMPARE(settings.getCoursePlayMethod(), QVariant(QStringLiteral("0")));
    // Speed and position are not among the defaults, so they read as invalid QVariants and not as
    // empty strings.
    QVERIFY(!settings.getCoursePlaySpeed().isValid());
    QVERIFY(!settings.getPositionShow().isValid());
    QVERIFY(!settings.isBindFor(QStringLiteral("13800000000")));
    // isNull, not just isEmpty: an absent name or password yields a null string.
    QVERIFY(settings.userName().isNull());
    QVERIFY(settings.password().isNull());
}

void TestSettingManager::secondRunChangesPersist()
{
    writeFile({ { key(SettingManager::kSettingUpdateServerAddressKey), QStringLiteral("http://127.0.0.1:40001") },
                { key(SettingManager::kSettingUpdateServerAddressKeyText), QStringLiteral("C 组") },
                { key(SettingManager::bindInfosKey), QVariantMap { { QStringLiteral("13800000001"), true } } },
                { key(SettingManager::kSettingCoursePlaybackZeroVelocityDownloadKey), true } });
    reload();
    SettingManager &settings = SettingManager::sharedInstance();
    QCOMPARE(settings.getUpdateServerAddressText(), QStringLiteral("C 组"));
    QCOMPARE(settings.getCoursePlaybackZeroVelocityDownload(), QVariant(true));

    // These setters change memory only; the save below writes them.
    settings.setGroupUserLogin(true);
    settings.setShouldAutoLogin(true);
    settings.setIsBind(true, QStringLiteral("13800000002"));
    // Unbinding keeps the terminal's key with the value false instead of removing it, as the final
    // comparison shows.
    settings.setIsBind(false, QStringLiteral("13800000001"));
    settings.setSettingValue(key(SettingManager::kSettingCoursePlaySpeedKey), QStringLiteral("0.600000"));
    settings.setSettingValue(key(SettingManager::kSettingPositionShow), QStringLiteral("1"));
    QVERIFY(settings.save());
    // Called after save, yet the name survives the reload, so storeUserName persists on its own.
    settings.storeUserName(QStringLiteral("fleet01"), QStringLiteral("pw"));

    reload();
    QVERIFY(settings.isGroupUserLogin());
    QVERIFY(settings.shouldAutoLogin());
    QVERIFY(settings.isBindFor(QStringLiteral("13800000002")));
    QVERIFY(!settings.isBindFor(QStringLiteral("13800000001")));
    QCOMPARE(settings.getCoursePlaySpeed(), QVariant(QStringLiteral("0.600000")));
    QCOMPARE(settings.getPositionShow(), QVariant(QStringLiteral("1")));
    QCOMPARE(settings.userName(), QStringLiteral("fleet01"));
    // The server address from the file wins over the Deployment value on a second run.
    QCOMPARE(settings.getUpdateServerAddress(), QStringLiteral("http://127.0.0.1:40001"));
    QCOMPARE(fileContent().value(key(SettingManager::bindInfosKey)).toMap(),
             (QVariantMap { { QStringLiteral("13800000001"), false }, { QStringLiteral("13800000002"), true } }));
}

void TestSettingManager::absentArgumentsChangeNothingOrRemove()
{
    SettingManager &settings = SettingManager::sharedInstance();
    QFile::remove(FileUtility::fullPathInDocument(key(SettingManager::kSettingFile)));
    // An empty terminal ID is ignored: no binding is made and no file is created.
    settings.setIsBind(true, QString());
    QVERIFY(!QFile::exists(FileUtility::fullPathInDocument(key(SettingManager::kSettingFile))));
    QVERIFY(!settings.isBindFor(QString()));
    QVERIFY(!settings.settingDictionary().contains(key(SettingManager::bindInfosKey)));

    // The current terminal reaches the file only with the next save.
    settings.setCurTerminalID(QStringLiteral("13800000000"));
    QCOMPARE(settings.curTerminalID(), QStringLiteral("13800000000"));
    reload();
    // The current terminal was never saved, so a reload loses it.
    QVERIFY(settings.curTerminalID().isNull());
    settings.setCurTerminalID(QStringLiteral("13800000000"));
    settings.save();
    // Clearing the value removes the key only in memory; the file keeps it until the next save.
    settings.setCurTerminalID(QString());
    QVERIFY(settings.curTerminalID().isNull());
    QVERIFY(fileContent().contains(key(SettingManager::curTerminalIDKey)));
    settings.save();
    QVERIFY(!fileContent().contains(key(SettingManager::curTerminalIDKey)));

    settings.storeUserName(QStringLiteral("皖a12345"), QStringLiteral("123456"));
    QCOMPARE(settings.password(), QStringLiteral("123456"));
    // A null password clears the stored password but keeps the user name in the file.
    settings.storeUserName(QStringLiteral("皖a12345"), QString());
    QCOMPARE(settings.userName(), QStringLiteral("皖a12345"));
    QVERIFY(settings.password().isNull());
    QCOMPARE(fileContent().value(key(SettingManager::userNameKey)), QVariant(QStringLiteral("皖a12345")));
    // A null name removes the userName key from the file.
    settings.storeUserName(QString(), QString());
    QVERIFY(settings.userName().isNull());
    QVERIFY(!fileContent().contains(key(SettingManager::userNameKey)));

    settings.setSettingValue(key(SettingManager::kSettingPositionShow), QStringLiteral("2"));
    // Setting an invalid QVariant removes the value, so the earlier "2" does not survive.
    settings.setSettingValue(key(SettingManager::kSettingPositionShow), QVariant());
    QVERIFY(!settings.getPositionShow().isValid());
}

void TestSettingManager::getUserNameNeedsNameAndPassword()
{
    SettingManager &settings = SettingManager::sharedInstance();
    QString user = QStringLiteral("untouched");
    QString password = QStringLiteral("untouched");

    // A name alone is not enough: getUserName returns false and leaves both out-parameters
    // untouched.
    settings.setSettingValue(key(SettingManager::userNameKey), QStringLiteral("fleet01"));
    QVERIFY(!settings.getUserName(user, password));
    QCOMPARE(user, QStringLiteral("untouched"));
    QCOMPARE(password, QStringLiteral("untouched"));

    // A password without a name fails the same way.
    settings.storeUserName(QString(), QStringLiteral("pw"));
    QVERIFY(!settings.getUserName(user, password));
    QCOMPARE(user, QStringLiteral("untouched"));

    settings.storeUserName(QStringLiteral("fleet01"), QStringLiteral("pw1"));
    QVERIFY(settings.getUserName(user, password));
    QCOMPARE(user, QStringLiteral("fleet01"));
    QCOMPARE(password, QStringLiteral("pw1"));

    settings.storePassword(QStringLiteral("pw2"));
    QVERIFY(settings.getUserName(user, password));
    QCOMPARE(password, QStringLiteral("pw2"));
    // settingValue still answers for passwordKey, although the key never appears in
    // settingDictionary.
    QCOMPARE(settings.settingValue(key(SettingManager::passwordKey)), QVariant(QStringLiteral("pw2")));

    // Passwords are kept per server: another web-service address has none.
    settings.setSettingValue(key(SettingManager::kSettingUpdateServerAddressKey),
                             QStringLiteral("http://127.0.0.1:40009"));
    // After the server address changes, no password is found for the new server, so getUserName
    // fails and password() is null.
    QVERIFY(!settings.getUserName(user, password));
    QVERIFY(settings.password().isNull());
}

void TestSettingManager::wrongTypesReadAsAbsent_data()
{
    QTest::addColumn<QVariantMap>("content");
    // Each value has a container type where a string, bool or terminal dictionary is expected;
    // every one must read as absent.
    QTest::newRow("lists and dictionaries") << QVariantMap {
        { key(SettingManager::kSettingUpdateServerAddressKey), QVariantList { 1 } },
        { key(SettingManager::kSettingUpdateServerAddressKeyText), QVariantMap {} },
        { key(SettingManager::kSettingCoursePlaySpeedKey), QVariantList {} },
        { key(SettingManager::isGroupKey), QVariantMap { { QStringLiteral("a"), true } } },
        { key(SettingManager::shouldAutoLoginKey), QByteArray("1") },
        { key(SettingManager::bindInfosKey), QStringLiteral("13800000000") },
        { key(SettingManager::userNameKey), QVariantList { QStringLiteral("x") } },
    };
    // Scalars of the wrong kind, including a date for the speed and a list inside the binding
    // dictionary.
    QTest::newRow("numbers where texts belong") << QVariantMap {
        { key(SettingManager::kSettingUpdateServerAddressKey), 8667 },
        { key(SettingManager::kSettingUpdateServerAddressKeyText), 1 },
        { key(SettingManager::kSettingCoursePlaySpeedKey), QDateTime::currentDateTime() },
        { key(SettingManager::bindInfosKey), QVariantMap { { QStringLiteral("13800000000"), QVariantList { true } } } },
        { key(SettingManager::userNameKey), 42 },
    };
}

void TestSettingManager::wrongTypesReadAsAbsent()
{
    QFETCH(QVariantMap, content);
    writeFile(content);
    reload();
    SettingManager &settings = SettingManager::sharedInstance();
    QVERIFY(settings.getUpdateServerAddress().isNull());
    QVERIFY(settings.getUpdateServerAddressText().isNull());
    QVERIFY(!settings.getCoursePlaySpeed().isValid());
    QVERIFY(!settings.isGroupUserLogin());
    QVERIFY(!settings.shouldAutoLogin());
    QVERIFY(!settings.isBindFor(QStringLiteral("13800000000")));
    QVERIFY(settings.userName().isNull());
    QString user, password;
    // Fails because the wrong-typed user name counts as no name.
    QVERIFY(!settings.getUserName(user, password));

    // A binding replaces what was no dictionary.
    settings.setIsBind(true, QStringLiteral("13800000003"));
    QVERIFY(settings.isBindFor(QStringLiteral("13800000003")));
}

void TestSettingManager::unreadableFileCountsAsMissingAndIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The length is given explicitly so the byte array holds exactly these 14 bytes.
    QTest::newRow("garbage") << QByteArray("\xff\xfe not a plist", 14);
    QTest::newRow("cut") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>isGroup</key><tr");
    // Parses as a plist, but its root is not a dictionary.
    QTest::newRow("array root") << QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>");
}

void TestSettingManager::unreadableFileCountsAsMissingAndIsKept()
{
    QFETCH(QByteArray, bytes);
    const QString path = FileUtility::fullPathInDocument(key(SettingManager::kSettingFile));
    {
        QFile file(path);
        // Written directly with QFile so the bytes reach the disk exactly as given.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    reload();
    // The unreadable file is treated as missing, so first-run defaults apply.
    QCOMPARE(SettingManager::sharedInstance().getUpdateServerAddressText(), QStringLiteral("部标"));
    // The four defaults replace the file's contents.
    QCOMPARE(fileContent().size(), 4);
    // The original bytes are kept unchanged beside the file, with ".unreadable" appended to its
    // name.
    QFile kept(path + QStringLiteral(".unreadable"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
}

void TestSettingManager::passwordsNeverReachAFile()
{
    // The first password contains non-ASCII characters, so the scan below also covers multi-byte
    // and UTF-16 encodings.
    const QStringList passwords { QStringLiteral("S3cr3t-密码"), QStringLiteral("N3wPass42"),
                                  QStringLiteral("Other-pw7") };
    SettingManager &settings = SettingManager::sharedInstance();
    settings.storeUserName(QStringLiteral("fleet01"), passwords.at(0));
    settings.setGroupUserLogin(true);
    settings.storePassword(passwords.at(1));
    // Setting passwordKey also goes to the secret store; the last of the three writes wins.
    settings.setSettingValue(key(SettingManager::passwordKey), passwords.at(2));
    QVERIFY(settings.save());
    QCOMPARE(settings.password(), passwords.at(2));
    QVERIFY(!settings.settingDictionary().contains(key(SettingManager::passwordKey)));
    QVERIFY(!fileContent().contains(key(SettingManager::passwordKey)));

    int files = 0;
    // Walks every file under the root, hidden ones and subdirectories included, not just the
    // settings file.
    QDirIterator it(m_root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        for (const QString &password : passwords) {
            // Builds the raw in-memory UTF-16 bytes of the password, in host byte order.
            const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
            QVERIFY2(!bytes.contains(password.toUtf8()) && !bytes.contains(utf16), qPrintable(it.filePath()));
        }
    }
    // At least the settings file exists, so the scan cannot pass simply because there were no
    // files.
    QVERIFY(files >= 1);
}

void TestSettingManager::passwordOfAnOlderFileMovesToTheSecretStore()
{
    // An older-format file that still holds the password in plain form.
    writeFile({ { key(SettingManager::kSettingUpdateServerAddressKey), testServer },
                { key(SettingManager::userNameKey), QStringLiteral("fleet01") },
                { key(SettingManager::passwordKey), QStringLiteral("legacy-pw") } });
    reload();
    // The reload rewrites the file without the password but keeps the user name.
    QVERIFY(!fileContent().contains(key(SettingManager::passwordKey)));
    QCOMPARE(fileContent().value(key(SettingManager::userNameKey)), QVariant(QStringLiteral("fleet01")));
    QCOMPARE(SettingManager::sharedInstance().password(), QStringLiteral("legacy-pw"));
}

void TestSettingManager::lineStyleDefaultStaysInMemory()
{
    // A file without the line-style key, so no default for it is written on this load.
    writeFile({ { key(SettingManager::kSettingCoursePlaySpeedKey), QStringLiteral("0.2") } });
    reload();
    SettingManager &settings = SettingManager::sharedInstance();
    QVERIFY(!settings.getCoursePlayMethod().isValid());
    // This call supplies the default true in memory, after which getCoursePlayMethod returns it;
    // the file stays without the key.
    QVERIFY(settings.isCoursePlaybackStyleLineOn());
    QCOMPARE(settings.getCoursePlayMethod(), QVariant(true));
    QVERIFY(!fileContent().contains(key(SettingManager::kSettingCoursePlaybackStyleLineOnKey)));

    // The string "0" reads as line style off.
    settings.setSettingValue(key(SettingManager::kSettingCoursePlaybackStyleLineOnKey), QStringLiteral("0"));
    QVERIFY(!settings.isCoursePlaybackStyleLineOn());
}

QUONDA_TEST(TestSettingManager)
#include "tst_SettingManager.moc"
