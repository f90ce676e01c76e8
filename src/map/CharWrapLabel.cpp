/*
 * Draws label text wrapped at any character, in the largest pixel size from the font's own size
 * down to 8 at which the wrapped text fits the contents height. fittedFont repeats the search on
 * every call, so paintEvent and fittedPixelSize always agree.
 */
#include "map/CharWrapLabel.h"

#include <QPainter>

namespace {
constexpr int minPixelSize = 8;
constexpr int flags = Qt::TextWrapAnywhere;
} // namespace

CharWrapLabel::CharWrapLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

QFont CharWrapLabel::fittedFont() const
{
    QFont f = font();
    const QRect area = contentsRect();
    // pixelSize() is -1 for a font set in points, so QFontInfo supplies the resolved pixel size.
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    for (; size > minPixelSize; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).boundingRect(area, flags, text()).height() <= area.height())
            break;
    }
    // When no size above 8 fits, the loop ends at 8, which is used untested. A starting size below
    // 8 is raised to 8.
    f.setPixelSize(std::max(size, minPixelSize));
    return f;
}

int CharWrapLabel::fittedPixelSize() const
{
    return fittedFont().pixelSize();
}

void CharWrapLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(fittedFont());
    painter.setPen(palette().color(foregroundRole()));
    // The same wrap flag as the measurement keeps the drawn lines matching the fitted size.
    painter.drawText(contentsRect(), int(alignment()) | flags, text());
}
