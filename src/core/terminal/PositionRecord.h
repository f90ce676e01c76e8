#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class TerminalFrame;

// The position record: the body of a position answer 0x0201 (also of a
// widened position report 0x0200 and of a vehicle control answer 0x0500).
// Latitude and longitude are WGS-84, unsigned, in millionths of a degree; 0 and
// 0 mean the terminal has no fix.
class PositionRecord
{
public:
    static constexpr qsizetype Size = 30; // with the reply flow number
    static constexpr qsizetype ReportSize = 28; // without it, as in 0x0200 and 0x0801

    // Alarm word bits that the application evaluates, in the order in which
    // they are tested and listed.
    enum AlarmBit {
        EmergencyAlarm = 0,
        OverspeedAlarm = 1,
        MainPowerLost = 8,
        VibrationAlarm = 16,
        BrakeAlarm = 17,
        IllegalIgnition = 27,
        IllegalDoorOpening = 31,
    };
    static constexpr std::array<AlarmBit, 7> EvaluatedAlarms { EmergencyAlarm,    OverspeedAlarm, MainPowerLost,
                                                               VibrationAlarm,    BrakeAlarm,     IllegalIgnition,
                                                               IllegalDoorOpening };

    // Status word bits that the status screen shows (meaning when set).
    enum StatusBit {
        AccOn = 0,
        Positioned = 1,
        OilCircuitCut = 10,
        PowerCircuitCut = 11,
        DoorsLocked = 12,
        FrontDoorOpen = 13,
        Braking = 17,
        VibrationAlarmOn = 22,
        Armed = 29,
    };

    // The record of a frame in the 0x0201 layout (a 0x0200 report must have
    // been widened first). Absent when the body does not hold all 30 bytes.
    static std::optional<PositionRecord> fromFrame(const TerminalFrame &frame);
    // From the 30 bytes of a record (more are ignored); absent when shorter.
    static std::optional<PositionRecord> fromRecord(QByteArrayView record);
    // From the 28 bytes of a record without reply flow number, which reads as 0.
    static std::optional<PositionRecord> fromReport(QByteArrayView report);

    quint16 replyFlowNumber() const { return m_replyFlowNumber; }
    quint32 alarmWord() const { return m_alarmWord; }
    quint32 statusWord() const { return m_statusWord; }
    quint32 latitudeMillionths() const { return m_latitude; }
    quint32 longitudeMillionths() const { return m_longitude; }
    quint16 altitude() const { return m_altitude; }
    quint16 speedTenths() const { return m_speed; }
    quint16 direction() const { return m_direction; }

    double latitude() const { return m_latitude / 1000000.0; }
    double longitude() const { return m_longitude / 1000000.0; }
    // km/h.
    double speed() const { return m_speed / 10.0; }

    // The 6 BCD time bytes YYMMDDhhmmss as digits (see ByteUtility::BCDToTerminalIDString).
    QString timeDigits() const;
    // "20YY-MM-DD hh:mm:ss".
    QString timeText() const;
    // True when the terminal sent no time (every digit 0).
    bool timeIsZero() const;

    bool hasAlarm(AlarmBit bit) const { return m_alarmWord & (1u << bit); }
    // The evaluated alarm bits that are set, in EvaluatedAlarms order.
    QList<AlarmBit> activeAlarms() const;
    bool hasStatus(StatusBit bit) const { return m_statusWord & (1u << bit); }

private:
    PositionRecord() = default;
    void readReport(const char *report);

    quint16 m_replyFlowNumber = 0;
    quint32 m_alarmWord = 0;
    quint32 m_statusWord = 0;
    quint32 m_latitude = 0;
    quint32 m_longitude = 0;
    quint16 m_altitude = 0;
    quint16 m_speed = 0;
    quint16 m_direction = 0;
    std::array<char, 6> m_time {};
};
