/*
 * Lays out the address editor's row as a hint label over a borderless plain-text view, inside a
 * white rounded card with a grey outline.
 */
#include "session/more/SettingCell.h"

#include "platform/ui/PlainTextView.h"
#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

namespace {
constexpr int padding = 10;
constexpr int hintHeight = 24;
} // namespace

SettingCell::SettingCell(QWidget *parent)
    : QWidget(parent)
    , m_hintLabel(new QLabel(this))
    , m_valueTextView(new PlainTextView(this))
{
    setFixedHeight(rowHeight);
    m_hintLabel->setTextFormat(Qt::PlainText);
    m_hintLabel->setFont(SystemFont::ofSize(15));
    m_valueTextView->setFont(SystemFont::ofSize(15));
    m_valueTextView->setFrameShape(QFrame::NoFrame);
    m_valueTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SettingCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-point inset keeps the one-point outline on whole pixels inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, Qt::white);
    painter.setPen(QColor(0xAB, 0xAB, 0xAB));
    painter.drawPath(path);
}

void SettingCell::resizeEvent(QResizeEvent *)
{
    // At the row height of 97, the hint sits at y 5 and is 24 tall; the text view starts at y 29
    // and is 63 tall, which leaves 5 points below it.
    m_hintLabel->setGeometry(padding, padding / 2, width() - 2 * padding, hintHeight);
    m_valueTextView->setGeometry(padding, padding / 2 + hintHeight, width() - 2 * padding,
                                 height() - hintHeight - padding);
}
