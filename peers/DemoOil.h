#pragma once

#include <QJsonArray>
#include <QString>

// The oil query's answer for a demo vehicle, made from the track it drove:
// a sample in every quarter of an hour (its first track point) with the odometer (kilometres, growing with the
// distance between the track's points), the speed of the track point, the
// fuel in the tank (litres, one decimal: it drops with the distance driven
// and is filled up again when it runs low) and the ignition (1 while moving).
// The odometer starts at a reading of the vehicle's own, so that vehicles
// differ. Pure.
namespace DemoOil {
constexpr int SampleStepSeconds = 15 * 60;
constexpr double TankLitres = 60;
constexpr double LitresPerKm = 0.09;
// Below this the driver fills up.
constexpr double ReserveLitres = 12;

QJsonArray samplesFromTrack(const QJsonArray &track, const QString &terminalId);
} // namespace DemoOil
