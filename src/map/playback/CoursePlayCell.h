#pragma once

#include "core/entities/CoursePlayEntity.h"

#include <QStyledItemDelegate>

#include <optional>

// A row of the step list: time, speed and direction side by side, in red
// for the step drawn last and black otherwise. Painted as the row is shown,
// so a long track makes no widget per row.
class CoursePlayCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 25;
    static QString reuseIdentifier() { return QStringLiteral("CoursePlayCell"); }

    explicit CoursePlayCell(QObject *parent = nullptr);

    // The three texts of a row (absent entity: none) and their colour.
    struct Texts
    {
        QString playTime;
        QString playSpeed;
        QString playDirection;
        QColor color;
    };
    static std::optional<Texts> setCoursePlay(const std::optional<CoursePlayEntity> &coursePlay, bool isCheck);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
