/*
 * Tests SecretStore, which keeps passwords keyed by user and server, using a memory backend and a
 * keychain backend reached through QtKeychain on the session bus. load() fills the store and ends
 * in ready(). whenReady() runs a callback once the store is ready or its time-out passes, and
 * saved() reports keychain writes. If the keychain cannot be reached, the store still becomes
 * ready but unloaded, and keeps passwords for the run only.
 */
#include "platform/SecretStore.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <qt6keychain/keychain.h>

namespace {
const QString server = QStringLiteral("http://127.0.0.1:8667");

// Restores an environment variable when it goes.
class EnvironmentOverride
{
public:
    // Unsets the variable for the object's lifetime. The destructor restores it only if it was set
    // before, so a variable that was unset stays unset.
    explicit EnvironmentOverride(const char *name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {
        qunsetenv(name);
    }
    ~EnvironmentOverride()
    {
        if (m_had)
            qputenv(m_name, m_value);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};
} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backendFromName_data();
    void backendFromName();
    void memoryBackendKeepsPasswordsPerUserAndServer();
    void waitingForTheStoreEndsWithTheTimeOut();
    void withoutSessionBusLoadingFailsAndPasswordsStayInMemory();
    void keychainWritesThroughAndReadsBack();
};

void TestSecretStore::backendFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("memory");
    QTest::newRow("memory") << QStringLiteral("memory") << true;
    // Surrounding blanks and case are ignored. Any other name, empty or unknown, maps to something
    // other than Memory.
    QTest::newRow("Memory with blanks") << QStringLiteral(" Memory ") << true;
    QTest::newRow("keychain") << QStringLiteral("keychain") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("unknown") << QStringLiteral("plaintext") << false;
}

void TestSecretStore::backendFromName()
{
    QFETCH(QString, name);
    QFETCH(bool, memory);
    QCOMPARE(SecretStore::backendFromName(name) == SecretStore::Backend::Memory, memory);
}

void TestSecretStore::memoryBackendKeepsPasswordsPerUserAndServer()
{
    SecretStore store(SecretStore::Backend::Memory);
    QVERIFY(store.isReady());
    QVERIFY(!store.password(QStringLiteral("fleet01"), server).has_value());

    store.setPassword(QStringLiteral("fleet01"), server, QStringLiteral("pw1"));
    // The same user under a second server is a separate entry from the first.
    store.setPassword(QStringLiteral("fleet01"), QStringLiteral("http://127.0.0.1:85/WebService.asmx"),
                      QStringLiteral("pw2"));
    store.setPassword(QStringLiteral("皖a12345"), server, QStringLiteral(""));
    QCOMPARE(store.password(QStringLiteral("fleet01"), server), QStringLiteral("pw1"));
    QCOMPARE(store.password(QStringLiteral("fleet01"), QStringLiteral("http://127.0.0.1:85/WebService.asmx")),
             QStringLiteral("pw2"));
    // An empty password is a password.
    QCOMPARE(store.password(QStringLiteral("皖a12345"), server), QStringLiteral(""));

    store.removePassword(QStringLiteral("fleet01"), server);
    QVERIFY(!store.password(QStringLiteral("fleet01"), server).has_value());
    store.removePassword(QStringLiteral("nobody"), server);

    int completions = 0;
    bool loaded = false;
    store.load([&](bool ok) {
        ++completions;
        loaded = ok;
    });
    // Never inside load() itself.
    QCOMPARE(completions, 0);
    // Even the memory backend reports the load later, from the event loop, and reports success.
    QTRY_COMPARE(completions, 1);
    QVERIFY(loaded);

    bool immediate = false;
    // On a store that is already ready, whenReady() calls back before it returns.
    store.whenReady(this, 1000, [&](bool) { immediate = true; });
    QVERIFY(immediate);
}

void TestSecretStore::waitingForTheStoreEndsWithTheTimeOut()
{
    VirtualClock clock;
    SecretStore store(SecretStore::Backend::Keychain, QStringLiteral("quonda-test-unloaded"));
    // A keychain store that has not loaded is not ready, so the callbacks below can end only by
    // time-out.
    QVERIFY(!store.isReady());
    QList<bool> results;
    store.whenReady(this, 3000, [&](bool loaded) { results << loaded; });
    auto *gone = new QObject;
    store.whenReady(gone, 3000, [&](bool loaded) { results << loaded; });
    // A callback whose context object is gone is dropped, so at most one result arrives.
    delete gone;
    clock.advance(2999);
    QVERIFY(results.isEmpty());
    // The time-out fires at exactly 3000 with false, and never again after that.
    clock.advance(1);
    QCOMPARE(results, QList<bool> { false });
    clock.advance(10000);
    QCOMPARE(results.size(), 1);
}

