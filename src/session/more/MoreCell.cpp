/*
 * Draws one More-tab row as two plain-text labels side by side, colours them through their
 * palettes, and reports a left press followed by a left release inside the row as tapped().
 */
#include "session/more/MoreCell.h"

#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QMouseEvent>

namespace {
constexpr int sideMargin = 10;

void setTextColor(QLabel *label, const QColor &color)
{
    // Every colour group alike, so that a disabled row keeps the colours it is given.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QLabel *makeLabel(QWidget *parent, Qt::Alignment alignment, int fontSize)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setFont(SystemFont::ofSize(fontSize));
    // Presses pass through the labels so that the cell receives them itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

MoreCell::MoreCell(QWidget *parent)
    : QWidget(parent)
    , m_name(makeLabel(this, Qt::AlignLeft, 16))
    , m_state(makeLabel(this, Qt::AlignRight, 15))
{
    setFixedHeight(rowHeight);
    // This also gives the name its black colour from the start.
    setRowEnabled(true);
}

void MoreCell::setName(const QString &name)
{
    m_name->setText(name);
}

void MoreCell::setValue(const QString &value, const QColor &color)
{
    m_state->setText(value);
    setTextColor(m_state, color);
}

void MoreCell::setRowEnabled(bool enabled)
{
    setEnabled(enabled);
    setTextColor(m_name, enabled ? QColor(Qt::black) : QColor(Qt::gray));
}

void MoreCell::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MoreCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row, as after sliding off it, gives no tap.
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (wasPressed && inside && event->button() == Qt::LeftButton)
        Q_EMIT tapped();
}

void MoreCell::resizeEvent(QResizeEvent *)
{
    const int inner = width() - 2 * sideMargin;
    // The name gets three fifths of the width inside the margins: at width 300 the inner width is
    // 280, so the name is 168 wide at x 10 and the value 112 wide at x 178.
    m_name->setGeometry(sideMargin, 0, inner * 3 / 5, height());
    m_state->setGeometry(sideMargin + inner * 3 / 5, 0, inner - inner * 3 / 5, height());
}
