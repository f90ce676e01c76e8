/*
 * Paints each step-list row from the model's entity and checked roles: setCoursePlay turns them
 * into the three texts and a colour, and paint splits the row into time, speed and direction
 * columns; a row whose entity role is invalid draws nothing.
 */
#include "map/playback/CoursePlayCell.h"

#include "map/playback/CoursePlayListModel.h"

#include <QPainter>

CoursePlayCell::CoursePlayCell(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

std::optional<CoursePlayCell::Texts> CoursePlayCell::setCoursePlay(const std::optional<CoursePlayEntity> &coursePlay,
                                                                   bool isCheck)
{
    if (!coursePlay)
        return std::nullopt;
    return Texts { coursePlay->playTime, coursePlay->playSpeed, coursePlay->playDirection,
                   isCheck ? QColor(Qt::red) : QColor(Qt::black) };
}

void CoursePlayCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant entity = index.data(CoursePlayListModel::EntityRole);
    const auto texts = setCoursePlay(entity.isValid() ? std::optional(entity.value<CoursePlayEntity>()) : std::nullopt,
                                     index.data(CoursePlayListModel::CheckedRole).toBool());
    if (!texts)
        return;
    // Save and restore keep this row's font and pen changes from leaking into the next item the
    // view paints.
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, QColor(0x33, 0x66, 0xcc, 0x60));
    QFont font = option.font;
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(texts->color);
    // Three columns as the title row names them: time, speed, direction.
    const QRect r = option.rect.adjusted(6, 0, -6, 0);
    const int w = r.width();
    // Columns take 45%, 28% and the rest of the inner width; at 300 px that is 135, 84 and 81, the
    // last column absorbing integer-division remainders.
    painter->drawText(QRect(r.left(), r.top(), w * 45 / 100, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      texts->playTime);
    painter->drawText(QRect(r.left() + w * 45 / 100, r.top(), w * 28 / 100, r.height()), Qt::AlignCenter,
                      texts->playSpeed);
    painter->drawText(QRect(r.left() + w * 73 / 100, r.top(), w - w * 73 / 100, r.height()), Qt::AlignCenter,
                      texts->playDirection);
    painter->restore();
}

QSize CoursePlayCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Width follows the view and the height is fixed, so every row has the same height.
    return QSize(option.rect.width(), rowHeight);
}
