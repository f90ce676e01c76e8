#pragma once

#include "platform/ui/CoverWidget.h"

#include <QColor>

// A full-window control that holds a picture shown over everything (the
// picture and its close button) on a dimmed, translucent background, and
// takes every touch that its contents leave, so nothing below reacts.
class DismissControl : public CoverWidget
{
    Q_OBJECT
public:
    // A hidden control of the phone screen's size, without a parent.
    DismissControl();
    ~DismissControl() override;

    static QColor backgroundColor();

    // True from the start of its destruction, while it destroys its children.
    bool isBeingDestroyed() const { return m_beingDestroyed; }

    // The first control among the direct children of window, in stacking
    // order from the bottom; null when there is none.
    static DismissControl *firstOn(const QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_beingDestroyed = false;
};
