#pragma once

#include <QByteArray>
#include <QString>

// Tile files on disk, one per tile, written whole. Every function may run on
// a worker thread; none of them is meant for the main thread.
namespace MapTileDiskCache {
// Upper bound of the folder's size; pruning brings it back to three quarters.
constexpr qint64 maxBytes = 128 * 1024 * 1024;
// Files older than this are treated as missing, so that tiles refresh.
constexpr qint64 maxAgeSeconds = 30 * 24 * 3600;

QByteArray load(const QString &path);
bool store(const QString &path, const QByteArray &bytes);
// Deletes the oldest files of the folder until it is below its limit.
void prune(const QString &folder, qint64 limit = maxBytes);
} // namespace MapTileDiskCache
