/*
 * Saves a rendered shot under the given name, into one temporary folder per run unless
 * QUONDA_RENDER_DIR names another.
 */
#include "RenderShot.h"

#include <QDir>
#include <QTemporaryDir>

bool RenderShot::save(const QImage &shot, const QString &name)
{
    static QTemporaryDir dir;
    const QString folder
        = qEnvironmentVariableIsSet("QUONDA_RENDER_DIR") ? qEnvironmentVariable("QUONDA_RENDER_DIR") : dir.path();
    return shot.save(QDir(folder).filePath(name));
}
