#pragma once

#include "platform/ui/MapAnnotationView.h"

#include <QPainterPath>
#include <QRectF>

class LocationInfoCell;
class PositionInfoCell;

// A self-drawn white bubble above a point, with a small arrow pointing down
// at it, holding an information view in its content view. Its size is fixed
// when it is made: 240 x 120, or 240 x 70 for the phone's own position.
class CalloutAnnotationView : public MapAnnotationView
{
    Q_OBJECT
public:
    CalloutAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent = nullptr);
    explicit CalloutAnnotationView(const QRect &frame, QWidget *parent = nullptr);

    QWidget *contentView() const { return m_contentView; }
    void setContentView(QWidget *view) { m_contentView = view; }
    LocationInfoCell *busInfoView() const { return m_busInfoView; }
    void setBusInfoView(LocationInfoCell *view) { m_busInfoView = view; }
    PositionInfoCell *positionInfoView() const { return m_positionInfoView; }
    void setPositionInfoView(PositionInfoCell *view) { m_positionInfoView = view; }

    // Where the bubble made for a point lies around that point (at the
    // origin), in points: its size moved by its centre offset.
    static QRectF frameAroundPoint(const MapAnnotationPtr &annotation);

    // The bubble's outline in the view's bounds: a rounded rectangle 6 points
    // shorter than the view with a 12 x 6 arrow below its middle.
    QPainterPath getDrawPath() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_contentView = nullptr;
    LocationInfoCell *m_busInfoView = nullptr;
    PositionInfoCell *m_positionInfoView = nullptr;
};
