#pragma once

#include "core/entities/AlarmInfoEntity.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the alarm list: row 0 holds the column heads and cannot be
// selected; row n shows record n - 1 through AlarmInfoListCell. Texts are
// made when a row is painted.
class AlarmInfoListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TimeColumn, SpeedColumn, AddressColumn, ColumnCount };

    explicit AlarmInfoListModel(QObject *parent = nullptr);

    void setAlarmInfoList(const QList<AlarmInfoEntity> &rows);
    const QList<AlarmInfoEntity> &alarmInfoList() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<AlarmInfoEntity> m_rows;
};
