/*
 * Presents the fleet list as a two-column table: the plate in column 0, and a detail text in
 * column 1, both coloured by the vehicle's online state. Rows are read from a source function on
 * each call, states from a shared state table, and a flag tells whether the state refresh has
 * finished. The row count is cached, so reload or rowsChanged must follow any change of the
 * source.
 */
#include "session/fleet/FleetListModel.h"

#include "common/ColorExtension.h"
#include "platform/ui/SystemFont.h"
#include "session/fleet/FleetStateTable.h"

#include <QBrush>
#include <QFont>

namespace {
const QColor greyColor(0x80, 0x80, 0x80);
// The colours of a list row that nothing else colours.
const QColor defaultTextColor(Qt::black);
const QColor defaultDetailColor(0x8E, 0x8E, 0x93);
} // namespace

FleetListModel::FleetListModel(RowsSource rows, const FleetStateTable *states, FlagSource refershOk, QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::move(rows))
    , m_states(states)
    , m_refershOk(std::move(refershOk))
{
    // The cached count, not the live source, bounds every index that data accepts.
    m_rowCount = int(m_rows().size());
}

int FleetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int FleetListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

Qt::ItemFlags FleetListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void FleetListModel::reload()
{
    beginResetModel();
    m_rowCount = int(m_rows().size());
    endResetModel();
}

void FleetListModel::rowsChanged()
{
    const int count = int(m_rows().size());
    // A new count needs a reset, since views still hold the old rows. The same count only repaints
    // every cell: 5 rows emit cells (0,0) to (4,1).
    if (count != m_rowCount) {
        reload();
        return;
    }
    if (count > 0)
        Q_EMIT dataChanged(index(0, 0), index(count - 1, 1));
}

FleetListModel::Row FleetListModel::rowAt(int row) const
{
    Row out;
    const QVariantList &rows = m_rows();
    if (row < 0 || row >= rows.size())
        return out;
    const QVariant &car = rows.at(row);
    out.terminalId = FleetStateTable::terminalIdOf(car);
    out.plate = FleetStateTable::plateOf(car);
    const bool disabled = FleetStateTable::isDisabled(car);
    const std::optional<bool> online = m_states->onlineState(out.terminalId);
    // With no known state, a finished refresh marks the number as wrong in grey; until then a
    // querying text shows in the default colours.
    if (!online) {
        if (m_refershOk()) {
            out.detail = tr("手机号不正确");
            out.color = out.detailColor = greyColor;
        } else {
            out.detail = tr("查询中...");
            out.color = defaultTextColor;
            out.detailColor = defaultDetailColor;
        }
    } else if (*online) {
        // Online rows show the speed, or 0 when it is unknown; disabled vehicles get their own
        // colour.
        out.detail = tr("%1公里/小时").arg(m_states->speed(out.terminalId).value_or(0));
        out.color = out.detailColor = ColorExtension::colorWithRGBHex(disabled ? 0xCD69C9 : 0x00AEFF);
    } else {
        // Offline rows keep an empty detail; disabled ones use the disabled colour and the others
        // grey.
        out.color = out.detailColor = disabled ? ColorExtension::colorWithRGBHex(0xCD69C9) : greyColor;
    }
    return out;
}

QVariant FleetListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    const bool plate = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole: {
        const Row row = rowAt(index.row());
        return plate ? row.plate : row.detail;
    }
    case Qt::ForegroundRole: {
        const Row row = rowAt(index.row());
        return QBrush(plate ? row.color : row.detailColor);
    }
    case Qt::FontRole:
        return SystemFont::ofSize(plate ? plateFontSize : detailFontSize);
    case Qt::TextAlignmentRole:
        return int((plate ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::UserRole:
        return FleetStateTable::terminalIdOf(m_rows().value(index.row()));
    default:
        return {};
    }
}
