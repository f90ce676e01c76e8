/*
 * Builds a sideways-scrolling tab bar. The buttons sit on a strip widget inside a scroll area with
 * hidden bars, and layoutButtons sizes the strip to the wider of the bar and m_contentWidth, then
 * shares it among the buttons. One event filter, on the viewport, the strip, every button and both
 * edge hints, turns left-button drags and wheel turns into values of the horizontal scroll bar.
 * That bar's valueChanged and rangeChanged signals drive updateHints, which shows each edge arrow
 * only while strip remains past that edge. Clicking an arrow animates the bar to that end through
 * TimedAnimation.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/SystemFont.h"
#include "platform/ui/TimedAnimation.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// The colour of the titles, which the arrows share.
const QColor titleColor(0x3D, 0x5A, 0x78);

// The sign at an edge that the strip goes on past it: the strip fades out
// towards the edge under an arrow pointing that way.
class EdgeHint : public QAbstractButton
{
public:
    // strip is read only for its palette when painting. The parent is the bar itself, so the hint
    // stays fixed while the strip scrolls underneath.
    EdgeHint(bool trailing, QWidget *strip, QWidget *parent)
        : QAbstractButton(parent)
        , m_trailing(trailing)
        , m_strip(strip)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(trailing ? TabBar::tr("向右滚动标签") : TabBar::tr("向左滚动标签"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fade takes the strip's window colour, so the edge blends into the strip it covers.
        QColor solid = m_strip->palette().color(QPalette::Window);
        QColor clear = solid;
        clear.setAlpha(0);
        solid.setAlpha(240);
        QLinearGradient fade(rect().topLeft(), rect().topRight());
        // For the trailing hint, the fill is transparent at its left edge and nearly opaque (alpha
        // 240) from 55% across to its right edge; the leading hint mirrors this.
        fade.setColorAt(m_trailing ? 0.0 : 1.0, clear);
        fade.setColorAt(m_trailing ? 0.55 : 0.45, solid);
        fade.setColorAt(m_trailing ? 1.0 : 0.0, solid);
        painter.fillRect(rect(), fade);
        QColor arrow = titleColor;
        if (isDown())
            arrow = arrow.darker(150);
        painter.setPen(QPen(arrow, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron's tip sits 11 points from the outer edge, with arms reaching 5 points back
        // toward the middle, so it points at the end it scrolls to.
        const qreal x = m_trailing ? width() - 11.0 : 11.0;
        const qreal dx = m_trailing ? -5.0 : 5.0;
        const qreal y = height() / 2.0;
        painter.drawPolyline(QPolygonF { { x + dx, y - 7 }, { x, y }, { x + dx, y + 7 } });
    }

private:
    bool m_trailing;
    QWidget *m_strip;
};
} // namespace

TabBar::TabBar(const QList<Item> &items, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_strip(new QWidget)
{
    setFixedHeight(barHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps the size layoutButtons gives it. If the scroll area fitted it to the
    // viewport, nothing could scroll.
    m_scroll->setWidgetResizable(false);
    // Neither the viewport nor the strip fills its background, so the image painted in paintEvent
    // shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_strip->setAutoFillBackground(false);
    m_scroll->setWidget(m_strip);
    // The filter on the viewport and strip lets a drag starting between or beside buttons scroll
    // too.
    m_scroll->viewport()->installEventFilter(this);
    m_strip->installEventFilter(this);
    for (const Item &item : items) {
        auto *button = new ImageButton(item.title, m_strip);
        button->setLayout(ImageButton::Layout::ImageAboveTitle);
        button->setFont(SystemFont::ofSize(11));
        button->setImage(item.imageName);
        // A tab without its own selected image reuses the normal one when selected.
        button->setImage(item.selectedImageName.isEmpty() ? item.imageName : item.selectedImageName,
                         ImageButton::State::Selected);
        button->setBackgroundImage(QStringLiteral("tab_selected_bg.png"), ImageButton::State::Selected);
        // Dark enough to read on the bar's light background.
        button->setTitleColor(QColor(0x3D, 0x5A, 0x78));
        button->setTitleColor(Qt::white, ImageButton::State::Selected);
        // The tag is stored as a dynamic property, which button, setSelectedTag and selectedTag
        // read back.
        button->setProperty("tag", item.tag);
        connect(button, &ImageButton::clicked, this, [this, button, tag = item.tag] { Q_EMIT tabTapped(tag, button); });
        button->installEventFilter(this);
        m_buttons.append(button);
    }
    // The hints are created after the scroll area, so they start above it in stacking order.
    m_leadingHint = new EdgeHint(false, m_strip, this);
    m_trailingHint = new EdgeHint(true, m_strip, this);
    for (QAbstractButton *hint : { m_leadingHint, m_trailingHint }) {
        // A drag or a wheel turn that starts on a hint moves the strip as anywhere else.
        hint->installEventFilter(this);
        connect(hint, &QAbstractButton::clicked, this, [this, hint] { scrollToEnd(hint == m_trailingHint); });
    }
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &TabBar::updateHints);
    connect(bar, &QScrollBar::rangeChanged, this, &TabBar::updateHints);
    // Called once so the hints are right before any scroll bar signal arrives.
    updateHints();
}

QList<TabBar::Item> TabBar::vehicleItems()
{
    return {
        { 1, QStringLiteral("实时定位"), QStringLiteral("tab_realtime.png"),
          QStringLiteral("tab_realtime_selected.png") },
        { 2, QStringLiteral("轨迹回放"), QStringLiteral("tab_course.png"), QStringLiteral("tab_course_selected.png") },
        { 3, QStringLiteral("车辆状态"), QStringLiteral("tab_status.png"), QStringLiteral("tab_status_selected.png") },
        { 4, QStringLiteral("远程控制"), QStringLiteral("tab_remote.png"), QStringLiteral("tab_remote_selected.png") },
        { 5, QStringLiteral("统计管理"), QStringLiteral("tab_statistics.png"),
          QStringLiteral("tab_statistics_selected.png") },
        { 6, QStringLiteral("更多"), QStringLiteral("tab_more.png"), QStringLiteral("tab_more_selected.png") },
    };
}

void TabBar::setContentWidth(int width)
{
    m_contentWidth = width;
    layoutButtons();
}

ImageButton *TabBar::button(int tag) const
{
    // A linear search by tag: with duplicate tags the first button wins, and an unknown tag gives
    // null.
    for (ImageButton *button : m_buttons) {
        if (button->property("tag").toInt() == tag)
            return button;
    }
    return nullptr;
}

void TabBar::setSelectedTag(int tag)
{
    for (ImageButton *button : m_buttons)
        button->setSelected(button->property("tag").toInt() == tag);
}

int TabBar::selectedTag() const
{
    // Returns the first selected button's tag, or 0 when none is selected.
    for (ImageButton *button : m_buttons) {
        if (button->isSelected())
            return button->property("tag").toInt();
    }
    return 0;
}

void TabBar::layoutButtons()
{
    // The scroll area has no layout managing it, so it is fitted to the whole bar here.
    m_scroll->setGeometry(rect());
    const int total = qMax(width(), m_contentWidth);
    m_strip->resize(total, height());
    // With no buttons, the loop does not run and the strip is only resized.
    const int count = int(m_buttons.size());
    for (int i = 0; i < count; ++i) {
        // Even shares; the last button takes what the division leaves over.
        const int left = total * i / count;
        // Both edges come from the running product, so the remainder is spread and the last right
        // edge is exactly total. For 320 points and six buttons, the edges are 0, 53, 106, 160,
        // 213, 266, 320, giving widths 53, 53, 54, 53, 53, 54.
        const int right = total * (i + 1) / count;
        m_buttons.at(i)->setGeometry(left, 0, right - left, height());
    }
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
    m_leadingHint->setGeometry(0, 0, edgeHintWidth, height());
    m_trailingHint->setGeometry(width() - edgeHintWidth, 0, edgeHintWidth, height());
    // The resize can change the scroll range, so the hints are brought up to date here at once.
    updateHints();
}

void TabBar::updateHints()
{
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    // When the content is no wider than the bar, minimum equals maximum and neither hint shows.
    m_leadingHint->setVisible(bar->value() > bar->minimum());
    m_trailingHint->setVisible(bar->value() < bar->maximum());
    // Raising keeps both hints above the scroll area however the children are reordered.
    m_leadingHint->raise();
    m_trailingHint->raise();
}

void TabBar::scrollToEnd(bool trailing)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    if (m_scrollAnimation)
        m_scrollAnimation->cancel();
    const int from = bar->value();
    const int to = trailing ? bar->maximum() : bar->minimum();
    // The guard makes a frame that arrives after the scroll bar is destroyed do nothing.
    QPointer<QScrollBar> guard(bar);
    // Each frame interpolates from the value at the click. From 100 to a maximum of 300, progress
    // 0.5 sets 100 + 200 × 0.5 = 200.
    m_scrollAnimation = TimedAnimation::run(this, edgeScrollMs, [guard, from, to](qreal progress) {
        if (guard)
            guard->setValue(qRound(from + (to - from) * progress));
    });
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap background = Images::pixmap(QStringLiteral("tab_bar_bg.png"));
    if (!background.isNull())
        painter.drawPixmap(rect(), background);
    else
        painter.fillRect(rect(), QColor(0x1B, 0x2A, 0x3A));
}

int TabBar::scrollOffset() const
{
    return m_scroll->horizontalScrollBar()->value();
}

bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The user takes the strip in hand: an arrow's scroll stops.
            if (m_scrollAnimation)
                m_scrollAnimation->cancel();
            // The press is kept in global coordinates because the viewport, the strip, a button or
            // a hint may report it, each with its own origin. The scroll value at the press
            // anchors the drag.
            m_pressed = true;
            m_dragging = false;
            m_pressX = qRound(mouse->globalPosition().x());
            m_pressOffset = bar->value();
        }
        // The press is not consumed, so a button under it still goes down and may become a tap.
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed)
            break;
        const int dx = qRound(mouse->globalPosition().x()) - m_pressX;
        // A move of 5 points stays a press; at 8 it becomes a drag. After that the strip follows
        // the pointer exactly: dragging 30 points left from offset 100 sets 100 − (−30) = 130.
        if (!m_dragging && qAbs(dx) >= dragThreshold) {
            m_dragging = true;
            // The button under the press must not take the drag's release as a tap.
            if (auto *button = qobject_cast<QAbstractButton *>(watched))
                button->setDown(false);
        }
        if (m_dragging) {
            // setValue keeps the value within the range, so dragging past an end stops there.
            bar->setValue(m_pressOffset - dx);
            // Consumed moves never reach the button under the pointer.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_pressed && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = false;
            if (m_dragging) {
                m_dragging = false;
                // The button is no longer down and never sees this release, so it emits no click.
                if (auto *button = qobject_cast<QAbstractButton *>(watched))
                    button->setDown(false);
                return true;
            }
        }
        // A release without a drag passes through, so the button under it gets its click.
        break;
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A vertical wheel moves the strip sideways as well.
        const QPoint pixels = wheel->pixelDelta();
        const QPoint degrees = wheel->angleDelta();
        int step = 0;
        if (!pixels.isNull())
            step = qAbs(pixels.x()) > qAbs(pixels.y()) ? pixels.x() : pixels.y();
        else
            step = (qAbs(degrees.x()) > qAbs(degrees.y()) ? degrees.x() : degrees.y()) / 2;
        // A positive delta moves toward the left end; the value stays within the scroll range.
        bar->setValue(bar->value() - step);
        // Every wheel event is consumed, so the scroll area never scrolls on its own as well.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
