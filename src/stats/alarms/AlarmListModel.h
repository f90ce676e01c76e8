#pragma once

#include "core/entities/Alarm.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the archive list, one per alarm in the order given (newest
// first); texts and colours come from AlarmCell when a row is painted, so a
// row read meanwhile shows black when next painted.
class AlarmListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { VehicleColumn, DateColumn, ContentColumn, ColumnCount };

    explicit AlarmListModel(QObject *parent = nullptr);

    void setAlarms(const QList<AlarmPtr> &alarms);
    const QList<AlarmPtr> &alarms() const { return m_alarms; }
    AlarmPtr alarmAt(int row) const { return m_alarms.value(row); }
    // Takes one row out; false for a row outside the list.
    bool removeRowAt(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<AlarmPtr> m_alarms;
};
