#pragma once

#include "core/entities/CarMsgEntity.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// One fleet login. Texts as in CarMsgEntity (null: absent). CarMsgs keeps the
// answer's "CarMsg" list as given; it is absent (nullopt) when the answer has
// no "CarMsg" or something other than a list there, and empty for an empty list.
struct GroupMsgEntity
{
    QString UserID;
    QString Name;
    QString DepartmentName;
    std::optional<QVariantList> CarMsgs;

    static GroupMsgEntity initWithDictionary(const QVariantMap &dictionary);

    // Every element of CarMsgs as a vehicle record, in order (an element that
    // is not a dictionary gives a record with every field absent).
    QList<CarMsgEntity> carMsgEntities() const;

    bool operator==(const GroupMsgEntity &) const = default;
};
