/*
 * Saves picture bytes into a folder under a time-stamped name, or hands them to an installed
 * backend instead. A Recorder installs a backend that keeps each save in memory, or refuses it
 * while m_failing is set, and restores the previous backend when it is destroyed.
 */
#include "platform/PhotoAlbum.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcAlbum, "quonda.platform.album")

namespace {
PhotoAlbum::Backend &backend()
{
    static PhotoAlbum::Backend current;
    return current;
}

bool isPlainSuffix(const QString &suffix)
{
    // Anchored, so the whole suffix must be 1 to 8 ASCII letters or digits: "jpg" passes, "../x"
    // does not.
    static const QRegularExpression word(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,8}")));
    return word.match(suffix).hasMatch();
}
} // namespace

bool PhotoAlbum::saveImageData(const QByteArray &data, const QString &suffix)
{
    // The suffix becomes part of a file name: only a plain word may.
    if (data.isEmpty() || !isPlainSuffix(suffix))
        return false;
    if (backend())
        return backend()(data, suffix);
    return !saveToFolder(data, suffix, AppPaths::picturesDir()).isEmpty();
}

QString PhotoAlbum::saveToFolder(const QByteArray &data, const QString &suffix, const QString &folder)
{
    if (data.isEmpty() || !isPlainSuffix(suffix) || !QDir().mkpath(folder))
        return QString();
    const QDir dir(folder);
    const QString stem = QStringLiteral("IMG_") + Clock::instance().now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString path = dir.filePath(stem + QLatin1Char('.') + suffix);
    // If IMG_<stamp>.jpg exists, IMG_<stamp>_2.jpg is tried, then _3, and so on until a free name
    // is found.
    for (int serial = 2; QFileInfo::exists(path); ++serial)
        path = dir.filePath(QStringLiteral("%1_%2.%3").arg(stem).arg(serial).arg(suffix));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcAlbum) << "cannot save a picture:" << file.errorString();
        return QString();
    }
    // Before the first byte, so that the picture is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write also counts as a failure; without commit the temporary file is discarded.
    if (file.write(data) != data.size() || !file.commit()) {
        qCWarning(lcAlbum) << "cannot save a picture:" << file.errorString();
        return QString();
    }
    qCInfo(lcAlbum) << "picture saved as" << QFileInfo(path).fileName();
    return path;
}

void PhotoAlbum::setBackend(Backend newBackend)
{
    backend() = std::move(newBackend);
}

PhotoAlbum::Recorder::Recorder()
    : m_previous(backend())
{
    backend() = [this](const QByteArray &data, const QString &suffix) {
        if (m_failing)
            return false;
        m_saved.append({ data, suffix });
        return true;
    };
}

PhotoAlbum::Recorder::~Recorder()
{
    backend() = std::move(m_previous);
}
