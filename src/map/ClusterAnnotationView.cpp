/*
 * Builds a cluster marker from an image label with a white count label laid over it, and setCount
 * resizes both. setCount takes the diameter from diameterForCount, resizes the view from its
 * current centre, places both labels and shrinks the label font until the number fits. The
 * constructor creates both labels before setCount(1), since setCount uses them.
 */
#include "map/ClusterAnnotationView.h"

#include "platform/ui/Images.h"
#include "platform/ui/SystemFont.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>

#include <cmath>

namespace {
constexpr int fontSize = 12;
constexpr int minFontSize = 6;

QRect rounded(double x, double y, double w, double h)
{
    return QRectF(x, y, w, h).toRect();
}
} // namespace

ClusterAnnotationView::ClusterAnnotationView(MapAnnotationPtr annotation, const QString &reuseIdentifier,
                                             QWidget *parent)
    : MapAnnotationView(std::move(annotation), reuseIdentifier, parent)
    , m_imageView(new QLabel(this))
{
    m_imageView->setPixmap(Images::pixmap(QStringLiteral("marker_cluster_10.png")));
    m_imageView->setScaledContents(true);
    // This size is only provisional, since setCount sets the real geometry.
    m_imageView->setGeometry(rect());
    setupLabel();
    setCount(1);
}

void ClusterAnnotationView::setupLabel()
{
    m_countLabel = new QLabel(this);
    m_countLabel->setGeometry(rect());
    m_countLabel->setTextFormat(Qt::PlainText);
    m_countLabel->setAlignment(Qt::AlignCenter);
    m_countLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_countLabel->setFont(SystemFont::boldOfSize(fontSize));
    auto *shadow = new QGraphicsDropShadowEffect(m_countLabel);
    shadow->setColor(QColor(0, 0, 0, 191));
    // A hard 1-point shadow just above the white text, with blur 0.
    shadow->setOffset(0, -1);
    shadow->setBlurRadius(0);
    m_countLabel->setGraphicsEffect(shadow);
}

float ClusterAnnotationView::diameterForCount(quint64 count)
{
    // Single precision for the power and the exponential, double for the
    // division, single again before rounding half away from zero.
    const float e = expf(-0.3f * powf(float(count), 0.4f));
    const double quotient = 1.0 / (1.0 + double(e));
    // For a count of 1: e is about 0.741, the quotient about 0.574, and 44 times that about 25.3,
    // which rounds to 25. A count of 0 gives exactly 22, and large counts approach 44.
    return roundf(float(44.0 * quotient));
}

void ClusterAnnotationView::setCount(quint64 count)
{
    m_count = count;
    const double d = diameterForCount(count);
    const QPoint centre = geometry().center();
    // The top-left goes d/2 before the old centre, but the size is d + 30. With d 25 and centre
    // (100, 100), the rectangle is (87.5, 87.5, 55, 55) before rounding.
    setGeometry(rounded(centre.x() - d / 2, centre.y() - d / 2, d + 30, d + 30));
    const double t = d / 1.3;
    // For d 25, t is about 19.2, so the labels start about 2.9 points in and are about 49 points
    // square after rounding.
    const QRect inner = rounded(d / 2 - t / 2, d / 2 - t / 2, t + 30, t + 30);
    m_countLabel->setGeometry(inner);
    m_imageView->setGeometry(inner);
    m_countLabel->setText(QString::number(count));
    // The fit measures against the label's new width and text, so it must follow setGeometry and
    // setText.
    fitLabelFont();
    update();
}

void ClusterAnnotationView::fitLabelFont()
{
    QFont font = m_countLabel->font();
    // The search starts again from 12, so a shorter number gets the full size back.
    font.setPixelSize(fontSize);
    // The search stops at 6 even if the number is still wider than the label.
    while (font.pixelSize() > minFontSize
           && QFontMetrics(font).horizontalAdvance(m_countLabel->text()) > m_countLabel->width())
        font.setPixelSize(font.pixelSize() - 1);
    m_countLabel->setFont(font);
}
