/*
 * Checks that SoftwareUtility reports a version and a build number: with no application version
 * set, version() falls back to a dotted number of at least two parts, with one set it returns that
 * exactly, and build() is all digits. The application version is global, so it is saved first and
 * put back before the build check.
 */
#include "common/SoftwareUtility.h"

#include "TestRegistry.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

class TestSoftwareUtility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionAndBuildComeFromTheBuild();
};

void TestSoftwareUtility::versionAndBuildComeFromTheBuild()
{
    const QString before = QCoreApplication::applicationVersion();
    // Without an application version the build's own stands in.
    QCoreApplication::setApplicationVersion(QString());
    // The pattern needs at least one dot, so a bare number such as 2 would fail.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)+$")).match(SoftwareUtility::version()).hasMatch());
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5"));
    QCOMPARE(SoftwareUtility::version(), QStringLiteral("2.5"));
    QCoreApplication::setApplicationVersion(before);
    // The build number counts commits: digits only.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+$")).match(SoftwareUtility::build()).hasMatch());
}

QUONDA_TEST(TestSoftwareUtility)
#include "tst_SoftwareUtility.moc"
