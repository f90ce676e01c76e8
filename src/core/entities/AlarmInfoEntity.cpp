/*
 * Reads one alarm-query row from an answer element. Each field goes through LooseValue, so a
 * number becomes its digits and a missing key becomes a null text.
 */
#include "core/entities/AlarmInfoEntity.h"

#include "core/util/LooseValue.h"

AlarmInfoEntity AlarmInfoEntity::initWithDictionary(const QVariantMap &dictionary)
{
    const auto text = [&dictionary](const char *key) { return LooseValue::stringValue(dictionary.value(key)); };
    AlarmInfoEntity row;
    row.direction = text("Direction");
    row.GPSTime = text("GPSTime");
    row.index = text("Index");
    row.latitude = text("Latitude");
    row.longitude = text("Longitude");
    row.postionID = text("PostionID");
    row.postionType = text("PostionType");
    row.processTime = text("ProcessTime");
    row.secondNum = text("SecondNum");
    row.speed = text("Speed");
    row.src = text("Src");
    row.state = text("State");
    // WarnType wins whenever the key is present, even if its value is empty; WanType is read only
    // when the row has no WarnType key.
    row.wanType = dictionary.contains(QStringLiteral("WarnType")) ? text("WarnType") : text("WanType");
    row.nLatitude = text("newLatitude");
    row.nLongitude = text("newLongitude");
    return row;
}
