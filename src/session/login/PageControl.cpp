/*
 * Draws a centred row of page dots, the current one opaque white and the others translucent, and
 * keeps the current page inside the page count.
 */
#include "session/login/PageControl.h"

#include <QPainter>

namespace {
constexpr int dotSize = 7;
constexpr int dotSpacing = 9;
} // namespace

PageControl::PageControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageControl::setNumberOfPages(int pages)
{
    m_pages = qMax(0, pages);
    // Shrinking the count pulls the current page back inside: 5 pages at page 4 cut to 2 pages
    // leave page 1, and zero pages leave page 0.
    m_current = qBound(0, m_current, qMax(0, m_pages - 1));
    update();
}

void PageControl::setCurrentPage(int page)
{
    m_current = qBound(0, page, qMax(0, m_pages - 1));
    update();
}

void PageControl::paintEvent(QPaintEvent *)
{
    if (m_pages <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Row width example: three pages take 3·7 + 2·9 = 39 px, so on a 320 px wide control the first
    // dot starts at x 140.
    const int total = m_pages * dotSize + (m_pages - 1) * dotSpacing;
    int x = (width() - total) / 2;
    const int y = (height() - dotSize) / 2;
    for (int page = 0; page < m_pages; ++page) {
        painter.setBrush(page == m_current ? QColor(Qt::white) : QColor(255, 255, 255, 110));
        painter.drawEllipse(QRect(x, y, dotSize, dotSize));
        x += dotSize + dotSpacing;
    }
}
