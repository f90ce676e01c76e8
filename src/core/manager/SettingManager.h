#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class SecretStore;

// The application's persistent settings: one property-list dictionary in
// "kSettingFile.plist" in the documents folder, read once at first use and
// rewritten whole (atomically, owner-only) by every saving setter and save().
// A missing, unreadable or malformed file counts as missing (first-run
// defaults; an unreadable file is first kept aside as
// "kSettingFile.plist.unreadable"). A key whose value has the wrong type reads
// as absent.
//
// Passwords never reach the file: they live in SecretStore, keyed by the stored
// user name and the current web-service address; the "password" key is never
// written (one found in an old file is moved to the secret store).
//
// Safe from any thread.
class SettingManager
{
public:
    static constexpr char kSettingFile[] = "kSettingFile.plist";
    static constexpr char kSettingUpdateServerAddressKey[] = "kSettingUpdateServerAddressKey";
    static constexpr char kSettingUpdateServerAddressKeyText[] = "kSettingUpdateServerAddressKeyText";
    static constexpr char kSettingCoursePlaybackZeroVelocityDownloadKey[]
        = "kSettingCoursePlaybackZeroVelocityDownloadKey";
    static constexpr char kSettingCoursePlaybackStyleLineOnKey[] = "kSettingCoursePlaybackStyleLineOnKey";
    static constexpr char kSettingCoursePlaySpeedKey[] = "kSettingCoursePlaySpeedKey";
    static constexpr char kSettingPositionShow[] = "kSettingPositionShow";
    static constexpr char isGroupKey[] = "isGroup";
    static constexpr char shouldAutoLoginKey[] = "should_auto_login";
    static constexpr char bindInfosKey[] = "bindInfos";
    static constexpr char curTerminalIDKey[] = "curTerminalID";
    static constexpr char userNameKey[] = "userName";
    static constexpr char passwordKey[] = "password";

    // The server-group label of the standard group.
    static QString standardGroupText() { return QStringLiteral("部标"); }

    static SettingManager &sharedInstance();
    // Tests: reads the settings file again from AppPaths (first run when missing).
    void resetForTest();

    // The whole dictionary (a copy) and single keys, for the settings screens
    // that write their own keys; a null value removes the key. Writing
    // "password" here goes to the secret store like storePassword().
    QVariantMap settingDictionary() const;
    QVariant settingValue(const QString &key) const;
    void setSettingValue(const QString &key, const QVariant &value);
    // Writes the whole dictionary to the settings file; false when that failed
    // (the file then keeps its previous content, the change stays in memory).
    bool save();

    bool isGroupUserLogin() const;
    void setGroupUserLogin(bool isGroup);
    bool shouldAutoLogin() const;
    void setShouldAutoLogin(bool shouldAutoLogin);
    // False for a null terminal ID or no binding stored.
    bool isBindFor(const QString &terminalID) const;
    // Does nothing (and does not save) for a null terminal ID.
    void setIsBind(bool isBind, const QString &terminalID);
    QString curTerminalID() const;
    // Not saved: reaches the file with the next save. A null ID removes the key.
    void setCurTerminalID(const QString &terminalID);

    // A null argument removes its key (its password); the password goes to the secret store.
    void storeUserName(const QString &userName, const QString &password);
    QString userName() const;
    QString password() const;
    void storePassword(const QString &password);
    // True, with both outputs set, only when a user name and its password are stored;
    // otherwise false and the outputs are left as they were.
    bool getUserName(QString &userName, QString &password) const;

    // Texts as stored (null when absent or not a text).
    QString getUpdateServerAddress() const;
    QString getUpdateServerAddressText() const;
    // Text or number as stored (callers take its integer, decimal or boolean
    // value); an invalid QVariant when absent or of another type.
    QVariant getCoursePlaybackZeroVelocityDownload() const;
    QVariant getPositionShow() const;
    QVariant getCoursePlaySpeed() const;
    QVariant getCoursePlayMethod() const;
    // Boolean value of the line-style key; when absent, true is stored in memory and returned.
    bool isCoursePlaybackStyleLineOn();

    // The store that holds the passwords (the process's shared one, with the
    // backend of the deployment configuration).
    static SecretStore &secretStore();

private:
    SettingManager();
    void load();
    QVariant looseLocked(const char *key) const;
    QString textLocked(const char *key) const;
    void setAndSave(const char *key, const QVariant &value);
    void setPasswordFor(const QString &userName, const QString &password);

    mutable QMutex m_mutex;
    // Serialises file writes, so that the last save always writes the latest state.
    QMutex m_saveMutex;
    QVariantMap m_settingDictionary;
};
