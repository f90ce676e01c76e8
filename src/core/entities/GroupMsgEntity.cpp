/*
 * Reads one fleet login. The raw CarMsg list is kept as it is, and vehicle records are built from
 * it only when carMsgEntities() is called.
 */
#include "core/entities/GroupMsgEntity.h"

#include "core/util/LooseValue.h"

GroupMsgEntity GroupMsgEntity::initWithDictionary(const QVariantMap &dictionary)
{
    GroupMsgEntity group;
    group.UserID = LooseValue::stringValue(dictionary.value(QStringLiteral("UserID")));
    group.Name = LooseValue::stringValue(dictionary.value(QStringLiteral("Name")));
    group.DepartmentName = LooseValue::stringValue(dictionary.value(QStringLiteral("DepartmentName")));
    const QVariant cars = dictionary.value(QStringLiteral("CarMsg"));
    // A CarMsg that is not a list leaves CarMsgs absent, which carMsgEntities() turns into an
    // empty result.
    if (LooseValue::isList(cars))
        group.CarMsgs = LooseValue::listValue(cars);
    return group;
}

QList<CarMsgEntity> GroupMsgEntity::carMsgEntities() const
{
    QList<CarMsgEntity> cars;
    if (!CarMsgs)
        return cars;
    cars.reserve(CarMsgs->size());
    for (const QVariant &car : *CarMsgs)
        cars.append(CarMsgEntity::initWithDictionary(LooseValue::mapValue(car)));
    return cars;
}
