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

private:
    QString m_previousFile;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDeployment::init()
{
    m_previousFile = Deployment::configFile();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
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
    file.write("[secrets]\nbackend=memory\n");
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
    QCOMPARE(Deployment::value(Deployment::StandardGroupAddress), QStringLiteral("http://127.0.0.1:8667"));
    QCOMPARE(Deployment::value(Deployment::CGroupAddress), QStringLiteral("http://127.0.0.1:85/WebService.asmx"));
    QCOMPARE(Deployment::value(Deployment::SecretBackend), QStringLiteral("keychain"));
    QVERIFY(Deployment::value(Deployment::TestRequestPassword).isEmpty());
}

QUONDA_TEST(TestDeployment)
#include "tst_Deployment.moc"
