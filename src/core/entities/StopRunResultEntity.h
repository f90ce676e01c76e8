#pragma once

#include <QString>
#include <QVariantMap>

// One stop period of the stop query. Texts as in CarMsgEntity.
struct StopRunResultEntity
{
    QString bTime; // "BTime", "yyyy-MM-dd HH:mm:ss"
    QString eTime; // "ETime"
    QString timeNum; // "TimeNum", duration

    static StopRunResultEntity initWithDictionary(const QVariantMap &dictionary);

    bool operator==(const StopRunResultEntity &) const = default;
};
