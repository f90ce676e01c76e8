#pragma once

#include "map/DetailAnnotation.h"
#include "map/PositionAnnotation.h"
#include "platform/ui/MapAnnotationView.h"

#include <QPointer>

// The marker of a vehicle position (or of a route step): the point's image,
// centred on the point and turned by the vehicle's heading.
class ArrowAnnotationView : public MapAnnotationView
{
    Q_OBJECT
public:
    ArrowAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent = nullptr);

    // Keeps the point as detailAnnotation or positionAnnotation, then sizes
    // the view to the point's image and centres it on the point.
    void setAnnotation(const MapAnnotationPtr &annotation) override;

    // Gives the image of the current point to the marker and returns it;
    // without a point of either kind the image stays as it was.
    QPixmap setupView();
    void prepareFrame();
    void prepareOffset();

    // A marker is its turned image only, so a map with many of them in view
    // draws them itself.
    bool canBeDrawnByMap() const override { return showsOnlyItsImage(); }

    float direction() const { return m_direction; }
    // Degrees clockwise; the same value again changes nothing.
    void setDirection(float direction);
    // The size the marker takes for a point with this image and heading.
    static QSize markerSize(const QString &imageName, float direction);

    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name) { m_imageName = name; }
    MapView *mapView() const { return m_mapView; }
    void setMapView(MapView *mapView) { m_mapView = mapView; }
    std::shared_ptr<DetailAnnotation> detailAnnotation() const { return m_detailAnnotation; }
    void setDetailAnnotation(const std::shared_ptr<DetailAnnotation> &a) { m_detailAnnotation = a; }
    std::shared_ptr<PositionAnnotation> positionAnnotation() const { return m_positionAnnotation; }
    void setPositionAnnotation(const std::shared_ptr<PositionAnnotation> &a) { m_positionAnnotation = a; }
    std::shared_ptr<DetailAnnotation> lastAnnotation() const { return m_lastAnnotation; }
    void setLastAnnotation(const std::shared_ptr<DetailAnnotation> &a) { m_lastAnnotation = a; }

private:
    float m_direction = 0;
    QString m_imageName;
    QPointer<MapView> m_mapView;
    std::shared_ptr<DetailAnnotation> m_detailAnnotation;
    std::shared_ptr<PositionAnnotation> m_positionAnnotation;
    std::shared_ptr<DetailAnnotation> m_lastAnnotation;
};
