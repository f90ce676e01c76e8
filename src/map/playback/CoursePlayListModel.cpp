/*
 * Presents a shared track's steps as list rows and builds each row's text from its step only when
 * data() asks for it. setTrack() swaps the track under a model reset and clears the mark. reload()
 * moves the mark and repaints just the old and new rows.
 */
#include "map/playback/CoursePlayListModel.h"

#include "common/CommUtility.h"

CoursePlayListModel::CoursePlayListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_track(std::make_shared<CourseTrack>())
{ }

void CoursePlayListModel::setTrack(std::shared_ptr<const CourseTrack> track)
{
    beginResetModel();
    // A null track becomes an empty one, so size() and at() below never go through a null pointer.
    m_track = track ? std::move(track) : std::make_shared<CourseTrack>();
    m_checkedRow = -1;
    endResetModel();
}

void CoursePlayListModel::reload(qint64 stepIndex)
{
    const qint64 row = stepIndex - 1;
    if (row == m_checkedRow)
        return;
    const qint64 before = m_checkedRow;
    m_checkedRow = row;
    // Example: with row 3 marked, reload(6) marks row 5 and repaints rows 3 and 5; a row of -1 or
    // one past the end is skipped.
    for (qint64 r : { before, row }) {
        if (r >= 0 && r < m_track->size())
            Q_EMIT dataChanged(index(int(r)), index(int(r)), { Qt::ForegroundRole, CheckedRole });
    }
}

CoursePlayEntity CoursePlayListModel::entityAt(int row) const
{
    const CourseStep &step = m_track->at(row);
    return CoursePlayEntity::coursePlayWithPlayTime(CommUtility::getTimeToDate(step.gpsTime).value_or(QString()),
                                                    step.speedText, step.directionText);
}

int CoursePlayListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_track->size());
}

QVariant CoursePlayListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_track->size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const CoursePlayEntity e = entityAt(index.row());
        return QStringLiteral("%1 %2 %3").arg(e.playTime, e.playSpeed, e.playDirection);
    }
    case EntityRole:
        return QVariant::fromValue(entityAt(index.row()));
    case CheckedRole:
        return index.row() == m_checkedRow;
    case Qt::ForegroundRole:
        return index.row() == m_checkedRow ? QColor(Qt::red) : QColor(Qt::black);
    default:
        return {};
    }
}
