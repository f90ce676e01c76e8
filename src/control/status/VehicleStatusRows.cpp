/*
 * Turns the held record, its status word, the session's last position and the static info into the
 * row texts of the status screen, and chooses the point an address is looked up for. dynamicValue
 * picks one of three cases: no status word yet (session values), a status word with no held frame
 * (placeholders), or a held frame (texts from the record through timeText, speedText and
 * coordinateText). Each status-bit row reads one bit of the word through the statusBitRows table,
 * indexed by row. Coordinates pass through MapAdjustClass correction before they are shown or
 * looked up.
 */
#include "control/status/VehicleStatusRows.h"

#include "core/geo/MapAdjustClass.h"
#include "core/manager/AppMemoryData.h"
#include "core/service/GetAddress.h"
#include "core/util/LooseValue.h"
#include "core/util/PositionTime.h"

#include <array>

namespace {
struct StatusBitRow
{
    // The bit of the status word this row shows; set and clear are the texts for that bit being 1
    // or 0.
    int bit;
    const char16_t *set;
    const char16_t *clear;
};

// By dynamic row, from LocatedRow to AccRow.
constexpr std::array<StatusBitRow, 9> statusBitRows { {
    { PositionRecord::Positioned, u"定位", u"未定位" },
    { PositionRecord::OilCircuitCut, u"断开", u"正常" },
    { PositionRecord::PowerCircuitCut, u"断开", u"正常" },
    { PositionRecord::Braking, u"刹车", u"未刹车" },
    { PositionRecord::DoorsLocked, u"加锁", u"解锁" },
    { PositionRecord::FrontDoorOpen, u"开", u"关" },
    { PositionRecord::VibrationAlarmOn, u"开", u"关" },
    { PositionRecord::Armed, u"设防", u"解防" },
    { PositionRecord::AccOn, u"开", u"关" },
} };

bool isStatusBitRow(int row)
{
    // Status-bit rows form the contiguous range LocatedRow to AccRow, so row − LocatedRow indexes
    // statusBitRows 0 to 8.
    return row >= VehicleStatusRows::LocatedRow && row <= VehicleStatusRows::AccRow;
}

QString coordinate(const QString &prefix, double value)
{
    // A zero value prints as a bare 0 instead of going through formatF, e.g. 北纬:0.
    return value != 0 ? prefix + LooseValue::formatF(value) : prefix + QStringLiteral("0");
}

QString latitudePrefix()
{
    return QStringLiteral("北纬:");
}

QString longitudePrefix()
{
    return QStringLiteral("东经:");
}
} // namespace

LastPositionValues LastPositionValues::fromSession()
{
    const AppMemoryData &memory = AppMemoryData::sharedInstance();
    // A snapshot of the session's last position values at the moment of the call.
    LastPositionValues values;
    values.lastTime = memory.lastTime();
    values.lastAdress = memory.lastAdress();
    values.lastSpeed = memory.lastSpeed();
    values.lastLatitude = memory.lastLatitude();
    values.lastLongitude = memory.lastLongitude();
    return values;
}

const QStringList &VehicleStatusRows::keyArray()
{
    // Built once, in DynamicRow order; its 14 titles match dynamicRowCount, and viewDidLoad makes
    // one cell per title.
    static const QStringList keys {
        QStringLiteral("卫星时间"), QStringLiteral("车辆位置"), QStringLiteral("行驶速度"), QStringLiteral("定位状态"),
        QStringLiteral("车辆油路"), QStringLiteral("车辆电路"), QStringLiteral("刹车状态"), QStringLiteral("车辆门锁"),
        QStringLiteral("车辆前门"), QStringLiteral("震动报警"), QStringLiteral("设防状态"), QStringLiteral("ACC"),
        QStringLiteral("经度"),     QStringLiteral("纬度"),
    };
    return keys;
}

