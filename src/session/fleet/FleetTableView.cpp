#include "session/fleet/FleetTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>

FleetTableCell::FleetTableCell(const FleetTableView *view, int row, int column)
    : m_view(view)
    , m_row(row)
    , m_column(column)
{ }

QString FleetTableCell::text() const
{
    return m_view->model() ? m_view->model()->index(m_row, m_column).data().toString() : QString();
}

QBrush FleetTableCell::foreground() const
{
    return m_view->model() ? m_view->model()->index(m_row, m_column).data(Qt::ForegroundRole).value<QBrush>()
                           : QBrush();
}

bool FleetTableCell::isSelected() const
{
    return m_view->selectionModel() && m_view->model()
        && m_view->selectionModel()->isSelected(m_view->model()->index(m_row, m_column));
}

FleetTableView::FleetTableView(QWidget *parent)
    : QTableView(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setMinimumSectionSize(0);
    setWordWrap(false);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
}

int FleetTableView::rowCount() const
{
    return model() ? model()->rowCount() : 0;
}

QRect FleetTableView::visualItemRect(const FleetTableCell &cell) const
{
    return model() ? visualRect(model()->index(cell.row(), cell.column())) : QRect();
}

void FleetTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::modelReset, this, &FleetTableView::applyColumns);
    applyColumns();
}

void FleetTableView::applyColumns()
{
    QHeaderView *header = horizontalHeader();
    if (header->count() < 2)
        return;
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, detailWidth);
}

void FleetTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    Q_EMIT released();
}
