#pragma once

#include "stats/chart/OilChartData.h"

#include <QAbstractTableModel>

// The table under the chart: one row per record through OilCell, the
// captions as its head. Rows cannot be selected.
class OilTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit OilTableModel(const OilChartData &data, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    OilChartData m_data;
};
