/*
 * Checks the login history, which keeps a file of recent user names with one comma-separated entry
 * per name and keeps passwords in a separate secret store keyed by name and server address. Each
 * test gets a fresh temporary app root, a fixed standard server address, an in-memory secret store
 * and reset settings, so files and passwords do not carry from one test into the next. Tests save
 * through saveLoginInfo, read back through read and look at the raw file as a dictionary. They
 * cover ordering, the five-name limit, locales, unreadable files, moving passwords out of older
 * files and changes of server.
 */
#include "session/login/LoginHistory.h"

#include "core/manager/SettingManager.h"
#include "core/util/Deployment.h"
#include "core/util/FileUtility.h"
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"

#include "NumberLocale.h"
#include "TestRegistry.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// serverA is also set as the standard group address in init, so entries saved without useServer
// take it.
const QString serverA = QStringLiteral("http://127.0.0.1:40001");
const QString serverB = QStringLiteral("http://127.0.0.1:40002/WebService.asmx");

// Reads the history file as a dictionary, or gives an empty map when it cannot be read.
QVariantMap fileContent()
{
    return FileUtility::dictionaryFromDocumentPath(QLatin1String(LoginHistory::fileName)).value_or(QVariantMap());
}

// Sets the update server address and its display label in the settings, and later saves record
// both.
void useServer(const QString &address, const QString &label)
{
    SettingManager &settings = SettingManager::sharedInstance();
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKey), address);
    settings.setSettingValue(QLatin1String(SettingManager::kSettingUpdateServerAddressKeyText), label);
}

// Looks the password up under name and server together, so the same name against another server
// finds nothing.
std::optional<QString> storedPassword(const QString &name, const QString &server)
{
    return SettingManager::secretStore().password(name, server);
}
} // namespace

class TestLoginHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsBackUnderAnotherLocale_data();
    void readsBackUnderAnotherLocale();
    void sixthNameDropsTheOldest();
    void savingAgainMovesTheNameToTheFront();
    void passwordsRoundTrip_data();
    void passwordsRoundTrip();
    void deletingTheLastName();
    void unreadableHistoryCountsAsEmpty_data();
    void unreadableHistoryCountsAsEmpty();
    void noPasswordInAnyFile();
    void commaInALabelKeepsTheFields();
    void olderFilePasswordMovesToTheStore();
    void savingAgainstAnotherServerDropsTheOldPassword();

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestLoginHistory::init()
{
    // Each test gets a new directory, which is removed when cleanup resets the pointer.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    AppPaths::setRoot(m_root->path());
    Deployment::setValue(Deployment::StandardGroupAddress, serverA);
    // The secret store and settings are both reset, so nothing saved by an earlier test is seen.
    SettingManager::secretStore().resetForTest(SecretStore::Backend::Memory);
    SettingManager::sharedInstance().resetForTest();
}

void TestLoginHistory::cleanup()
{
    // Undoes the overrides and the root before the directory is removed.
    Deployment::clearOverrides();
    AppPaths::setRoot(QString());
    m_root.reset();
}

void TestLoginHistory::readsBackUnderAnotherLocale_data()
{
    NumberLocale::addWrittenAndReadRows();
}

// The history is a file of comma-separated fields: one written on a desktop
// whose locale puts a comma in numbers still reads back field by field.
void TestLoginHistory::readsBackUnderAnotherLocale()
{
    // written and read are locale kinds taken from the rows that NumberLocale adds.
    QFETCH(int, written);
    QFETCH(int, read);
    {
        // This locale guard lasts only for the two saves, and a second guard below sets the
        // reading locale.
        const NumberLocale writing { NumberLocale::Kind(written) };
        LoginHistory::saveLoginInfo(QStringLiteral("皖A12345"), QStringLiteral("123456"), QStringLiteral("0"));
        LoginHistory::saveLoginInfo(QStringLiteral("fleet"), QStringLiteral("p2"), QStringLiteral("1"));
    }
    const NumberLocale reading { NumberLocale::Kind(read) };
    // Settings are reset so the read starts without what the saves left in them.
    SettingManager::sharedInstance().resetForTest();
    const LoginHistory history = LoginHistory::read();
    // The last saved name comes first.
    QCOMPARE(history.names(), (QStringList { QStringLiteral("fleet"), QStringLiteral("皖A12345") }));
    const auto vehicle = history.entry(QStringLiteral("皖A12345"));
    QVERIFY(vehicle);
    QCOMPARE(vehicle->mode(), 0);
    // No server was set, so the entry takes serverA from init.
    QCOMPARE(vehicle->address, serverA);
    QCOMPARE(history.entry(QStringLiteral("fleet"))->mode(), 1);
    QCOMPARE(history.password(QStringLiteral("fleet")), std::optional<QString>(QStringLiteral("p2")));
}

