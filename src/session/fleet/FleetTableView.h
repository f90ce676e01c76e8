#pragma once

#include <QBrush>
#include <QTableView>

#include <utility>

class Timer;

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

    // The rows the viewport shows now, first and last (both -1 when none).
    std::pair<int, int> rowsInView() const;

    // Repaints that changes of single rows ask for are gathered and made
    // together, at most once per frame: a fleet reporting thousands of times
    // a second repaints a row in view a few times a second, not per report.
    static constexpr int frameMs = 16;
    // A row of the model, repainted with the frame; nothing for a row out of view.
    void repaintRowSoon(int row);
    // Every row in view (an order moved them).
    void repaintRowsInViewSoon();
    // The frame's repaints now (what the frame timer does).
    void flushRepaints();

Q_SIGNALS:
    // The rows in view changed: scrolled, resized, or the model started over.
    void rowsInViewChanged();
    // A mouse button was let go over the list, after the list has handled it
    // (a tap's clicked() comes first).
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumns();
    void armFrame();

    Timer *m_frameTimer;
    QList<int> m_repaintRows;
    bool m_repaintAll = false;
};
