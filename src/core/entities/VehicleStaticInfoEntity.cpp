/*
 * Reads a terminal's static information from one answer element. The eleven loose texts fill the
 * aggregate by position, so the key list here must stay in the same order as the struct's fields.
 */
#include "core/entities/VehicleStaticInfoEntity.h"

#include "core/util/LooseValue.h"

VehicleStaticInfoEntity VehicleStaticInfoEntity::initWithDictionary(const QVariantMap &dictionary)
{
    const auto text = [&dictionary](const char *key) { return LooseValue::stringValue(dictionary.value(key)); };
    return VehicleStaticInfoEntity { text("VehicleColorName"), text("VehicleTypeName"), text("DepartmentName"),
                                     text("TransTypeName"),    text("RegisterDate"),    text("EndServerDate"),
                                     text("TerminalID"),       text("SimNo"),           text("ProductId"),
                                     text("TerminalTypeName"), text("Description") };
}
