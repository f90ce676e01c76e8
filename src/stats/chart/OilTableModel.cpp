/*
 * Serves OilChartData as a flat table. Each display request builds an OilCell for the row and
 * returns the text of the requested column, so nothing beyond the copied data is kept. The column
 * count and the head both come from OilCell::captions, which keeps the head and the cells in the
 * same order.
 */
#include "stats/chart/OilTableModel.h"

#include "platform/ui/SystemFont.h"
#include "stats/chart/OilCell.h"

#include <QColor>
#include <QFont>

OilTableModel::OilTableModel(const OilChartData &data, QObject *parent)
    : QAbstractTableModel(parent)
    , m_data(data)
{ }

int OilTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : m_data.count();
}

int OilTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(OilCell::captions().size());
}

QVariant OilTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_data.count())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        OilCell cell;
        cell.setRecord(m_data, index.row());
        // A column beyond the five texts gets an empty variant from value().
        return cell.texts().value(index.column());
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        return SystemFont::ofSize(13);
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return {};
    }
}

QVariant OilTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A section beyond the captions gets an empty variant.
        return OilCell::captions().value(section);
    case Qt::FontRole:
        return SystemFont::boldOfSize(13);
    default:
        return {};
    }
}

Qt::ItemFlags OilTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