void TestLoginHistory::sixthNameDropsTheOldest()
{
    // Six saves against a limit of five offered names: a6, saved last, leads and a1 drops off.
    const QStringList names { "a1", "a2", "a3", "a4", "a5", "a6" };
    for (const QString &name : names)
        LoginHistory::saveLoginInfo(name, QStringLiteral("pw"), QStringLiteral("0"));
    const LoginHistory history = LoginHistory::read();
    QCOMPARE(history.names(), (QStringList { "a6", "a5", "a4", "a3", "a2" }));
    // The dropped name's entry stays in the file, no longer offered.
    QVERIFY(fileContent().contains(QStringLiteral("a1")));
    QVERIFY(history.entry(QStringLiteral("a1")).has_value());
}

void TestLoginHistory::savingAgainMovesTheNameToTheFront()
{
    LoginHistory::saveLoginInfo(QStringLiteral("car1"), QStringLiteral("p1"), QStringLiteral("0"));
    LoginHistory::saveLoginInfo(QStringLiteral("fleet"), QStringLiteral("p2"), QStringLiteral("1"));
    LoginHistory::saveLoginInfo(QStringLiteral("car1"), QStringLiteral("p3"), QStringLiteral("0"));
    const LoginHistory history = LoginHistory::read();
    QCOMPARE(history.names(), (QStringList { "car1", "fleet" }));
    QCOMPARE(history.password(QStringLiteral("car1")), std::optional<QString>(QStringLiteral("p3")));
    const auto fleet = history.entry(QStringLiteral("fleet"));
    QVERIFY(fleet);
    QCOMPARE(fleet->mode(), 1);
    QCOMPARE(fleet->address, serverA);
    QCOMPARE(fleet->label, QStringLiteral("部标"));
    // On disk the entry is an empty password field, then the user type, the address and the label,
    // joined by commas.
    QCOMPARE(fileContent().value(QStringLiteral("fleet")).toString(), QStringLiteral(",1,%1,部标").arg(serverA));
}

void TestLoginHistory::passwordsRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // A null password reads back as empty, while commas, the text null, a percent-escape lookalike
    // and blanks all round-trip unchanged through the secret store.
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("null") << QString() << QStringLiteral("");
    QTest::newRow("comma") << QStringLiteral("a,b,,c") << QStringLiteral("a,b,,c");
    QTest::newRow("the text null") << QStringLiteral("null") << QStringLiteral("null");
    QTest::newRow("escape lookalike") << QStringLiteral("x%2Cy") << QStringLiteral("x%2Cy");
    QTest::newRow("chinese and blanks") << QStringLiteral(" 密码 1 ") << QStringLiteral(" 密码 1 ");
}

void TestLoginHistory::passwordsRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // The user type here is 0, so the file entry must start with an empty field followed by 0.
    LoginHistory::saveLoginInfo(QStringLiteral("user"), password, QStringLiteral("0"));
    const LoginHistory history = LoginHistory::read();
    QCOMPARE(history.password(QStringLiteral("user")), std::optional<QString>(expected));
    // On disk the entry begins with the empty password field.
    QVERIFY(fileContent().value(QStringLiteral("user")).toString().startsWith(QStringLiteral(",0,")));
}

