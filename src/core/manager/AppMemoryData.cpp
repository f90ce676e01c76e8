/*
 * Session state methods: the singleton, the test reset, building a pushed alarm from a
 * notification payload, and hashing the device token. handlePush reads loosely typed payload
 * values through LooseValue and hands a kept alarm to pushAlarm. processDeviceToken chains
 * describeBytes and MD5OfString, so the stored token is the MD5 of the printed description, not of
 * the raw bytes.
 */
#include "core/manager/AppMemoryData.h"

#include "core/util/LooseValue.h"
#include "core/util/NotificationCenter.h"
#include "core/util/NotificationNames.h"
#include "platform/Clock.h"

#include <QCryptographicHash>

AppMemoryData &AppMemoryData::sharedInstance()
{
    static AppMemoryData instance;
    return instance;
}

void AppMemoryData::resetForTest()
{
    // The guarded fields go back to their defaults under their own lock; the frame buffer and the
    // end-of-file flag live outside them and are reset one by one.
    m_fields.reset();
    m_subfferData.clear();
    m_fileIsOver.store(false);
}

void AppMemoryData::handlePush(const QVariantMap &payload)
{
    auto alarm = std::make_shared<Alarm>();
    alarm->state = 0;
    alarm->content = LooseValue::stringValue(
        LooseValue::mapValue(payload.value(QStringLiteral("aps"))).value(QStringLiteral("alert")));
    // Millionths of a degree and tenths of km/h, divided in single precision as the phone did.
    const QVariantMap lonLat = LooseValue::mapValue(payload.value(QStringLiteral("LonLat")));
    alarm->latitude = float(LooseValue::doubleValue(lonLat.value(QStringLiteral("Lat")))) / 1000000.0f;
    alarm->longitude = float(LooseValue::doubleValue(lonLat.value(QStringLiteral("Lon")))) / 1000000.0f;
    alarm->speed = float(LooseValue::doubleValue(payload.value(QStringLiteral("Speed")))) / 10.0f;
    // Tested as sent: upper-cased first, "null" would pass as the plate "NULL".
    const QString vehicle = LooseValue::stringValue(payload.value(QStringLiteral("Vehicle")));
    alarm->vehicle = vehicle.toUpper();
    alarm->date = Clock::instance().now();
    // A payload with no vehicle, or an empty one, ends here: the built alarm is dropped and
    // nothing is posted.
    if (LooseValue::isNullOrEmpty(vehicle))
        return;
    setPushAlarm(alarm);
    NotificationCenter::defaultCenter().post(QLatin1String(NotificationNames::goAlarmDetailView));
}

void AppMemoryData::processDeviceToken(const QByteArray &token)
{
    m_fields.set(&Fields::deviceTokenString, MD5OfString(describeBytes(token)));
}

QString AppMemoryData::MD5OfString(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString AppMemoryData::describeBytes(const QByteArray &bytes)
{
    QString text = QStringLiteral("<");
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // A blank goes before every fourth byte after the first, so the five bytes 0a 1b 2c 3d 4e
        // give "<0a1b2c3d 4e>" and no bytes give "<>".
        if (i > 0 && i % 4 == 0)
            text += u' ';
        text += QString::fromLatin1(bytes.mid(i, 1).toHex());
    }
    return text + u'>';
}
