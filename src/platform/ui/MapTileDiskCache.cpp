/*
 * Reads, writes and trims tile files: load returns nothing for a missing, empty, oversize or stale
 * file, store writes atomically through QSaveFile, and prune deletes the oldest files of a folder
 * tree.
 */
#include "platform/ui/MapTileDiskCache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {
// A tile is a few kilobytes; anything far larger is not a tile.
constexpr qint64 maxTileBytes = 4 * 1024 * 1024;
} // namespace

QByteArray MapTileDiskCache::load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > maxTileBytes)
        return {};
    // Stale files read as empty, so the caller falls back to the network and store later replaces
    // them.
    if (info.lastModified().secsTo(QDateTime::currentDateTime()) > maxAgeSeconds)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool MapTileDiskCache::store(const QString &path, const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxTileBytes)
        return false;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes elsewhere and renames on commit, so load never reads a half-written tile.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    return file.commit();
}

void MapTileDiskCache::prune(const QString &folder, qint64 limit)
{
    struct Entry
    {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({ info.filePath(), info.size(), info.lastModified() });
        total += info.size();
    }
    if (total <= limit)
        return;
    // Oldest modification time first, so the longest-unrefreshed tiles go first.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    // Example: the 128 MiB default gives a target of 96 MiB.
    const qint64 target = limit / 4 * 3;
    for (const Entry &entry : entries) {
        if (total <= target)
            break;
        // A file that cannot be removed keeps its size in total, so deletion goes on to newer
        // files.
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
}