void TestLoginHistory::deletingTheLastName()
{
    // Saving puts the password in the store under the name and the current server.
    LoginHistory::saveLoginInfo(QStringLiteral("only"), QStringLiteral("secret"), QStringLiteral("1"));
    QVERIFY(storedPassword(QStringLiteral("only"), serverA));
    LoginHistory::deleteUser(QStringLiteral("only"));
    const LoginHistory history = LoginHistory::read();
    QVERIFY(history.isEmpty());
    QVERIFY(!history.entry(QStringLiteral("only")));
    QVERIFY(!storedPassword(QStringLiteral("only"), serverA));
    // The name list stays in the file as an empty list and is not removed.
    QCOMPARE(fileContent().value(QLatin1String(LoginHistory::loginArrayKey)).toList(), QVariantList());
    // Deleting an unknown name changes nothing and does not fail.
    LoginHistory::deleteUser(QStringLiteral("nobody"));
    QVERIFY(LoginHistory::read().isEmpty());
}

void TestLoginHistory::unreadableHistoryCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("keptAside");
    // The first three contents cannot be read as the expected dictionary, so the file is moved
    // aside with a .unreadable suffix. The last two are dictionaries with entries of the wrong
    // types; they are read as far as possible and left in place.
    QTest::newRow("garbage") << QByteArray("\x00\x01not a plist", 13) << QStringList() << true;
    QTest::newRow("truncated xml") << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a") << QStringList() << true;
    QTest::newRow("an array") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string>"
                                            "</array></plist>")
                              << QStringList() << true;
    QTest::newRow("list of another type")
        << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>loginArray</key><string>x</string>"
                      "<key>x</key><string>,0,a,b</string></dict></plist>")
        << QStringList() << false;
    // Names that are no texts are dropped; entries with too few fields or of
    // another type count as none.
    QTest::newRow("entries of another form")
        << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>loginArray</key><array>"
                      "<integer>3</integer><string>short</string><string>num</string><string>short</string></array>"
                      "<key>short</key><string>pw,0</string><key>num</key><integer>7</integer></dict></plist>")
        << QStringList { "short", "num" } << false;
}

void TestLoginHistory::unreadableHistoryCountsAsEmpty()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QFETCH(bool, keptAside);
    const QString path = FileUtility::fullPathInDocument(QLatin1String(LoginHistory::fileName));
    // Written straight to the history path without going through saveLoginInfo.
    QVERIFY(FileUtility::writeFileAtomically(path, content));

    const LoginHistory history = LoginHistory::read();
    QCOMPARE(history.names(), names);
    for (const QString &name : names) {
        // Listed names whose entries cannot be used have neither an entry nor a password.
        QVERIFY(!history.entry(name));
        QVERIFY(!history.password(name));
    }

    LoginHistory::saveLoginInfo(QStringLiteral("fresh"), QStringLiteral("pw"), QStringLiteral("0"));
    // A save after a bad read still works, and puts the new name before any names kept from the
    // file.
    QCOMPARE(LoginHistory::read().names(), QStringList { "fresh" } + names);
    QCOMPARE(QFile::exists(path + QStringLiteral(".unreadable")), keptAside);
}

void TestLoginHistory::noPasswordInAnyFile()
{
    const QStringList passwords { "Pw-one-1", "Pw,two,2", "密码三" };
    // User types alternate 0 and 1, and one password holds commas and one Chinese text, so both
    // encodings below are exercised.
    for (int i = 0; i < passwords.size(); ++i)
        LoginHistory::saveLoginInfo(QStringLiteral("user%1").arg(i), passwords[i], QString::number(i % 2));
    // The settings also get a name and password here, and must not write the password either.
    SettingManager::sharedInstance().storeUserName(QStringLiteral("user0"), passwords[0]);
    // Deleting user1 rewrites the file, which must also hold none of the passwords.
    LoginHistory::deleteUser(QStringLiteral("user1"));

    // Every file under the root, hidden files and subdirectories included, is searched for each
    // password as UTF-8 and as raw UTF-16 bytes.
    QDirIterator files(m_root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QString &password : passwords) {
            QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(file.fileName()));
            QVERIFY2(!bytes.contains(QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2)),
                     qPrintable(file.fileName()));
        }
        ++seen;
    }
    // At least two files must have been searched, so the check cannot pass on an empty directory.
    QVERIFY(seen >= 2);
    // The password is still readable, since it comes from the secret store.
    QCOMPARE(LoginHistory::read().password(QStringLiteral("user2")), std::optional<QString>(passwords[2]));
}

