#include "map/ArrowAnnotationView.h"

#include "platform/ui/Images.h"

#include <QHash>

namespace {
// A name the resources do not hold gives an empty image: the marker then has
// no size and shows nothing.
QPixmap markerImage(const QString &name)
{
    // Asked for each marker made: the answer for a name is kept.
    static QHash<QString, QPixmap> known;
    const auto found = known.constFind(name);
    if (found != known.constEnd())
        return *found;
    const QPixmap image = Images::exists(name) ? Images::pixmap(name) : QPixmap();
    known.insert(name, image);
    return image;
}
} // namespace

ArrowAnnotationView::ArrowAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier, QWidget *parent)
    : MapAnnotationView(std::move(annotation), reuseIdentifier, parent)
{ }

void ArrowAnnotationView::setAnnotation(const MapAnnotationPtr &annotation)
{
    if (auto detail = std::dynamic_pointer_cast<DetailAnnotation>(annotation)) {
        m_detailAnnotation = detail;
        m_positionAnnotation.reset();
    } else if (auto step = std::dynamic_pointer_cast<PositionAnnotation>(annotation)) {
        m_positionAnnotation = step;
        m_detailAnnotation.reset();
    }
    MapAnnotationView::setAnnotation(annotation);
    prepareFrame();
    prepareOffset();
}

QPixmap ArrowAnnotationView::setupView()
{
    if (m_detailAnnotation)
        setImage(markerImage(m_detailAnnotation->imageName().value_or(QString())));
    else if (m_positionAnnotation)
        setImage(markerImage(m_positionAnnotation->imageNames()));
    setCenterOffset(QPointF(0, 0));
    return image();
}

void ArrowAnnotationView::prepareFrame()
{
    // The view takes the image's size (turned, when it is turned), around
    // the same centre.
    setupView();
}

void ArrowAnnotationView::prepareOffset()
{
    setCenterOffset(QPointF(0, 0));
}

QSize ArrowAnnotationView::markerSize(const QString &imageName, float direction)
{
    return turnedSize(markerImage(imageName).deviceIndependentSize(), direction);
}

void ArrowAnnotationView::setDirection(float direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    setupView();
    setRotation(direction);
}
