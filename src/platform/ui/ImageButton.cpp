/*
 * Paints a button from per-state tables of background pictures, foreground pictures and title
 * colours, with the state chosen from enabled, pressed and selected in that order. Each setter
 * stores into its table and asks for a repaint; setters that change the foreground picture or the
 * layout also refresh the size hint. During painting, pick looks up the current state and falls
 * back to Normal. A dark overlay marks a pressed button that has no pressed background, and a
 * disabled title with no colour of its own is drawn at half alpha.
 */
#include "platform/ui/ImageButton.h"

#include "platform/ui/Images.h"
#include "platform/ui/SystemFont.h"

#include <QPainter>
#include <QPainterPath>

ImageButton::ImageButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFont(SystemFont::ofSize(15));
    // Clicking never moves keyboard focus onto the button.
    setFocusPolicy(Qt::NoFocus);
    m_titleColors.insert(State::Normal, Qt::white);
}

ImageButton::ImageButton(const QString &title, QWidget *parent)
    : ImageButton(parent)
{
    setText(title);
}

void ImageButton::Pictures::set(State state, const QPixmap &pixmap, const QString &name)
{
    // Removing the entry when both are empty lets pick fall back to Normal again. A null pixmap
    // that comes with a name is stored, so a missing picture keeps its name and draws nothing for
    // that state instead of falling back.
    if (pixmap.isNull() && name.isEmpty()) {
        pixmaps.remove(state);
        names.remove(state);
        return;
    }
    pixmaps.insert(state, pixmap);
    // A pixmap set without a name drops the earlier name, so the name getter then reads empty.
    if (name.isEmpty())
        names.remove(state);
    else
        names.insert(state, name);
}

void ImageButton::setBackgroundImage(const QPixmap &image, State state)
{
    m_backgrounds.set(state, image);
    update();
}

void ImageButton::setBackgroundImage(const QString &imageName, State state)
{
    // An empty name passes a null pixmap without loading anything, which removes the state's
    // picture.
    m_backgrounds.set(state, imageName.isEmpty() ? QPixmap() : Images::pixmap(imageName), imageName);
    update();
}

void ImageButton::setImage(const QPixmap &image, State state)
{
    m_images.set(state, image);
    // The foreground picture feeds sizeHint, so geometry is refreshed; backgrounds are only
    // stretched, so their setters skip this.
    updateGeometry();
    update();
}

void ImageButton::setImage(const QString &imageName, State state)
{
    m_images.set(state, imageName.isEmpty() ? QPixmap() : Images::pixmap(imageName), imageName);
    updateGeometry();
    update();
}

void ImageButton::setTitleColor(const QColor &color, State state)
{
    m_titleColors.insert(state, color);
    update();
}

QColor ImageButton::titleColor(State state) const
{
    return pick(m_titleColors, state);
}

void ImageButton::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void ImageButton::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void ImageButton::setLayout(Layout layout)
{
    m_layout = layout;
    updateGeometry();
    update();
}

void ImageButton::setSelected(bool selected)
{
    // Leaving early skips a repaint when nothing changes.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

ImageButton::State ImageButton::currentState() const
{
    // Disabled outranks pressed, which outranks selected, so a selected button held down draws
    // Highlighted.
    if (!isEnabled())
        return State::Disabled;
    if (isDown())
        return State::Highlighted;
    if (m_selected)
        return State::Selected;
    return State::Normal;
}

// A state without its own value falls back to the normal one, as the phone's buttons do.
template<typename T> T ImageButton::pick(const QHash<State, T> &map, State state)
{
    auto found = map.constFind(state);
    if (found != map.constEnd())
        return *found;
    // If Normal is missing as well, the result is a default value: a null pixmap or an invalid
    // colour.
    return map.value(State::Normal);
}

QSize ImageButton::sizeHint() const
{
    // The hint uses only the Normal picture. A 24x24 picture with a 40x18 title gives 48x50 with
    // the image above (max(24,40)+8 by 24+18+8), and 80x32 beside it (24+40+16 by max(24,18)+8).
    const QSize image = pick(m_images.pixmaps, State::Normal).deviceIndependentSize().toSize();
    const QSize textSize = fontMetrics().size(Qt::TextSingleLine, text());
    if (m_layout == Layout::ImageAboveTitle)
        return QSize(qMax(image.width(), textSize.width()) + 8, image.height() + textSize.height() + 8);
    return QSize(image.width() + textSize.width() + 16, qMax(image.height(), textSize.height()) + 8);
}

void ImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const State state = currentState();
    const QRect area = rect();

    // Filled first so the background picture and the overlay lie on top; an invalid colour draws
    // nothing.
    if (m_backgroundColor.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(area), m_cornerRadius, m_cornerRadius);
        painter.fillPath(shape, m_backgroundColor);
    }
    const QPixmap background = pick(m_backgrounds.pixmaps, state);
    if (!background.isNull())
        painter.drawPixmap(area, background);
    // A pressed button with its own pressed background gets no overlay.
    if (state == State::Highlighted && !m_backgrounds.pixmaps.contains(State::Highlighted))
        painter.fillRect(area, QColor(0, 0, 0, 50));

    const QPixmap image = pick(m_images.pixmaps, state);
    // A missing picture has an empty size, so no gap is added for it.
    const QSize imageSize = image.isNull() ? QSize() : image.deviceIndependentSize().toSize();
    const QString title = text();
    const QSize textSize = title.isEmpty() ? QSize() : fontMetrics().size(Qt::TextSingleLine, title);
    QRect imageRect, textRect;
    if (m_layout == Layout::ImageAboveTitle) {
        const int gap = (!imageSize.isEmpty() && !textSize.isEmpty()) ? 2 : 0;
        // With height 60, a 24-point picture and an 18-point title: gap 2, top (60-24-2-18)/2 = 8,
        // picture at y 8, title at y 34.
        const int top = (area.height() - imageSize.height() - gap - textSize.height()) / 2;
        imageRect = QRect(QPoint((area.width() - imageSize.width()) / 2, top), imageSize);
        textRect = QRect(0, top + imageSize.height() + gap, area.width(), textSize.height());
    } else {
        const int gap = (!imageSize.isEmpty() && !textSize.isEmpty()) ? 4 : 0;
        // With width 100, a 24-point picture and a 40-point title: gap 4, left (100-68)/2 = 16,
        // and the title box starts at 44 with width 56.
        const int left = (area.width() - imageSize.width() - gap - textSize.width()) / 2;
        imageRect = QRect(QPoint(left, (area.height() - imageSize.height()) / 2), imageSize);
        textRect
            = QRect(left + imageSize.width() + gap, 0, area.width() - left - imageSize.width() - gap, area.height());
    }
    if (!image.isNull())
        painter.drawPixmap(imageRect, image);
    if (!title.isEmpty()) {
        QColor color = titleColor(state);
        // Without a disabled colour, the fallback colour is drawn at half its alpha.
        if (state == State::Disabled && !m_titleColors.contains(State::Disabled))
            color.setAlphaF(color.alphaF() * 0.5);
        painter.setPen(color);
        painter.setFont(font());
        const Qt::Alignment align = m_layout == Layout::ImageAboveTitle || imageSize.isEmpty()
            ? Qt::AlignCenter
            : Qt::AlignLeft | Qt::AlignVCenter;
        // A title with no picture in the side-by-side layout is centred across the whole button.
        painter.drawText(imageSize.isEmpty() && m_layout == Layout::ImageLeftOfTitle ? area : textRect,
                         align | Qt::TextSingleLine, title);
    }
}