void TestLoginHistory::commaInALabelKeepsTheFields()
{
    // The address, the label and the password all hold commas.
    useServer(QStringLiteral("http://127.0.0.1:40003/a,b"), QStringLiteral("C 组,备用"));
    LoginHistory::saveLoginInfo(QStringLiteral("fleet"), QStringLiteral("p,w"), QStringLiteral("1"));
    const LoginHistory history = LoginHistory::read();
    const auto entry = history.entry(QStringLiteral("fleet"));
    QVERIFY(entry);
    QCOMPARE(entry->userType, QStringLiteral("1"));
    QCOMPARE(entry->address, QStringLiteral("http://127.0.0.1:40003/a,b"));
    QCOMPARE(entry->label, QStringLiteral("C 组,备用"));
    QCOMPARE(history.password(QStringLiteral("fleet")), std::optional<QString>(QStringLiteral("p,w")));
    // Entries without commas keep the plain form.
    QCOMPARE(LoginHistory::entryText({ "0", serverA, "部标", QString() }), QStringLiteral(",0,%1,部标").arg(serverA));
}

void TestLoginHistory::olderFilePasswordMovesToTheStore()
{
    // Older entries start with the password, and with three fields after it, car's password keeps
    // its own comma as old,pass.
    const QVariantMap older {
        { QStringLiteral("car"), QStringLiteral("old,pass,0,%1,部标").arg(serverA) },
        { QStringLiteral("fleet"), QStringLiteral("plain,1,%1,C 组").arg(serverB) },
        { QLatin1String(LoginHistory::loginArrayKey), QStringList { "car", "fleet" } },
    };
    QVERIFY(FileUtility::writeDictionary(older, QLatin1String(LoginHistory::fileName)));

    // Reading the older file moves each password into the store under its entry's address and
    // rewrites the entry with an empty password field.
    const LoginHistory history = LoginHistory::read();
    QCOMPARE(history.names(), (QStringList { "car", "fleet" }));
    QCOMPARE(history.password(QStringLiteral("car")), std::optional<QString>(QStringLiteral("old,pass")));
    QCOMPARE(history.password(QStringLiteral("fleet")), std::optional<QString>(QStringLiteral("plain")));
    QCOMPARE(history.entry(QStringLiteral("fleet"))->label, QStringLiteral("C 组"));
    // fleet's password is stored under serverB, the address its entry names, and not under the
    // current server.
    QCOMPARE(storedPassword(QStringLiteral("fleet"), serverB), std::optional<QString>(QStringLiteral("plain")));
    QCOMPARE(fileContent().value(QStringLiteral("car")).toString(), QStringLiteral(",0,%1,部标").arg(serverA));
    QCOMPARE(fileContent().value(QStringLiteral("fleet")).toString(), QStringLiteral(",1,%1,C 组").arg(serverB));
}

void TestLoginHistory::savingAgainstAnotherServerDropsTheOldPassword()
{
    // The first save goes against serverA from init, the second against serverB after useServer.
    LoginHistory::saveLoginInfo(QStringLiteral("car"), QStringLiteral("first"), QStringLiteral("0"));
    useServer(serverB, QStringLiteral("C 组"));
    LoginHistory::saveLoginInfo(QStringLiteral("car"), QStringLiteral("second"), QStringLiteral("0"));
    // The second save removes the password stored under serverA and keeps only the new one.
    QVERIFY(!storedPassword(QStringLiteral("car"), serverA));
    QCOMPARE(storedPassword(QStringLiteral("car"), serverB), std::optional<QString>(QStringLiteral("second")));
    QCOMPARE(LoginHistory::read().entry(QStringLiteral("car"))->address, serverB);
}

QUONDA_TEST(TestLoginHistory)
#include "tst_LoginHistory.moc"
