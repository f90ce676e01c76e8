#pragma once

#include "core/manager/GuardedFields.h"

#include <QString>

// The current terminal and its alarm-binding flag, one instance for the
// process, never persisted. Safe from any thread.
class TerminalIDManager
{
public:
    static TerminalIDManager &sharedInstance();
    void resetForTest() { m_fields.reset(); }

    // The terminal's 11-digit phone number; null while no vehicle is open.
    QString terminalID() const { return m_fields.get(&Fields::terminalID); }
    void setTerminalID(const QString &value) { m_fields.set(&Fields::terminalID, value); }
    QString userID() const { return m_fields.get(&Fields::userID); }
    void setUserID(const QString &value) { m_fields.set(&Fields::userID, value); }
    bool isSingleUser() const { return m_fields.get(&Fields::isSingleUser); }
    void setIsSingleUser(bool value) { m_fields.set(&Fields::isSingleUser, value); }
    // Alarm push bound to this phone for the current vehicle: alarm bits are acted on only then.
    bool isBind() const { return m_fields.get(&Fields::isBind); }
    void setIsBind(bool value) { m_fields.set(&Fields::isBind, value); }
    // The binding rule: the vehicle's login answer names this phone ("PhoneId"
    // equal to the device-token hash). Without a token the phone cannot be the
    // one bound, whatever the answer holds (an empty "PhoneId" included).
    static bool isPhoneBound(const QString &phoneId, const QString &deviceTokenString)
    {
        return !deviceTokenString.isEmpty() && phoneId == deviceTokenString;
    }

private:
    TerminalIDManager() = default;
    struct Fields
    {
        QString terminalID;
        QString userID;
        bool isSingleUser = false;
        bool isBind = false;
    };
    GuardedFields<Fields> m_fields;
};
