/*
 * Builds the callout as a translucent widget with a bold title label above a subtitle label, and
 * paints a white rounded body with a downward arrow behind them. setTexts fills the labels and
 * resizes the widget; paintEvent draws from the current size, so the arrow sits at the middle of
 * the bottom edge.
 */
#include "platform/ui/MapCalloutBubble.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int arrowHeight = 8;
constexpr int maxWidth = 260;
} // namespace

MapCalloutBubble::MapCalloutBubble(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_subtitle(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    for (QLabel *label : { m_title, m_subtitle }) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // Labels wrap within the bubble's width less the 10-point left and right margins.
        label->setMaximumWidth(maxWidth - 20);
    }
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    auto *layout = new QVBoxLayout(this);
    // The bottom margin also reserves the arrow's height, so the text stays inside the body.
    layout->setContentsMargins(10, 6, 10, 6 + arrowHeight);
    layout->setSpacing(2);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
}

void MapCalloutBubble::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // An empty subtitle is hidden so the layout reserves no line for it.
    m_subtitle->setVisible(!subtitle.isEmpty());
    adjustSize();
}

QString MapCalloutBubble::title() const
{
    return m_title->text();
}

QString MapCalloutBubble::subtitle() const
{
    return m_subtitle->text();
}

void MapCalloutBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - arrowHeight);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath arrow;
    const qreal mid = width() / 2.0;
    arrow.moveTo(mid - arrowHeight, body.bottom() - 1);
    arrow.lineTo(mid, body.bottom() + arrowHeight);
    arrow.lineTo(mid + arrowHeight, body.bottom() - 1);
    arrow.closeSubpath();
    // The arrow starts one point above the body's bottom so the union leaves no seam.
    path = path.united(arrow);
    painter.setPen(QPen(QColor(0, 0, 0, 80), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}
