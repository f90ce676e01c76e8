#pragma once

#include <QString>
#include <QVariantMap>

// The static information of one terminal (vehicle-information query), each
// field from the answer key of the same name. Texts as in CarMsgEntity.
struct VehicleStaticInfoEntity
{
    QString VehicleColorName;
    QString VehicleTypeName;
    QString DepartmentName;
    QString TransTypeName;
    QString RegisterDate;
    QString EndServerDate;
    QString TerminalID;
    QString SimNo;
    QString ProductId;
    QString TerminalTypeName;
    QString Description;

    static VehicleStaticInfoEntity initWithDictionary(const QVariantMap &dictionary);

    bool operator==(const VehicleStaticInfoEntity &) const = default;
};
