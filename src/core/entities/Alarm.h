#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

struct AlarmInfoEntity;

// One alarm that reached the phone: a push, a custom push message, alarm bits
// of a position report, or a row of the alarm query opened for display.
// Records are shared as AlarmPtr and found again by identity (the same
// pointer), never by comparing fields. Texts are null when absent; an invalid
// date is absent.
struct Alarm
{
    QString alarmID;
    QString content;
    // Degrees (WGS-84) and km/h, in single precision as the archive stores them.
    float latitude = 0;
    float longitude = 0;
    float speed = 0;
    // 0 unread, 1 read.
    qint32 state = 0;
    // Plate, upper-cased by the builders; an alarm without one is never announced.
    QString vehicle;
    QString title;
    QDateTime date;

    // Keys of the dictionary form (the archive file's elements).
    static constexpr char alarmIdKey[] = "alarm_id";
    static constexpr char contentKey[] = "content_key";
    static constexpr char latitudeKey[] = "latitude_key";
    static constexpr char longitudeKey[] = "longitude_key";
    static constexpr char speedKey[] = "speed_key";
    static constexpr char stateKey[] = "state_key";
    static constexpr char vehicleKey[] = "vehicle_key";
    static constexpr char titleKey[] = "title_key";
    static constexpr char dateKey[] = "date_key";

    // A record from the dictionary form: numbers by their loose value (absent:
    // 0); texts and the date only when stored as such (absent or of another
    // type: absent).
    static Alarm initWithDictionary(const QVariantMap &dictionary);
    // The dictionary form: absent texts become "", an absent date the Clock's now.
    QVariantMap convertToDictionary() const;

    // Whether the alarm names a vehicle (not absent, "", "(null)" or "null"):
    // only such alarms are announced and archived.
    static bool isAlarm(const Alarm *alarm);

    // The record shown for a row of the alarm query: speed the row's integer
    // speed, position the row's millionths / 1,000,000, vehicle the current
    // plate, content the chosen alarm type, date GPSTime read as local
    // "yyyy-MM-dd HH:mm:ss", unread. Such an alarm is never archived.
    static std::shared_ptr<Alarm> fromAlarmInfo(const AlarmInfoEntity &row, const QString &currentVehicle,
                                                const QString &chooseAlarmType);

    // The texts of the alarm bits set in a position record's alarm word, in
    // the order the link tests them, each followed by the terminator; empty
    // when none of those bits is set. The alarm built from a report and the
    // alarm-text screen both read the bits through this one table.
    static QString alarmWordText(quint32 alarmWord, QChar terminator);
};

using AlarmPtr = std::shared_ptr<Alarm>;
Q_DECLARE_METATYPE(AlarmPtr)