const QStringList &VehicleStatusRows::skeyArray()
{
    // The 11 titles match staticRowCount; the title at index 6 is the TerminalPhoneRow.
    static const QStringList keys {
        QStringLiteral("车牌颜色"), QStringLiteral("车牌类型"), QStringLiteral("所属车队"), QStringLiteral("运输行业"),
        QStringLiteral("注册日期"), QStringLiteral("到期日期"), QStringLiteral("终端手机"), QStringLiteral("SIM卡号"),
        QStringLiteral("产品编号"), QStringLiteral("终端类型"), QStringLiteral("终端描述"),
    };
    return keys;
}

QString VehicleStatusRows::statusBitText(int row, quint32 status)
{
    if (!isStatusBitRow(row))
        return QString();
    // Example: BrakeRow (6) maps to entry 3, Braking, and shows its set text when that bit of the
    // word is 1.
    const StatusBitRow &bitRow = statusBitRows[size_t(row - LocatedRow)];
    return QString::fromUtf16(status & (1u << bitRow.bit) ? bitRow.set : bitRow.clear);
}

QString VehicleStatusRows::dynamicValue(int row, const Held &held, const LastPositionValues &last,
                                        const QString &address)
{
    if (row < 0 || row >= dynamicRowCount)
        return QString();
    // With a zero status word every row comes from the session: time and address fall back to
    // their own titles when null, and every status-bit row reads 正常.
    if (held.status == 0) {
        // Nothing known from the terminal yet (or it reports no status):
        // the last values the session kept.
        switch (row) {
        case SatelliteTimeRow:
            return last.lastTime.isNull() ? keyArray().at(row) : last.lastTime;
        case PositionRow:
            return last.lastAdress.isNull() ? keyArray().at(row) : last.lastAdress;
        case SpeedRow:
            return QStringLiteral("%1公里/小时").arg(LooseValue::intValue(last.lastSpeed));
        case LongitudeRow:
            return coordinate(longitudePrefix(), last.lastLongitude);
        case LatitudeRow:
            return coordinate(latitudePrefix(), last.lastLatitude);
        default:
            return QStringLiteral("正常");
        }
    }
    // With a nonzero word the status-bit rows read it even when no frame is held, since clearData
    // keeps the word.
    if (isStatusBitRow(row))
        return statusBitText(row, held.status);
    // No frame is held: time and position show their titles as placeholders, and speed and
    // coordinates show zeros.
    if (!held.hasData) {
        switch (row) {
        case SatelliteTimeRow:
        case PositionRow:
            return keyArray().at(row);
        case SpeedRow:
            return QStringLiteral("0公里/小时");
        case LongitudeRow:
            return longitudePrefix() + QStringLiteral("0");
        default:
            return latitudePrefix() + QStringLiteral("0");
        }
    }
    // When a frame is held but its record is absent, the helpers below return empty texts for
    // time, speed and coordinates.
    switch (row) {
    case SatelliteTimeRow:
        return timeText(held.record, last);
    case PositionRow:
        // The position row shows the text addressForRow chose, not anything taken from the record.
        return address;
    case SpeedRow:
        return speedText(held.record, last);
    case LongitudeRow:
        return coordinateText(held.record, LongitudeKind, last).value_or(QString());
    default:
        return coordinateText(held.record, LatitudeKind, last).value_or(QString());
    }
}

QString VehicleStatusRows::timeText(const std::optional<PositionRecord> &record, const LastPositionValues &last)
{
    if (!record || record->timeIsZero())
        return QString();
    const QString text = record->timeText();
    // A terminal clock gone wrong is not believed: the last time shown stays.
    if (PositionTime::isPastCutOff(text))
        return last.lastTime;
    return text;
}

QString VehicleStatusRows::speedText(const std::optional<PositionRecord> &record, const LastPositionValues &last)
{
    if (!record)
        return QString();
    // Integer division drops the tenths: 257 tenths give 25 km/h; below 10 tenths the speed is 0
    // and the session speed is shown instead.
    qint64 kmh = record->speedTenths() / 10;
    if (kmh == 0)
        kmh = LooseValue::intValue(last.lastSpeed);
    return QStringLiteral("%1公里/小时").arg(kmh);
}

