/*
 * Builds the three plain-text labels of a widget fleet row and places them by hand on each resize:
 * the plate over the left half, the online state in the next sixth, and the speed in what remains,
 * each 15 pixels in from its outer edge.
 */
#include "session/fleet/GroupViewCell.h"

#include "platform/ui/SystemFont.h"
#include "session/fleet/VEMGroupUserMain.h"

#include <QLabel>

namespace {
QLabel *makeLabel(QWidget *parent, int fontSize, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    // Plates and states come from the server: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(SystemFont::ofSize(fontSize));
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}
} // namespace

GroupViewCell::GroupViewCell(QWidget *parent)
    : QWidget(parent)
    , m_vehicleNumber(makeLabel(this, 17, Qt::AlignLeft))
    , m_speed(makeLabel(this, 16, Qt::AlignRight))
    , m_isOnline(makeLabel(this, 14, Qt::AlignRight))
{
    resize(320, rowHeight);
}

void GroupViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    m_vehicleNumber->setGeometry(15, 0, w / 2 - 15, h);
    m_isOnline->setGeometry(w / 2, 0, w / 6, h);
    // At width 320: the plate spans 15 to 160, the state 160 to 213, and the speed starts at 213
    // and is 92 wide.
    m_speed->setGeometry(w / 2 + w / 6, 0, w - (w / 2 + w / 6) - 15, h);
}
