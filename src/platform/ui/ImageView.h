#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>

class Timer;

// Shows one picture stretched over the view (or, in aspect-fit mode, as large
// as it fits with its own proportions, centred), or cycles through a list of
// pictures (a fixed time per cycle, repeating without end) while animating.
// The frames advance on Timer, so the virtual clock drives them in tests.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, AspectFit };

    explicit ImageView(QWidget *parent = nullptr);
    explicit ImageView(const QString &imageName, QWidget *parent = nullptr);

    void setImage(const QPixmap &image);
    void setImage(const QString &imageName);
    QPixmap image() const { return m_image; }
    QString imageName() const { return m_imageName; }

    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_contentMode; }
    // Where the picture on show is drawn, in the view's coordinates.
    QRect imageRect() const;

    void setAnimationImages(const QStringList &imageNames);
    QStringList animationImageNames() const { return m_frameNames; }
    // The time of one whole cycle through the frames.
    void setAnimationDuration(int ms);
    int animationDuration() const { return m_durationMs; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    // The name of the picture on show now: a frame while animating, else the
    // image (empty when it was set from a pixmap).
    QString displayedImageName() const;
    QPixmap displayedImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advanceFrame();

    QPixmap m_image;
    QString m_imageName;
    QStringList m_frameNames;
    QList<QPixmap> m_frames;
    int m_durationMs = 0;
    int m_frame = 0;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    bool m_animating = false;
    Timer *m_timer;
};
