#pragma once

#include <QString>

// Per-vehicle preferences kept under the current plate
// (AppMemoryData::currentVehicle) in small files of the documents folder. With
// no current plate the getters give false / 0 and the setters store nothing.
class MoreViewUtility
{
public:
    static constexpr char alarmBindFile[] = "alarm_bind_file";
    static constexpr char coursePaySpeedFile[] = "course_pay_speed_file";

    // True when "alarm_bind_file" holds the text "YES" under the current plate.
    static bool getIsBandAlarm();
    static void setBandAlarm(const QString &value);
    // The decimal stored under the current plate in "course_pay_speed_file".
    static double getPaySpeed();
    static void setPaySpeed(double speed);
};
