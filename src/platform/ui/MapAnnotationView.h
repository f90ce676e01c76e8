#pragma once

#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapView.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

struct MapViewEntry;

// The widget that shows one annotation on a map. The map centres it on the
// annotation's point plus the centre offset, keeps it above the tiles and
// overlays, and gives it back to a pool by its reuse identifier when it no
// longer shows it (see MapView::dequeueReusableAnnotationView).
//
// Mouse presses are left to the map, which turns a tap on the topmost view
// into a selection; a subclass that accepts presses itself takes them away
// from the map.
class MapAnnotationView : public QWidget
{
    Q_OBJECT
public:
    MapAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent = nullptr);
    ~MapAnnotationView() override;

    const MapAnnotationPtr &annotation() const { return m_annotation; }
    virtual void setAnnotation(const MapAnnotationPtr &annotation);
    QString reuseIdentifier() const { return m_reuseIdentifier; }
    // Called when the view is taken from the pool, before it is handed out.
    virtual void prepareForReuse();

    // The image is drawn centred, turned by the rotation; setting it sizes the
    // view to the image (to the turned image's bounds when rotated).
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    // Degrees clockwise on the screen.
    double rotation() const { return m_rotation; }
    void setRotation(double degrees);
    // The size of a view that shows an image of imageSize turned by degrees:
    // the turned image's bounds in whole points; none for an empty image.
    static QSize turnedSize(const QSizeF &imageSize, double degrees);
    QPointF centerOffset() const { return m_centerOffset; }
    void setCenterOffset(const QPointF &offset);

    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool on) { m_canShowCallout = on; }
    QPointF calloutOffset() const { return m_calloutOffset; }
    void setCalloutOffset(const QPointF &offset) { m_calloutOffset = offset; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    // Stored for the screens; the map neither drops nor drags views.
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool on) { m_draggable = on; }
    bool animatesDrop() const { return m_animatesDrop; }
    void setAnimatesDrop(bool on) { m_animatesDrop = on; }

    // A text label that the map shows with the view, placed relative to the
    // view's top-left corner and free to lie outside the view's bounds (a
    // plate number above a marker). Made on first use; plain text only.
    QLabel *label();
    bool hasLabel() const { return m_label != nullptr; }
    QRect labelGeometry() const { return m_labelGeometry; }
    void setLabelGeometry(const QRect &geometry);

    // The map that shows the view, if any.
    MapView *mapView() const { return m_mapView; }

    // Whether the map may show this view's look without the widget while many
    // markers are in view: the view's image (turned, offset) is then drawn by
    // the map itself, and the widget goes back to the reuse pool. Only views
    // that show nothing but their image may answer yes; none do by default.
    virtual bool canBeDrawnByMap() const { return false; }
    // Draws what paintEvent draws, in the view's own coordinates.
    void paintImage(QPainter &painter) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void relayout();
    // Nothing but the image: no label, no child widget, no effect.
    bool showsOnlyItsImage() const;

private:
    friend class MapView;
    void updateImageSize();

    MapAnnotationPtr m_annotation;
    QString m_reuseIdentifier;
    QPixmap m_image;
    double m_rotation = 0;
    QPointF m_centerOffset;
    QPointF m_calloutOffset;
    bool m_canShowCallout = false;
    bool m_selected = false;
    bool m_draggable = false;
    bool m_animatesDrop = false;
    QPointer<QLabel> m_label;
    QRect m_labelGeometry;
    QPointer<MapView> m_mapView;
    // The map's record of the annotation the view shows now; none in the pool.
    MapViewEntry *m_entry = nullptr;
};
