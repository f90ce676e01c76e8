/*
 * Shows one pixmap or, while animating, a frame from a list that a Timer advances in a loop. The
 * named setters look pictures up through Images and keep the names for displayedImageName, while
 * the pixmap setter forgets any name. displayedImage feeds painting, sizeHint and imageRect, so
 * all three follow the animation. Mouse events pass through to whatever lies beneath.
 */
#include "platform/ui/ImageView.h"

#include "platform/Timer.h"
#include "platform/ui/Images.h"

#include <QPainter>

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
    , m_timer(new Timer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_timer, &Timer::timeout, this, &ImageView::advanceFrame);
}

ImageView::ImageView(const QString &imageName, QWidget *parent)
    : ImageView(parent)
{
    setImage(imageName);
}

void ImageView::setImage(const QPixmap &image)
{
    m_image = image;
    m_imageName.clear();
    update();
}

void ImageView::setImage(const QString &imageName)
{
    setImage(Images::pixmap(imageName));
    // Set after the call because the pixmap overload clears the name.
    m_imageName = imageName;
}

void ImageView::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    update();
}

QRect ImageView::imageRect() const
{
    const QPixmap shown = displayedImage();
    if (m_contentMode == ContentMode::ScaleToFill || shown.isNull())
        return rect();
    // A 200x100 picture in a 100x100 view becomes 100x50, centred from y 25.
    QRect fitted(QPoint(), shown.deviceIndependentSize().toSize().scaled(size(), Qt::KeepAspectRatio));
    fitted.moveCenter(rect().center());
    return fitted;
}

void ImageView::setAnimationImages(const QStringList &imageNames)
{
    m_frameNames = imageNames;
    m_frames.clear();
    // Frames load now; a missing name leaves a null frame that draws nothing.
    for (const QString &name : imageNames)
        m_frames << Images::pixmap(name);
    m_frame = 0;
    // Restarting applies the new frames from the first one.
    if (m_animating)
        startAnimating();
}

void ImageView::setAnimationDuration(int ms)
{
    m_durationMs = ms;
    if (m_animating)
        startAnimating();
}

void ImageView::startAnimating()
{
    m_timer->stop();
    // With no frames the view stays still and shows the single image.
    m_animating = !m_frames.isEmpty();
    if (!m_animating)
        return;
    m_frame = 0;
    // Without a duration the phone shows 30 frames a second.
    const int perFrame = m_durationMs > 0 ? qMax(1, m_durationMs / int(m_frames.size())) : 33;
    m_timer->start(perFrame);
    update();
}

void ImageView::stopAnimating()
{
    m_timer->stop();
    m_animating = false;
    update();
}

QString ImageView::displayedImageName() const
{
    if (m_animating)
        return m_frameNames.value(m_frame);
    return m_imageName;
}

QPixmap ImageView::displayedImage() const
{
    if (m_animating)
        return m_frames.value(m_frame);
    return m_image;
}

QSize ImageView::sizeHint() const
{
    const QPixmap shown = displayedImage();
    return shown.isNull() ? QSize(0, 0) : shown.deviceIndependentSize().toSize();
}

void ImageView::advanceFrame()
{
    if (m_frames.isEmpty())
        return;
    // Wraps back to the first frame, so the cycle repeats.
    m_frame = (m_frame + 1) % int(m_frames.size());
    update();
}

void ImageView::paintEvent(QPaintEvent *)
{
    const QPixmap shown = displayedImage();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(imageRect(), shown);
}
