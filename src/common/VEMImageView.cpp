/*
 * Shows a terminal picture full-screen in a scroll area that zooms and pans it. The constructor
 * lays the picture at zoom 1 inside a content widget on the viewport. Double click, pinch and
 * Ctrl+wheel go through setZoomScale or pinAction to animateImageFrame, which sets the target
 * frame m_imageFrame and then moves the image view at once or through a timed animation.
 * layoutContent derives the scroll ranges and the canvas from m_contentSize, m_imageFrame and the
 * viewport, and runs after each change to any of them. m_state goes from Created to Shown to
 * Closed, and show, delAciton and removeFromWindow check it first.
 */
#include "common/VEMImageView.h"

#include "common/DismissControl.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/ImageButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyWindow.h"
#include "platform/ui/ScreenMetrics.h"
#include "platform/ui/TimedAnimation.h"

#include <QGestureEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcImageView, "quonda.common.imageview")

namespace {
// Linear blend of two rects: progress 0 gives from, 1 gives to, and each coordinate is rounded,
// e.g. widths 380 and 760 at 0.5 give 570.
QRect interpolated(const QRect &from, const QRect &to, qreal progress)
{
    auto mix = [progress](int a, int b) { return qRound(a + (b - a) * progress); };
    return QRect(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                 mix(from.height(), to.height()));
}

// Rounds each side separately, e.g. 380x640 at 0.4 gives 152x256.
QSize scaled(const QSize &size, qreal factor)
{
    return QSize(qRound(size.width() * factor), qRound(size.height() * factor));
}
} // namespace

VEMImageView::VEMImageView(const QImage &image)
    : m_control(new DismissControl)
{
    // The control owns the view and the close button from the start, so that
    // they always go together.
    setParent(m_control);
    const QSize screen = ScreenMetrics::screenSize();
    const int W = screen.width();
    const int H = screen.height();

    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const int width = qRound(W * 0.95);
    // The view is 95% of the screen wide and centred: on a 400x800 screen it is 380 wide at x 10.
    setGeometry(qRound(W / 2.0 - width / 2.0), 0, width, H);

    m_content = new QWidget(viewport());
    m_imageView = new ImageView(m_content);
    m_imageView->setImage(QPixmap::fromImage(image));
    // The frame is a portrait of the screen; a terminal's picture is mostly
    // landscape and keeps its proportions inside it.
    m_imageView->setContentMode(ImageView::ContentMode::AspectFit);
    m_imageView->installEventFilter(this);
    // The zoom-1 frame is 95% by 80% of the screen, centred in the view: on 400x800 that is
    // 380x640 at (0, 80).
    m_zoomBaseSize = QSize(qRound(W * 0.95), qRound(H * 0.8));
    m_imageFrame = QRect(
        QPoint(qRound(width / 2.0 - m_zoomBaseSize.width() / 2.0), qRound(H / 2.0 - m_zoomBaseSize.height() / 2.0)),
        m_zoomBaseSize);
    m_imageView->setGeometry(m_imageFrame);

    m_btnDel = new ImageButton(m_control);
    m_btnDel->setGeometry(W - 50, 0, 40, 40);
    m_btnDel->setBackgroundImage(QStringLiteral("del.png"));
    // Closes on touch-down, not on release.
    connect(m_btnDel, &ImageButton::pressed, this, &VEMImageView::delAciton);
    // Escape closes the picture as the close button does.
    DialogKeys::install(m_control, DialogKeys::Action(), [this] { delAciton(); });

    viewport()->grabGesture(Qt::PinchGesture);
    // The content size starts as the image's pixel size, not the frame's, so the first scroll
    // range follows the picture.
    m_contentSize = image.size();
    layoutContent();
}

VEMImageView::~VEMImageView()
{
    // When the control is being destroyed it is deleting this view as its child, so there is
    // nothing more to tear down.
    if (m_control->isBeingDestroyed())
        return;
    // Destroyed on its own: the control and the close button go with it.
    m_control->hide();
    // Detached first, so that deleting the control does not delete this view a second time.
    setParent(nullptr);
    delete m_control;
}

QWidget *VEMImageView::controlForDismiss() const
{
    return m_control;
}

