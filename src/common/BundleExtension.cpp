/*
 * Keeps a process-wide table from interface-file name to maker; viewFromNibName makes a view
 * through it and returns it only if its class matches.
 */
#include "common/BundleExtension.h"

#include <QHash>

namespace {
QHash<QString, BundleExtension::Maker> &makers()
{
    static QHash<QString, BundleExtension::Maker> registered;
    return registered;
}
} // namespace

void BundleExtension::registerNib(const QString &nibName, Maker maker)
{
    // An empty maker removes the name, so hasNib then returns false for it.
    if (maker)
        makers().insert(nibName, std::move(maker));
    else
        makers().remove(nibName);
}

bool BundleExtension::hasNib(const QString &nibName)
{
    return makers().contains(nibName);
}

QWidget *BundleExtension::make(const QString &nibName)
{
    const auto it = makers().constFind(nibName);
    return it == makers().cend() ? nullptr : (*it)();
}

QWidget *BundleExtension::viewFromNibName(const QString &nibName, const char *className)
{
    QWidget *view = make(nibName);
    if (view && view->inherits(className))
        return view;
    // A view of the wrong class is deleted here rather than handed back.
    delete view;
    return nullptr;
}