std::optional<QString> VehicleStatusRows::coordinateText(const std::optional<PositionRecord> &record, int kind,
                                                         const LastPositionValues &last)
{
    // The kind is checked before the record, so an unknown kind gives nullopt even when there is
    // no record.
    if (kind != LatitudeKind && kind != LongitudeKind)
        return std::nullopt;
    if (!record)
        return QString();
    const bool latitude = kind == LatitudeKind;
    // The corrected value of the requested axis, computed from both raw coordinates.
    const double corrected
        = MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(record->latitude(), record->longitude(), latitude);
    const QString prefix = latitude ? latitudePrefix() : longitudePrefix();
    if (corrected != 0)
        return prefix + LooseValue::formatF(corrected);
    // A corrected value of 0 falls back on the session's last coordinate for the same axis.
    return coordinate(prefix, latitude ? last.lastLatitude : last.lastLongitude);
}

std::optional<VehicleStatusRows::LookupPoint>
VehicleStatusRows::lookupPoint(const std::optional<PositionRecord> &record, const LastPositionValues &last)
{
    if (!record)
        return std::nullopt;
    // Divided in single precision, as the lookup always has been: the texts
    // (and so the geocoders' answers) stay those of earlier versions.
    const double latitude = double(float(record->latitudeMillionths()) / 1000000.0f);
    const double longitude = double(float(record->longitudeMillionths()) / 1000000.0f);
    LookupPoint point;
    point.latitude
        = LooseValue::formatF(MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 1));
    point.longitude
        = LooseValue::formatF(MapAdjustClass::returnNewJingduOrWeiduValue_theoldWeidu(latitude, longitude, 0));
    if (LooseValue::doubleValue(point.longitude) == 0)
        return std::nullopt;
    const qint64 latitudeWhole = LooseValue::intValue(point.latitude);
    const qint64 longitudeWhole = LooseValue::intValue(point.longitude);
    // Example: whole parts 0 and 0 keep the point; a corrected 5.2, 120.3 has a latitude whole
    // part of 5, below 11, so the session's last coordinates are used instead.
    const bool anyWhole = latitudeWhole != 0 || longitudeWhole != 0;
    const bool outsideBox = latitudeWhole > 59 || latitudeWhole < 11 || longitudeWhole < 71 || longitudeWhole > 149;
    if (anyWhole && outsideBox) {
        point.latitude = LooseValue::formatF(last.lastLatitude);
        point.longitude = LooseValue::formatF(last.lastLongitude);
    }
    return point;
}

QString VehicleStatusRows::lookUpAddress(const LookupPoint &point)
{
    // GetAddress::addressOf takes the longitude first, then the latitude.
    return GetAddress::addressOf(point.longitude, point.latitude);
}

QString VehicleStatusRows::staticValue(int row, const std::optional<VehicleStaticInfoEntity> &info,
                                       const CarMsgEntity &carMsg)
{
    // The terminal phone comes from the vehicle record, so this row has a value even before the
    // static info arrives.
    if (row == TerminalPhoneRow)
        return carMsg.TerminalID;
    if (!info)
        return QString();
    switch (row) {
    // Cases follow skeyArray's order; row 6 is handled above.
    case 0:
        return info->VehicleColorName;
    case 1:
        return info->VehicleTypeName;
    case 2:
        return info->DepartmentName;
    case 3:
        return info->TransTypeName;
    case 4:
        return info->RegisterDate;
    case 5:
        return info->EndServerDate;
    case 7:
        return info->SimNo;
    case 8:
        return info->ProductId;
    case 9:
        return info->TerminalTypeName;
    case 10:
        return info->Description;
    default:
        return QString();
    }
}
