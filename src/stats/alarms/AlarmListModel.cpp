/*
 * Presents archived alarms as a three-column table, one row per entry of the list it was given.
 * setAlarms resets the model, and removeRowAt takes out a single row. data reads each cell through
 * a fresh AlarmCell, so texts and colours follow the alarm's state at the time of painting.
 */
#include "stats/alarms/AlarmListModel.h"

#include "platform/ui/SystemFont.h"
#include "stats/alarms/AlarmCell.h"

#include <QFont>

AlarmListModel::AlarmListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void AlarmListModel::setAlarms(const QList<AlarmPtr> &alarms)
{
    beginResetModel();
    m_alarms = alarms;
    endResetModel();
}

bool AlarmListModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_alarms.size())
        return false;
    // The begin/end pair tells attached views exactly which row went, so the other rows and any
    // selection are kept.
    beginRemoveRows(QModelIndex(), row, row);
    m_alarms.removeAt(row);
    endRemoveRows();
    return true;
}

int AlarmListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_alarms.size());
}

int AlarmListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlarmListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_alarms.size())
        return {};
    AlarmCell cell;
    cell.setAlarm(m_alarms.at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip carries the same text, so a text cut short in its cell can still be read whole.
    case Qt::ToolTipRole:
        switch (index.column()) {
        case VehicleColumn:
            return cell.vehicleNumLabel();
        case DateColumn:
            return cell.dateLabel();
        case ContentColumn:
            return cell.contentLabel();
        }
        return {};
    case Qt::ForegroundRole:
        // One colour covers all three columns of the row.
        return cell.textColor();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        return SystemFont::ofSize(14);
    default:
        return {};
    }
}