bool VEMImageView::show()
{
    qCDebug(lcImageView) << "VEMImageView--show";
    // A second call does nothing and only reports whether the first one showed the view.
    if (m_state != State::Created)
        return m_state == State::Shown;
    QWidget *window = KeyWindow::get();
    // This view is not yet on the window here, so a hit can only be another picture already shown.
    if (!window || shownPicture()) {
        m_state = State::Closed;
        deleteLater();
        return false;
    }
    m_control->setParent(window);
    m_control->setGeometry(window->rect());
    m_btnDel->raise();
    // The button is raised inside the control, then the control on the window, so both end up
    // above the window's other children.
    m_control->raise();
    m_control->QWidget::show();
    m_state = State::Shown;
    return true;
}

VEMImageView *VEMImageView::shownPicture()
{
    // Only the first DismissControl on the key window is searched, and only its direct children.
    DismissControl *control = DismissControl::firstOn(KeyWindow::get());
    if (!control)
        return nullptr;
    for (QObject *child : control->children()) {
        if (auto *view = qobject_cast<VEMImageView *>(child))
            return view;
    }
    return nullptr;
}

void VEMImageView::delAciton()
{
    // Only a shown view closes this way, so the notification is posted at most once.
    if (m_state != State::Shown)
        return;
    m_state = State::Closed;
    takeOffWindow();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(NotificationNames::remoteControlTableView));
    deleteLater();
}

void VEMImageView::removeFromWindow()
{
    // Works from Created too, so a view that was never shown is still destroyed.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    takeOffWindow();
    deleteLater();
}

void VEMImageView::takeOffWindow()
{
    // Cancelled so that no further animation step moves the image view once the control is off the
    // window.
    if (m_zoomAnimation)
        m_zoomAnimation->cancel();
    m_control->hide();
    m_control->setParent(nullptr);
}

void VEMImageView::tapAction()
{
    // _curScale starts at 0, so the first double tap goes to 1; since m_zoomScale is already 1
    // then, setZoomScale returns without change.
    if (_curScale != 1) {
        _curScale = 1;
        setZoomScale(1, true);
        return;
    }
    _curScale = 3;
    setZoomScale(3, true);
    // Re-runs layoutContent with the content size equal to the frame size that setZoomScale just
    // set.
    setContentSize(m_imageFrame.size());
}

void VEMImageView::pinAction(qreal scale)
{
    // Bounds are exclusive, so exactly 0.4 or 3.0 is ignored, unlike the clamping in setZoomScale.
    if (!(scale > minimumZoomScale && scale < maximumZoomScale))
        return;
    QRect frame(QPoint(), scaled(m_zoomBaseSize, scale));
    // Unlike setZoomScale, the new frame keeps the current frame's centre instead of sitting at
    // the content origin.
    frame.moveCenter(m_imageFrame.center());
    m_contentSize = frame.size();
    animateImageFrame(frame, false);
}

void VEMImageView::setZoomScale(qreal scale, bool animated)
{
    scale = qBound(minimumZoomScale, scale, maximumZoomScale);
    if (qFuzzyCompare(scale, m_zoomScale))
        return;
    // The point of the picture in the middle of the view stays in the middle.
    const QSize view = viewport()->size();
    const QPointF middle = QPointF(contentOffset()) + QPointF(view.width() / 2.0, view.height() / 2.0);
    // The fraction of the picture under the view's middle; qMax keeps the division off zero.
    // Example: view 380x800 at offset 0 and frame (0,80,380,640) give middle (190,400) and
    // fractions (0.5, 0.5).
    const QPointF within((middle.x() - m_imageFrame.x()) / qMax(1, m_imageFrame.width()),
                         (middle.y() - m_imageFrame.y()) / qMax(1, m_imageFrame.height()));
    m_zoomScale = scale;
    const QRect frame(QPoint(0, 0), scaled(m_zoomBaseSize, scale));
    m_contentSize = frame.size();
    animateImageFrame(frame, animated);
    // Continuing the example at scale 2, the frame is 760x1280 and the scroll values become
    // 0.5*760-190 = 190 and 0.5*1280-400 = 240. The ranges were already widened by
    // animateImageFrame, and the scroll bars clamp to them.
    horizontalScrollBar()->setValue(qRound(within.x() * frame.width() - view.width() / 2.0));
    verticalScrollBar()->setValue(qRound(within.y() * frame.height() - view.height() / 2.0));
}

