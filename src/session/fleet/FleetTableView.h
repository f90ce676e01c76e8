#pragma once

#include <QBrush>
#include <QTableView>

class FleetTableView;

// One cell of the fleet list as the list shows it now (read only).
class FleetTableCell
{
public:
    FleetTableCell(const FleetTableView *view, int row, int column);
    QString text() const;
    QBrush foreground() const;
    bool isSelected() const;
    int row() const { return m_row; }
    int column() const { return m_column; }
    // So that a cell reads like the item of an item-based list.
    const FleetTableCell *operator->() const { return this; }

private:
    const FleetTableView *m_view;
    int m_row;
    int m_column;
};

// The fleet list's view: rows of one fixed height, the detail column of a
// fixed width, so that neither a reload nor the first paint measures rows it
// does not show.
class FleetTableView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;
    static constexpr int detailWidth = 140;

    explicit FleetTableView(QWidget *parent = nullptr);

    int rowCount() const;
    FleetTableCell item(int row, int column) const { return FleetTableCell(this, row, column); }
    QRect visualItemRect(const FleetTableCell &cell) const;
    int rowAt(int y) const { return QTableView::rowAt(y); }
    void setModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    // A mouse button was let go over the list, after the list has handled it
    // (a tap's clicked() comes first).
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyColumns();
};
