#pragma once

#include <QListView>

#include <functional>

class QAbstractListModel;

// The list of a statistics result screen: one section of rows 40 points
// high, drawn by one reusable cell widget that the screen fills for the row
// being painted, so that a list of thousands of rows opens at once and only
// the rows in view are ever made. Rows are never highlighted; a tap reports
// the row.
class StatisticsList : public QListView
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;

    using RowCount = std::function<int()>;
    // Fills the cell for a row.
    using FillCell = std::function<void(QWidget *cell, int row)>;

    // The list takes the cell, made once; its object name is its reuse name.
    StatisticsList(QWidget *cell, RowCount rowCount, FillCell fillCell, QWidget *parent = nullptr);
    ~StatisticsList() override;

    int numberOfRows() const;
    // The reusable cell filled for a row, as the list paints it (until the
    // next row is asked for); null outside the rows.
    QWidget *cellForRow(int row);
    // How often a cell was filled: only rows in view are.
    int filledCount() const { return m_filled; }
    // The rows changed.
    void reloadData();

Q_SIGNALS:
    void rowTapped(int row);

private:
    class Model;
    class Delegate;
    QWidget *m_cell;
    RowCount m_rowCount;
    FillCell m_fillCell;
    Model *m_model;
    int m_filled = 0;
};
