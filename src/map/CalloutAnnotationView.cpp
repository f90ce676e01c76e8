/*
 * Draws a white rounded bubble with a downward arrow as a map annotation view, and sizes it by
 * whether the annotation is the phone's position. The main constructor picks the height and centre
 * offset through isPhonePosition, fixes the geometry, and adds an inset content view and a shadow.
 * frameAroundPoint repeats the same choice, so callers get the bubble's area without making a
 * view. paintEvent fills the outline from getDrawPath, whose corners come from addArcToPoint. The
 * frame-only constructor sets just the geometry and makes no content view.
 */
#include "map/CalloutAnnotationView.h"

#include "map/DetailAnnotation.h"
#include "map/LocationInfoCell.h"
#include "map/PositionInfoCell.h"

#include <QGraphicsDropShadowEffect>
#include <QLineF>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal arrowSize = 6;
constexpr qreal radius = 6;
constexpr int bubbleWidth = 240;
constexpr int bubbleHeight = 120;
constexpr int bubbleOffset = -75;
// The phone's own position has a smaller bubble.
constexpr int phoneBubbleHeight = 70;
constexpr int phoneBubbleOffset = -55;

// Adds a corner arc of the radius, tangent to the line from the path's
// current point to the corner and to the line from the corner to next, with
// a straight line up to the arc (as a graphics context's arc-to-point does).
void addArcToPoint(QPainterPath &path, const QPointF &corner, const QPointF &next, qreal r)
{
    const QPointF from = path.currentPosition();
    QLineF in(corner, from), out(corner, next);
    // A zero-length leg has no angle to measure, so the corner is left sharp.
    if (in.length() == 0 || out.length() == 0) {
        path.lineTo(corner);
        return;
    }
    const qreal angle = in.angleTo(out);
    // angleTo runs 0 to 360, so the smaller of it and its complement is the corner's inner angle.
    // At a right-angle corner half is 45 degrees and tan is 1, so reach equals the radius: the arc
    // starts 6 points from the corner on each leg.
    const qreal half = qDegreesToRadians(std::min(angle, 360 - angle)) / 2;
    const qreal reach = r / std::tan(half);
    in.setLength(reach);
    out.setLength(reach);
    const QPointF start = in.p2(), end = out.p2();
    // Both legs now have length reach, so the midpoint of their ends lies on the bisector. The
    // centre sits hypot(reach, r) along it, about 8.49 points for a 6-point right-angle corner.
    QLineF toCentre(corner, (start + end) / 2);
    toCentre.setLength(std::hypot(reach, r));
    const QPointF centre = toCentre.p2();
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    const qreal startAngle = QLineF(centre, start).angle();
    qreal sweep = QLineF(centre, end).angle() - startAngle;
    // QLineF angles lie in 0 to 360, so the raw difference can take the long way round. For
    // example, a start of 350 and an end of 80 give -270, which becomes +90.
    if (sweep > 180)
        sweep -= 360;
    else if (sweep < -180)
        sweep += 360;
    // This draws the straight part of the side up to where the arc begins.
    path.lineTo(start);
    path.arcTo(circle, startAngle, sweep);
}

bool isPhonePosition(const MapAnnotationPtr &annotation)
{
    const auto detail = std::dynamic_pointer_cast<DetailAnnotation>(annotation);
    // Only a DetailAnnotation with exactly this image name counts. A null pointer or any other
    // annotation type gives false.
    return detail && detail->imageName() == QStringLiteral("start.png");
}
} // namespace

CalloutAnnotationView::CalloutAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier,
                                             QWidget *parent)
    : MapAnnotationView(annotation, reuseIdentifier, parent)
{
    const bool phone = isPhonePosition(annotation);
    const int height = phone ? phoneBubbleHeight : bubbleHeight;
    // With height 120 and offset -75, the bubble spans y -135 to -15 around the point, as
    // frameAroundPoint computes. The phone bubble spans -90 to -20.
    setCenterOffset(QPointF(0, phone ? phoneBubbleOffset : bubbleOffset));
    setCanShowCallout(false);
    setGeometry(0, 0, bubbleWidth, height);
    m_contentView = new QWidget(this);
    // The content is inset 5 points at the top and left and 10 at the right and bottom. The bottom
    // margin clears the 6-point arrow strip.
    m_contentView->setGeometry(5, 5, bubbleWidth - 15, height - 15);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Qt::black);
    // A zero offset spreads the 6-point blur evenly around the outline.
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(6);
    setGraphicsEffect(shadow);
}

CalloutAnnotationView::CalloutAnnotationView(const QRect &frame, QWidget *parent)
    : MapAnnotationView(nullptr, QString(), parent)
{
    // No annotation is given and the content view stays null.
    setGeometry(frame);
}

QRectF CalloutAnnotationView::frameAroundPoint(const MapAnnotationPtr &annotation)
{
    const bool phone = isPhonePosition(annotation);
    const double height = phone ? phoneBubbleHeight : bubbleHeight;
    const double offset = phone ? phoneBubbleOffset : bubbleOffset;
    // For example, the ordinary bubble gives (-120, -135, 240, 120).
    return QRectF(-bubbleWidth / 2.0, offset - height / 2, bubbleWidth, height);
}

QPainterPath CalloutAnnotationView::getDrawPath() const
{
    const QRectF r = rect();
    const qreal minX = r.left(), midX = r.center().x(), maxX = r.right();
    // b is the bottom of the rounded body. The arrow hangs in the 6 points between b and the
    // view's bottom.
    const qreal minY = r.top(), b = r.bottom() - arrowSize;
    QPainterPath path;
    // The outline starts at the arrow's right base, goes to its tip and left base, then passes the
    // corners bottom-left, top-left, top-right and bottom-right. closeSubpath runs the final
    // straight line back to the start.
    path.moveTo(midX + arrowSize, b);
    path.lineTo(midX, b + arrowSize);
    path.lineTo(midX - arrowSize, b);
    addArcToPoint(path, { minX, b }, { minX, minY }, radius);
    addArcToPoint(path, { minX, minY }, { maxX, minY }, radius);
    addArcToPoint(path, { maxX, minY }, { maxX, b }, radius);
    addArcToPoint(path, { maxX, b }, { midX, b }, radius);
    path.closeSubpath();
    return path;
}

void CalloutAnnotationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is only filled, never stroked. The edge comes from the drop shadow effect.
    painter.fillPath(getDrawPath(), Qt::white);
}
