/*
 * Tests how Deployment resolves each setting: a value set in code wins over one read from the INI
 * config file, which wins over the built-in default. Refused or unknown file entries are each
 * reported as one problem naming the file, while the default stands in. Each test writes its file
 * into a fresh temporary directory and points Deployment at it with setConfigFile. init and
 * cleanup clear overrides and restore the previous config file so tests do not pass settings on to
 * one another.
 */
#include "core/util/Deployment.h"

#include "TestRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDeployment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void overrideWinsOverFileWinsOverDefault_data();
    void overrideWinsOverFileWinsOverDefault();
    void missingFileGivesDefaultsOnLoopback();
    void problemsAreReportedAndDefaultsStandIn_data();
    void problemsAreReportedAndDefaultsStandIn();

private:
    // Config file in use before the test; cleanup restores it.
    QString m_previousFile;
    // A new directory per test, deleted when cleanup resets the pointer.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDeployment::init()
{
    m_previousFile = Deployment::configFile();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Clears overrides left by earlier code so the test sees only the file and the defaults.
    Deployment::clearOverrides();
}

void TestDeployment::cleanup()
{
    Deployment::clearOverrides();
    Deployment::setConfigFile(m_previousFile);
    m_dir.reset();
}

void TestDeployment::overrideWinsOverFileWinsOverDefault_data()
{
    QTest::addColumn<QString>("fileValue");
    QTest::addColumn<QString>("overrideValue");
    QTest::addColumn<QString>("expected");
    const QString byDefault = Deployment::defaultValue(Deployment::StandardGroupAddress);
    QTest::newRow("default") << QString() << QString() << byDefault;
    QTest::newRow("file") << QStringLiteral("http://10.0.0.5:8667") << QString()
                          << QStringLiteral("http://10.0.0.5:8667");
    QTest::newRow("override over file") << QStringLiteral("http://10.0.0.5:8667")
                                        << QStringLiteral("http://127.0.0.1:40001")
                                        << QStringLiteral("http://127.0.0.1:40001");
    QTest::newRow("override alone") << QString() << QStringLiteral("http://127.0.0.1:40002")
                                    << QStringLiteral("http://127.0.0.1:40002");
}

