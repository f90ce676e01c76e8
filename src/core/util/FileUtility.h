#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Paths and small files. "Documents" is AppPaths::documentsDir(), the bundle
// is the application's compiled-in resources (":/"). Every file is written
// whole and atomically, readable by its owner only. A missing, unreadable or
// malformed file reads as absent; nothing here throws or crashes on a bad file.
class FileUtility
{
public:
    static QString documentPath();
    static QString fullPathInDocument(const QString &name);
    // The resource "name.type" of the bundle; absent when the name has no "."
    // or no such resource exists.
    static QString fullPathInMainBundle(const QString &name);

    static std::optional<QVariantMap> dictionaryFromDocumentPath(const QString &name);
    static std::optional<QVariantMap> mutableDictionaryFromDocumentPath(const QString &name)
    {
        return dictionaryFromDocumentPath(name);
    }
    static std::optional<QVariantList> arrayFromDocumentPath(const QString &name);
    static std::optional<QVariantList> mutableArrayFromDocumentPath(const QString &name)
    {
        return arrayFromDocumentPath(name);
    }
    static bool writeDictionary(const QVariantMap &dictionary, const QString &name);
    static bool writeArray(const QVariantList &array, const QString &name);

    static std::optional<QVariantMap> dictionaryFromMainBundle(const QString &name);
    static std::optional<QVariantList> arrayFromMainBundle(const QString &name);

    static bool isFileExistInDocumentPath(const QString &name);
    static void copyToDocumentPathFromMainBundle(const QString &name);
    static void removeInDocumentPath(const QString &name);

    static QString temporaryPath();
    static QString fullPathInTemporary(const QString &name);

    // The bundle resource "name.type" as UTF-8 text; absent when it cannot be read.
    static QString readFile(const QString &name, const QString &type);
    // The text without carriage returns.
    static QString removeSpace(const QString &text);

    // The property list stored at path (XML or binary); absent when missing or malformed.
    static std::optional<QVariant> readPropertyList(const QString &path);
    // Writes value as an XML property list, whole and atomically, owner-only.
    static bool writePropertyList(const QString &path, const QVariant &value);
    // Replaces the file at path with bytes, atomically, readable by its owner only.
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes);
    // Moves a file that could not be read to "<path>.unreadable", or, when that
    // exists, to "<path>.unreadable.N" with the first free N, so that a rewrite
    // destroys nothing that may still be recovered. True when nothing is left
    // at path; false (the file stays) once maximumKeptCopies are kept.
    static bool setAsideUnreadable(const QString &path);
    static constexpr int maximumKeptCopies = 100;
};
