/*
 * Reads and writes per-plate values in small dictionary files: each call loads the whole file, and
 * a store inserts the value under the current plate and rewrites the file.
 */
#include "core/manager/MoreViewUtility.h"

#include "core/manager/AppMemoryData.h"
#include "core/util/FileUtility.h"
#include "core/util/LooseValue.h"

namespace {
QVariant storedForPlate(const char *file)
{
    const QString plate = AppMemoryData::sharedInstance().currentVehicle();
    if (plate.isNull())
        return QVariant();
    return FileUtility::dictionaryFromDocumentPath(QLatin1String(file)).value_or(QVariantMap()).value(plate);
}

void storeForPlate(const char *file, const QVariant &value)
{
    const QString plate = AppMemoryData::sharedInstance().currentVehicle();
    if (plate.isNull())
        return;
    const QString name = QLatin1String(file);
    auto stored = FileUtility::dictionaryFromDocumentPath(name);
    // When the file exists but cannot be read and cannot be set aside either, nothing is written,
    // so its contents are not replaced by a map holding only this plate.
    if (!stored && FileUtility::isFileExistInDocumentPath(name)
        && !FileUtility::setAsideUnreadable(FileUtility::fullPathInDocument(name)))
        return;
    QVariantMap values = stored.value_or(QVariantMap());
    values.insert(plate, value);
    FileUtility::writeDictionary(values, name);
}
} // namespace

bool MoreViewUtility::getIsBandAlarm()
{
    const QVariant value = storedForPlate(alarmBindFile);
    // Only the exact text "YES" counts; a stored boolean or any other type reads as false.
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("YES");
}

void MoreViewUtility::setBandAlarm(const QString &value)
{
    // A null text is ignored, so this setter never removes a plate's entry.
    if (!value.isNull())
        storeForPlate(alarmBindFile, value);
}

double MoreViewUtility::getPaySpeed()
{
    return LooseValue::doubleValue(storedForPlate(coursePaySpeedFile));
}

void MoreViewUtility::setPaySpeed(double speed)
{
    storeForPlate(coursePaySpeedFile, speed);
}
