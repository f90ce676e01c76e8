#pragma once

#include "core/entities/CarMsgEntity.h"
#include "core/entities/VehicleStaticInfoEntity.h"
#include "core/terminal/PositionRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

// The last known position that the session keeps (AppMemoryData), which the
// status rows show where the terminal's record says nothing usable.
struct LastPositionValues
{
    QString lastTime;
    QString lastAdress;
    QString lastSpeed;
    double lastLatitude = 0;
    double lastLongitude = 0;

    // A copy of the session's values now.
    static LastPositionValues fromSession();
};

// The texts of the vehicle status screen, free of widgets: the titles, the
// value of every row from the record held (if any), its status word and the
// last known values, and the address lookup's decisions. Pure except for
// lookUpAddress, which blocks on the geocoders.
class VehicleStatusRows
{
public:
    static constexpr int dynamicRowCount = 14;
    static constexpr int staticRowCount = 11;

    enum DynamicRow {
        SatelliteTimeRow,
        PositionRow,
        SpeedRow,
        LocatedRow,
        OilCircuitRow,
        PowerCircuitRow,
        BrakeRow,
        DoorLockRow,
        FrontDoorRow,
        VibrationRow,
        ArmedRow,
        AccRow,
        LongitudeRow,
        LatitudeRow,
    };
    enum StaticRow { TerminalPhoneRow = 6 };
    // Kinds of getLongitudeAndLatitudeFromData.
    enum CoordinateKind { LatitudeKind = 1001, LongitudeKind = 1002 };

    // What the screen holds: whether a position frame is held, its record
    // when the frame carries a whole one, and the status word of the last
    // record (kept when the frame is dropped).
    struct Held
    {
        bool hasData = false;
        std::optional<PositionRecord> record;
        quint32 status = 0;
    };

    // Row titles, in row order.
    static const QStringList &keyArray();
    static const QStringList &skeyArray();

    // The value of a dynamic row. address is what the position row shows
    // while a record with a known status is held (the last address until the
    // lookup for that record has ended).
    static QString dynamicValue(int row, const Held &held, const LastPositionValues &last, const QString &address);
    // A status-bit row (LocatedRow to AccRow) for a known status word.
    static QString statusBitText(int row, quint32 status);

    // The satellite time of the record: its time text, or the last known time
    // when the terminal's time lies past the cut-off of PositionTime. Empty
    // for no record and for a time of all zeros.
    static QString timeText(const std::optional<PositionRecord> &record, const LastPositionValues &last);
    // "%d公里/小时" with the whole km/h, or with the last known speed when the
    // record's is 0. Empty for no record.
    static QString speedText(const std::optional<PositionRecord> &record, const LastPositionValues &last);
    // "北纬:%f" / "东经:%f" of the corrected coordinate, falling back on the
    // last known one, else "北纬:0" / "东经:0". Empty for no record; absent for
    // another kind.
    static std::optional<QString> coordinateText(const std::optional<PositionRecord> &record, int kind,
                                                 const LastPositionValues &last);

    // The corrected position an address is looked up for, as "%f" texts.
    struct LookupPoint
    {
        QString latitude;
        QString longitude;
        bool operator==(const LookupPoint &) const = default;
    };
    // Absent when nothing is to be looked up (no record, or a corrected
    // longitude of 0): the address row then shows the last address. A
    // position outside the plausible box (latitude 11 to 59, longitude 71 to
    // 149 in whole degrees, unless both whole parts are 0) is replaced by the
    // last known one.
    static std::optional<LookupPoint> lookupPoint(const std::optional<PositionRecord> &record,
                                                  const LastPositionValues &last);
    // The primary geocoder's address, else the fallback's (possibly empty).
    // Blocking: workers only.
    static QString lookUpAddress(const LookupPoint &point);

    // The value of a static row: the terminal phone from the vehicle record,
    // the others from the static information (empty while there is none).
    static QString staticValue(int row, const std::optional<VehicleStaticInfoEntity> &info, const CarMsgEntity &carMsg);
};
