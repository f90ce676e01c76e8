/*
 * Reads one stop period from an answer element. The three loose texts fill bTime, eTime and
 * timeNum in field order.
 */
#include "core/entities/StopRunResultEntity.h"

#include "core/util/LooseValue.h"

StopRunResultEntity StopRunResultEntity::initWithDictionary(const QVariantMap &dictionary)
{
    return StopRunResultEntity { LooseValue::stringValue(dictionary.value(QStringLiteral("BTime"))),
                                 LooseValue::stringValue(dictionary.value(QStringLiteral("ETime"))),
                                 LooseValue::stringValue(dictionary.value(QStringLiteral("TimeNum"))) };
}
