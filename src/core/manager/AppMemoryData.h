#pragma once

#include "core/entities/Alarm.h"
#include "core/entities/CarMsgEntity.h"
#include "core/manager/GuardedFields.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

// The state of the running session, one instance for the process, never
// persisted. Every field reads as a copy and may be used from any thread;
// texts are null when absent, flags start false, numbers 0.
class AppMemoryData
{
public:
    static AppMemoryData &sharedInstance();
    // Tests: every field back to its initial value.
    void resetForTest();

    // Reassembly buffer of the relay links: the unfinished frame that the last
    // read left behind. Used on the main thread only, by the frame splitter and
    // by a link that opens a new connection (which empties it).
    QByteArray &subfferData() { return m_subfferData; }

    // Set once the coordinate table loader has read its file to the end.
    bool fileIsOver() const { return m_fileIsOver.load(); }
    void setFileIsOver(bool over) { m_fileIsOver.store(over); }
    // Builds an Alarm from a remote-notification payload; one that names a
    // vehicle becomes pushAlarm and "goAlarmDetailView" is posted (outside any lock).
    void handlePush(const QVariantMap &payload);
    // deviceTokenString becomes the MD5 of the token's printed description.
    void processDeviceToken(const QByteArray &token);
    // Lower-case hexadecimal MD5 of the text's UTF-8 bytes (32 characters).
    static QString MD5OfString(const QString &text);
    // The platform's printed description of a byte value: "<0a1b2c3d 4e5f...>",
    // lower-case hexadecimal in groups of four bytes.
    static QString describeBytes(const QByteArray &bytes);

