/*
 * Singleton access, loading and saving of the push device token; the file is read and written
 * through FileUtility outside the mutex, which guards only the in-memory copy.
 */
#include "core/manager/DeviceTokenManager.h"

#include "core/util/FileUtility.h"

DeviceTokenManager &DeviceTokenManager::sharedInstance()
{
    static DeviceTokenManager instance;
    return instance;
}

void DeviceTokenManager::load()
{
    const auto stored = FileUtility::dictionaryFromDocumentPath(QLatin1String(kDeviceTokenFile));
    const QVariant token = stored ? stored->value(QLatin1String(deviceTokenKey)) : QVariant();
    QMutexLocker lock(&m_mutex);
    // A missing or unreadable file, or a value that is not data, leaves the token empty.
    m_deviceToken = token.typeId() == QMetaType::QByteArray ? token.toByteArray() : QByteArray();
}

QByteArray DeviceTokenManager::deviceToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_deviceToken;
}

void DeviceTokenManager::setDeviceToken(const QByteArray &deviceToken)
{
    QMutexLocker lock(&m_mutex);
    m_deviceToken = deviceToken;
}

bool DeviceTokenManager::save()
{
    // A copy taken under the lock, so the file write runs without holding it.
    const QByteArray token = deviceToken();
    if (token.isEmpty())
        return false;
    return FileUtility::writeDictionary({ { QLatin1String(deviceTokenKey), token } }, QLatin1String(kDeviceTokenFile));
}
