#pragma once

#include <QString>
#include <QVariantMap>

// One row of the alarm query. Texts as in CarMsgEntity (null: absent; numbers
// kept as their digits).
struct AlarmInfoEntity
{
    QString direction; // "Direction", degrees
    QString GPSTime; // "GPSTime", "yyyy-MM-dd HH:mm:ss"
    QString index; // "Index"
    QString latitude; // "Latitude", millionths of a degree (WGS-84)
    QString longitude; // "Longitude"
    QString postionID; // "PostionID"
    QString postionType; // "PostionType"
    QString processTime; // "ProcessTime"
    QString secondNum; // "SecondNum", seconds
    QString speed; // "Speed"
    QString src; // "Src"
    QString state; // "State"
    QString wanType; // "WarnType", or "WanType" when the row has no "WarnType"
    QString nLatitude; // "newLatitude"
    QString nLongitude; // "newLongitude"
    // No address is looked up for these rows.
    QString alarmAdress = QStringLiteral("...");

    // A row from one element of the answer; the query code may also fill an
    // empty record field by field.
    static AlarmInfoEntity initWithDictionary(const QVariantMap &dictionary);

    bool operator==(const AlarmInfoEntity &) const = default;
};