void TestDeployment::overrideWinsOverFileWinsOverDefault()
{
    QFETCH(QString, fileValue);
    QFETCH(QString, overrideValue);
    QFETCH(QString, expected);
    const QString path = m_dir->filePath(QStringLiteral("quonda.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Every file names the secret backend, so the last check shows that keys other than the one
    // under test are read too.
    file.write("[secrets]\nbackend=memory\n");
    // An empty row value leaves standard out of the file, so the default or the override shows
    // through.
    if (!fileValue.isEmpty())
        file.write("[webservice]\nstandard=" + fileValue.toUtf8() + "\n");
    file.close();
    Deployment::setConfigFile(path);
    if (!overrideValue.isEmpty())
        Deployment::setValue(Deployment::StandardGroupAddress, overrideValue);
    QCOMPARE(Deployment::value(Deployment::StandardGroupAddress), expected);
    // Keys the file does not name keep their defaults; the file's other keys are read too.
    QCOMPARE(Deployment::value(Deployment::CGroupAddress), Deployment::defaultValue(Deployment::CGroupAddress));
    QCOMPARE(Deployment::value(Deployment::SecretBackend), QStringLiteral("memory"));
}

void TestDeployment::missingFileGivesDefaultsOnLoopback()
{
    Deployment::setConfigFile(m_dir->filePath(QStringLiteral("absent.conf")));
    // With no file, each web address defaults to loopback, the secret backend to keychain and the
    // test request password to empty.
    QCOMPARE(Deployment::value(Deployment::StandardGroupAddress), QStringLiteral("http://127.0.0.1:8667"));
    QCOMPARE(Deployment::value(Deployment::CGroupAddress), QStringLiteral("http://127.0.0.1:85/WebService.asmx"));
    QCOMPARE(Deployment::value(Deployment::SecretBackend), QStringLiteral("keychain"));
    QVERIFY(Deployment::value(Deployment::TestRequestPassword).isEmpty());
}

void TestDeployment::problemsAreReportedAndDefaultsStandIn_data()
{
    QTest::addColumn<QByteArray>("contents"); // "(none)": no file at all
    QTest::addColumn<QString>("key"); // checked against its default when the file's value is refused
    QTest::addColumn<QString>("expectedValue");
    QTest::addColumn<QString>("problem"); // part of the one problem reported; empty: none
    const QString standard = QLatin1String(Deployment::StandardGroupAddress);
    // The sentinel contents (none) skip writing, so setConfigFile points at a path that does not
    // exist.
    QTest::newRow("missing file") << QByteArray("(none)") << standard << "http://127.0.0.1:8667"
                                  << "does not exist";
    QTest::newRow("garbage file") << QByteArray("\x00\x01[\xff\xfe\n=\x7f\x00garbage", 16) << standard
                                  << "http://127.0.0.1:8667"
                                  << "not a valid INI file";
    QTest::newRow("address without scheme")
        << QByteArray("[webservice]\nstandard=example.org:8667\n") << standard << "http://127.0.0.1:8667"
        << "webservice/standard";
    QTest::newRow("file address") << QByteArray("[web]\nmobileSite=file:///etc/passwd\n")
                                  << QString::fromLatin1(Deployment::MobileSite)
                                  << Deployment::defaultValue(Deployment::MobileSite) << "web/mobileSite";
    // The upgrade form sends the port as it is written: only 1 to 65535 in digits serves.
    const QString upgradePort = QString::fromLatin1(Deployment::UpgradePort);
    // Out-of-range, signed, non-digit and overflowing port texts are each refused, and the port
    // falls back to its default.
    for (const char *port : { "70000", "65536", "0", "+80", "-1", "80a", "99999999999999999999" })
        QTest::addRow("port %s", port) << QByteArray("[upgrade]\nport=") + port + '\n'
                                       << upgradePort << Deployment::defaultValue(Deployment::UpgradePort)
                                       << "upgrade/port";
    // Both ends of the range are kept as written and raise no problem.
    QTest::newRow("port 65535") << QByteArray("[upgrade]\nport=65535\n") << upgradePort << "65535" << QString();
    QTest::newRow("port 1") << QByteArray("[upgrade]\nport=1\n") << upgradePort << "1" << QString();
    // A misspelled key is reported by its section and name, and the real key keeps its default.
    QTest::newRow("unknown key") << QByteArray("[webservice]\nstandrad=http://10.1.2.3:8667\n") << standard
                                 << "http://127.0.0.1:8667"
                                 << "webservice/standrad";
    // The push endpoint is refused over http, and the value then reads empty.
    QTest::newRow("push over http") << QByteArray("[push]\nendpoint=http://127.0.0.1:1/\n")
                                    << QString::fromLatin1(Deployment::PushEndpoint) << QString() << "push/endpoint";
    QTest::newRow("good values") << QByteArray("[webservice]\nstandard=http://10.1.2.3:8667\n"
                                               "[map]\ntileStandard=https://tiles.example/{z}/{x}/{y}.png?k={key}\n"
                                               "[push]\nendpoint=wss://push.example/ws\n")
                                 << standard << "http://10.1.2.3:8667" << QString();
}

void TestDeployment::problemsAreReportedAndDefaultsStandIn()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, key);
    QFETCH(QString, expectedValue);
    QFETCH(QString, problem);
    const QString path = m_dir->filePath(QStringLiteral("named.conf"));
    if (contents != "(none)") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    Deployment::setConfigFile(path);
    // value takes the key as a Latin-1 C string, the form the Deployment key constants have.
    QCOMPARE(Deployment::value(key.toLatin1().constData()), expectedValue);
    const QStringList problems = Deployment::problems();
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        return;
    }
    // A refused input yields exactly one problem, which must contain both the expected fragment
    // and the config file path.
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(problem), qPrintable(problems.first()));
    QVERIFY(problems.first().contains(path));
}

QUONDA_TEST(TestDeployment)
#include "tst_Deployment.moc"
