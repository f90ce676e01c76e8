#pragma once

#include "core/entities/CoursePlayEntity.h"
#include "map/playback/CourseTrack.h"

#include <QAbstractListModel>
#include <QColor>

#include <memory>

// The list of steps of the track tab: one row per step, made when the view
// shows it. The row of the step drawn last (its number + 1 equals the step
// index when the list last reloaded) is marked; a reload repaints only the
// rows whose mark changed.
class CoursePlayListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        EntityRole = Qt::UserRole + 1,
        CheckedRole,
    };

    explicit CoursePlayListModel(QObject *parent = nullptr);

    void setTrack(std::shared_ptr<const CourseTrack> track);
    // The step index at the reload: row stepIndex - 1 is marked.
    void reload(qint64 stepIndex);
    qint64 checkedRow() const { return m_checkedRow; }

    // The row's entity: time of day of "GPSTime", "Speed" and "Direction".
    CoursePlayEntity entityAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const CourseTrack> m_track;
    qint64 m_checkedRow = -1;
};
