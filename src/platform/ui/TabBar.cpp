#include "platform/ui/TabBar.h"

#include "platform/ui/ImageButton.h"
#include "platform/ui/Images.h"
#include "platform/ui/SystemFont.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

TabBar::TabBar(const QList<Item> &items, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_strip(new QWidget)
{
    setFixedHeight(barHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_strip->setAutoFillBackground(false);
    m_scroll->setWidget(m_strip);
    for (const Item &item : items) {
        auto *button = new ImageButton(item.title, m_strip);
        button->setLayout(ImageButton::Layout::ImageAboveTitle);
        button->setFont(SystemFont::ofSize(11));
        button->setImage(item.imageName);
        button->setImage(item.selectedImageName.isEmpty() ? item.imageName : item.selectedImageName,
                         ImageButton::State::Selected);
        button->setBackgroundImage(QStringLiteral("tab_selected_bg.png"), ImageButton::State::Selected);
        button->setTitleColor(QColor(0xC8, 0xD6, 0xE5));
        button->setTitleColor(Qt::white, ImageButton::State::Selected);
        button->setProperty("tag", item.tag);
        connect(button, &ImageButton::clicked, this, [this, button, tag = item.tag] { Q_EMIT tabTapped(tag, button); });
        m_buttons.append(button);
    }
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
    for (ImageButton *button : m_buttons) {
        if (button->isSelected())
            return button->property("tag").toInt();
    }
    return 0;
}

void TabBar::layoutButtons()
{
    m_scroll->setGeometry(rect());
    const int total = qMax(width(), m_contentWidth);
    m_strip->resize(total, height());
    const int count = int(m_buttons.size());
    for (int i = 0; i < count; ++i) {
        // Even shares; the last button takes what the division leaves over.
        const int left = total * i / count;
        const int right = total * (i + 1) / count;
        m_buttons.at(i)->setGeometry(left, 0, right - left, height());
    }
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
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
