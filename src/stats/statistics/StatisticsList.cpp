/*
 * Backs a QListView with a data-less model whose row count comes from the rowCount callback. A
 * delegate paints each row by asking the list to fill its one hidden cell widget, then renders
 * that cell into a pixmap. reloadData resets the model, so the view reads the count again and
 * repaints. Each paint of a row calls the fill callback anew and adds to m_filled. Clicks come out
 * as rowTapped with the row index.
 */
#include "stats/statistics/StatisticsList.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

class StatisticsList::Model : public QAbstractListModel
{
public:
    explicit Model(StatisticsList *list)
        : QAbstractListModel(list)
        , m_list(list)
    { }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat: a valid parent index has no child rows.
        return parent.isValid() ? 0 : m_list->numberOfRows();
    }

    // No role carries data; everything a row shows comes from the cell the delegate renders.
    QVariant data(const QModelIndex &, int) const override { return {}; }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    StatisticsList *m_list;
};

class StatisticsList::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(StatisticsList *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *cell = m_list->cellForRow(index.row());
        if (!cell)
            return;
        // Sized to the row first, so the cell's resizeEvent lays its columns out for this row's
        // width before rendering.
        cell->resize(option.rect.size());
        // Drawn into a picture first: a widget rendered straight into another
        // widget's paint event lands at the wrong place.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The pixmap is made in device pixels; e.g. a 320×40 row at ratio 2 is 640×80, then marked
        // with ratio 2 so it draws back at 320×40.
        QPixmap picture(option.rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // A new QPixmap's contents are undefined, so it is cleared before the cell draws into it.
        picture.fill(Qt::transparent);
        cell->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
        painter->drawPixmap(option.rect.topLeft(), picture);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The row rect's width, or the viewport's when the option has none, and always rowHeight
        // tall.
        return { option.rect.width() > 0 ? option.rect.width() : m_list->viewport()->width(), rowHeight };
    }

private:
    StatisticsList *m_list;
};

StatisticsList::StatisticsList(QWidget *cell, RowCount rowCount, FillCell fillCell, QWidget *parent)
    : QListView(parent)
    , m_cell(cell)
    , m_rowCount(std::move(rowCount))
    , m_fillCell(std::move(fillCell))
    , m_model(new Model(this))
{
    // The cell is drawn, never shown: it has no parent on screen.
    m_cell->setParent(nullptr);
    m_cell->setAttribute(Qt::WA_DontShowOnScreen);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    // With uniform sizes the view may take one row's size hint for every row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT rowTapped(index.row());
    });
}

StatisticsList::~StatisticsList()
{
    // The cell was detached from any parent in the constructor, so nothing else deletes it.
    delete m_cell;
}

int StatisticsList::numberOfRows() const
{
    // A missing callback or a negative count gives zero rows.
    return m_rowCount ? std::max(0, m_rowCount()) : 0;
}

QWidget *StatisticsList::cellForRow(int row)
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    // Counted even when no fill callback is set.
    ++m_filled;
    if (m_fillCell)
        m_fillCell(m_cell, row);
    return m_cell;
}

void StatisticsList::reloadData()
{
    m_model->reset();
}
