/*
 * Builds vehicle records from elements of the login answer. initWithDictionary reads each key as
 * loose text and passes the eleven values to initWithParameters, which fills the aggregate in
 * field order.
 */
#include "core/entities/CarMsgEntity.h"

#include "core/util/LooseValue.h"

CarMsgEntity CarMsgEntity::initWithDictionary(const QVariantMap &dictionary)
{
    const auto text = [&dictionary](const char *key) { return LooseValue::stringValue(dictionary.value(key)); };
    // The argument order must match initWithParameters' parameters, and those must match the
    // struct's field order. Swapping two keys here swaps the fields without any error from the
    // compiler, since every parameter is a QString.
    return initWithParameters(text("VehicleNO"), text("TerminalID"), text("EndServerDate"), text("Available"),
                              text("PhoneId"), text("AdPhoneId"), text("DBHost"), text("DBPort"), text("PHHost"),
                              text("PHPort"), text("DepartmentName"));
}

CarMsgEntity CarMsgEntity::initWithParameters(const QString &VehicleNO, const QString &TerminalID,
                                              const QString &EndServerDate, const QString &Available,
                                              const QString &PhoneId, const QString &AdPhoneId, const QString &DBHost,
                                              const QString &DBPort, const QString &PHHost, const QString &PHPort,
                                              const QString &DepartmentName)
{
    return CarMsgEntity { VehicleNO, TerminalID, EndServerDate, Available, PhoneId,       AdPhoneId,
                          DBHost,    DBPort,     PHHost,        PHPort,    DepartmentName };
}
