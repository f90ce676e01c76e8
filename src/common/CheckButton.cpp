/*
 * The flag sets both pictures at once: selected shows xuanzhong.png normally and weixuanzhong.png
 * while pressed, and not selected shows the reverse.
 */
#include "common/CheckButton.h"

namespace {
const QString ticked = QStringLiteral("xuanzhong.png");
const QString empty = QStringLiteral("weixuanzhong.png");
} // namespace

CheckButton::CheckButton(QWidget *parent)
    : ImageButton(parent)
{
    setIsSelected(false);
}

void CheckButton::setIsSelected(bool selected)
{
    m_isSelected = selected;
    setBackgroundImage(selected ? ticked : empty, State::Normal);
    setBackgroundImage(selected ? empty : ticked, State::Highlighted);
}
