#pragma once

#include <QString>
#include <QVariantMap>

// One vehicle as the login answers give it. The field names are the answer's
// keys. A text field is null when its key is absent and empty when the answer
// holds an empty text; a number in the answer is kept as its digits.
struct CarMsgEntity
{
    QString VehicleNO;
    QString TerminalID;
    QString EndServerDate;
    // "false" (any case) when the vehicle is disabled.
    QString Available;
    QString PhoneId;
    QString AdPhoneId;
    QString DBHost;
    QString DBPort;
    QString PHHost;
    QString PHPort;
    QString DepartmentName;

    static CarMsgEntity initWithDictionary(const QVariantMap &dictionary);
    static CarMsgEntity initWithParameters(const QString &VehicleNO, const QString &TerminalID,
                                           const QString &EndServerDate, const QString &Available,
                                           const QString &PhoneId, const QString &AdPhoneId, const QString &DBHost,
                                           const QString &DBPort, const QString &PHHost, const QString &PHPort,
                                           const QString &DepartmentName);

    bool operator==(const CarMsgEntity &) const = default;
};
