/*
 * Lays out a row of plain-text labels and paints its background and bottom line. setKind switches
 * every label between the regular font for records and bold for head and total rows. paintEvent
 * picks the band colour by kind. resizeEvent places the columns again on each size change, so they
 * follow whatever width the row is given.
 */
#include "stats/statistics/StatisticsCell.h"

#include "platform/ui/SystemFont.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr int columnInset = 6;
const QColor headBand(0xD6, 0xEB, 0xF8);
const QColor separator(0xE0, 0xE0, 0xE0);
} // namespace

StatisticsCell::StatisticsCell(const QList<int> &columnWidths, int columns, QWidget *parent)
    : QWidget(parent)
    , m_widths(columnWidths)
{
    for (int i = 0; i < columns; ++i) {
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(SystemFont::ofSize(14));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        m_labels.append(label);
    }
    // A starting size of one list row; a list resizes the cell to each row it draws.
    resize(320, 40);
}

void StatisticsCell::setKind(Kind kind)
{
    m_kind = kind;
    // Every label's font is set again, so a cell reused for a record right after the head row
    // loses the bold.
    for (QLabel *label : std::as_const(m_labels))
        label->setFont(kind == Kind::Record ? SystemFont::ofSize(14) : SystemFont::boldOfSize(14));
}

QLabel *StatisticsCell::column(int index) const
{
    return index >= 0 && index < m_labels.size() ? m_labels.at(index) : nullptr;
}

void StatisticsCell::setTexts(const QStringList &texts)
{
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels.at(i)->setText(texts.value(i));
}

QStringList StatisticsCell::texts() const
{
    QStringList out;
    for (const QLabel *label : m_labels)
        out << label->text();
    return out;
}

void StatisticsCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only the head gets the band; total and record rows are both white.
    painter.fillRect(rect(), m_kind == Kind::Head ? headBand : QColor(Qt::white));
    painter.setPen(separator);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void StatisticsCell::resizeEvent(QResizeEvent *)
{
    int x = 0;
    for (int i = 0; i < m_labels.size(); ++i) {
        // Example: widths {110, 110} in a 320-wide row give columns at 0, 110 and 220, the last
        // 100 wide; each label is inset 3 on both sides, so the first spans 3 to 107.
        const int w = i < m_widths.size() ? m_widths.at(i) : std::max(0, width() - x);
        m_labels.at(i)->setGeometry(x + columnInset / 2, 0, std::max(0, w - columnInset), height());
        x += w;
    }
}
