/*
 * Holds one annotation's picture and optional label, and keeps its own size equal to the picture
 * turned by its rotation. When the annotation, centre offset, size or label changes, relayout asks
 * the owning MapView to place the view. The label is a child of the map's annotation layer rather
 * than of this view, so it can lie outside the view's bounds, and the destructor deletes it.
 * Painting draws the picture centred and rotated through paintImage, which the map can also call
 * to draw the view itself.
 */
#include "platform/ui/MapAnnotationView.h"

#include "platform/ui/MapView.h"

#include <QLabel>
#include <QPainter>
#include <QTransform>

#include <cmath>

MapAnnotationView::MapAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_annotation(std::move(annotation))
    , m_reuseIdentifier(reuseIdentifier)
{
    // Only the picture shows; the rest of the view stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
}

MapAnnotationView::~MapAnnotationView()
{
    // The label lives beside the view in the map's layer, so it goes with it.
    delete m_label.data();
}

void MapAnnotationView::setAnnotation(const MapAnnotationPtr &annotation)
{
    m_annotation = annotation;
    relayout();
}

void MapAnnotationView::prepareForReuse() { }

void MapAnnotationView::setImage(const QPixmap &image)
{
    m_image = image;
    if (m_image.isNull())
        resize(0, 0);
    else
        updateImageSize();
    update();
}

void MapAnnotationView::setRotation(double degrees)
{
    // An unchanged rotation skips the resize and the repaint.
    if (m_rotation == degrees)
        return;
    m_rotation = degrees;
    updateImageSize();
    update();
}

void MapAnnotationView::updateImageSize()
{
    if (m_image.isNull())
        return;
    resize(turnedSize(m_image.deviceIndependentSize(), m_rotation));
}

QSize MapAnnotationView::turnedSize(const QSizeF &imageSize, double degrees)
{
    if (imageSize.isEmpty())
        return QSize(0, 0);
    // A 20x10 picture turned 90 degrees gives 10x20; turned 45 degrees each side is about 21.21,
    // which becomes 22x22.
    const QRectF turned = QTransform().rotate(degrees).mapRect(QRectF(QPointF(0, 0), imageSize));
    // Subtracting 1e-9 stops rounding noise such as 10.0000000001 from rounding up to 11.
    return QSize(int(std::ceil(turned.width() - 1e-9)), int(std::ceil(turned.height() - 1e-9)));
}

void MapAnnotationView::setCenterOffset(const QPointF &offset)
{
    m_centerOffset = offset;
    relayout();
}

void MapAnnotationView::setSelected(bool selected, bool animated)
{
    // Only the flag is stored; animated has no effect.
    Q_UNUSED(animated)
    m_selected = selected;
}

QLabel *MapAnnotationView::label()
{
    if (!m_label) {
        // The label goes in the map's annotation layer when there is a map; otherwise it is made
        // without a parent.
        m_label = new QLabel(m_mapView ? m_mapView->annotationLayer() : nullptr);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->hide();
        // The map places the new label at once.
        relayout();
    }
    return m_label;
}

void MapAnnotationView::setLabelGeometry(const QRect &geometry)
{
    m_labelGeometry = geometry;
    relayout();
}

void MapAnnotationView::relayout()
{
    if (m_mapView)
        m_mapView->positionAnnotationView(this);
}

void MapAnnotationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool MapAnnotationView::showsOnlyItsImage() const
{
    if (m_label || graphicsEffect())
        return false;
    for (const QObject *child : children()) {
        // Only widget children count; other child objects do not.
        if (child->isWidgetType())
            return false;
    }
    return true;
}

void MapAnnotationView::paintImage(QPainter &painter) const
{
    if (m_image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Turning about the centre keeps the picture inside the view, which is sized to the turned
    // bounds.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_rotation);
    const QSizeF imageSize = m_image.deviceIndependentSize();
    painter.drawPixmap(QPointF(-imageSize.width() / 2, -imageSize.height() / 2), m_image);
    painter.restore();
}

void MapAnnotationView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    paintImage(painter);
}
