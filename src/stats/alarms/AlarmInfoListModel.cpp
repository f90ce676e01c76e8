/*
 * Presents the query records as a three-column table for the alarm list, with one head row placed
 * before the records. setAlarmInfoList resets the whole model. For each record cell it is asked
 * about, data builds a throwaway AlarmInfoListCell to get the text.
 */
#include "stats/alarms/AlarmInfoListModel.h"

#include "platform/ui/SystemFont.h"
#include "stats/alarms/AlarmInfoListCell.h"

#include <QColor>
#include <QFont>

AlarmInfoListModel::AlarmInfoListModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void AlarmInfoListModel::setAlarmInfoList(const QList<AlarmInfoEntity> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int AlarmInfoListModel::rowCount(const QModelIndex &parent) const
{
    // The head row is counted even when there are no records: 3 records give 4 rows, and an empty
    // list gives 1.
    return parent.isValid() ? 0 : int(m_rows.size()) + 1;
}

int AlarmInfoListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AlarmInfoListModel::data(const QModelIndex &index, int role) const
{
    // Valid rows run from 0 to m_rows.size() because of the head row, so only a larger row is out
    // of range.
    if (!index.isValid() || index.row() > m_rows.size())
        return {};
    const bool head = index.row() == 0;
    switch (role) {
    case Qt::DisplayRole: {
        if (head) {
            static const QStringList heads { tr("时间"), tr("速度(公里/小时)"), tr("地址") };
            return heads.value(index.column());
        }
        AlarmInfoListCell cell;
        // Row n maps to record n - 1, so row 2 shows record 1.
        cell.setAlarmInfoEntity(m_rows.at(index.row() - 1));
        switch (index.column()) {
        case TimeColumn:
            return cell.alarmTime();
        case SpeedColumn:
            return cell.alarmSpeed();
        case AddressColumn:
            return cell.alarmAddress();
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        return head ? SystemFont::boldOfSize(13) : SystemFont::ofSize(13);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return {};
    }
}

Qt::ItemFlags AlarmInfoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The head row stays enabled but cannot be selected, so a click on it never highlights it.
    return index.row() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
