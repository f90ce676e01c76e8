#pragma once

#include <QString>

// One day of the mileage query: the day as the query dialog formats it and the
// raw text answer of the mileage call for that day.
struct RangeEntity
{
    QString drivingDateStr;
    QString drivingMileageStr;

    bool operator==(const RangeEntity &) const = default;
};
