#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <initializer_list>
#include <utility>

// What lies over a map screen, for the tests that check that what the map
// shows for the user stays in sight.
namespace MapCovers {

// A widget over the map by name, and where it lies on the screen.
using Area = std::pair<QString, QRect>;

// Where the named widgets that show lie on the screen, in its points.
inline QList<Area> shownOn(const QWidget *screen, std::initializer_list<std::pair<QString, const QWidget *>> widgets)
{
    QList<Area> areas;
    for (const auto &[name, widget] : widgets) {
        if (widget && widget->isVisibleTo(screen))
            areas.append({ name, QRect(widget->mapTo(screen, QPoint(0, 0)), widget->size()) });
    }
    return areas;
}

// What keeps an area of the screen from the user's sight: the covers it
// reaches under, by name, and "out of the map" where it passes the map's
// edge (map: the map's place on the screen). Empty when it is in full sight.
inline QStringList hiding(const QList<Area> &covers, const QRectF &map, const QRectF &area)
{
    QStringList hidden;
    for (const auto &[name, rect] : covers) {
        if (area.intersects(QRectF(rect)))
            hidden << name;
    }
    if (!map.contains(area))
        hidden << QStringLiteral("out of the map");
    return hidden;
}

} // namespace MapCovers
