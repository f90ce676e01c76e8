#pragma once

#include "platform/ui/MapAnnotationView.h"
#include "platform/ui/MapPointAnnotation.h"
#include "platform/ui/MapView.h"
#include "platform/ui/MapViewDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QWheelEvent>

#include <functional>
#include <memory>

// An image marker that allows the map to draw it without the widget.
class DrawableView : public MapAnnotationView
{
public:
    using MapAnnotationView::MapAnnotationView;
    bool canBeDrawnByMap() const override { return showsOnlyItsImage(); }
};

// Records what a map tells its delegate, as "select:<title>" and the like, and
// hands out square image views, in the colour of the moment, from one reuse
// pool.
class RecordingDelegate : public MapViewDelegate
{
public:
    QStringList events;
    int created = 0;
    int reused = 0;
    QString reuseIdentifier = QStringLiteral("pin");
    QColor viewColor = Qt::blue;
    // Views the map may draw itself while many are in view.
    bool drawable = false;
    std::function<void(MapView *, MapAnnotationView *)> onSelect;
    std::function<void(MapView *, MapAnnotationView *)> onDeselect;
    std::function<MapOverlayRendererPtr(const MapOverlayPtr &)> renderer;

    static QString nameOf(const MapAnnotationPtr &annotation)
    {
        return annotation && annotation->title() ? *annotation->title() : QStringLiteral("?");
    }

    MapAnnotationView *viewForAnnotation(MapView *mapView, const MapAnnotationPtr &annotation) override
    {
        MapAnnotationView *view = mapView->dequeueReusableAnnotationView(reuseIdentifier);
        if (view) {
            ++reused;
            view->setAnnotation(annotation);
        } else {
            ++created;
            view = drawable ? new DrawableView(annotation, reuseIdentifier)
                            : new MapAnnotationView(annotation, reuseIdentifier);
        }
        QPixmap image(20, 20);
        image.fill(viewColor);
        view->setImage(image);
        return view;
    }
    MapOverlayRendererPtr rendererForOverlay(MapView *, const MapOverlayPtr &overlay) override
    {
        return renderer ? renderer(overlay) : nullptr;
    }
    void didSelectAnnotationView(MapView *mapView, MapAnnotationView *view) override
    {
        events << QStringLiteral("select:") + nameOf(view->annotation());
        if (onSelect)
            onSelect(mapView, view);
    }
    void didDeselectAnnotationView(MapView *mapView, MapAnnotationView *view) override
    {
        events << QStringLiteral("deselect:") + nameOf(view->annotation());
        if (onDeselect)
            onDeselect(mapView, view);
    }
    void regionWillChangeAnimated(MapView *, bool animated) override
    {
        events << (animated ? QStringLiteral("will:animated") : QStringLiteral("will"));
    }
    void regionDidChangeAnimated(MapView *, bool animated) override
    {
        events << (animated ? QStringLiteral("did:animated") : QStringLiteral("did"));
    }

    int asked() const { return created + reused; }

    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

inline std::shared_ptr<MapPointAnnotation> namedAnnotation(const QString &name, const MapCoordinate &coordinate)
{
    auto annotation = std::make_shared<MapPointAnnotation>(coordinate);
    annotation->setTitle(name);
    return annotation;
}

// Mouse events as the window system delivers them: to the deepest widget
// under the point, from where Qt passes an ignored event up to its parents.
inline void sendMouse(QWidget *top, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons)
{
    QWidget *target = top->childAt(pos.toPoint());
    if (!target)
        target = top;
    const QPointF local = target->mapFrom(top, pos);
    QMouseEvent event(type, local, top->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void press(QWidget *top, const QPointF &pos)
{
    sendMouse(top, QEvent::MouseButtonPress, pos, Qt::LeftButton);
}

// Moves and releases go to the widget that took the press, as with a real grab.
inline void moveTo(QWidget *grabber, const QPointF &pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, grabber->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grabber, &event);
}

inline void release(QWidget *grabber, const QPointF &pos)
{
    QMouseEvent event(QEvent::MouseButtonRelease, pos, grabber->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grabber, &event);
}

inline void tap(MapView *map, const QPointF &pos)
{
    press(map, pos);
    release(map, pos);
}

inline void wheel(QWidget *widget, const QPointF &pos, int angle)
{
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}
