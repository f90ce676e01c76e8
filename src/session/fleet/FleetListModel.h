#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QVariantList>

#include <functional>

class FleetStateTable;

// The fleet list as a model: a row is made when the view asks for it, from the
// vehicles on show and the state table as they are at that moment, so a row
// painted again shows the current speed and state. Column 0 is the plate,
// column 1 the detail (speed or state). Qt::UserRole of either column is the
// vehicle's terminal ID.
//
// The model keeps no copy of the rows: rowsChanged() after the list on show
// was replaced or reordered, statesChanged() after a state or speed changed.
class FleetListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int plateFontSize = 17;
    static constexpr int detailFontSize = 16;

    using RowsSource = std::function<const QVariantList &()>;
    using FlagSource = std::function<bool()>;

    FleetListModel(RowsSource rows, const FleetStateTable *states, FlagSource refershOk, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A new list or another row count: the view starts over.
    void reload();
    // Same rows, another order or other contents: the rows in view are asked again.
    void rowsChanged();
    void statesChanged() { rowsChanged(); }

    // The texts and colours of one vehicle's row, as the list shows it now.
    struct Row
    {
        QString terminalId;
        QString plate;
        QString detail;
        QColor color;
        QColor detailColor;
    };
    Row rowAt(int row) const;

private:
    RowsSource m_rows;
    const FleetStateTable *m_states;
    FlagSource m_refershOk;
    int m_rowCount = 0;
};
