/*
 * Paints a dimmed full-screen cover and finds the first such cover among a window's direct
 * children.
 */
#include "common/DismissControl.h"

#include "platform/ui/ScreenMetrics.h"

#include <QPainter>

DismissControl::DismissControl()
    : CoverWidget(nullptr)
{
    resize(ScreenMetrics::screenSize());
}

DismissControl::~DismissControl()
{
    // This is set in the destructor body, before QObject's destructor deletes the children, so
    // children being torn down can still see it.
    m_beingDestroyed = true;
}

QColor DismissControl::backgroundColor()
{
    return QColor::fromRgbF(0.16f, 0.17f, 0.21f, 0.4f);
}

DismissControl *DismissControl::firstOn(const QWidget *window)
{
    if (!window)
        return nullptr;
    // children() keeps stacking order: raising a widget moves it to the end.
    for (QObject *child : window->children()) {
        if (auto *control = qobject_cast<DismissControl *>(child))
            return control;
    }
    return nullptr;
}

void DismissControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}
