#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The application's own pictures, found by the file name the screens use
// ("tcp_online.png"). They are compiled in under ":/images/".
namespace Images {
// The resource path of a picture name.
QString path(const QString &name);
bool exists(const QString &name);
// Main thread only (pixmaps are a GUI-thread type); a missing name gives a
// null pixmap and one warning.
QPixmap pixmap(const QString &name);
// Any thread.
QImage image(const QString &name);
} // namespace Images