    QString settingConfigText() const { return m_fields.get(&Fields::settingConfigText); }
    void setSettingConfigText(const QString &value) { m_fields.set(&Fields::settingConfigText, value); }
    QString settingConfigAddress() const { return m_fields.get(&Fields::settingConfigAddress); }
    void setSettingConfigAddress(const QString &value) { m_fields.set(&Fields::settingConfigAddress, value); }
    bool isSingleUser() const { return m_fields.get(&Fields::isSingleUser); }
    void setIsSingleUser(bool value) { m_fields.set(&Fields::isSingleUser, value); }
    bool isSavePass() const { return m_fields.get(&Fields::isSavePass); }
    void setIsSavePass(bool value) { m_fields.set(&Fields::isSavePass, value); }
    QString userName() const { return m_fields.get(&Fields::userName); }
    void setUserName(const QString &value) { m_fields.set(&Fields::userName, value); }
    QString password() const { return m_fields.get(&Fields::password); }
    void setPassword(const QString &value) { m_fields.set(&Fields::password, value); }
    QString deviceTokenString() const { return m_fields.get(&Fields::deviceTokenString); }
    qint32 socketTag() const { return m_fields.get(&Fields::socketTag); }
    AlarmPtr pushAlarm() const { return m_fields.get(&Fields::pushAlarm); }
    void setPushAlarm(const AlarmPtr &value) { m_fields.set(&Fields::pushAlarm, value); }
    bool isPushAlarm() const { return m_fields.get(&Fields::isPushAlarm); }
    void setIsPushAlarm(bool value) { m_fields.set(&Fields::isPushAlarm, value); }
    bool isDownload() const { return m_fields.get(&Fields::isDownload); }
    void setIsDownload(bool value) { m_fields.set(&Fields::isDownload, value); }
    QString lastDowDate() const { return m_fields.get(&Fields::lastDowDate); }
    void setLastDowDate(const QString &value) { m_fields.set(&Fields::lastDowDate, value); }
    QString lastStartTime() const { return m_fields.get(&Fields::lastStartTime); }
    void setLastStartTime(const QString &value) { m_fields.set(&Fields::lastStartTime, value); }
    QString lastEndTime() const { return m_fields.get(&Fields::lastEndTime); }
    void setLastEndTime(const QString &value) { m_fields.set(&Fields::lastEndTime, value); }
    bool isOnLine() const { return m_fields.get(&Fields::isOnLine); }
    void setIsOnLine(bool value) { m_fields.set(&Fields::isOnLine, value); }
    // nullopt: no current vehicle.
    std::optional<CarMsgEntity> carMsg() const { return m_fields.get(&Fields::carMsg); }
    void setCarMsg(const std::optional<CarMsgEntity> &value) { m_fields.set(&Fields::carMsg, value); }
    QString currentVehicle() const { return m_fields.get(&Fields::currentVehicle); }
    void setCurrentVehicle(const QString &value) { m_fields.set(&Fields::currentVehicle, value); }
    QString loginUser() const { return m_fields.get(&Fields::loginUser); }
    void setLoginUser(const QString &value) { m_fields.set(&Fields::loginUser, value); }
    QVariantMap lastDic() const { return m_fields.get(&Fields::lastDic); }
    void setLastDic(const QVariantMap &value) { m_fields.set(&Fields::lastDic, value); }
    double lastLatitude() const { return m_fields.get(&Fields::lastLatitude); }
    void setLastLatitude(double value) { m_fields.set(&Fields::lastLatitude, value); }
    double lastLongitude() const { return m_fields.get(&Fields::lastLongitude); }
    void setLastLongitude(double value) { m_fields.set(&Fields::lastLongitude, value); }
    QString lastSpeed() const { return m_fields.get(&Fields::lastSpeed); }
    void setLastSpeed(const QString &value) { m_fields.set(&Fields::lastSpeed, value); }
    QString lastTime() const { return m_fields.get(&Fields::lastTime); }
    void setLastTime(const QString &value) { m_fields.set(&Fields::lastTime, value); }
    QString lastAdress() const { return m_fields.get(&Fields::lastAdress); }
    void setLastAdress(const QString &value) { m_fields.set(&Fields::lastAdress, value); }
    QString lastDirection() const { return m_fields.get(&Fields::lastDirection); }
    void setLastDirection(const QString &value) { m_fields.set(&Fields::lastDirection, value); }
    // The map layer's marker of the last position, held without knowing its
    // type: store a shared pointer to it, read it back with std::static_pointer_cast.
    std::shared_ptr<void> lastAnnotation() const { return m_fields.get(&Fields::lastAnnotation); }
    void setLastAnnotation(const std::shared_ptr<void> &value) { m_fields.set(&Fields::lastAnnotation, value); }
    bool isPictureProgress() const { return m_fields.get(&Fields::isPictureProgress); }
    void setIsPictureProgress(bool value) { m_fields.set(&Fields::isPictureProgress, value); }
    bool isForMutiCar() const { return m_fields.get(&Fields::isForMutiCar); }
    void setIsForMutiCar(bool value) { m_fields.set(&Fields::isForMutiCar, value); }
    QVariantMap bindInfo() const { return m_fields.get(&Fields::bindInfo); }
    void setBindInfo(const QVariantMap &value) { m_fields.set(&Fields::bindInfo, value); }

private:
    AppMemoryData() = default;

    struct Fields
    {
        QString settingConfigText;
        QString settingConfigAddress;
        bool isSingleUser = false;
        bool isSavePass = false;
        QString userName;
        QString password;
        QString deviceTokenString;
        qint32 socketTag = 0;
        AlarmPtr pushAlarm;
        bool isPushAlarm = false;
        bool isDownload = false;
        QString lastDowDate;
        QString lastStartTime;
        QString lastEndTime;
        bool isOnLine = false;
        std::optional<CarMsgEntity> carMsg;
        QString currentVehicle;
        QString loginUser;
        QVariantMap lastDic;
        double lastLatitude = 0;
        double lastLongitude = 0;
        QString lastSpeed;
        QString lastTime;
        QString lastAdress;
        QString lastDirection;
        std::shared_ptr<void> lastAnnotation;
        bool isPictureProgress = false;
        bool isForMutiCar = false;
        QVariantMap bindInfo;
    };
    GuardedFields<Fields> m_fields;
    QByteArray m_subfferData;
    std::atomic<bool> m_fileIsOver { false };
};
