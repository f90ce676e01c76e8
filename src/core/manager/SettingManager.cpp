/*
 * Keeps the application settings as one dictionary, held in memory under m_mutex and mirrored in
 * the documents folder's settings file, while the password lives only in the secret store, keyed
 * by user name and update server address. The constructor loads the file, or writes defaults when
 * there is none. Setters named with AndSave, the bind and login setters write the file at once;
 * setSettingValue and setCurTerminalID change memory only until the next save. Saves are
 * serialised by m_saveMutex and write a snapshot, so readers are not held up by file work.
 */
#include "core/manager/SettingManager.h"

#include "core/util/Deployment.h"
#include "core/util/FileUtility.h"
#include "core/util/LooseValue.h"
#include "platform/SecretStore.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcSettings, "quonda.core.settings")

namespace {
// Only scalar values count as settings values; lists, maps and data read as absent through
// looseLocked and isBindFor.
bool isLoose(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString settingsPath()
{
    return FileUtility::fullPathInDocument(QLatin1String(SettingManager::kSettingFile));
}
} // namespace

SettingManager &SettingManager::sharedInstance()
{
    static SettingManager instance;
    return instance;
}

// The backend is configured from Deployment's SecretBackend once per process, before the shared
// store is first handed out; concurrent first calls configure it only once.
SecretStore &SettingManager::secretStore()
{
    static std::once_flag configured;
    std::call_once(configured, [] {
        SecretStore::configureShared(SecretStore::backendFromName(Deployment::value(Deployment::SecretBackend)));
    });
    return SecretStore::sharedInstance();
}

SettingManager::SettingManager()
{
    load();
}

void SettingManager::resetForTest()
{
    load();
}

void SettingManager::load()
{
    const QString path = settingsPath();
    std::optional<QVariantMap> stored;
    // No file means defaults; a file that exists but cannot be read is warned about and set aside,
    // then the defaults below are used and written.
    if (QFileInfo::exists(path)) {
        stored = FileUtility::dictionaryFromDocumentPath(QLatin1String(kSettingFile));
        if (!stored) {
            qCWarning(lcSettings) << "settings file unreadable, starting with the defaults";
            FileUtility::setAsideUnreadable(path);
        }
    }

    // Legacy values are copied out under the lock and handed to the secret store only after it is
    // released, because setPasswordFor reads the server address, which takes m_mutex again.
    bool saveNow = false;
    QString legacyUser;
    QString legacyPassword;
    {
        QMutexLocker lock(&m_mutex);
        if (stored) {
            m_settingDictionary = *stored;
            // A password written by an older version moves to the secret store
            // and leaves the file at once.
            if (m_settingDictionary.contains(QLatin1String(passwordKey))) {
                legacyPassword = textLocked(passwordKey);
                legacyUser = textLocked(userNameKey);
                m_settingDictionary.remove(QLatin1String(passwordKey));
                saveNow = true;
            }
        } else {
            // The update server address comes from the deployment, and both playback options are
            // stored as the texts "1" and "0".
            m_settingDictionary = QVariantMap {
                { QLatin1String(kSettingUpdateServerAddressKey), Deployment::value(Deployment::StandardGroupAddress) },
                { QLatin1String(kSettingUpdateServerAddressKeyText), standardGroupText() },
                { QLatin1String(kSettingCoursePlaybackZeroVelocityDownloadKey), QStringLiteral("1") },
                { QLatin1String(kSettingCoursePlaybackStyleLineOnKey), QStringLiteral("0") },
            };
            saveNow = true;
        }
    }
    // The password moves only when both it and the user name were stored as text; otherwise it is
    // still removed from the file and lost.
    if (!legacyPassword.isNull() && !legacyUser.isNull())
        setPasswordFor(legacyUser, legacyPassword);
    if (saveNow)
        save();
}

QVariantMap SettingManager::settingDictionary() const
{
    QMutexLocker lock(&m_mutex);
    return m_settingDictionary;
}

QVariant SettingManager::settingValue(const QString &key) const
{
    // The password key is answered from the secret store and never from the dictionary.
    if (key == QLatin1String(passwordKey)) {
        const QString stored = password();
        return stored.isNull() ? QVariant() : QVariant(stored);
    }
    QMutexLocker lock(&m_mutex);
    return m_settingDictionary.value(key);
}

void SettingManager::setSettingValue(const QString &key, const QVariant &value)
{
    if (key == QLatin1String(passwordKey)) {
        storePassword(value.typeId() == QMetaType::QString ? value.toString() : QString());
        return;
    }
    QMutexLocker lock(&m_mutex);
    // An invalid or null value removes the key instead of storing it.
    if (value.isValid() && !value.isNull())
        m_settingDictionary.insert(key, value);
    else
        m_settingDictionary.remove(key);
}

bool SettingManager::save()
{
    // Held across the whole write, so two saves never interleave; the dictionary lock is held only
    // while copying.
    QMutexLocker saving(&m_saveMutex);
    QVariantMap snapshot;
    {
        QMutexLocker lock(&m_mutex);
        snapshot = m_settingDictionary;
    }
    // Strips the password key again, so the file never carries one even if it reached the
    // dictionary.
    snapshot.remove(QLatin1String(passwordKey));
    const bool ok = FileUtility::writeDictionary(snapshot, QLatin1String(kSettingFile));
    if (!ok)
        qCWarning(lcSettings) << "settings not saved";
    return ok;
}

void SettingManager::setAndSave(const char *key, const QVariant &value)
{
    setSettingValue(QLatin1String(key), value);
    save();
}

QVariant SettingManager::looseLocked(const char *key) const
{
    // The caller must already hold m_mutex. A missing or non-scalar value gives an invalid
    // QVariant.
    const QVariant value = m_settingDictionary.value(QLatin1String(key));
    return isLoose(value) ? value : QVariant();
}

QString SettingManager::textLocked(const char *key) const
{
    const QVariant value = m_settingDictionary.value(QLatin1String(key));
    // Only a stored text is returned; a number or boolean under the key reads as a null string.
    return value.typeId() == QMetaType::QString ? LooseValue::stringValue(value) : QString();
}

bool SettingManager::isGroupUserLogin() const
{
    QMutexLocker lock(&m_mutex);
    return LooseValue::boolValue(looseLocked(isGroupKey));
}

void SettingManager::setGroupUserLogin(bool isGroup)
{
    setAndSave(isGroupKey, isGroup);
}

bool SettingManager::shouldAutoLogin() const
{
    QMutexLocker lock(&m_mutex);
    return LooseValue::boolValue(looseLocked(shouldAutoLoginKey));
}

void SettingManager::setShouldAutoLogin(bool shouldAutoLogin)
{
    setAndSave(shouldAutoLoginKey, shouldAutoLogin);
}

bool SettingManager::isBindFor(const QString &terminalID) const
{
    if (terminalID.isNull())
        return false;
    QMutexLocker lock(&m_mutex);
    const QVariant bindInfos = m_settingDictionary.value(QLatin1String(bindInfosKey));
    // The entry must be a map of terminal ids to scalars; anything else means not bound.
    if (bindInfos.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant bound = bindInfos.toMap().value(terminalID);
    return isLoose(bound) && LooseValue::boolValue(bound);
}

void SettingManager::setIsBind(bool isBind, const QString &terminalID)
{
    if (terminalID.isNull())
        return;
    {
        QMutexLocker lock(&m_mutex);
        const QVariant stored = m_settingDictionary.value(QLatin1String(bindInfosKey));
        // A non-map value under the key is replaced by a fresh map, so its old content is
        // discarded.
        QVariantMap bindInfos = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
        bindInfos.insert(terminalID, isBind);
        m_settingDictionary.insert(QLatin1String(bindInfosKey), bindInfos);
    }
    save();
}

QString SettingManager::curTerminalID() const
{
    QMutexLocker lock(&m_mutex);
    return textLocked(curTerminalIDKey);
}

void SettingManager::setCurTerminalID(const QString &terminalID)
{
    // Changes memory only; the file keeps the old id until some later save.
    setSettingValue(QLatin1String(curTerminalIDKey), terminalID.isNull() ? QVariant() : QVariant(terminalID));
}

void SettingManager::storeUserName(const QString &userName, const QString &password)
{
    // A null user name removes the key, while its password is kept under the empty name by
    // setPasswordFor.
    setSettingValue(QLatin1String(userNameKey), userName.isNull() ? QVariant() : QVariant(userName));
    setPasswordFor(userName, password);
    save();
}

QString SettingManager::userName() const
{
    QMutexLocker lock(&m_mutex);
    return textLocked(userNameKey);
}

QString SettingManager::password() const
{
    // The lookup uses the current user name and server address, so after either changes the
    // earlier password is not found and an empty string comes back.
    return secretStore().password(userName(), getUpdateServerAddress()).value_or(QString());
}

void SettingManager::storePassword(const QString &password)
{
    setPasswordFor(userName(), password);
    // Nothing of the password is in the file; saving keeps the other keys' changes as before.
    save();
}

void SettingManager::setPasswordFor(const QString &userName, const QString &password)
{
    // A null user name keys the password under the empty name, as the file once held it without one.
    const QString user = userName.isNull() ? QStringLiteral("") : userName;
    // A null password deletes the stored one; an empty but non-null one is stored as it is.
    if (password.isNull())
        secretStore().removePassword(user, getUpdateServerAddress());
    else
        secretStore().setPassword(user, getUpdateServerAddress(), password);
}

// Fills both outputs only on success; they are left untouched when the user name or its password
// is missing.
bool SettingManager::getUserName(QString &userName, QString &password) const
{
    const QString storedUser = this->userName();
    if (storedUser.isNull())
        return false;
    const auto storedPassword = secretStore().password(storedUser, getUpdateServerAddress());
    if (!storedPassword)
        return false;
    userName = storedUser;
    password = *storedPassword;
    return true;
}

QString SettingManager::getUpdateServerAddress() const
{
    QMutexLocker lock(&m_mutex);
    return textLocked(kSettingUpdateServerAddressKey);
}

QString SettingManager::getUpdateServerAddressText() const
{
    QMutexLocker lock(&m_mutex);
    return textLocked(kSettingUpdateServerAddressKeyText);
}

// The playback getters return the raw scalar, or an invalid QVariant when the key is absent or
// holds a list or map; converting it is up to the caller.
QVariant SettingManager::getCoursePlaybackZeroVelocityDownload() const
{
    QMutexLocker lock(&m_mutex);
    return looseLocked(kSettingCoursePlaybackZeroVelocityDownloadKey);
}

QVariant SettingManager::getPositionShow() const
{
    QMutexLocker lock(&m_mutex);
    return looseLocked(kSettingPositionShow);
}

QVariant SettingManager::getCoursePlaySpeed() const
{
    QMutexLocker lock(&m_mutex);
    return looseLocked(kSettingCoursePlaySpeedKey);
}

QVariant SettingManager::getCoursePlayMethod() const
{
    QMutexLocker lock(&m_mutex);
    return looseLocked(kSettingCoursePlaybackStyleLineOnKey);
}

bool SettingManager::isCoursePlaybackStyleLineOn()
{
    QMutexLocker lock(&m_mutex);
    const QVariant value = looseLocked(kSettingCoursePlaybackStyleLineOnKey);
    // A missing or non-scalar value becomes true in memory only, without a save, so the file keeps
    // lacking it until another change is written.
    if (!value.isValid()) {
        m_settingDictionary.insert(QLatin1String(kSettingCoursePlaybackStyleLineOnKey), true);
        return true;
    }
    return LooseValue::boolValue(value);
}
