/*
 * Converts alarm records between the archive's dictionary form, rows of the alarm query and the
 * alarm word of a position report. initWithDictionary and convertToDictionary are the read and
 * write halves of an archive element. The reader keeps texts and the date only when they are
 * stored with those types. The writer replaces absent texts with "" and an absent date with the
 * clock's now, so an element that is written and read back has no absent text. alarmWordText walks
 * one fixed table of bits.
 */
#include "core/entities/Alarm.h"

#include "core/entities/AlarmInfoEntity.h"
#include "core/terminal/PositionRecord.h"
#include "core/util/LooseValue.h"
#include "core/util/PositionTime.h"
#include "platform/Clock.h"

#include <QCoreApplication>

#include <utility>

namespace {
// Takes the value only when it is a QString; a number or any other type under the key yields a
// null text, which the record treats as absent.
QString storedText(const QVariantMap &dictionary, const char *key)
{
    const QVariant value = dictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? LooseValue::stringValue(value) : QString();
}

// One text per evaluated alarm bit, in the order the link tests them.
constexpr std::pair<PositionRecord::AlarmBit, const char *> alarmBitTexts[] = {
    { PositionRecord::EmergencyAlarm, QT_TRANSLATE_NOOP("Alarm", "紧急报警") },
    { PositionRecord::OverspeedAlarm, QT_TRANSLATE_NOOP("Alarm", "超速报警") },
    { PositionRecord::MainPowerLost, QT_TRANSLATE_NOOP("Alarm", "终端主电源掉电") },
    { PositionRecord::VibrationAlarm, QT_TRANSLATE_NOOP("Alarm", "震动报警") },
    { PositionRecord::BrakeAlarm, QT_TRANSLATE_NOOP("Alarm", "刹车报警") },
    { PositionRecord::IllegalIgnition, QT_TRANSLATE_NOOP("Alarm", "车辆非法点火") },
    { PositionRecord::IllegalDoorOpening, QT_TRANSLATE_NOOP("Alarm", "非法开门") },
};
// Keeps this table in step with the bits PositionRecord evaluates: adding a bit there without a
// text here stops the build.
static_assert(std::size(alarmBitTexts) == PositionRecord::EvaluatedAlarms.size());

// Turns a null text into an empty one, so each text key of the element holds a string.
QString textOrEmpty(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

Alarm Alarm::initWithDictionary(const QVariantMap &dictionary)
{
    Alarm alarm;
    alarm.alarmID = storedText(dictionary, alarmIdKey);
    alarm.content = storedText(dictionary, contentKey);
    alarm.latitude = float(LooseValue::doubleValue(dictionary.value(QLatin1String(latitudeKey))));
    alarm.longitude = float(LooseValue::doubleValue(dictionary.value(QLatin1String(longitudeKey))));
    alarm.speed = float(LooseValue::doubleValue(dictionary.value(QLatin1String(speedKey))));
    alarm.state = qint32(LooseValue::intValue(dictionary.value(QLatin1String(stateKey))));
    alarm.vehicle = storedText(dictionary, vehicleKey);
    alarm.title = storedText(dictionary, titleKey);
    const QVariant date = dictionary.value(QLatin1String(dateKey));
    // A date stored under another type, such as a text, leaves the date invalid, which means
    // absent.
    if (date.typeId() == QMetaType::QDateTime)
        alarm.date = date.toDateTime();
    return alarm;
}

QVariantMap Alarm::convertToDictionary() const
{
    QVariantMap dictionary;
    dictionary.insert(QLatin1String(alarmIdKey), textOrEmpty(alarmID));
    dictionary.insert(QLatin1String(contentKey), textOrEmpty(content));
    dictionary.insert(QLatin1String(latitudeKey), double(latitude));
    dictionary.insert(QLatin1String(longitudeKey), double(longitude));
    dictionary.insert(QLatin1String(speedKey), double(speed));
    dictionary.insert(QLatin1String(stateKey), state);
    dictionary.insert(QLatin1String(vehicleKey), textOrEmpty(vehicle));
    dictionary.insert(QLatin1String(titleKey), textOrEmpty(title));
    // An absent date is written as the clock's time at conversion, so the element gets a date
    // while the record itself keeps none.
    dictionary.insert(QLatin1String(dateKey), date.isValid() ? date : Clock::instance().now());
    return dictionary;
}

bool Alarm::isAlarm(const Alarm *alarm)
{
    // A null pointer counts as no alarm; LooseValue::isNullOrEmpty decides which vehicle texts
    // count as missing.
    return alarm && !LooseValue::isNullOrEmpty(alarm->vehicle);
}

AlarmPtr Alarm::fromAlarmInfo(const AlarmInfoEntity &row, const QString &currentVehicle, const QString &chooseAlarmType)
{
    auto alarm = std::make_shared<Alarm>();
    alarm->speed = float(LooseValue::intValue(row.speed));
    // Example: a Latitude text of 31230416 gives 31.230416 degrees. A float keeps about seven
    // significant digits, so the last digit may round.
    alarm->latitude = float(LooseValue::doubleValue(row.latitude) / 1000000.0);
    alarm->longitude = float(LooseValue::doubleValue(row.longitude) / 1000000.0);
    alarm->vehicle = currentVehicle;
    alarm->content = chooseAlarmType;
    // If GPSTime does not parse, the date stays invalid, which means absent.
    alarm->date = PositionTime::parse(row.GPSTime).value_or(QDateTime());
    alarm->state = 0;
    return alarm;
}

QString Alarm::alarmWordText(quint32 alarmWord, QChar terminator)
{
    QString text;
    for (const auto &[bit, bitText] : alarmBitTexts) {
        // Each bit is a shift of 1u, so the bit numbers must stay below 32. Example: a word with
        // the overspeed and brake bits set gives the overspeed text, the terminator, the brake
        // text, then the terminator again.
        if (alarmWord & (1u << bit))
            text += QCoreApplication::translate("Alarm", bitText) + terminator;
    }
    return text;
}
