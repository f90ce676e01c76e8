/*
 * Lays out the top navigation item's widgets on a fixed-height bar and paints its background.
 * showItem hides the layer of the item shown before, moves the new item's layer onto the bar, and
 * lays it out again whenever the item emits changed; only the connection to the current item is
 * kept. layoutItem makes the automatic back button and the title label on first need and stores
 * them in the item. It places the left and right buttons margin from the bar's ends, and gives the
 * title the widest room that keeps it centred between them.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {
// A widget given a size of its own keeps it; otherwise it takes its hint.
QSize chosenSize(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
}

QString backTitle(const NavigationItem *previous)
{
    // An explicit back title set on the previous item wins, even when it is empty.
    if (previous->backButtonTitle())
        return *previous->backButtonTitle();
    // An untitled previous item gives the default back label.
    return previous->title().isEmpty() ? QStringLiteral("返回") : previous->title();
}
} // namespace

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(barHeight);
}

void NavigationBar::showItem(NavigationItem *item, NavigationItem *previous)
{
    // Only a different item's layer is hidden; showing the same item again keeps its layer up.
    if (m_item && m_item != item && m_item->m_layer)
        m_item->m_layer->hide();
    // The old item's changed signal must no longer relayout the bar.
    disconnect(m_itemChanged);
    m_item = item;
    m_previous = previous;
    // A null item leaves the bar with no item shown, since the old layer is already hidden.
    if (!item)
        return;
    QWidget *layer = item->layer();
    layer->setParent(this);
    layer->setGeometry(rect());
    m_itemChanged = connect(item, &NavigationItem::changed, this, &NavigationBar::layoutItem);
    layoutItem();
    layer->show();
    layer->raise();
}

ImageButton *NavigationBar::backButton() const
{
    if (!m_item || !m_item->m_autoBack || m_item->m_autoBack->isHidden())
        return nullptr;
    return m_item->m_autoBack;
}

QString NavigationBar::titleText() const
{
    if (!m_item || m_item->m_titleView)
        return QString();
    return m_item->title();
}

void NavigationBar::layoutItem()
{
    NavigationItem *item = m_item;
    if (!item)
        return;
    QWidget *layer = item->layer();
    layer->setGeometry(rect());
    const int barWidth = width();

    // The automatic back button stands in for a missing left button above the root.
    const bool wantsBack = !item->m_left && m_previous && !item->m_hidesBackButton;
    // Made once per item and kept afterwards; when it is no longer wanted it is only hidden.
    if (wantsBack && !item->m_autoBack) {
        auto *back = new ImageButton(layer);
        back->setBackgroundImage(QStringLiteral("nav_back.png"));
        back->setFont(SystemFont::boldOfSize(13));
        connect(back, &ImageButton::clicked, this, &NavigationBar::backRequested);
        item->m_autoBack = back;
    }
    if (item->m_autoBack) {
        item->m_autoBack->setVisible(wantsBack);
        if (wantsBack) {
            const QString title = backTitle(m_previous);
            item->m_autoBack->setTitle(title);
            // Room for the arrow on the left of the picture.
            const int textWidth = item->m_autoBack->fontMetrics().horizontalAdvance(title);
            // Width is the text plus 28, clamped to 50..120: text 40 wide gives 68, text 10 gives
            // 50, text 200 gives 120.
            item->m_autoBack->resize(qBound(50, textWidth + 28, 120), 30);
        }
    }

    int leftEdge = margin;
    // The back button takes the left slot only when wantsBack holds, which already requires the
    // item to have no left button.
    if (QWidget *left = wantsBack ? static_cast<QWidget *>(item->m_autoBack) : item->m_left.data()) {
        const QSize size = chosenSize(left);
        left->setGeometry(margin, (barHeight - size.height()) / 2, size.width(), size.height());
        leftEdge = margin + size.width() + margin;
    }
    int rightEdge = barWidth - margin;
    if (QWidget *right = item->m_right.data()) {
        const QSize size = chosenSize(right);
        right->setGeometry(barWidth - margin - size.width(), (barHeight - size.height()) / 2, size.width(),
                           size.height());
        rightEdge = barWidth - margin - size.width() - margin;
    }
    // The title stays centred on the bar as long as the buttons leave room for it.
    const int sideRoom = qMax(0, qMin(barWidth / 2 - leftEdge, rightEdge - barWidth / 2));
    if (QWidget *view = item->m_titleView.data()) {
        if (item->m_titleLabel)
            item->m_titleLabel->hide();
        const QSize size = chosenSize(view);
        // A title view is centred by its own chosen size; sideRoom does not limit it.
        view->setGeometry((barWidth - size.width()) / 2, (barHeight - size.height()) / 2, size.width(), size.height());
        return;
    }
    if (!item->m_titleLabel) {
        auto *label = new QLabel(layer);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(SystemFont::boldOfSize(18));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(pal);
        // The label lets touches pass through to the bar below it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        item->m_titleLabel = label;
    }
    QLabel *label = item->m_titleLabel;
    const int labelWidth = 2 * sideRoom;
    // The title is elided to the room left, so a long title ends in an ellipsis instead of running
    // under the buttons.
    label->setText(label->fontMetrics().elidedText(item->title(), Qt::ElideRight, labelWidth));
    label->setGeometry(barWidth / 2 - sideRoom, 0, labelWidth, barHeight);
    label->show();
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutItem();
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap background = Images::pixmap(QStringLiteral("new_header.png"));
    // Without the header picture the bar falls back to a vertical blue gradient.
    if (!background.isNull()) {
        painter.drawPixmap(rect(), background);
        return;
    }
    QLinearGradient gradient(0, 0, 0, barHeight);
    gradient.setColorAt(0, QColor(0x2A, 0x8F, 0xD8));
    gradient.setColorAt(1, QColor(0x0E, 0x64, 0xB0));
    painter.fillRect(rect(), gradient);
}
