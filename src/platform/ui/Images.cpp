/*
 * Maps picture names to resource paths and loads them. Pixmaps are cached per name, failed loads
 * included, so each missing name is looked up and warned about once.
 */
#include "platform/ui/Images.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcImages, "quonda.ui.images")

namespace {
void warnMissing(const QString &name)
{
    // Names already reported are kept for the rest of the run.
    static QSet<QString> warned;
    if (!warned.contains(name)) {
        warned.insert(name);
        qCWarning(lcImages) << "no picture named" << name;
    }
}
} // namespace

QString Images::path(const QString &name)
{
    return QStringLiteral(":/images/") + name;
}

bool Images::exists(const QString &name)
{
    return !name.isEmpty() && QFile::exists(path(name));
}

QPixmap Images::pixmap(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QPixmap loaded;
    if (name.isEmpty() || !loaded.load(path(name)))
        warnMissing(name);
    cache.insert(name, loaded);
    return loaded;
}

QImage Images::image(const QString &name)
{
    // Images are not cached, and an empty or missing name gives a null image with no warning.
    QImage loaded;
    if (!name.isEmpty())
        loaded.load(path(name));
    return loaded;
}
