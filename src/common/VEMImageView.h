#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>

class DismissControl;
class ImageButton;
class ImageView;
class TimedAnimation;

// The full-screen picture view: a zoomable scroll view (0.4 to 3.0) over a
// picture taken by the terminal, shown on the key window inside a dimmed
// control together with a close button, which Escape presses too. The picture
// keeps its proportions. Only one picture is shown at a time.
//
// Ownership: until show() the creator owns the view. show() hands it to the
// key window (or, when it refuses, destroys it from the event loop); closing
// it or removeFromWindow() destroys it with its control. Keep it in a QPointer.
class VEMImageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr qreal minimumZoomScale = 0.4;
    static constexpr qreal maximumZoomScale = 3.0;
    static constexpr int zoomAnimationMs = 200;

    // initWithImage:
    explicit VEMImageView(const QImage &image);
    ~VEMImageView() override;

    ImageView *imageView() const { return m_imageView; }
    ImageButton *btnDel() const { return m_btnDel; }
    QWidget *controlForDismiss() const;
    // The scale of the last double-tap zoom: 0 before the first, then 1 or 3.
    float curScale() const { return _curScale; }

    // Adds the view to the top of the key window, unless the first control on
    // the key window already holds a picture view (or there is no key window):
    // then the view is destroyed unseen and the answer is false. Hides
    // QWidget::show(), which would only make the view visible where it is.
    bool show();
    // The view shown in the first control of the key window, if any.
    static VEMImageView *shownPicture();

    // The close button: removes the control (picture and button) from the
    // window, posts "remoteControlTableView" once, then destroys the view.
    void delAciton();
    // Takes the control off the window and destroys the view, posting nothing
    // (for an owner that replaces the picture on show by a new one).
    void removeFromWindow();
    bool isShown() const { return m_state == State::Shown; }

    // The double tap: zooms to 1 unless the last double tap did, else to 3.
    void tapAction();
    // A pinch's scale, when strictly between 0.4 and 3, scales the picture
    // about its centre; the content size follows. Nothing feeds it a pinch:
    // pinching zooms the scroll view itself.
    void pinAction(qreal scale);

    qreal zoomScale() const { return m_zoomScale; }
    // Clamped to the limits; the picture is laid at the content's origin at
    // that scale, and the point in the middle of the view stays there.
    void setZoomScale(qreal scale, bool animated);
    QSize contentSize() const { return m_contentSize; }
    void setContentSize(const QSize &size);
    QPoint contentOffset() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    enum class State { Created, Shown, Closed };

    void takeOffWindow();
    void setImageFrame(const QRect &frame);
    void animateImageFrame(const QRect &to, bool animated);
    void layoutContent();

    DismissControl *m_control;
    QWidget *m_content;
    ImageView *m_imageView;
    ImageButton *m_btnDel;
    float _curScale = 0;
    qreal m_zoomScale = 1.0;
    // The picture's frame at zoom 1 is its size; m_imageFrame is where it
    // ends up once a running zoom animation is over.
    QSize m_zoomBaseSize;
    QRect m_imageFrame;
    QSize m_contentSize;
    State m_state = State::Created;
    QPointer<TimedAnimation> m_zoomAnimation;
    bool m_dragging = false;
    QPoint m_dragStart;
    QPoint m_dragStartOffset;
};
