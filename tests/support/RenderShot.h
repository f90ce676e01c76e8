#pragma once

#include <QImage>
#include <QString>

namespace RenderShot {
// Saves a picture of a rendered screen next to the test's temporary files,
// or into QUONDA_RENDER_DIR when that is set (for looking at it).
bool save(const QImage &shot, const QString &name);
} // namespace RenderShot
