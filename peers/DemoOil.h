#pragma once

#include <QJsonArray>
#include <QString>

// The oil query's answer for a demo vehicle, made from the track it drove:
// a sample in every quarter of an hour (its first track point) and one at the
// track's last point, with the odometer (kilometres, growing with the
// distance between the track's points), the speed of the track point, the
// fuel in the tank (litres, one decimal: it drops with the distance driven
// and is filled up again when it runs low) and the ignition (1 while moving).
// The odometer and the fuel are readings of the vehicle, so two periods give
// the same figures where they meet. Pure.
namespace DemoOil {
constexpr int SampleStepSeconds = 15 * 60;
constexpr double TankLitres = 60;
constexpr double LitresPerKm = 0.09;
// Below this the driver fills up.
constexpr double ReserveLitres = 12;

// The odometer's reading at the midnight its drive began: a reading of the
// vehicle's own between 50,000 and 110,000 km, the same every run.
double odometerBaseKm(const QString &terminalId);
// What the tank holds at an odometer reading: full after every fill-up.
double fuelAt(double odometerKm);

// Samples of a track whose first point lies at the odometer reading given.
QJsonArray samplesFromTrack(const QJsonArray &track, double odometerKm);
} // namespace DemoOil
