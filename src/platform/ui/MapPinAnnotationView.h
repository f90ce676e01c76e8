#pragma once

#include "platform/ui/MapAnnotationView.h"

#include <QColor>

// The view a map uses for an annotation its delegate gives no view for: a
// drawn pin whose tip marks the point.
class MapPinAnnotationView : public MapAnnotationView
{
    Q_OBJECT
public:
    MapPinAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent = nullptr);

    QColor pinColor() const { return m_pinColor; }
    void setPinColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_pinColor { 0xd0, 0x2b, 0x2b };
};
