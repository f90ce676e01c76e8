/*
 * Resolves names to paths in the documents directory, the compiled-in resources and the temporary
 * directory, and reads and writes property lists there. Reads go through readAll, which caps the
 * size, then PropertyList::fromData, and asMap or asList keep only a top-level value of the
 * expected type. Any failure along that path comes back as std::nullopt. Writes serialise with
 * PropertyList::toData and end in writeFileAtomically, and copyToDocumentPathFromMainBundle hands
 * raw bytes to the same function.
 */
#include "core/util/FileUtility.h"

#include "core/util/PropertyList.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcFiles, "quonda.core.files")

namespace {
// Far above any file of ours; a larger one is not read into memory.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked only after opening, so a missing file and an oversized one both return
    // std::nullopt, but only the oversized one is logged.
    if (file.size() > maxFileSize) {
        qCWarning(lcFiles) << "file too large, not read:" << path;
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QVariantMap> asMap(const std::optional<QVariant> &value)
{
    // Only a value whose type is exactly QVariantMap passes; a list or a hash at the top level of
    // the file reads as absent rather than being converted.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

std::optional<QVariantList> asList(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return value->toList();
}
} // namespace

QString FileUtility::documentPath()
{
    return AppPaths::documentsDir();
}

QString FileUtility::fullPathInDocument(const QString &name)
{
    return QDir(documentPath()).filePath(name);
}

QString FileUtility::fullPathInMainBundle(const QString &name)
{
    // A name without an extension, such as "config", is refused before any lookup; "config.plist"
    // is looked up as ":/config.plist".
    if (!name.contains(u'.'))
        return QString();
    const QString path = QStringLiteral(":/") + name;
    return QFileInfo::exists(path) ? path : QString();
}

std::optional<QVariantMap> FileUtility::dictionaryFromDocumentPath(const QString &name)
{
    return asMap(readPropertyList(fullPathInDocument(name)));
}

std::optional<QVariantList> FileUtility::arrayFromDocumentPath(const QString &name)
{
    return asList(readPropertyList(fullPathInDocument(name)));
}

bool FileUtility::writeDictionary(const QVariantMap &dictionary, const QString &name)
{
    return writePropertyList(fullPathInDocument(name), dictionary);
}

bool FileUtility::writeArray(const QVariantList &array, const QString &name)
{
    return writePropertyList(fullPathInDocument(name), array);
}

std::optional<QVariantMap> FileUtility::dictionaryFromMainBundle(const QString &name)
{
    const QString path = fullPathInMainBundle(name);
    // An empty path means the resource is absent, so no read is attempted.
    return path.isEmpty() ? std::nullopt : asMap(readPropertyList(path));
}

std::optional<QVariantList> FileUtility::arrayFromMainBundle(const QString &name)
{
    const QString path = fullPathInMainBundle(name);
    return path.isEmpty() ? std::nullopt : asList(readPropertyList(path));
}

bool FileUtility::isFileExistInDocumentPath(const QString &name)
{
    return QFileInfo::exists(fullPathInDocument(name));
}

void FileUtility::copyToDocumentPathFromMainBundle(const QString &name)
{
    // An existing document file is never overwritten, so a copy already in the documents
    // directory, edited or not, is kept; a missing resource or a failed read leaves the directory
    // untouched and nothing is reported.
    if (isFileExistInDocumentPath(name))
        return;
    const QString source = fullPathInMainBundle(name);
    if (source.isEmpty())
        return;
    if (const auto bytes = readAll(source))
        writeFileAtomically(fullPathInDocument(name), *bytes);
}

void FileUtility::removeInDocumentPath(const QString &name)
{
    // The result of QFile::remove is dropped, so removing a file that does not exist is a silent
    // no-op.
    QFile::remove(fullPathInDocument(name));
}

QString FileUtility::temporaryPath()
{
    return QDir::tempPath();
}

QString FileUtility::fullPathInTemporary(const QString &name)
{
    return QDir(temporaryPath()).filePath(name);
}

QString FileUtility::readFile(const QString &name, const QString &type)
{
    // Unlike fullPathInMainBundle, no existence check is made first; a missing resource shows up
    // as the open failure below.
    const QString path = QStringLiteral(":/") + name + u'.' + type;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFiles).noquote() << QStringLiteral("Error reading text file. %1").arg(file.errorString());
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QString FileUtility::removeSpace(const QString &text)
{
    QString result = text;
    // Only carriage returns go; spaces, tabs and newlines stay, so "a b\r\n" becomes "a b\n".
    result.remove(u'\r');
    return result;
}

std::optional<QVariant> FileUtility::readPropertyList(const QString &path)
{
    const auto bytes = readAll(path);
    if (!bytes)
        return std::nullopt;
    return PropertyList::fromData(*bytes);
}

bool FileUtility::writePropertyList(const QString &path, const QVariant &value)
{
    const QByteArray bytes = PropertyList::toData(value);
    // An empty serialisation is treated as failure and nothing is written, so the file already at
    // path is kept.
    if (bytes.isEmpty())
        return false;
    return writeFileAtomically(path, bytes);
}

bool FileUtility::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    // Missing parent directories are created first; if that fails, the open below fails and is the
    // one that reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcFiles) << "cannot write" << path << file.errorString();
        return false;
    }
    // Before the first byte, so that the content is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On failure QSaveFile drops what it wrote and leaves the previous file as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcFiles) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool FileUtility::setAsideUnreadable(const QString &path)
{
    // A path with nothing at it already has nothing left to move, so it counts as success without
    // any rename.
    if (!QFileInfo::exists(path))
        return true;
    // The first copy keeps the plain name; later ones are numbered, so a second
    // damaged file never costs the copy of the first.
    QString aside = path + QStringLiteral(".unreadable");
    // For a path p, p.unreadable.1, p.unreadable.2 and so on are tried in turn while p.unreadable
    // exists; the loop gives up when p.unreadable and p.unreadable.1 through p.unreadable.100 all
    // exist.
    for (int number = 1; QFileInfo::exists(aside); ++number) {
        if (number > maximumKeptCopies) {
            qCWarning(lcFiles) << "too many unreadable copies kept of" << path;
            return false;
        }
        aside = path + QStringLiteral(".unreadable.%1").arg(number);
    }
    // The free name was found above, so the rename meets no existing target unless one appears in
    // between; when it fails, the file stays at path.
    if (!QFile::rename(path, aside)) {
        qCWarning(lcFiles) << "cannot set aside unreadable file" << path;
        return false;
    }
    qCWarning(lcFiles) << "unreadable file kept as" << aside;
    return true;
}
