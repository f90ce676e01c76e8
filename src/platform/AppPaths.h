#pragma once

#include <QString>

// Where the application keeps its files. Production: folders under the
// application's data location; tests point the root at a temporary folder.
namespace AppPaths {
// The application's home folder (the alarm archive lives directly in it).
QString homeDir();
// The documents folder inside the home folder (settings, login history, device token).
QString documentsDir();
// The user's pictures folder, where saved terminal pictures go.
QString picturesDir();
// Replaces the root of all folders above (empty: back to the defaults).
void setRoot(const QString &root);
} // namespace AppPaths
