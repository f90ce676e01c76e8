/*
 * Resolves the application's folders and creates each one on every call before handing back its
 * path. A root set by setRoot replaces the standard locations, and the mutex lets any thread read
 * or replace that root.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex mutex;
QString root;

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

QString AppPaths::homeDir()
{
    QMutexLocker lock(&mutex);
    if (!root.isEmpty())
        return ensured(root + QStringLiteral("/home"));
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::documentsDir()
{
    return ensured(homeDir() + QStringLiteral("/Documents"));
}

QString AppPaths::picturesDir()
{
    {
        // This block scopes the lock, so it is released before the standard pictures location is
        // asked for.
        QMutexLocker lock(&mutex);
        if (!root.isEmpty())
            return ensured(root + QStringLiteral("/Pictures"));
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
}

void AppPaths::setRoot(const QString &newRoot)
{
    QMutexLocker lock(&mutex);
    root = newRoot;
}
