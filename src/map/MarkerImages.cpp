/*
 * Loads marker images from the resources' images folder by file name, keeping each loaded image in
 * the application's pixmap cache.
 */
#include "map/MarkerImages.h"

#include <QPixmapCache>

QPixmap MarkerImages::named(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString path = QStringLiteral(":/images/") + name;
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        // A failed load is not cached, so every later request retries the file.
        if (!pixmap.isNull())
            QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}
