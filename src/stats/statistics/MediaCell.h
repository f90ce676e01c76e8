#pragma once

#include "stats/statistics/StatisticsCell.h"

#include <QJsonObject>

// A row of the multimedia list: when the picture was taken and where.
class MediaCell : public StatisticsCell
{
    Q_OBJECT
public:
    explicit MediaCell(QWidget *parent = nullptr);

    QLabel *timeLabel() const { return column(0); }
    QLabel *latitudeLabel() const { return column(1); }
    QLabel *longitudeLabel() const { return column(2); }

    // Shows a record of the multimedia answer: the time from its 11th
    // character on, the coordinates (whole millionths of a degree) with
    // their point put back after two and three digits.
    void setRecord(const QJsonObject &record);

    static QString timeText(const QString &gpsTime);
    // The text with a point after its first digits characters; a shorter
    // text stays as it is.
    static QString degreesText(const QString &text, int digits);
};
