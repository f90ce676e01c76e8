/*
 * Checks the file helpers against a fresh folder for each test. init points AppPaths at a new
 * QTemporaryDir, and cleanup clears that root before the folder is deleted, so every slot starts
 * with an empty documents directory. The slots write property-list files by name, read them back
 * and remove them. They also expect missing, empty, broken or wrong-kind files to read as absent,
 * and expect an atomic write to replace an old file whole with owner-only permissions. Unreadable
 * files are expected to be renamed aside under numbered suffixes, and the small path and string
 * helpers are checked against values computed directly.
 */
#include "core/util/FileUtility.h"

#include "platform/AppPaths.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFileUtility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void documentPropertyListsRoundTrip();
    void missingMalformedOrOtherKindReadsAbsent_data();
    void missingMalformedOrOtherKindReadsAbsent();
    void writesWholeAtomicallyAndOwnerOnly();
    void unreadableFileIsKeptAside();
    void smallHelpers();

private:
    // Replaced in init and released in cleanup; releasing it deletes the folder along with every
    // file the slot wrote.
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestFileUtility::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Every FileUtility name below is resolved against the documents directory derived from this
    // root.
    AppPaths::setRoot(m_root->path());
}

void TestFileUtility::cleanup()
{
    // The root is cleared before the folder is destroyed, so it never names a deleted directory.
    AppPaths::setRoot(QString());
    m_root.reset();
}

void TestFileUtility::documentPropertyListsRoundTrip()
{
    const QVariantMap dictionary { { QStringLiteral("loginArray"), QVariantList { QStringLiteral("a") } } };
    // The folder is new, so the name must not exist before the first write.
    QVERIFY(!FileUtility::isFileExistInDocumentPath(QStringLiteral("login_file")));
    QVERIFY(FileUtility::writeDictionary(dictionary, QStringLiteral("login_file")));
    QVERIFY(FileUtility::isFileExistInDocumentPath(QStringLiteral("login_file")));
    // The full path is just the documents directory joined with the bare name; no extension is
    // added.
    QCOMPARE(FileUtility::fullPathInDocument(QStringLiteral("login_file")),
             QDir(AppPaths::documentsDir()).filePath(QStringLiteral("login_file")));
    QCOMPARE(FileUtility::dictionaryFromDocumentPath(QStringLiteral("login_file")), dictionary);
    // The mutable reader must give the same contents as the plain one.
    QCOMPARE(FileUtility::mutableDictionaryFromDocumentPath(QStringLiteral("login_file")), dictionary);

    // Mixed element kinds check that both order and types come back from the list file.
    const QVariantList array { qint64(3), QStringLiteral("x") };
    QVERIFY(FileUtility::writeArray(array, QStringLiteral("list")));
    QCOMPARE(FileUtility::arrayFromDocumentPath(QStringLiteral("list")), array);

    FileUtility::removeInDocumentPath(QStringLiteral("login_file"));
    QVERIFY(!FileUtility::isFileExistInDocumentPath(QStringLiteral("login_file")));
    // Removing a name that is already gone is expected to be harmless; its result is not checked.
    FileUtility::removeInDocumentPath(QStringLiteral("login_file"));
}

void TestFileUtility::missingMalformedOrOtherKindReadsAbsent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    // With create false the file is absent; with create true the content is written, even when it
    // is empty.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    // The explicit length of 9 keeps the leading NUL byte, which a constructor reading up to the
    // first zero would drop.
    QTest::newRow("garbage") << QByteArray("\x00\x01garbage", 9) << true;
    // A well-formed start of an XML property list that stops after the first key.
    QTest::newRow("cut XML") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>") << true;
}