void TestSecretStore::withoutSessionBusLoadingFailsAndPasswordsStayInMemory()
{
    // With neither a session bus address nor a runtime dir set, the keychain cannot be reached, so
    // the load fails.
    EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS");
    EnvironmentOverride runtime("XDG_RUNTIME_DIR");
    SecretStore store(SecretStore::Backend::Keychain, QStringLiteral("quonda-test-nobus"));
    QSignalSpy saved(&store, &SecretStore::saved);
    store.setPassword(QStringLiteral("fleet01"), server, QStringLiteral("early"));

    QList<bool> waited;
    store.whenReady(this, 60000, [&](bool loaded) { waited << loaded; });
    QSignalSpy ready(&store, &SecretStore::ready);
    store.load();
    QVERIFY(ready.wait(2000));
    QCOMPARE(ready.first().first().toBool(), false);
    // The failed load ends the wait at once with false, long before the 60000 time-out.
    QCOMPARE(waited, QList<bool> { false });
    QVERIFY(store.isReady());
    QVERIFY(!store.isLoaded());

    // Passwords still work for this run, and nothing is written anywhere.
    QCOMPARE(store.password(QStringLiteral("fleet01"), server), QStringLiteral("early"));
    store.setPassword(QStringLiteral("fleet02"), server, QStringLiteral("later"));
    QCOMPARE(store.password(QStringLiteral("fleet02"), server), QStringLiteral("later"));
    // Any queued write would run here, and none does, since saved stays at zero.
    QCoreApplication::processEvents();
    QCOMPARE(saved.count(), 0);
}

// Runs against a real secret service: scripts/test provides a private session
// bus with an unlocked keyring; without a session bus the test is skipped.
void TestSecretStore::keychainWritesThroughAndReadsBack()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("no session bus: the secret service is not reachable");
    // The process id in the service name keeps separate runs from sharing an entry.
    const QString service = QStringLiteral("quonda-test-%1").arg(QCoreApplication::applicationPid());

    SecretStore first(SecretStore::Backend::Keychain, service);
    QSignalSpy firstReady(&first, &SecretStore::ready);
    first.load();
    QVERIFY(firstReady.wait(10000));
    // When the test home variable is set, a readable keyring was expected, so failing to load
    // counts as an error there, not a skip.
    if (!first.isLoaded()) {
        if (!qEnvironmentVariableIsEmpty("QUONDA_TEST_HOME"))
            QFAIL("the test keyring of scripts/test could not be read");
        QSKIP("no secret service on this session bus");
    }

    QSignalSpy saved(&first, &SecretStore::saved);
    first.setPassword(QStringLiteral("fleet01"), server, QStringLiteral("pw-1"));
    QVERIFY(saved.wait(10000));
    QVERIFY(saved.last().first().toBool());
    first.setPassword(QStringLiteral("皖a12345"), server, QStringLiteral("密码-2"));
    first.setPassword(QStringLiteral("gone"), server, QStringLiteral("x"));
    first.removePassword(QStringLiteral("gone"), server);
    // Several of these changes may be written together, so the test waits for at least two saves
    // instead of one per change.
    QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 2, 10000);
    // Let any write that was queued behind the others finish.
    QTRY_VERIFY_WITH_TIMEOUT(!saved.wait(300), 10000);

    SecretStore second(SecretStore::Backend::Keychain, service);
    // A change made before the entry was read is kept over what is read.
    second.setPassword(QStringLiteral("fleet01"), server, QStringLiteral("pw-new"));
    QSignalSpy secondReady(&second, &SecretStore::ready);
    second.load();
    QVERIFY(secondReady.wait(10000));
    QVERIFY(second.isLoaded());
    QCOMPARE(second.password(QStringLiteral("fleet01"), server), QStringLiteral("pw-new"));
    QCOMPARE(second.password(QStringLiteral("皖a12345"), server), QStringLiteral("密码-2"));
    QVERIFY(!second.password(QStringLiteral("gone"), server).has_value());
    QSignalSpy secondSaved(&second, &SecretStore::saved);
    // Keeping the earlier change over what was read makes the second store write at least once.
    QTRY_VERIFY_WITH_TIMEOUT(secondSaved.count() >= 1, 10000);

    auto *remove = new QKeychain::DeletePasswordJob(service);
    // The test removes what it wrote by deleting the key passwords under its own service name.
    remove->setKey(QStringLiteral("passwords"));
    remove->setInsecureFallback(false);
    QSignalSpy removed(remove, &QKeychain::Job::finished);
    remove->start();
    QVERIFY(removed.wait(10000));
}

QUONDA_TEST(TestSecretStore)
#include "tst_SecretStore.moc"