void VEMImageView::setContentSize(const QSize &size)
{
    m_contentSize = size;
    layoutContent();
}

QPoint VEMImageView::contentOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void VEMImageView::animateImageFrame(const QRect &to, bool animated)
{
    if (m_zoomAnimation)
        m_zoomAnimation->cancel();
    // Starting from the current geometry lets an interrupted animation carry on from where it
    // stopped.
    const QRect from = m_imageView->geometry();
    // The target is stored before layoutContent so the ranges and canvas already fit the final
    // frame during the animation.
    m_imageFrame = to;
    layoutContent();
    if (!animated) {
        setImageFrame(to);
        return;
    }
    m_zoomAnimation = TimedAnimation::run(
        this, zoomAnimationMs, [this, from, to](qreal progress) { setImageFrame(interpolated(from, to, progress)); });
}

void VEMImageView::setImageFrame(const QRect &frame)
{
    m_imageView->setGeometry(frame);
    layoutContent();
}

// The scroll range is the content size, as on the phone, but the canvas also
// covers the picture where it reaches past the content, so nothing is cut off.
void VEMImageView::layoutContent()
{
    const QSize view = viewport()->size();
    // Zero when the content is smaller than the viewport, so that axis does not scroll.
    horizontalScrollBar()->setRange(0, qMax(0, m_contentSize.width() - view.width()));
    verticalScrollBar()->setRange(0, qMax(0, m_contentSize.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    const QRect reach = m_imageFrame.united(m_imageView->geometry());
    const QSize canvas(std::max({ m_contentSize.width(), reach.x() + reach.width(), view.width() }),
                       std::max({ m_contentSize.height(), reach.y() + reach.height(), view.height() }));
    // Placing the canvas at minus the scroll offset is how scrolling is shown; scrollContentsBy
    // relies on this.
    m_content->setGeometry(QRect(-contentOffset(), canvas));
}

bool VEMImageView::eventFilter(QObject *watched, QEvent *event)
{
    // Only double clicks on the picture itself are taken; all other events pass through.
    if (watched == m_imageView && event->type() == QEvent::MouseButtonDblClick) {
        tapAction();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool VEMImageView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        // The pinch's scale factor is multiplied into the current zoom on each change, so
        // successive steps compound.
        if (auto *pinch = static_cast<QPinchGesture *>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                setZoomScale(m_zoomScale * pinch->scaleFactor(), false);
            // Accepting the gesture keeps its later updates coming to the viewport.
            gestures->accept(pinch);
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void VEMImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges and the canvas depend on the viewport size.
    layoutContent();
}

void VEMImageView::scrollContentsBy(int, int)
{
    // The viewport's pixels are not scrolled; the content widget is moved to the new offset
    // instead.
    layoutContent();
}

void VEMImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    // Global positions are used so that the moving content under the cursor does not shift the
    // reference point.
    m_dragStart = event->globalPosition().toPoint();
    m_dragStartOffset = contentOffset();
    event->accept();
}

void VEMImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Content follows the pointer: dragging 30 px right lowers the horizontal offset by 30. The
    // scroll bars clamp it to their range.
    const QPoint target = m_dragStartOffset - (event->globalPosition().toPoint() - m_dragStart);
    horizontalScrollBar()->setValue(target.x());
    verticalScrollBar()->setValue(target.y());
    event->accept();
}

void VEMImageView::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the drag for any button.
    m_dragging = false;
    event->accept();
}

// With Ctrl held the wheel zooms, as a pinch does; otherwise it scrolls.
void VEMImageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A standard wheel notch is 120 units, so one notch up multiplies the zoom by 1.25 and one
    // down by 0.8, clamped by setZoomScale.
    const qreal steps = event->angleDelta().y() / 120.0;
    setZoomScale(m_zoomScale * std::pow(1.25, steps), false);
    event->accept();
}
