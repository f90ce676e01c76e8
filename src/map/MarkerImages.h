#pragma once

#include <QPixmap>
#include <QString>

// The marker images of the application's resources, by file name
// ("map_car_2.png"). A name the resources do not hold gives a null pixmap,
// which a marker shows as nothing.
namespace MarkerImages {
QPixmap named(const QString &name);
} // namespace MarkerImages