void TestFileUtility::missingMalformedOrOtherKindReadsAbsent()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    if (create) {
        // The QFile closes when the if block ends, so the bytes are on disk before the readers
        // run.
        QFile file(FileUtility::fullPathInDocument(QStringLiteral("f")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(!FileUtility::dictionaryFromDocumentPath(QStringLiteral("f")).has_value());
    QVERIFY(!FileUtility::arrayFromDocumentPath(QStringLiteral("f")).has_value());

    // A list is not a dictionary and the other way round.
    QVERIFY(FileUtility::writeArray({ QStringLiteral("x") }, QStringLiteral("g")));
    // A file that parses is still absent when it holds the other kind: a list file read as a
    // dictionary, and a dictionary file read as a list.
    QVERIFY(!FileUtility::dictionaryFromDocumentPath(QStringLiteral("g")).has_value());
    QVERIFY(FileUtility::writeDictionary({ { QStringLiteral("x"), 1 } }, QStringLiteral("h")));
    QVERIFY(!FileUtility::arrayFromDocumentPath(QStringLiteral("h")).has_value());
}

void TestFileUtility::writesWholeAtomicallyAndOwnerOnly()
{
    const QString path = FileUtility::fullPathInDocument(QStringLiteral("secret"));
    {
        // The inner scope closes the old file before the atomic write replaces it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is far longer than "new", so an in-place overwrite would leave a tail
        // that the comparison below would catch.
        old.write("a much longer previous content that must not survive in part");
        // ReadOther is set so the check below can show the new file does not inherit the old
        // permissions.
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    QVERIFY(FileUtility::writeFileAtomically(path, "new"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("new"));
    // ReadUser and WriteUser depend on the running user, so they are masked out; what remains must
    // be exactly owner read and write.
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // No temporary file is left beside it.
    QCOMPARE(QDir(AppPaths::documentsDir()).entryList(QDir::Files), QStringList { QStringLiteral("secret") });

    // A folder cannot be replaced: the write fails and reports it.
    QDir(AppPaths::documentsDir()).mkdir(QStringLiteral("folder"));
    QVERIFY(!FileUtility::writeFileAtomically(FileUtility::fullPathInDocument(QStringLiteral("folder")), "x"));
}

void TestFileUtility::unreadableFileIsKeptAside()
{
    const QString path = FileUtility::fullPathInDocument(QStringLiteral("broken"));
    // Setting aside a path that does not exist yet is expected to report success.
    QVERIFY(FileUtility::setAsideUnreadable(path));
    QVERIFY(FileUtility::writeFileAtomically(path, "first"));
    // This takes the plain ".unreadable" name first, so the next set-aside has to pick a numbered
    // one.
    QVERIFY(FileUtility::writeFileAtomically(path + QStringLiteral(".unreadable"), "older"));
    QVERIFY(FileUtility::setAsideUnreadable(path));
    QVERIFY(!QFile::exists(path));
    // The older copy stays; the new one takes the first free number.
    const auto contents = [](const QString &file) {
        QFile f(file);
        // A file that cannot be opened reads as empty bytes, so a missing name shows up as a
        // failed comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QCOMPARE(contents(path + QStringLiteral(".unreadable")), QByteArray("older"));
    QCOMPARE(contents(path + QStringLiteral(".unreadable.1")), QByteArray("first"));
    QVERIFY(FileUtility::writeFileAtomically(path, "second"));
    // ".unreadable" and ".unreadable.1" are both taken, so this copy goes to ".unreadable.2".
    QVERIFY(FileUtility::setAsideUnreadable(path));
    QCOMPARE(contents(path + QStringLiteral(".unreadable.2")), QByteArray("second"));
    QCOMPARE(contents(path + QStringLiteral(".unreadable")), QByteArray("older"));
}

void TestFileUtility::smallHelpers()
{
    // Only carriage returns are dropped: "a\r\nb\r" becomes "a\nb", and the newline stays.
    QCOMPARE(FileUtility::removeSpace(QStringLiteral("a\r\nb\r")), QStringLiteral("a\nb"));
    // A name without an extension, and a file that is not there, both give a null string rather
    // than an empty one.
    QVERIFY(FileUtility::fullPathInMainBundle(QStringLiteral("noextension")).isNull());
    QVERIFY(FileUtility::fullPathInMainBundle(QStringLiteral("missing.png")).isNull());
    // A missing file reads as a null string.
    QVERIFY(FileUtility::readFile(QStringLiteral("missing"), QStringLiteral("txt")).isNull());
    QCOMPARE(FileUtility::fullPathInTemporary(QStringLiteral("x")),
             QDir(QDir::tempPath()).filePath(QStringLiteral("x")));
    QCOMPARE(FileUtility::documentPath(), AppPaths::documentsDir());
}

QUONDA_TEST(TestFileUtility)
#include "tst_FileUtility.moc"
