/*
 * Tests how PhotoAlbum saves image bytes. saveImageData() writes into AppPaths::picturesDir()
 * under the application root, and saveToFolder() writes into a given folder. Both name the file
 * from the VirtualClock time as IMG_yyyyMMdd_HHmmss plus the suffix. While a Recorder lives it
 * takes saveImageData()'s bytes in place of the folder, and it can be set to fail. Empty bytes, an
 * empty suffix and suffixes holding a slash or a dot are refused before anything is written or
 * recorded.
 */
#include "platform/PhotoAlbum.h"

#include "platform/AppPaths.h"
#include "platform/VirtualClock.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPhotoAlbum : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsTheBytesUnderATimeName();
    void sameSecondGetsASerial();
    void refusesWhatCannotBeAFile_data();
    void refusesWhatCannotBeAFile();
    void recorderStandsInForTheFolder();
    void unwritableFolderFails();
};

void TestPhotoAlbum::keepsTheBytesUnderATimeName()
{
    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    // The length is passed explicitly because the bytes contain a zero, where the plain C-string
    // constructor would stop.
    const QByteArray picture("\xFF\xD8\xFF\xE0 not really a picture \x7E\x7D\x00\xFF\xD9", 31);

    QVERIFY(PhotoAlbum::saveImageData(picture, QStringLiteral("jpg")));
    // The clock reads 2026-03-04 05:06:07, which gives the name IMG_20260304_050607.jpg.
    const QString path = QDir(AppPaths::picturesDir()).filePath(QStringLiteral("IMG_20260304_050607.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), picture);
    // The masked result must be empty: the file is readable by neither group nor others, and not
    // writable by others.
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // Nothing else is left in the folder (no temporary file of the atomic write).
    QCOMPARE(QDir(AppPaths::picturesDir()).entryList(QDir::Files),
             QStringList { QStringLiteral("IMG_20260304_050607.jpg") });
    AppPaths::setRoot(QString());
}

void TestPhotoAlbum::sameSecondGetsASerial()
{
    QTemporaryDir root;
    VirtualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    QStringList names;
    for (char byte : { 'a', 'b', 'c' }) {
        // All three saves fall in the same virtual second, so the second and third get _2 and _3
        // before the suffix.
        const QString path = PhotoAlbum::saveToFolder(QByteArray(4, byte), QStringLiteral("png"), root.path());
        QVERIFY(!path.isEmpty());
        names << QFileInfo(path).fileName();
    }
    QCOMPARE(names,
             (QStringList { QStringLiteral("IMG_20260304_050607.png"), QStringLiteral("IMG_20260304_050607_2.png"),
                            QStringLiteral("IMG_20260304_050607_3.png") }));
    QFile first(QDir(root.path()).filePath(names.first()));
    QVERIFY(first.open(QIODevice::ReadOnly));
    // The first file still holds the a bytes, so later saves in the same second did not overwrite
    // it.
    QCOMPARE(first.readAll(), QByteArray(4, 'a'));
}

void TestPhotoAlbum::refusesWhatCannotBeAFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("no bytes") << QByteArray() << QStringLiteral("jpg");
    QTest::newRow("no suffix") << QByteArray("x") << QString();
    QTest::newRow("a path in the suffix") << QByteArray("x") << QStringLiteral("jpg/../../x");
    QTest::newRow("a dot in the suffix") << QByteArray("x") << QStringLiteral("a.b");
}

void TestPhotoAlbum::refusesWhatCannotBeAFile()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, suffix);
    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    PhotoAlbum::Recorder recorder;
    QVERIFY(!PhotoAlbum::saveImageData(data, suffix));
    // The recorder saw nothing, so the refusal comes before the recorder would take the bytes.
    QVERIFY(recorder.saved().isEmpty());
    QVERIFY(PhotoAlbum::saveToFolder(data, suffix, root.path()).isEmpty());
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    AppPaths::setRoot(QString());
}

void TestPhotoAlbum::recorderStandsInForTheFolder()
{
    QTemporaryDir root;
    AppPaths::setRoot(root.path());
    {
        PhotoAlbum::Recorder recorder;
        QVERIFY(PhotoAlbum::saveImageData("abc", QStringLiteral("jpg")));
        recorder.setFailing(true);
        // A failing recorder makes the save return false and keeps only the earlier entry.
        QVERIFY(!PhotoAlbum::saveImageData("def", QStringLiteral("jpg")));
        QCOMPARE(recorder.saved().size(), 1);
        QCOMPARE(recorder.saved().first().data, QByteArray("abc"));
        QCOMPARE(recorder.saved().first().suffix, QStringLiteral("jpg"));
        QVERIFY(QDir(AppPaths::picturesDir()).entryList(QDir::Files).isEmpty());
    }
    // Gone: the folder again.
    QVERIFY(PhotoAlbum::saveImageData("ghi", QStringLiteral("jpg")));
    QCOMPARE(QDir(AppPaths::picturesDir()).entryList(QDir::Files).size(), 1);
    AppPaths::setRoot(QString());
}

void TestPhotoAlbum::unwritableFolderFails()
{
    QTemporaryDir root;
    // A file where the folder should be.
    const QString blocked = QDir(root.path()).filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A regular file standing where the folder should be makes the save fail with an empty path.
    QVERIFY(PhotoAlbum::saveToFolder("abc", QStringLiteral("jpg"), blocked).isEmpty());
}

QUONDA_TEST(TestPhotoAlbum)
#include "tst_PhotoAlbum.moc"
