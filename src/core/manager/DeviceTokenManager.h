#pragma once

#include <QByteArray>
#include <QMutex>

// The push device token, kept in the documents folder's "kDeviceTokenFile"
// (a property-list dictionary {"deviceToken": data}). Safe from any thread.
class DeviceTokenManager
{
public:
    static constexpr char kDeviceTokenFile[] = "kDeviceTokenFile";
    static constexpr char deviceTokenKey[] = "deviceToken";

    static DeviceTokenManager &sharedInstance();
    // Tests: reads the file again from AppPaths.
    void resetForTest() { load(); }

    // Empty while none is known.
    QByteArray deviceToken() const;
    void setDeviceToken(const QByteArray &deviceToken);
    // Writes the token's file; does nothing (false) while no token is set.
    bool save();

private:
    DeviceTokenManager() { load(); }
    void load();

    mutable QMutex m_mutex;
    QByteArray m_deviceToken;
};
