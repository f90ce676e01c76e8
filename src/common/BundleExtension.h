#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// The views that the screens load by the name of their interface file (a
// table cell, a marker view): each such view's maker is registered under that
// name at start-up (each screen family registers its own), and a screen asks
// for a new view by the name and the class it expects. Main thread only.
class BundleExtension
{
public:
    using Maker = std::function<QWidget *()>;

    // Registers (or, with an empty maker, removes) the maker of an interface file.
    static void registerNib(const QString &nibName, Maker maker);
    static bool hasNib(const QString &nibName);

    // A new view made from the named interface file when it is of the named
    // class or a subclass (QObject::inherits), owned by the caller; absent
    // (null) for an unknown name or another class.
    static QWidget *viewFromNibName(const QString &nibName, const char *className);

    // The same, with the class as the type.
    template<typename T> static T *viewFromNibName(const QString &nibName)
    {
        QWidget *view = make(nibName);
        if (auto *typed = dynamic_cast<T *>(view))
            return typed;
        delete view;
        return nullptr;
    }

private:
    static QWidget *make(const QString &nibName);
};
