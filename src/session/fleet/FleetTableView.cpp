/*
 * Implements the fleet list's view and a read-only cell handle for it. FleetTableCell holds only
 * the view pointer and a row and column, and reads text, colour and selection through the view's
 * current model each time it is asked. The view fixes the row height and the detail width up
 * front, so rowsInView is pure arithmetic. Row repaints are batched: repaintRowSoon and
 * repaintRowsInViewSoon only mark work and arm the frame timer, and flushRepaints turns the marks
 * into viewport updates. rowsInViewChanged is emitted on scrolling, resizing, setting the model
 * and a model reset.
 */
#include "session/fleet/FleetTableView.h"

#include "platform/Timer.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

FleetTableCell::FleetTableCell(const FleetTableView *view, int row, int column)
    : m_view(view)
    , m_row(row)
    , m_column(column)
{ }

QString FleetTableCell::text() const
{
    // Without a model a cell reads as empty text; foreground and selection fall back the same way.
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
    // A fixed height for every row is what lets rowsInView and flushRepaints compute row positions
    // as row * rowHeight.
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
    m_frameTimer = new Timer(frameMs, true, this);
    connect(m_frameTimer, &Timer::timeout, this, &FleetTableView::flushRepaints);
    // Scrolling changes which rows are in view, so listeners drop any row caches they keep.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FleetTableView::rowsInViewChanged);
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
    if (model) {
        // A reset can change how many sections the header has, so the column modes are applied
        // again and the rows in view are announced anew.
        connect(model, &QAbstractItemModel::modelReset, this, &FleetTableView::applyColumns);
        connect(model, &QAbstractItemModel::modelReset, this, &FleetTableView::rowsInViewChanged);
    }
    // Also applied right away, because setting a model changes the header's section count.
    applyColumns();
    Q_EMIT rowsInViewChanged();
}

std::pair<int, int> FleetTableView::rowsInView() const
{
    // Rows are of one fixed height: no need to ask the header row by row.
    const int rows = rowCount();
    const int height = viewport()->height();
    if (rows <= 0 || height <= 0)
        return { -1, -1 };
    const int offset = verticalOffset();
    // Example: offset 100, viewport height 200 and rowHeight 44 give first = 100/44 = 2 and last =
    // 299/44 = 6, both clamped to the last row.
    const int first = qBound(0, offset / rowHeight, rows - 1);
    const int last = qBound(first, (offset + height - 1) / rowHeight, rows - 1);
    return { first, last };
}

void FleetTableView::repaintRowSoon(int row)
{
    // While a full repaint is pending, a single row adds nothing, and a hidden view is never
    // repainted.
    if (m_repaintAll || !isVisible())
        return;
    const auto [first, last] = rowsInView();
    // Rows out of view are not marked, and a row already marked is not added twice.
    if (row < first || row > last || m_repaintRows.contains(row))
        return;
    m_repaintRows.append(row);
    armFrame();
}

void FleetTableView::repaintRowsInViewSoon()
{
    if (!isVisible())
        return;
    // A full repaint replaces the row list, which would be redundant.
    m_repaintAll = true;
    m_repaintRows.clear();
    armFrame();
}

void FleetTableView::armFrame()
{
    if (!m_frameTimer->isActive())
        m_frameTimer->start();
}

void FleetTableView::flushRepaints()
{
    // Stopped before the work, so any mark made after this flush arms a new frame through
    // armFrame.
    m_frameTimer->stop();
    if (m_repaintAll) {
        viewport()->update();
    } else {
        const auto [first, last] = rowsInView();
        const int width = viewport()->width();
        const int offset = verticalOffset();
        // Example: row 3 with offset 100 updates the strip starting at y = 3*44 - 100 = 32.
        for (int row : std::as_const(m_repaintRows)) {
            // The view may have moved since the row was marked.
            if (row >= first && row <= last)
                viewport()->update(QRect(0, row * rowHeight - offset, width, rowHeight));
        }
    }
    m_repaintAll = false;
    m_repaintRows.clear();
}

void FleetTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    Q_EMIT rowsInViewChanged();
}

void FleetTableView::applyColumns()
{
    QHeaderView *header = horizontalHeader();
    // Until the model has two columns there is no section 1 to size.
    if (header->count() < 2)
        return;
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, detailWidth);
}

void FleetTableView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    // Emitted after the base class has handled the release, so a click has already been delivered.
    Q_EMIT released();
}
